// The adjustment table on the wire: reading it into the image, the field-point rule and the 4-byte
// field writes, against the virtual instrument on a pty.
#include <gtest/gtest.h>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "calib/AdjustmentTable.h"
#include "link/MemoryMap.h"
#include "session/AdjustmentFile.h"

namespace erm::test {
namespace {

// Checks that the adjustment table is read whole into a device image and that single fields go
// back as 4-byte writes. A field's address is 0x7004 + 80 * record + 20 * (point - 1) + the
// field's offset, with records counted from 0 and points from 1. StoreAdjustmentField changes the
// image and returns a write that goes out only on Send(), while WriteAdjustmentField does both in
// one call. The plain tests at the end need no instrument: they fix which point a field belongs to
// and which data versions count as current.
class AdjustmentTableWire : public InstrumentTest {};

TEST_F(AdjustmentTableWire, ReadsTheWholeTableIntoTheImageWithProgress) {
  QByteArray table(TAdjustmentTable::Size, 0);
  // Multiples of 7 modulo 256 repeat only after 256 bytes, so a chunk stored a few bytes off does
  // not match.
  for (int i = 0; i < table.size(); ++i) table[i] = char(i * 7);
  vi.Poke(mem::AdjustmentTable.addr, table);
  TDeviceImage image;
  RecordingProgress progress;
  ASSERT_TRUE(ReadAdjustmentTable(image, &progress));
  QList<QByteArray> want;
  ExpectRead(want, mem::AdjustmentTable.addr, mem::AdjustmentTable.len);
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
  EXPECT_FALSE(progress.positions.empty());
  std::array<uint8_t, TAdjustmentTable::Size> back{};
  image.AdjustmentTable.ToBytes(back);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back.data()), back.size()), table);
}

TEST_F(AdjustmentTableWire, AFailedReadKeepsTheImage) {
  TDeviceImage image;
  // Record 3 covers bytes 240 to 319 of the table, ahead of the silent address at 500. Storing
  // chunks as they arrive would overwrite this value before the read fails.
  image.AdjustmentTable.Records[3].Points[1].Outreach = 12.5f;
  vi::FaultRule rule;
  rule.kind = vi::FaultKind::NoReply;
  rule.addrLo = mem::AdjustmentTable.addr + 500;
  rule.addrHi = mem::AdjustmentTable.addr + 500;
  vi.AddFault(rule);
  EXPECT_FALSE(ReadAdjustmentTable(image, nullptr));
  EXPECT_EQ(image.AdjustmentTable.Records[3].Points[1].Outreach, 12.5f);
}

TEST_F(AdjustmentTableWire, AFieldWriteIsOneFrameOfItsFourBytes) {
  TDeviceImage image;
  // ForceSensitivity 0.2 of record 5 (shown "Юстировка №6"), point 3 ("Угол 30°")
  ASSERT_TRUE(WriteAdjustmentField(image, 5, 3, kForceSensitivityField, 0.2f));
  ASSERT_EQ(vi.ReceivedFrames().size(), 1);
  // The address bytes C8 71 are 0x71C8 = 0x7004 + 5 * 80 + 2 * 20 + 12, low byte first, and
  // CDCC4C3E is 0.2f in the same order.
  EXPECT_EQ(vi.ReceivedFrames()[0], Hex("C4C87100CDCC4C3EFB"));
  EXPECT_EQ(vi.Peek(0x71c8, 4), Hex("CDCC4C3E"));
  EXPECT_EQ(image.AdjustmentTable.Records[5].Points[2].ForceSensitivity, 0.2f);

  struct Case {
    int k, n;
    TFieldDesc field;
    uint32_t addr;
  };
  // The first and third cases are the table's outermost fields: 23 * 80 + 60 + 16 = 1916 is the
  // start of the last four of its 1920 bytes.
  const Case cases[] = {
      {0, 1, kSensorVoltsField, 0x7004},
      {0, 2, kOutreachField, 0x7004 + 20 + 4},
      {23, 4, kDeflectionField, 0x7004 + 23 * 80 + 60 + 16},
      {7, 1, kForceZeroField, 0x7004 + 7 * 80 + 8},
  };
  for (const Case& c : cases) {
    // The log gathers frames until it is cleared, so each case must start with an empty one.
    vi.ClearWireLog();
    ASSERT_TRUE(WriteAdjustmentField(image, c.k, c.n, c.field, 1.5f));
    QList<QByteArray> want;
    ExpectWrite(want, c.addr, Le32(0x3FC00000));
    EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want)) << c.k << " " << c.n << " " << c.field.name;
    EXPECT_EQ(*PointField(image.AdjustmentTable.Records[size_t(c.k)].Points[size_t(c.n - 1)], c.field), 1.5f);
  }
}

TEST_F(AdjustmentTableWire, AWriteTakenBeforeTheImageChangesAgainSendsWhatWasStored) {
  TDeviceImage image;
  // The returned write carries its own address and value. The single frame expected at the end
  // also shows that storing sends nothing by itself.
  const TAdjustmentFieldWrite w = StoreAdjustmentField(image, 2, 2, kOutreachField, 7.25f);
  // what a redraw in between may do: another record, another value
  StoreAdjustmentField(image, 9, 4, kOutreachField, 1.0f);
  image.AdjustmentTable.Records[2].Points[1].Outreach = 3.0f;
  ASSERT_TRUE(w.Send());
  QList<QByteArray> want;
  ExpectWrite(want, 0x7004 + 2 * 80 + 20 + 4, Le32(0x40E80000));  // 7.25
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
}

TEST_F(AdjustmentTableWire, AnIndexOutsideTheTableStoresAndSendsNothing) {
  TDeviceImage image;
  const TDeviceImage before = image;
  // Record 24 is one past the last and 0xFF is an index meaning no record; points 0 and 5 lie
  // either side of the valid 1 to 4.
  for (auto [k, n] : {std::pair{24, 1}, {0xFF, 1}, {-1, 1}, {0, 0}, {0, 5}}) {
    const TAdjustmentFieldWrite w = StoreAdjustmentField(image, k, n, kOutreachField, 9.0f);
    EXPECT_FALSE(w.valid);
    // Sending an invalid write must fail without a frame, so a caller that skips the valid flag
    // still writes nothing.
    EXPECT_FALSE(w.Send());
  }
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
  std::array<uint8_t, TAdjustmentTable::Size> a{}, b{};
  image.AdjustmentTable.ToBytes(a);
  before.AdjustmentTable.ToBytes(b);
  EXPECT_EQ(a, b);
}

// For example, the unloaded reading chosen at point 3 belongs to point 1, but stays at point 3
// with ForceInStay set. The other fields keep their own point either way.
TEST(AdjustmentFieldPoint, ForceFieldsGoToPointOneUnlessTheSensorsSitInTheStay) {
  const TFieldDesc fields[] = {kSensorVoltsField, kOutreachField, kForceZeroField, kForceSensitivityField,
                               kDeflectionField};
  for (const TFieldDesc& f : fields)
    for (int point = 1; point <= 4; ++point) {
      const bool force = f.offset == kForceZeroField.offset || f.offset == kForceSensitivityField.offset;
      EXPECT_EQ(FieldPoint(CraneFlags::TelescopicBoom, f, point), force ? 1 : point) << f.name << point;
      EXPECT_EQ(FieldPoint(CraneFlags::ForceInStay, f, point), point) << f.name << point;
    }
}

TEST(DataLayout, TheCurrentFamilyIsTheRestoresAndTheCalibrations) {
  EXPECT_TRUE(IsCurrentLayout(kDataVersionCurrent));
  EXPECT_TRUE(IsCurrentLayout(kDataVersionAlt));
  EXPECT_FALSE(IsCurrentLayout(kDataVersionOld));
  EXPECT_FALSE(IsCurrentLayout(0));
  EXPECT_FALSE(IsCurrentLayout(0xFFFFFFFF));
  // the restore converts an old-layout file exactly for the current family
  for (uint32_t v : {kDataVersionCurrent, kDataVersionAlt, kDataVersionOld, 0u})
    EXPECT_EQ(NeedsForceConversion(kDataVersionOld, v), IsCurrentLayout(v)) << std::hex << v;
}

}  // namespace
}  // namespace erm::test
