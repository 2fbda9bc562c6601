// What the window's connection and restore write on their own: the defaults for settings that hold no
// value, and the conversion of an old-layout adjustment file's force readings.
#include <QFile>
#include <QTemporaryDir>
#include <bit>

#include "FormFixture.h"
#include "link/DeviceImage.h"

namespace erm::test {
namespace {


// Checks the writes that connecting and restoring make without being asked: defaults put in place
// of unusable settings, and the force offset added to an old-layout table. ConnectAfter starts the
// instrument, lets the test spoil or set its memory, then connects, so the form meets those values
// in its first reads. The tests then compare the ordered transfers, their data, the instrument's
// memory and the form's own image.
class RepairsTest : public FormTest {
 protected:
  // The instrument as StartInstrument makes it, with the test's pokes on top, then connected.
  template <class Pokes>
  bool ConnectAfter(Pokes pokes) {
    // The pokes must fall between the two steps: before the start there is no instrument memory to
    // change, and after the connection the values would already have been read.
    if (!StartInstrument()) return false;
    pokes();
    return ConnectAccepted();
  }
};

TEST_F(RepairsTest, ConnectingWritesDefaultsForErasedCapacitiesAndDelaysRightAfterTheirReads) {
  ASSERT_TRUE(ConnectAfter([&] {
    // All bits set is a NaN as a float, and the next value is plain 0; both count as holding no
    // capacity. Of the two delays only the second byte is 0, yet the pair is replaced as a whole.
    vi->Poke(mem::TelescopingCapacity.addr, {0xFF, 0xFF, 0xFF, 0xFF});
    vi->Poke(mem::FastLiftCapacity.addr, {0x00, 0x00, 0x00, 0x00});
    vi->Poke(mem::CutOffDelays.addr, {0x0A, 0x00});
  }));
  const QList<Frame> transfers = Transfers(Frames());
  // Each repair directly follows the read that found the value: the reads at indexes 9, 11 and 13
  // are answered by the writes at 10, 12 and 14.
  const QList<Frame> expected{
      R(0x0000, 1),    R(0x7000, 4),  R(0x7786, 29), R(0x7784, 2),  R(0x77A3, 1490),
      R(0x7E15, 32),   R(0x30562, 5), R(0x7E45, 8),  R(0x7EBF, 1),  R(0x7EB6, 4),
      W(0x7EB6, 4),    R(0x7EBA, 4),  W(0x7EBA, 4),  R(0x7E3D, 2),  W(0x7E3D, 2),
      R(0x30000, 5),   R(0x30005, 5), R(0x3EBA2, 5), W(0x1F00A0, 5), W(0x7000, 4),
  };
  ASSERT_EQ(transfers, expected);
  // 0.5f is 0x3F000000, sent low byte first.
  EXPECT_EQ(transfers[10].data, QByteArray::fromHex("0000003f"));
  EXPECT_EQ(transfers[12].data, QByteArray::fromHex("0000003f"));
  EXPECT_EQ(transfers[14].data, QByteArray::fromHex("0505"));
  // The two capacities lie side by side at 0x7EB6 and 0x7EBA, so one peek of 8 bytes takes both.
  EXPECT_EQ(vi->Peek(mem::TelescopingCapacity.addr, 8), QByteArray::fromHex("0000003f0000003f"));
  EXPECT_EQ(vi->Peek(mem::CutOffDelays.addr, 2), QByteArray::fromHex("0505"));
  // The form's image must hold the defaults as well, not the values it read.
  EXPECT_EQ(form->Image().TelescopingCapacity, 0.5f);
  EXPECT_EQ(form->Image().FastLiftCapacity, 0.5f);
  EXPECT_EQ(form->Image().CutOffDelays.OverloadDelay, 5);
  EXPECT_EQ(form->Image().CutOffDelays.CoordinateDelay, 5);
}

TEST_F(RepairsTest, ValidCapacitiesAndDelaysAreLeftAlone) {
  ASSERT_TRUE(ConnectAfter([] {}));  // 1.5 t, 1.5 t and 0.5 s from the fixture
  // A connection also writes 0x1F00A0 and 0x7000, so only the three repaired addresses are
  // forbidden here.
  for (const Frame& f : Transfers(Frames()))
    EXPECT_FALSE(f.write && (f.addr == 0x7EB6 || f.addr == 0x7EBA || f.addr == 0x7E3D)) << f;
  EXPECT_EQ(form->Image().TelescopingCapacity, 1.5f);
}

TEST_F(RepairsTest, OldLayoutFileIntoACurrentInstrumentGetsTheForceOffsetAddedToEveryForceZero) {
  constexpr float kOffset = 0.62f;
  ASSERT_TRUE(ConnectAfter([&] {
    TCraneConfig config = TCraneConfig::FromBytes(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(vi->Peek(mem::CraneConfig.addr, mem::CraneConfig.len).constData()),
        TCraneConfig::Size));
    // Only this field changes; the rest of the configuration goes back as it was read.
    config.ForceSensorOffset = kOffset;
    QByteArray bytes(TCraneConfig::Size, 0);
    config.ToBytes(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), TCraneConfig::Size));
    vi->Poke(mem::CraneConfig.addr, bytes);
  }));

  // an old-layout file whose force zero readings are 0.1, 0.2, ... without the offset
  QByteArray image = vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  image.replace(0, 4, Le32(kDataVersionOld));
  TAdjustmentTable table;
  // Every zero differs, from 0.1 at the first point to 0.1 × 96 = 9.6 at the last, so a point
  // skipped or swapped in the conversion shows up.
  for (int k = 0; k < 24; ++k)
    for (int n = 0; n < 4; ++n) {
      table.Records[k].Points[n].SensorVolts = 1.0f + 0.5f * float(n);
      table.Records[k].Points[n].ForceZero = 0.1f * float(k * 4 + n + 1);
    }
  QByteArray tableBytes(TAdjustmentTable::Size, 0);
  table.ToBytes(std::span<uint8_t>(reinterpret_cast<uint8_t*>(tableBytes.data()), TAdjustmentTable::Size));
  // The table starts at 0x7004, 4 bytes in, right behind the version; the same length goes in as
  // comes out, so the rest of the image stays in place.
  image.replace(int(mem::AdjustmentTable.addr - mem::DataVersion.addr), tableBytes.size(), tableBytes);
  QTemporaryDir dir;
  const QString file = dir.filePath("old.fjp");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
  }

  vi->ClearWireLog();
  prompts.paths << file;
  prompts.answers << true;
  form->N5->trigger();

  const QList<Frame> transfers = Transfers(Frames());
  ASSERT_GE(transfers.size(), 7);
  const QList<Frame> head = transfers.mid(0, 7);
  // The file's area is written as it stands, then the table is read back, converted and written
  // again between two writes of the current version. Only these first seven transfers are
  // compared.
  const QList<Frame> expected{W(0x77A3, 1), W(0x7000, 3904), R(0x7000, 4),   R(0x7004, 1920),
                              W(0x7000, 4), W(0x7004, 1920), W(0x7000, 4)};
  ASSERT_EQ(head, expected);
  EXPECT_EQ(transfers[4].data, Le32(kDataVersionCurrent));
  EXPECT_EQ(transfers[6].data, Le32(kDataVersionCurrent));

  // Uses the same single-precision addition, as the bytes are compared exactly: 0.1 becomes about
  // 0.72 and 9.6 about 10.22. Other fields, the volts among them, must stay unchanged.
  TAdjustmentTable want = table;
  for (auto& r : want.Records)
    for (auto& p : r.Points) p.ForceZero = p.ForceZero + kOffset;
  QByteArray wantBytes(TAdjustmentTable::Size, 0);
  want.ToBytes(std::span<uint8_t>(reinterpret_cast<uint8_t*>(wantBytes.data()), TAdjustmentTable::Size));
  EXPECT_EQ(transfers[5].data, wantBytes);
  EXPECT_EQ(vi->Peek(mem::AdjustmentTable.addr, mem::AdjustmentTable.len), wantBytes);
  EXPECT_EQ(vi->Peek(mem::DataVersion.addr, 4), Le32(kDataVersionCurrent));
  EXPECT_TRUE(form->Timer2->isActive());
}

}  // namespace
}  // namespace erm::test
