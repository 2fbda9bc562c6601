/*
 * Pins the byte-level form of the logger's tags and records: a record is built from a byte buffer,
 * its fields or checksum are inspected, and it is written back into a second buffer for
 * comparison. The templates at the top run one check over several record types and rely on each
 * offering Size, FromBytes and ToBytes, plus CrcOk and SealCrc for the checksum checks. Cycle and
 * state protocol records are filled through their raw array instead and read with accessors.
 * Expected offsets are written out as arithmetic, so a shifted field fails even when reading and
 * writing agree with each other.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "link/Crc8.h"
#include "link/DeviceImage.h"
#include "link/MemoryMap.h"
#include "logger/LoggerRecords.h"

#include "RandomBytes.h"

using namespace erm;

namespace {

// Random bytes with a correct checksum in the last byte, computed here independently of the records.
std::vector<uint8_t> SealedBytes(size_t n, unsigned seed) {
  auto b = RandomBytes(n, seed);
  // Overwrites the last random byte, so the CRC covers n - 1 bytes. n must be at least 1.
  b[n - 1] = Crc8(b.data(), n - 1);
  return b;
}

template <typename Record>
void ExpectBytesSurviveRoundTrip() {
  // Random content also reaches bytes that the field tests leave at zero. A byte lost on the way
  // would come back from the cleared output as 0 and differ from the input, unless the input
  // happened to be 0 there; twenty seeds make that coincidence negligible.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const auto in = RandomBytes(Record::Size, seed);
    const auto r = Record::FromBytes(in);
    std::vector<uint8_t> out(Record::Size, 0);
    r.ToBytes(out);
    ASSERT_EQ(out, in) << "seed " << seed;
  }
}

// Checks that CrcOk accepts exactly the records whose last byte is the CRC of all bytes before it, and
// that SealCrc puts that CRC there.
template <typename Record>
void ExpectCrcOverAllBytesBeforeTheLast() {
  const auto good = SealedBytes(Record::Size, 3);
  EXPECT_TRUE(Record::FromBytes(good).CrcOk());
  // Flips the lowest bit of one byte at a time. A change in the data alters the computed CRC and a
  // change in the last byte alters the stored one, so CrcOk has to fail at each position.
  for (size_t i = 0; i < Record::Size; ++i) {
    auto bad = good;
    bad[i] ^= 0x01;
    EXPECT_FALSE(Record::FromBytes(bad).CrcOk()) << "byte " << i;
  }
  // The last byte is random here, so SealCrc has to replace it rather than find it already right.
  auto r = Record::FromBytes(RandomBytes(Record::Size, 4));
  r.SealCrc();
  std::vector<uint8_t> out(Record::Size);
  r.ToBytes(out);
  EXPECT_EQ(out.back(), Crc8(out.data(), Record::Size - 1));
}

// Copies straight into the record's raw array without a length check, so b must not be longer than
// raw. The callers pass Record::Size bytes.
template <typename Record>
Record RawRecord(const std::vector<uint8_t>& b) {
  Record r;
  std::copy(b.begin(), b.end(), r.raw.begin());
  return r;
}
}  // namespace

// ---- tags -----------------------------------------------------------------------------------------------

TEST(LoggerTag, MarkersHaveTheirKnownBytes) {
  struct Case {
    uint32_t value;
    std::array<uint8_t, 5> bytes;
  };
  // Four value bytes are followed by their checksum. The zero tag passes its check as well, so
  // CrcOk alone does not tell zeroed memory from a marker.
  const Case cases[] = {
      {kLoggerAreaMarker, {0x02, 0x05, 0xAA, 0x55, 0xDF}},
      {kLoggerLayoutMarker, {0x7B, 0x00, 0x00, 0x00, 0x3C}},
      {0, {0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 5> b{};
    TLoggerTag::Make(c.value).ToBytes(b);
    EXPECT_EQ(b, c.bytes) << std::hex << c.value;
    EXPECT_TRUE(TLoggerTag::FromBytes(c.bytes).CrcOk());
  }
}

TEST(LoggerTag, WrongChecksumOrValueIsDetected) {
  // The first case has a checksum one below the 0xDF that belongs to these four bytes; the second
  // keeps 0xDF but changes the fourth byte from 0x55 to 0x56.
  std::array<uint8_t, 5> b{0x02, 0x05, 0xAA, 0x55, 0xDE};
  EXPECT_FALSE(TLoggerTag::FromBytes(b).CrcOk());
  b = {0x02, 0x05, 0xAA, 0x56, 0xDF};
  EXPECT_FALSE(TLoggerTag::FromBytes(b).CrcOk());
}

// ---- byte layouts ---------------------------------------------------------------------------------------

TEST(LoggerRecordBytes, SizesMatchTheMemoryMap) {
  EXPECT_EQ(TCycleStatistics::Size, mem::CycleStatistics.len);
  EXPECT_EQ(TMechanismStatistics::Size, mem::MechanismStatistics.len);
  EXPECT_EQ(TMechanismIncrements::Size, mem::MechanismIncrements.len);
  EXPECT_EQ(TProtocolIndex::Size, mem::ProtocolIndexWorking.len);
  // The protocols are arrays of records, so it is the record size times the number of slots that
  // has to fill the block.
  EXPECT_EQ(TCycleRecord::Size * TCycleRecord::kSlots, mem::CycleProtocol.len);
  EXPECT_EQ(TStateRecord::Size * TStateRecord::kSlots, mem::StateProtocol.len);
}

TEST(LoggerRecordBytes, EveryRecordWritesBackTheBytesItWasReadFrom) {
  ExpectBytesSurviveRoundTrip<TCycleStatistics>();
  ExpectBytesSurviveRoundTrip<TMechanismStatistics>();
  ExpectBytesSurviveRoundTrip<TMechanismIncrements>();
  ExpectBytesSurviveRoundTrip<TProtocolIndex>();
}

// The start time is at 0, eight 2-byte counts start at 4, eight 3-byte times at 20 and eight
// 4-byte floats at 44. Setting the last element of each array proves both its start and its
// stride: LoadTimes[7] sits at 20 + 21 = 41 and ends at 44, where LiftedLoads begins.
TEST(LoggerRecordBytes, CycleStatisticsFieldOffsets) {
  std::vector<uint8_t> b(TCycleStatistics::Size, 0);
  PutU32(b, 0, 0x11111111);
  PutU16(b, 4 + 2 * 7, 0x2222);
  PutU24(b, 20 + 3 * 7, 0x333333);
  // 4.5 and 5.5 are exact in binary, so the floats can be compared for equality.
  PutF32(b, 44 + 4 * 7, 4.5f);
  PutF32(b, 76, 5.5f);
  PutU32(b, 80, 0x66666666);
  b[84] = 0x77;
  const auto s = TCycleStatistics::FromBytes(b);
  EXPECT_EQ(s.StartTime, 0x11111111u);
  EXPECT_EQ(s.CycleCounts[7], 0x2222);
  EXPECT_EQ(s.CycleCounts[6], 0);
  EXPECT_EQ(s.LoadTimes[7], 0x333333u);
  EXPECT_EQ(s.LoadTimes[6], 0u);
  EXPECT_EQ(s.LiftedLoads[7], 4.5f);
  EXPECT_EQ(s.CharacteristicNumber, 5.5f);
  EXPECT_EQ(s.EndTime, 0x66666666u);
  EXPECT_EQ(s.Crc, 0x77);
}

// A band takes 25 bytes: five 2-byte counts, then five 3-byte times from its byte 10. Band 7
// begins at 4 + 175 = 179 and ends at 204, where the end time follows.
TEST(LoggerRecordBytes, MechanismStatisticsAndIncrementsFieldOffsets) {
  std::vector<uint8_t> b(TMechanismStatistics::Size, 0);
  PutU32(b, 0, 0x11111111);
  PutU16(b, 4 + 25 * 7 + 2 * 4, 0x2222);       // band 7, mechanism 4
  PutU24(b, 4 + 25 * 7 + 10 + 3 * 4, 0x333333);
  PutU16(b, 4 + 25 * 1 + 2 * 0, 0x0102);       // band 1, mechanism 0
  PutU32(b, 204, 0x44444444);
  b[208] = 0x55;
  const auto s = TMechanismStatistics::FromBytes(b);
  EXPECT_EQ(s.StartTime, 0x11111111u);
  EXPECT_EQ(s.Bands[7].SwitchCounts[4], 0x2222);
  EXPECT_EQ(s.Bands[7].RunTimes[4], 0x333333u);
  EXPECT_EQ(s.Bands[1].SwitchCounts[0], 0x0102);
  EXPECT_EQ(s.Bands[0].SwitchCounts[0], 0);
  EXPECT_EQ(s.EndTime, 0x44444444u);
  EXPECT_EQ(s.Crc, 0x55);

  // Increments have no start time and use 20-byte bands, with 2-byte seconds from byte 10 of the
  // band. Eight bands end at 160, where the single trailing byte sits.
  std::vector<uint8_t> i(TMechanismIncrements::Size, 0);
  PutU16(i, 20 * 7 + 2 * 4, 0x0A0B);
  PutU16(i, 20 * 7 + 10 + 2 * 4, 0x0C0D);
  i[160] = 0xEE;
  const auto inc = TMechanismIncrements::FromBytes(i);
  EXPECT_EQ(inc.Bands[7].Counts[4], 0x0A0B);
  EXPECT_EQ(inc.Bands[7].Seconds[4], 0x0C0D);
  EXPECT_EQ(inc.Trailing, 0xEE);
}

TEST(LoggerRecordBytes, ProtocolIndexAndProtocolRecordFieldOffsets) {
  std::vector<uint8_t> b(TProtocolIndex::Size, 0);
  for (size_t k = 0; k < 5; ++k) PutU32(b, 4 * k, 0x01010101u * uint32_t(k + 1));
  b[20] = 0x99;
  const auto p = TProtocolIndex::FromBytes(b);
  EXPECT_EQ(p.FirstTime, 0x01010101u);
  EXPECT_EQ(p.Word1, 0x02020202u);
  EXPECT_EQ(p.LastTime, 0x03030303u);
  EXPECT_EQ(p.Word3, 0x04040404u);
  EXPECT_EQ(p.Word4, 0x05050505u);
  EXPECT_EQ(p.Crc, 0x99);

  std::vector<uint8_t> c(TCycleRecord::Size, 0);
  PutU32(c, 0, 0x24CEE149);
  c[14] = 87;
  PutU16(c, 22, 0x2348);
  PutU16(c, 28, 345);
  const auto cycle = RawRecord<TCycleRecord>(c);
  EXPECT_EQ(cycle.Time(), 0x24CEE149u);
  EXPECT_EQ(cycle.LoadPercent(), 87);
  EXPECT_EQ(cycle.Outreach(), 0x2348);
  EXPECT_EQ(cycle.Duration(), 345);

  // Time, load percent and outreach sit at the same offsets in both protocol records. Byte 28
  // differs: it starts the duration in a cycle record and holds the event in a state record.
  std::vector<uint8_t> s(TStateRecord::Size, 0);
  PutU32(s, 0, 0x24CEE149);
  s[14] = 101;
  PutU16(s, 20, 0x2548);
  PutU16(s, 22, 0x2348);
  s[28] = TStateRecord::kEventCycleEnd;
  const auto state = RawRecord<TStateRecord>(s);
  EXPECT_EQ(state.Time(), 0x24CEE149u);
  EXPECT_EQ(state.LoadPercent(), 101);
  EXPECT_EQ(state.BoomLength(), 0x2548);
  EXPECT_EQ(state.Outreach(), 0x2348);
  // Compared with the literal, which pins the stored number behind kEventCycleEnd too.
  EXPECT_EQ(state.Event(), 5);
}

TEST(LoggerRecordBytes, TimesPast24BitsAreWrittenAsTheLargestTime) {
  TCycleStatistics s;
  // 0x1000020 needs 25 bits. Cutting it to 24 would store 0x20, a time of 32, so the writer has to
  // limit it to 0xFFFFFF instead.
  s.LoadTimes[3] = 0x1000020;
  TMechanismStatistics m;
  m.Bands[2].RunTimes[1] = 0x1000020;
  std::vector<uint8_t> b(TCycleStatistics::Size);
  s.ToBytes(b);
  EXPECT_EQ(GetU24(b, 20 + 3 * 3), 0xFFFFFFu);
  EXPECT_EQ(b[20 + 3 * 4], 0);  // the neighbour is untouched
  std::vector<uint8_t> mb(TMechanismStatistics::Size);
  m.ToBytes(mb);
  EXPECT_EQ(GetU24(mb, 4 + 25 * 2 + 10 + 3 * 1), 0xFFFFFFu);
}

// The descriptions of the statistics records list every byte once, in order, under the names a
// listing of differences shows (arrays unfolded, counted from 1).
template <typename Record>
std::vector<std::pair<std::string, TFieldDesc>> Leaves() {
  std::vector<std::pair<std::string, TFieldDesc>> l;
  ForEachLeafField<Record>([&](const std::string& p, const TFieldDesc& d) { l.emplace_back(p, d); });
  return l;
}

template <typename Record>
void ExpectLeavesTileTheRecord() {
  // Each leaf must start where the previous one ended, so a gap and an overlap both fail at the
  // path they affect. The last end must equal the record size, which catches bytes missing at the
  // tail.
  uint32_t next = 0;
  for (const auto& [path, d] : Leaves<Record>()) {
    EXPECT_EQ(d.offset, next) << path;
    next = d.end();
  }
  EXPECT_EQ(next, uint32_t(Record::Size));
}

TEST(LoggerRecordFields, LeavesCoverEachRecordInOrderWithArraysUnfolded) {
  ExpectLeavesTileTheRecord<TCycleStatistics>();
  ExpectLeavesTileTheRecord<TMechanismStatistics>();
  ExpectLeavesTileTheRecord<TMechanismIncrements>();
  ExpectLeavesTileTheRecord<TProtocolIndex>();
  const auto cycle = Leaves<TCycleStatistics>();
  // One start time, three arrays of eight, then the characteristic number, end time and CRC make
  // 28 leaves. Index 9 comes after the start time and eight counts, so it is the first load time.
  ASSERT_EQ(cycle.size(), 1u + 3 * 8 + 3);
  EXPECT_EQ(cycle[9].first, "LoadTimes[1]");
  EXPECT_EQ(cycle[9].second.type, FieldType::U24);
  // Paths count from 1, so this is Bands[7].RunTimes[4] in code, at 4 + 175 + 10 + 12 = 201.
  const TFieldDesc run = LeafField<TMechanismStatistics>("Bands[8].RunTimes[5]");
  EXPECT_EQ(run.offset, 4u + 25 * 7 + 10 + 3 * 4);
  EXPECT_EQ(run.size, 3u);
  // A path beyond the last band yields a descriptor of size 0, which marks it as not found.
  EXPECT_EQ(LeafField<TMechanismStatistics>("Bands[9].RunTimes[1]").size, 0u);
}

// ---- checksums ------------------------------------------------------------------------------------------

TEST(LoggerRecordCrc, StatisticsChecksumCoversEveryByteBeforeIt) {
  ExpectCrcOverAllBytesBeforeTheLast<TCycleStatistics>();
  ExpectCrcOverAllBytesBeforeTheLast<TMechanismStatistics>();
}

TEST(LoggerRecordCrc, ProtocolIndexSealsOverItsFirst20Bytes) {
  auto p = TProtocolIndex::FromBytes(RandomBytes(TProtocolIndex::Size, 5));
  p.SealCrc();
  std::vector<uint8_t> b(TProtocolIndex::Size);
  p.ToBytes(b);
  EXPECT_EQ(b[20], Crc8(b.data(), 20));
}

TEST(LoggerRecordCrc, ProtocolRecordsCoverTheInstrumentsOwnBytes) {
  {
    const auto good = SealedBytes(TCycleRecord::Size, 6);
    EXPECT_TRUE(RawRecord<TCycleRecord>(good).CrcOk());
    for (size_t i = 0; i < TCycleRecord::Size; ++i) {
      auto bad = good;
      bad[i] ^= 0x80;
      EXPECT_FALSE(RawRecord<TCycleRecord>(bad).CrcOk()) << "byte " << i;
    }
    auto r = RawRecord<TCycleRecord>(RandomBytes(TCycleRecord::Size, 7));
    // Changes a field after loading, so the seal has to be computed from the current bytes of raw.
    r.SetLoadPercent(50);
    r.SealCrc();
    EXPECT_TRUE(r.CrcOk());
    EXPECT_EQ(r.Crc(), Crc8(r.raw.data(), 32));
  }
  {
    const auto good = SealedBytes(TStateRecord::Size, 8);
    EXPECT_TRUE(RawRecord<TStateRecord>(good).CrcOk());
    for (size_t i = 0; i < TStateRecord::Size; ++i) {
      auto bad = good;
      bad[i] ^= 0x80;
      EXPECT_FALSE(RawRecord<TStateRecord>(bad).CrcOk()) << "byte " << i;
    }
    auto r = RawRecord<TStateRecord>(RandomBytes(TStateRecord::Size, 9));
    r.SetEvent(TStateRecord::kEventCycleStart);
    r.SealCrc();
    EXPECT_TRUE(r.CrcOk());
    // The CRC covers bytes 0 to 28, so the event at byte 28 is the last one protected.
    EXPECT_EQ(r.Crc(), Crc8(r.raw.data(), 29));
  }
}
