// The two-point calibration block: its layout, reading and writing it on the wire, the capture
// question and the sensitivity rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "calib/SensorCalibration.h"

// Follows a sensor's calibration block from its float layout to the wire and back, then checks the
// text and the arithmetic used around a capture. LoadCalibration fills a local copy from a given
// memory range, the caller edits the copy, and StoreCalibration writes the whole block back.
// Single length points have their own read and write by index. The link state carries over between
// calls: once a read has lost the link, a store sends nothing. PrintTo only serves failure
// messages, where GoogleTest finds it through the argument's namespace.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace erm;
using namespace erm::test;

namespace {

// Comparing bytes instead of fields also works for blocks that hold NaN, which never equals itself
// as a float.
QByteArray BlockBytes(const TSensorCalibration& c) {
  QByteArray b(TSensorCalibration::Size, 0);
  c.ToBytes(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
  return b;
}

// Reading1, Value1, Reading2, Value2, Offset, Limit1, Limit2 of an azimuth block
TSensorCalibration Sample() { return {0.625f, 45, 4.375f, 315, 0, 45, 315}; }

}  // namespace

TEST(SensorCalibrationRecord, SevenFloatsInTheOrderOfTheBlock) {
  const auto d = FieldDescs<TSensorCalibration>();
  const char* names[] = {"Reading1", "Value1", "Reading2", "Value2", "Offset", "Limit1", "Limit2"};
  ASSERT_EQ(d.size(), 7u);
  // The member order is the memory format: field i must start at byte 4 * i, so swapping two
  // members would exchange their values in the instrument.
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_STREQ(d[i].name, names[i]);
    EXPECT_EQ(d[i].offset, 4 * i);
    EXPECT_EQ(d[i].type, FieldType::F32);
  }
  EXPECT_EQ(d.back().end(), TSensorCalibration::Size);
  for (const MemRange& r : {mem::LengthCalibration, mem::AzimuthCalibration, mem::WindCalibration,
                            mem::TiltLongCalibration, mem::TiltCrossCalibration})
    EXPECT_EQ(r.len, TSensorCalibration::Size) << r.name;
  // the five blocks lie one after another, the power-line block follows them
  EXPECT_EQ(mem::AzimuthCalibration.addr, mem::LengthCalibration.end());
  EXPECT_EQ(mem::TiltCrossCalibration.end(), mem::PowerLineCodes.addr);
  // Limit2 starts 24 bytes into the 28-byte block, so it lies four bytes before the block's end:
  // 0x7DA9 in a block that begins at 0x7D91.
  EXPECT_EQ(FieldAddress(mem::AzimuthCalibration, FieldOf<TSensorCalibration>(&TSensorCalibration::Limit2)),
            0x7DADu - 4);
  // little-endian singles: 0.625 is 00 00 20 3F
  EXPECT_EQ(BlockBytes(Sample()).left(4).toHex(), QByteArray("0000203f"));
}

using SensorCalibrationLink = InstrumentTest;

TEST_F(SensorCalibrationLink, LoadReadsTheBlockInOneFrameAndStoreWritesItBack) {
  vi.Poke(mem::AzimuthCalibration.addr, BlockBytes(Sample()));
  TSensorCalibration copy;
  ASSERT_TRUE(LoadCalibration(mem::AzimuthCalibration, copy));
  EXPECT_EQ(copy.Reading2, 4.375f);
  EXPECT_EQ(copy.Limit2, 315.0f);

  copy.Value1 = 30;
  copy.Limit1 = 30;
  // Only two fields changed, yet all 28 bytes go out, and no second read comes before the write.
  // The copy must therefore hold a complete block before it is stored.
  ASSERT_TRUE(StoreCalibration(mem::AzimuthCalibration, copy));
  QList<QByteArray> expected;
  ExpectRead(expected, mem::AzimuthCalibration.addr, 28);
  ExpectWrite(expected, mem::AzimuthCalibration.addr, BlockBytes(copy));
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(expected));
  EXPECT_EQ(vi.Peek(mem::AzimuthCalibration.addr, 28), BlockBytes(copy));
  // the neighbours are untouched
  EXPECT_EQ(vi.Peek(mem::AzimuthCalibration.end(), 4), vi.Peek(mem::WindCalibration.addr, 4));
}

TEST_F(SensorCalibrationLink, AFailedReadKeepsTheCopyAndALostLinkWritesNothing) {
  TSensorCalibration copy = Sample();
  // The unanswered read has two effects checked below: the copy keeps its old bytes, and the link
  // counts as lost.
  vi.AddFault({vi::FaultKind::NoReply, vi::FrameKind::Read});
  EXPECT_FALSE(LoadCalibration(mem::LengthCalibration, copy));
  EXPECT_EQ(BlockBytes(copy), BlockBytes(Sample()));
  ASSERT_TRUE(LinkLost());

  // With the rule removed the instrument could answer again, so the refused store comes from the
  // lost link and not from the fault.
  vi.ClearFaults();
  vi.ClearWireLog();
  EXPECT_FALSE(StoreCalibration(mem::LengthCalibration, copy));
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

TEST_F(SensorCalibrationLink, ErasedMemoryLoadsAsNaN) {
  // Four FF bytes form a NaN in every field. The load still reports success, so a caller has to
  // test the values itself.
  vi.Poke(mem::WindCalibration.addr, QByteArray(28, char(0xFF)));
  TSensorCalibration copy;
  ASSERT_TRUE(LoadCalibration(mem::WindCalibration, copy));
  EXPECT_TRUE(std::isnan(copy.Reading1));
  EXPECT_TRUE(std::isnan(copy.Limit2));
  EXPECT_EQ(BlockBytes(copy), QByteArray(28, char(0xFF)));  // and writes back as it was
}

// FormatFixed keeps its width, so a short reading is padded with blanks.
TEST(CaptureQuestion, LiteralReadingAndTheQuestion) {
  // The label ends in one blank and the number is seven characters wide with three decimals, so
  // 2.5 adds two more blanks and 0.1234 shows as 0.123.
  EXPECT_EQ(CaptureQuestion(QStringLiteral("Показания датчика азимута в точке 1 : "), 2.5f),
            QStringLiteral("Показания датчика азимута в точке 1 :   2.500. Записать?"));
  EXPECT_EQ(CaptureQuestion(QStringLiteral("Показания датчика длины в точке 4 : "), 0.1234f),
            QStringLiteral("Показания датчика длины в точке 4 :   0.123. Записать?"));
}

// For these rows the sensitivity is |r1 - r2| / (r1 + r2), so 1.3 and 0.7 give 0.6 / 2.0 = 0.3. A
// zero sum yields 0 instead of dividing: readings 1 and -1 would otherwise give 2 / 0, an infinity
// that passes the threshold.
TEST(Sensitivity, AcceptedOnlyForANumberNotBelowTheThreshold) {
  const long double nan = std::numeric_limits<float>::quiet_NaN();
  const long double inf = std::numeric_limits<float>::infinity();
  struct Case {
    long double r1, r2;
    float s;  // NaN: not a number
    bool accepted;
  } cases[] = {
      {2.0L, 1.2L, 0.25f, false},           // 0.8 / 3.2
      {1.0L, 0.5L, float(0.5L / 1.5L), true},
      {1.0L, -1.0L, 0.0f, false},           // sum 0: loaded values bypass the edits' ranges
      {1e-7L, 1.0L, float((1.0L - 1e-7L) / float(1.0L + 1e-7L)), true},  // both values 0
      {2.0L, 1.6L, float(0.4L / float(3.6L)), false},
      {0.0L, 0.0L, 0.0f, false},
      {1.3L, 0.7L, 0.3f, true},             // exactly at the threshold
      {nan, 1.0L, std::numeric_limits<float>::quiet_NaN(), false},  // erased memory
      {nan, nan, std::numeric_limits<float>::quiet_NaN(), false},
      {inf, 1.0L, std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    const float s = Sensitivity(c.r1, c.r2);
    // NaN fails a float comparison even against NaN, so those rows need their own check.
    if (std::isnan(c.s)) EXPECT_TRUE(std::isnan(s)) << double(c.r1) << " " << double(c.r2);
    else EXPECT_FLOAT_EQ(s, c.s) << double(c.r1) << " " << double(c.r2);
    // A NaN is not below the threshold either. Acceptance has to ask for a value at or above it,
    // or erased memory would be let through.
    EXPECT_EQ(SensitivityAccepted(c.r1, c.r2, kSensitivityThreshold), c.accepted)
        << double(c.r1) << " " << double(c.r2);
  }
}

TEST_F(SensorCalibrationLink, LengthPointsAreFourBytesEachAndOnlyTwentyFourOfThem) {
  vi.Poke(LengthPointAddress(23), {0x00, 0x00, 0x80, 0x40});  // 4.0
  float reading = -1;
  ASSERT_TRUE(ReadLengthPoint(23, reading));
  EXPECT_EQ(reading, 4.0f);
  ASSERT_TRUE(WriteLengthPoint(1, 2.5f));
  EXPECT_EQ(vi.Peek(0x7EC4, 4).toHex(' '), QByteArray("00 00 20 40"));
  // The last point ends exactly where the range ends, so index 24 would already address foreign
  // bytes.
  EXPECT_EQ(LengthPointAddress(23) + 4, mem::LengthPointReadings.end());

  vi.ClearWireLog();
  // A bad index is refused before a frame is sent, and the output keeps the 4.0 of the earlier
  // read.
  for (int k : {-1, 24, 0xFF}) {
    EXPECT_FALSE(ReadLengthPoint(k, reading)) << k;
    EXPECT_FALSE(WriteLengthPoint(k, 1.0f)) << k;
  }
  EXPECT_EQ(reading, 4.0f);
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}
