/*
 * Checks how the instrument's memory records turn into C++ structs and back. Random images go
 * through FromBytes and ToBytes, then known values poked at fixed offsets must come out of the
 * right fields, and record sizes are compared with the mem memory map. Later tests pin down the
 * rules on top of the layout: when a mode or adjustment record is accepted, how text fits its
 * fixed byte fields, which bits a command changes, and how the clock command is packed. The tests
 * build their own buffers and records; the fixed clock is the one shared setting, and its test
 * puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "link/Clock.h"
#include "calib/SensorCalibration.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the global
// namespace beside QString. Failed comparisons then show readable quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#include "RandomBytes.h"

using namespace erm;

namespace {

// Reads random bytes (NaN patterns and unused bytes included) into the record and writes them back.
template <typename Record>
void ExpectBytesSurviveRoundTrip(size_t size) {
  // Several seeds are tried because one random image could happen to hold the very value that
  // hides a mistake, such as a zero in a byte that is not written back.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const auto in = RandomBytes(size, seed);
    const Record r = Record::FromBytes(in);
    // The output starts zeroed and not as a copy of the input, so a byte that ToBytes skips
    // differs from any nonzero input byte.
    std::vector<uint8_t> out(size, 0);
    r.ToBytes(out);
    // A fatal assertion leaves just this helper, so the test that called it goes on with the next
    // record type.
    ASSERT_EQ(out, in) << "seed " << seed;
  }
}

// Builds a zeroed image with one float in it; off + 4 must not exceed size.
std::vector<uint8_t> FloatAt(size_t size, size_t off, float v) {
  std::vector<uint8_t> b(size, 0);
  PutF32(b, off, v);
  return b;
}
}  // namespace

TEST(RecordBytes, EveryRecordWritesBackTheBytesItWasReadFrom) {
  ExpectBytesSurviveRoundTrip<TLiveBlock>(live::Size);
  ExpectBytesSurviveRoundTrip<TCraneConfig>(TCraneConfig::Size);
  ExpectBytesSurviveRoundTrip<TCutOffDelays>(TCutOffDelays::Size);
  ExpectBytesSurviveRoundTrip<TModeRecord>(TModeRecord::Size);
  ExpectBytesSurviveRoundTrip<TModeTable>(TModeTable::Size);
  ExpectBytesSurviveRoundTrip<TAdjustmentRecord>(TAdjustmentRecord::Size);
  ExpectBytesSurviveRoundTrip<TAdjustmentTable>(TAdjustmentTable::Size);
  ExpectBytesSurviveRoundTrip<TSensorCalibration>(TSensorCalibration::Size);
  ExpectBytesSurviveRoundTrip<TTiltCapacityReduction>(TTiltCapacityReduction::Size);
  ExpectBytesSurviveRoundTrip<TLoggerTag>(TLoggerTag::Size);
}

TEST(RecordBytes, SizesMatchTheMemoryMap) {
  EXPECT_EQ(live::Size, mem::LiveBlock.len);
  EXPECT_EQ(TCraneConfig::Size, mem::CraneConfig.len);
  EXPECT_EQ(TCutOffDelays::Size, mem::CutOffDelays.len);
  EXPECT_EQ(TModeTable::Size, mem::ModeTable.len);
  // The table is a two-byte header followed by the full number of record slots, however many are
  // in use.
  EXPECT_EQ(2 + TModeTable::kMaxRecords * TModeRecord::Size, TModeTable::Size);
  EXPECT_EQ(TAdjustmentTable::Size, mem::AdjustmentTable.len);
  EXPECT_EQ(24 * TAdjustmentRecord::Size, TAdjustmentTable::Size);
  EXPECT_EQ(TSensorCalibration::Size, mem::AzimuthCalibration.len);
  EXPECT_EQ(TTiltCapacityReduction::Size, mem::TiltCapacityReduction.len);
  EXPECT_EQ(TRailwaySettings::Size, mem::RailwaySettings.len);
  EXPECT_EQ(TLoggerTag::Size, mem::LoggerTag.len);
}

// ---- field offsets: a known value poked at an offset must come out of the right field ---------------

TEST(RecordOffsets, CraneConfig) {
  std::vector<uint8_t> b(TCraneConfig::Size, 0);
  // Nine different values in nine neighbouring bytes make two swapped fields show up. The floats
  // then start at the odd offset 9, so the layout is packed and cannot be overlaid by an ordinary
  // aligned struct.
  for (size_t i = 0; i < 9; ++i) b[i] = uint8_t(0x10 + i);
  // The floats in these tests are exactly representable in binary, which is why plain EXPECT_EQ is
  // enough.
  PutF32(b, 9, 1.5f);
  PutF32(b, 13, 2.5f);
  PutF32(b, 17, 3.5f);
  PutF32(b, 21, 4.5f);
  PutF32(b, 25, 5.5f);
  const auto c = TCraneConfig::FromBytes(b);
  EXPECT_EQ(c.BoomLengthInputs, 0x10);
  EXPECT_EQ(c.OutreachInputs, 0x11);
  EXPECT_EQ(c.ForceInputs, 0x12);
  EXPECT_EQ(c.RodPressureInputs, 0x13);
  EXPECT_EQ(c.AzimuthInputs, 0x14);
  EXPECT_EQ(c.TiltLongInputs, 0x15);
  EXPECT_EQ(c.TiltCrossInputs, 0x16);
  EXPECT_EQ(c.Reserved, 0x17);
  EXPECT_EQ(c.ReferenceInputs, 0x18);
  EXPECT_EQ(c.ReferenceVoltage, 1.5f);
  EXPECT_EQ(c.OutreachOnForceCoeff, 2.5f);
  EXPECT_EQ(c.ForceOnOutreachCoeff, 3.5f);
  EXPECT_EQ(c.ForceSensorOffset, 4.5f);
  EXPECT_EQ(c.RodCoefficient, 5.5f);
}

TEST(RecordOffsets, CraneConfigKeepsTheReservedByteWhenAFieldIsEdited) {
  auto b = RandomBytes(TCraneConfig::Size, 7);
  // Byte 7 is the Reserved field. It has to travel through the struct, since a record is written
  // back whole even when one field was edited.
  b[7] = 0xA5;
  auto c = TCraneConfig::FromBytes(b);
  c.ForceSensorOffset = 0.25f;
  c.ToBytes(b);
  EXPECT_EQ(b[7], 0xA5);
  EXPECT_EQ(GetF32(b, 21), 0.25f);
}

TEST(RecordOffsets, ModeTableRecordsAndNotes) {
  std::vector<uint8_t> b(TModeTable::Size, 0);
  // The count says 3 while slot 5 is filled below: FromBytes is expected to read slots beyond
  // RecordCount too.
  b[0] = 3;
  b[1] = 12;
  // Two header bytes plus five records of 62 bytes put record 5 at byte 312.
  const size_t rec = 2 + 62 * 5;  // record 5
  b[rec + 0] = 12;
  b[rec + 1] = 4;
  PutF32(b, rec + 2, 10.5f);
  // Outreach and load alternate, eight bytes a point from offset 6. For i = 2 the outreach is at
  // 22 and the load at 26; the fourth load ends at 38, where the notes begin.
  for (size_t i = 0; i < 4; ++i) {
    PutF32(b, rec + 6 + 8 * i, float(i) + 3.0f);
    PutF32(b, rec + 10 + 8 * i, 20.0f - float(i));
  }
  // The first and last of the 24 note bytes, 38 to 61, mark both ends of the field.
  b[rec + 38] = 'N';
  b[rec + 61] = 'Z';
  const auto t = TModeTable::FromBytes(b);
  EXPECT_EQ(t.RecordCount, 3);
  EXPECT_EQ(t.MaxModeNo, 12);
  const auto& r = t.Records[5];
  EXPECT_EQ(r.ModeNo, 12);
  EXPECT_EQ(r.AdjustIndex, 4);
  EXPECT_EQ(r.BoomLength, 10.5f);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.Points[i].Outreach, float(i) + 3.0f);
    EXPECT_EQ(r.Points[i].Load, 20.0f - float(i));
  }
  EXPECT_EQ(r.Notes[0], 'N');
  EXPECT_EQ(r.Notes[23], 'Z');
  EXPECT_EQ(t.Records[4].ModeNo, 0);  // neighbours untouched
  EXPECT_EQ(t.Records[6].ModeNo, 0);
}

TEST(RecordOffsets, AdjustmentFieldsAndAddresses) {
  std::vector<uint8_t> b(TAdjustmentTable::Size, 0);
  // record 5, point 3, ForceSensitivity
  const uint32_t addr = TAdjustmentTable::FieldAddress(5, 3, 3);
  // Records and fields count from 0 but points count from 1. A point is five floats (20 bytes) and
  // a record four points (80 bytes), so the offset is 5 * 80 + 2 * 20 + 3 * 4 = 452, or 0x1C4,
  // above a table start of 0x7004.
  EXPECT_EQ(addr, 0x71c8u);
  PutF32(b, addr - mem::AdjustmentTable.addr, 0.75f);
  auto t = TAdjustmentTable::FromBytes(b);
  EXPECT_EQ(t.Records[5].Points[2].ForceSensitivity, 0.75f);
  EXPECT_EQ(t.Records[5].Points[2].Field(3), 0.75f);

  // every field of every point of one record, through Field(f) and FieldAddress
  for (int n = 1; n <= 4; ++n)
    for (int f = 0; f < 5; ++f) t.Records[23].Points[size_t(n - 1)].Field(f) = float(10 * n + f);
  // The values 10 * n + f differ for each point and field, so a wrong stride or a swapped index
  // cannot pass; point 2, field 3 holds 23.
  t.ToBytes(b);
  for (int n = 1; n <= 4; ++n)
    for (int f = 0; f < 5; ++f)
      EXPECT_EQ(GetF32(b, TAdjustmentTable::FieldAddress(23, n, f) - mem::AdjustmentTable.addr), float(10 * n + f));
  EXPECT_EQ(TAdjustmentTable::FieldAddress(0, 1, 0), mem::AdjustmentTable.addr);
  // The last field of the last point of the last record must end exactly where the table ends,
  // which ties the address formula to the memory map.
  EXPECT_EQ(TAdjustmentTable::FieldAddress(23, 4, 4) + 4, mem::AdjustmentTable.end());

  // Points[1] is point 2, so its values 20 to 24 spell out which named member each field index
  // stands for.
  const auto& p = t.Records[23].Points[1];
  EXPECT_EQ(p.SensorVolts, 20.0f);
  EXPECT_EQ(p.Outreach, 21.0f);
  EXPECT_EQ(p.ForceZero, 22.0f);
  EXPECT_EQ(p.ForceSensitivity, 23.0f);
  EXPECT_EQ(p.Deflection, 24.0f);
}

TEST(RecordOffsets, SensorCalibrationTiltCutOffsAndTag) {
  const float values[7] = {1, 2, 3, 4, 5, 6, 7};
  std::vector<uint8_t> b(TSensorCalibration::Size, 0);
  for (size_t i = 0; i < 7; ++i) PutF32(b, 4 * i, values[i]);
  const auto c = TSensorCalibration::FromBytes(b);
  EXPECT_EQ(c.Reading1, 1);
  EXPECT_EQ(c.Value1, 2);
  EXPECT_EQ(c.Reading2, 3);
  EXPECT_EQ(c.Value2, 4);
  EXPECT_EQ(c.Offset, 5);
  EXPECT_EQ(c.Limit1, 6);
  EXPECT_EQ(c.Limit2, 7);

  // Only the second float is set, so exchanged long and cross values would be noticed.
  const auto t = TTiltCapacityReduction::FromBytes(FloatAt(8, 4, 0.125f));
  EXPECT_EQ(t.PerDegreeLong, 0.0f);
  EXPECT_EQ(t.PerDegreeCross, 0.125f);

  const std::array<uint8_t, 2> d{15, 30};
  const auto delays = TCutOffDelays::FromBytes(d);
  EXPECT_EQ(delays.OverloadDelay, 15);
  EXPECT_EQ(delays.CoordinateDelay, 30);

  const std::array<uint8_t, 5> tag{0x02, 0x05, 0xAA, 0x55, 0xDF};
  const auto g = TLoggerTag::FromBytes(tag);
  EXPECT_EQ(g.Value, kLoggerAreaMarker);
  EXPECT_EQ(g.Crc, 0xDF);
}

TEST(RecordOffsets, LiveBlockFields) {
  std::vector<uint8_t> b(live::Size, 0);
  // The compact values here fit one pattern: the high byte is a power of two offset by 0x1F, the
  // low byte a sign bit and seven fraction bits. 0x20A0 gives 2 * (1 + 32/128) with the sign set,
  // -2.5; 0x2348 gives 16 * (1 + 72/128) = 25.
  PutU16(b, 0, 0x1F00);   // 1.0 V
  PutU16(b, 8, 0x20A0);   // -2.5 V
  b[14] = 0x40;
  PutU16(b, 18, 123);
  b[24] = 7;
  b[25] = 2;
  b[26] = 3;
  PutU16(b, 28, CraneFlags::TelescopicBoom | CraneFlags::HighModeNumbers);
  PutU32(b, 30, 0x24CEE149);
  // A three-byte counter: it takes bytes 34 to 36 and must not run into the mode bits at 37.
  PutU24(b, 34, 0x123456);
  b[37] = 0x5B;  // mode 11, work always permitted, aux hoist
  PutU16(b, 38, 0x00CA);
  b[40] = 0x70;
  b[43] = 0x23;
  b[44] = 95;
  b[45] = 125;
  // Stored as 0xFD; the getter has to read the byte as signed to give -3 and not 253.
  b[46] = uint8_t(-3);
  b[47] = 4;
  PutU16(b, 48, 0x2348);  // 25 t
  PutU16(b, 50, 0x2548);  // 100 m
  PutU16(b, 56, 0x1E00);  // 0.5 t
  const auto l = TLiveBlock::FromBytes(b);
  EXPECT_EQ(l.BoomLengthInput(), 1.0f);
  EXPECT_EQ(l.AzimuthInput(), -2.5f);
  EXPECT_TRUE(l.BoomRaising());
  EXPECT_EQ(l.AuxReading(), 123);
  EXPECT_EQ(l.ModeRecordIndex(), 7);
  EXPECT_EQ(l.PrevAdjustIndex(), 2);
  EXPECT_EQ(l.AdjustIndex(), 3);
  EXPECT_EQ(l.Flags(), CraneFlags::TelescopicBoom | CraneFlags::HighModeNumbers);
  EXPECT_EQ(l.Clock(), 0x24CEE149u);
  EXPECT_EQ(l.LoggerCounter(), 0x123456u);
  EXPECT_EQ(l.SelectedMode(), 11);
  EXPECT_TRUE(l.WorkAlwaysPermitted());
  EXPECT_TRUE(l.AuxHoistInUse());
  EXPECT_TRUE(l.BlinkLimit());
  EXPECT_TRUE(l.AzimuthLimit());
  EXPECT_TRUE(l.Stop());
  EXPECT_TRUE(l.Telescoping());
  EXPECT_TRUE(l.FastLift());
  EXPECT_TRUE(l.LoggerEnabled());
  EXPECT_EQ(l.PowerLineBits(), 0x23);
  EXPECT_EQ(l.LoadPercent(), 95);
  EXPECT_EQ(l.WindSpeed10(), 125);
  EXPECT_EQ(l.TiltLong(), -3);
  EXPECT_EQ(l.TiltCross(), 4);
  EXPECT_EQ(l.LoadWeight(), 25.0f);
  EXPECT_EQ(l.BoomLength(), 100.0f);
  EXPECT_EQ(l.Capacity(), 0.5f);
}

// Every byte of the block lies in exactly one described field, except the bytes the instrument's
// layout leaves uninterpreted; the sensor inputs and the measured values are compact floats.
TEST(LiveBlock, DescriptionsCoverEachInterpretedByteOnce) {
  std::vector<int> owners(live::Size, 0);
  std::string previous;
  uint32_t lastOffset = 0;
  ForEachLeafField<TLiveBlock>([&](const std::string& name, const TFieldDesc& d) {
    // Descriptions must come in ascending order. Equal offsets pass here, but the owner count
    // below catches two fields that claim the same byte.
    EXPECT_GE(d.offset, lastOffset) << name << " after " << previous;
    EXPECT_EQ(d.size, FieldTypeSize(d.type)) << name;
    // at() throws if a description reaches past the block, which fails the test instead of writing
    // outside the vector.
    for (uint32_t i = d.offset; i < d.end(); ++i) ++owners.at(i);
    lastOffset = d.offset;
    previous = name;
  });
  // A byte that gains a described field has to leave this list, because listed bytes are required
  // to have no owner.
  const std::vector<size_t> uninterpreted{15, 20, 21, 22, 23, 27, 41, 42};
  for (size_t i = 0; i < live::Size; ++i) {
    const bool kept = std::find(uninterpreted.begin(), uninterpreted.end(), i) != uninterpreted.end();
    EXPECT_EQ(owners[i], kept ? 0 : 1) << "byte " << i;
  }
  for (const char* name : {"BoomLengthInput", "ForceInput", "LoadInput", "LoadWeight", "Outreach", "Capacity"}) {
    const TFieldDesc d = LeafField<TLiveBlock>(name);
    EXPECT_EQ(d.type, FieldType::Compact) << name;
    EXPECT_STRNE(d.rule.unit, "") << name;
  }
}

TEST(LiveBlock, CompactFieldsWriteWhatTheyRead) {
  TLiveBlock l;
  // 12.5 is 8 * (1 + 72/128), so it is stored exactly, as 0x2248. Both bytes are nonzero, which
  // the loop below needs to recognise the two written bytes in an otherwise zero block.
  l.SetCompact(live::Outreach, 12.5f);
  EXPECT_EQ(GetU16(l.raw, live::Outreach), FloatToCompact(12.5f));
  EXPECT_EQ(l.Outreach(), CompactToFloat(FloatToCompact(12.5f)));
  EXPECT_EQ(l.Get<float>(live::Outreach), l.Outreach());
  for (size_t i = 0; i < live::Size; ++i) {
    const bool outreach = i == live::Outreach.offset || i == live::Outreach.offset + 1;
    EXPECT_EQ(l.raw[i] != 0, outreach) << "byte " << i;
  }
}

TEST(LiveBlock, CommandBitsChangeOnlyTheirBitAndTheRestIsSentAsPolled) {
  const auto polled = RandomBytes(live::Size, 11);
  auto l = TLiveBlock::FromBytes(polled);
  const bool was = l.WorkAlwaysPermitted();
  // Inverting the polled value, whatever it was, guarantees that a bit really changes, so the XOR
  // comparison below holds for any random image.
  l.SetWorkAlwaysPermitted(!was);
  std::vector<uint8_t> out(live::Size);
  l.ToBytes(out);
  for (size_t i = 0; i < live::Size; ++i) {
    if (i == live::ModeBits)
      EXPECT_EQ(out[i], polled[i] ^ live::ModeWorkAlwaysPermitted);
    else
      EXPECT_EQ(out[i], polled[i]) << "byte " << i;
  }
  l.SetStop(true);
  EXPECT_TRUE(l.Stop());
  l.SetStop(false);
  EXPECT_FALSE(l.Stop());
  // Switching the stop bit on and off must leave the second byte of the limit word as it was
  // polled.
  EXPECT_EQ(l.raw[live::LimitBits + 1], polled[live::LimitBits + 1]);
}

// ---- mode records ---------------------------------------------------------------------------------------
namespace {
// The valid starting point for the rule table: outreach rises strictly and loads fall, so a case
// can break one rule at a time.
TModeRecord GoodRecord() {
  TModeRecord r;
  r.ModeNo = 1;
  r.AdjustIndex = 0;
  r.BoomLength = 10.0f;
  r.Points = {{{3.0f, 10.0f}, {5.0f, 8.0f}, {7.0f, 5.0f}, {9.0f, 3.0f}}};
  return r;
}
}  // namespace

TEST(ModeRecord, ValidRecordRules) {
  struct Case {
    const char* what;
    void (*change)(TModeRecord&);
    bool valid;
  };
  // The cases fix the limits: an adjustment index below 24, a boom of at least 1.0, strictly
  // rising outreach and positive loads. Loads must fall strictly from point 2 on, while load 1 may
  // be lower than load 2: 1, 8, 5, 3 is accepted.
  const Case cases[] = {
      {"good", [](TModeRecord&) {}, true},
      {"mode 0", [](TModeRecord& r) { r.ModeNo = 0; }, false},
      {"mode 7", [](TModeRecord& r) { r.ModeNo = 7; }, true},
      {"mode 8", [](TModeRecord& r) { r.ModeNo = 8; }, false},
      {"mode 10", [](TModeRecord& r) { r.ModeNo = 10; }, false},
      {"mode 11", [](TModeRecord& r) { r.ModeNo = 11; }, true},
      {"mode 17", [](TModeRecord& r) { r.ModeNo = 17; }, true},
      {"mode 18", [](TModeRecord& r) { r.ModeNo = 18; }, false},
      {"mode 0xFF", [](TModeRecord& r) { r.ModeNo = 0xFF; }, false},
      {"adjust 23", [](TModeRecord& r) { r.AdjustIndex = 23; }, true},
      {"adjust 24", [](TModeRecord& r) { r.AdjustIndex = 24; }, false},
      {"adjust none", [](TModeRecord& r) { r.AdjustIndex = 0xFF; }, false},
      {"boom 1.0", [](TModeRecord& r) { r.BoomLength = 1.0f; }, true},
      {"boom 0.99", [](TModeRecord& r) { r.BoomLength = 0.99f; }, false},
      {"boom NaN", [](TModeRecord& r) { r.BoomLength = std::nanf(""); }, false},
      {"outreach 2 = 1", [](TModeRecord& r) { r.Points[1].Outreach = r.Points[0].Outreach; }, false},
      {"outreach 4 < 3", [](TModeRecord& r) { r.Points[3].Outreach = 6.0f; }, false},
      {"load 1 below load 2", [](TModeRecord& r) { r.Points[0].Load = 1.0f; }, true},
      {"load 1 zero", [](TModeRecord& r) { r.Points[0].Load = 0.0f; }, false},
      {"load 4 zero", [](TModeRecord& r) { r.Points[3].Load = 0.0f; }, false},
      {"load 3 = 2", [](TModeRecord& r) { r.Points[2].Load = r.Points[1].Load; }, false},
      {"load 4 above 3", [](TModeRecord& r) { r.Points[3].Load = 6.0f; }, false},
      {"load NaN", [](TModeRecord& r) { r.Points[2].Load = std::nanf(""); }, false},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so one change does not carry over into the next.
    TModeRecord r = GoodRecord();
    c.change(r);
    EXPECT_EQ(r.IsValid(), c.valid) << c.what;
  }
  // Runs past both ends of the two ranges and through the gap from 8 to 10.
  for (int m = -1; m <= 20; ++m)
    EXPECT_EQ(IsValidModeNo(m), (m >= 1 && m <= 7) || (m >= 11 && m <= 17)) << m;
}

TEST(ModeRecord, NotesOf24CharactersHaveNoZeroByteAndLongerAreCut) {
  TModeRecord r;
  const QString text24 = QString::fromUtf8("Противовес 1 вылет 12345");
  // Guards the premise of the test: the text has to fill the field exactly, at one byte per
  // character once encoded.
  ASSERT_EQ(text24.size(), 24);
  r.SetNotesText(text24);
  // A full field has no terminator, so reading it back must stop at the field length and not look
  // for a zero.
  EXPECT_EQ(std::count(r.Notes.begin(), r.Notes.end(), uint8_t(0)), 0);
  EXPECT_EQ(r.Notes[0], 0xCF);  // П
  std::array<uint8_t, TModeRecord::Size> b{};
  r.ToBytes(b);
  EXPECT_EQ(TModeRecord::FromBytes(b).NotesText(), text24);

  r.SetNotesText(text24 + "XYZ");
  EXPECT_EQ(r.NotesText(), text24);
  // A short text after a long one: the rest of the field must be zeroed, or the end of the old
  // note would show up behind it.
  r.SetNotesText("ab");
  EXPECT_EQ(r.NotesText(), "ab");
  EXPECT_EQ(r.Notes[2], 0);
  EXPECT_EQ(r.Notes[23], 0);
}

// ---- adjustment records ---------------------------------------------------------------------------------
TEST(AdjustmentRecord, UsableWhenVoltagesRiseEnoughFromTheFirstPoint) {
  struct Case {
    float s[4];
    bool usable;
  };
  // The limits fit a rise of 0.05 V per point, counted from point 1: with 1.00 first, the others
  // need 1.05, 1.10 and 1.15. The 50 V row guards against rounding: as floats, 50.05 - 50.00 comes
  // out slightly under 0.05, yet the record must count as usable.
  const Case cases[] = {
      {{1.00f, 1.04f, 2.0f, 3.0f}, false}, {{1.00f, 1.05f, 2.0f, 3.0f}, true},
      {{1.00f, 1.05f, 1.10f, 1.15f}, true}, {{1.00f, 1.05f, 1.09f, 3.0f}, false},
      {{1.00f, 1.05f, 1.10f, 1.14f}, false}, {{2.0f, 1.0f, 3.0f, 4.0f}, false},
      {{0.0f, 0.0f, 0.0f, 0.0f}, false},     {{50.00f, 50.05f, 50.10f, 50.15f}, true},
  };
  for (const auto& c : cases) {
    TAdjustmentRecord r;
    for (size_t n = 0; n < 4; ++n) r.Points[n].SensorVolts = c.s[n];
    EXPECT_EQ(r.IsUsable(), c.usable) << c.s[0] << " " << c.s[1] << " " << c.s[2] << " " << c.s[3];
  }
  // erased memory: every field all ones (NaN)
  std::vector<uint8_t> erased(TAdjustmentRecord::Size, 0xFF);
  // Comparisons with NaN are false, so the rule must demand that the rise is large enough;
  // rejecting when it is too small would let erased memory through.
  EXPECT_FALSE(TAdjustmentRecord::FromBytes(erased).IsUsable());
}

// ---- flags, names and commands --------------------------------------------------------------------------
TEST(CraneFlagsWord, CraneTypeFromTheTwoBits) {
  using namespace CraneFlags;
  // The telescopic bit decides first, whatever the boom bit says; with neither set the crane is a
  // pipe layer. The last case sets the remaining bits to show that they have no influence.
  EXPECT_EQ(CraneTypeOf(TelescopicBoom | BoomCrane), CraneType::TelescopicJib);
  EXPECT_EQ(CraneTypeOf(TelescopicBoom), CraneType::TelescopicJib);
  EXPECT_EQ(CraneTypeOf(BoomCrane | WindSensor), CraneType::FixedJib);
  EXPECT_EQ(CraneTypeOf(0), CraneType::PipeLayer);
  EXPECT_EQ(CraneTypeOf(uint16_t(~(TelescopicBoom | BoomCrane))), CraneType::PipeLayer);
}

TEST(DeviceImage, CraneNameIsA32ByteCp1251Field) {
  TDeviceImage image;
  image.SetCraneNameText(QString::fromUtf8("  КС-45717 Ивановец  "));
  EXPECT_EQ(image.CraneNameText(), QString::fromUtf8("КС-45717 Ивановец"));
  EXPECT_EQ(image.CraneName[0], 0xCA);
  // The trimmed name has 17 characters, so byte 17 is the first zero after it. Byte 0 holding the
  // first letter shows that the spaces are removed before storing.
  EXPECT_EQ(image.CraneName[17], 0);
  const QString full = QString(40, u'Ш');
  image.SetCraneNameText(full);
  // Forty letters are cut to 32, which fill the field without a terminating zero.
  EXPECT_EQ(std::count(image.CraneName.begin(), image.CraneName.end(), uint8_t(0xD8)), 32);
  EXPECT_EQ(image.CraneNameText(), QString(32, u'Ш'));
}

TEST(SetClock, CommandIsCodeThenPackedTimeLittleEndian) {
  SetFixedClock(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
  const auto cmd = SetClockCommand(PackNow());
  // The clock override is shared by the whole test program, so it is lifted as soon as the command
  // is built.
  SetFixedClock(std::nullopt);
  // After the command code comes 0x24CEE149, lowest byte first. From the low end it holds seconds
  // 9 and minutes 5 in six bits each, hour 14 and day 7 in five each, month 3 in four, then the
  // year 9, counted from 2000.
  EXPECT_EQ(cmd, (std::array<uint8_t, 5>{0x0A, 0x49, 0xE1, 0xCE, 0x24}));
  EXPECT_GE(mem::CommandMailbox.len, cmd.size());
}
