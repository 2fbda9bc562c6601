// Reading the logger over the link: the tags and where IsLoggerValid stops, the merge of the pending
// mechanism increments, and the checks and order of the two protocols.
#include <QDateTime>

#include "LoggerTestSupport.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "logger/Registr_Fun.h"

namespace erm::test {
namespace {

using vi::FaultKind;
using vi::FaultRule;

// Gives the packed form in which records and the index hold their times, to one second.
uint32_t At(int y, int mo, int d, int h, int mi, int s = 0) {
  return PackDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

template <class Record>
QByteArray BytesOf(const Record& r) {
  // The buffer gets its full size first, because ToBytes writes into it through a view that cannot
  // grow it.
  QByteArray b(qsizetype(Record::Size), 0);
  r.ToBytes(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), Record::Size));
  return b;
}
// For records that keep their bytes in a raw array: these are copied as they stand, including
// bytes outside the known fields, which BytesOf would have to get from ToBytes.
template <class Record>
QByteArray RawOf(const Record& r) {
  return QByteArray(reinterpret_cast<const char*>(r.raw.data()), qsizetype(r.raw.size()));
}

// The helpers poke the instrument's memory directly. That leaves no frames in the wire log, so
// tests can list the expected reads without clearing it after the set-up.
class LoggerRead : public InstrumentTest {
 protected:
  void PutIndex(uint32_t first, uint32_t last) {
    TProtocolIndex index;
    index.FirstTime = first;
    index.LastTime = last;
    index.Crc = 0x5A;  // the working copy's checksum is not looked at
    vi.Poke(mem::ProtocolIndexWorking.addr, BytesOf(index));
  }
  void PutCycle(int slot, const TCycleRecord& r) {
    vi.Poke(mem::CycleProtocol.addr + uint32_t(slot) * TCycleRecord::Size, RawOf(r));
  }
  // Slots lie back to back: at 30 bytes a record, slot 99 starts 2970 bytes into the protocol and
  // slot 100 at 3000.
  void PutState(int slot, const TStateRecord& r) {
    vi.Poke(mem::StateProtocol.addr + uint32_t(slot) * TStateRecord::Size, RawOf(r));
  }
  // Slots left at 0xFF come out of the readers as empty, so a test sees just the records it puts
  // in itself.
  void ClearProtocols() {
    vi.Poke(mem::CycleProtocol.addr, QByteArray(int(mem::CycleProtocol.len), char(0xFF)));
    vi.Poke(mem::StateProtocol.addr, QByteArray(int(mem::StateProtocol.len), char(0xFF)));
  }
};

TEST_F(LoggerRead, AValidLoggerReadsItsThreeTagsInOrder) {
  EXPECT_EQ(vi.Peek(mem::LoggerAreaMarker.addr, 5), Hex("0205aa55df"));
  // A tag is its value, low byte first, and then a checksum: here 0x7B, that is 123, followed by
  // 3c.
  EXPECT_EQ(vi.Peek(mem::LoggerLayoutMarker.addr, 5), Hex("7b0000003c"));
  EXPECT_EQ(vi.Peek(mem::LoggerEndMarker.addr, 5), Hex("0205aa55df"));
  EXPECT_TRUE(IsLoggerValid());
  EXPECT_EQ(WireFrames(vi), (std::vector<WireFrame>{{false, 0x30000, 5, {}}, {false, 0x30005, 5, {}},
                                                    {false, 0x3EBA2, 5, {}}}));
}

TEST_F(LoggerRead, IsLoggerValidStopsAtTheFirstBadTag) {
  struct Case {
    const char* what;
    uint32_t addr;
    QByteArray bytes;
    size_t framesRead;
  } cases[] = {
      {"area marker with a wrong checksum", 0x30000, Hex("0205aa55de"), 1},
      {"layout marker of another value", 0x30005, Hex("7c00000000"), 2},
      {"no end marker", 0x3EBA2, Hex("0000000000"), 3},
  };
  for (const Case& c : cases) {
    // Kept so that the tag can be put back below. Otherwise a later case would stop at an earlier
    // bad tag and its frame count would be wrong.
    const QByteArray before = vi.Peek(c.addr, 5);
    vi.Poke(c.addr, c.bytes);
    // Cleared after the poke, so that the count covers this one call.
    vi.ClearWireLog();
    EXPECT_FALSE(IsLoggerValid()) << c.what;
    EXPECT_EQ(WireFrames(vi).size(), c.framesRead) << c.what;
    vi.Poke(c.addr, before);
  }
  // a tag that cannot be read is a bad tag
  FaultRule silent;
  silent.addrLo = silent.addrHi = mem::LoggerLayoutMarker.addr;
  vi.AddFault(silent);
  EXPECT_FALSE(IsLoggerValid());
}

TEST_F(LoggerRead, MechanismStatisticsGetThePendingIncrementsUpToTheirLimits) {
  TMechanismStatistics s;
  s.StartTime = At(2024, 3, 1, 7, 30);
  s.EndTime = At(2024, 3, 2, 0, 0);
  // 0xFFF0 + 0x20 is 0x10010, too large for 16 bits, so the merged count must stay at 0xFFFF
  // instead of wrapping to 0x10.
  s.Bands[0].SwitchCounts[0] = 0xFFF0;
  // The run times have a 24-bit limit: 0xFFFFF0 + 0x20 is 0x1000010 and must read as 0xFFFFFF.
  s.Bands[0].RunTimes[0] = 0xFFFFF0;
  // Plain sums in another band, to show that increments land in their own cell: 100 + 5 = 105 and
  // 1000 + 60 = 1060.
  s.Bands[7].SwitchCounts[4] = 100;
  s.Bands[7].RunTimes[4] = 1000;
  // Sealed after the last field is set; a later change would make the record fail its checksum and
  // the read would refuse it.
  s.SealCrc();
  vi.Poke(mem::MechanismStatistics.addr, BytesOf(s));
  TMechanismIncrements inc;
  inc.Bands[0].Counts[0] = 0x20;
  inc.Bands[0].Seconds[0] = 0x20;
  inc.Bands[7].Counts[4] = 5;
  inc.Bands[7].Seconds[4] = 60;
  vi.Poke(mem::MechanismIncrements.addr, BytesOf(inc));

  TLiveBlock live;
  // The present time comes from the live block the caller passes in, so it is set here and not in
  // the instrument's memory.
  PutU32(live.raw, live::Clock, At(2024, 5, 17, 11, 0));
  TMechanismStatistics got;
  ASSERT_TRUE(ReadMechanismStatistics(got, live));
  EXPECT_EQ(got.Bands[0].SwitchCounts[0], 0xFFFF);
  EXPECT_EQ(got.Bands[0].RunTimes[0], 0xFFFFFFu);
  EXPECT_EQ(got.Bands[7].SwitchCounts[4], 105);
  EXPECT_EQ(got.Bands[7].RunTimes[4], 1060u);
  EXPECT_EQ(got.StartTime, s.StartTime);
  EXPECT_EQ(got.EndTime, At(2024, 5, 17, 11, 0));  // the instrument's present time, not the stored end
  // nothing was written back
  EXPECT_EQ(vi.Peek(mem::MechanismStatistics.addr, mem::MechanismStatistics.len), BytesOf(s));

  // a record whose checksum does not match is not used, and the increments are not even read
  vi.Poke(FieldAddress(mem::MechanismStatistics, FieldOf(&TMechanismStatistics::Crc)), {uint8_t(s.Crc ^ 1)});
  vi.ClearWireLog();
  EXPECT_FALSE(ReadMechanismStatistics(got, live));
  EXPECT_EQ(WireTransfers(vi), (std::vector<WireFrame>{{false, 0x30616, 209, {}}}));
}

TEST_F(LoggerRead, CycleStatisticsWithAWrongChecksumAreNotUsed) {
  TCycleStatistics s;
  // This first read must succeed: it shows that the stored record is good and supplies the
  // checksum to spoil.
  ASSERT_TRUE(ReadCycleStatistics(s));
  vi.Poke(FieldAddress(mem::CycleStatistics, FieldOf(&TCycleStatistics::Crc)), {uint8_t(s.Crc ^ 0x80)});
  EXPECT_FALSE(ReadCycleStatistics(s));
}

TEST_F(LoggerRead, CycleProtocolDropsWhatItsIndexAndChecksumsRuleOut) {
  ClearProtocols();
  const uint32_t first = At(2024, 5, 13, 8, 0);
  PutIndex(first, At(2024, 5, 13, 9, 0));  // LastTime does not limit the cycle protocol
  // Its time alone would pass, so the checksum must be what drops it.
  TCycleRecord damaged = Cycle(At(2024, 5, 13, 9, 30));
  damaged.raw[7] ^= 1;  // an instrument byte outside the known fields: still covered by the checksum
  TCycleRecord month0 = Cycle(At(2025, 1, 13, 8, 0));  // later than FirstTime, but month 0
  // The month is the four bits from bit 22 up. They are cleared and the record is sealed again, so
  // the date check, and not the checksum, has to reject it.
  month0.SetTime(month0.Time() & ~(0xFu << 22));
  month0.SealCrc();
  PutCycle(0, Cycle(At(2024, 5, 13, 10, 0), 1));
  PutCycle(1, Cycle(At(2024, 5, 13, 7, 59, 59)));    // older than FirstTime
  PutCycle(2, damaged);
  PutCycle(3, month0);
  PutCycle(5, Cycle(At(2024, 5, 13, 8, 30), 2));
  PutCycle(6, Cycle(At(2024, 5, 13, 10, 0), 3));     // the same time as slot 0: stays behind it
  PutCycle(19, Cycle(first, 4));                     // FirstTime itself is valid

  TCycleProtocol p;
  RecordingProgress progress;
  ASSERT_TRUE(ReadCycleProtocol(p, &progress));
  // The records are read first and the index after them, each as one transfer.
  EXPECT_EQ(WireTransfers(vi), (std::vector<WireFrame>{{false, 0x307D2, 660, {}}, {false, 0x2A1, 21, {}}}));
  // The load percent serves as a label. By time: 8:00 is label 4, 8:30 is label 2, and the two
  // records of 10:00 keep their slot order, 1 before 3.
  const uint8_t order[] = {4, 2, 1, 3};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(p[k].LoadPercent(), order[k]) << k;
  // Rejected and unused slots alike get the empty time and so end up behind the valid records.
  for (size_t k = 4; k < p.size(); ++k) EXPECT_EQ(p[k].Time(), kEmptySlotTime) << k;
  EXPECT_GT(progress.events, 0);
}

TEST_F(LoggerRead, StateProtocolReadsOnlyTheSlotsAskedFor) {
  ClearProtocols();
  PutIndex(At(2024, 5, 13, 8, 0), At(2024, 5, 13, 18, 0));
  // Unlike the cycle protocol, this one is limited by LastTime as well: one second past it is
  // enough to drop the record.
  PutState(0, State(At(2024, 5, 13, 18, 0, 1), 0, 1));  // newer than LastTime
  PutState(1, State(At(2024, 5, 13, 12, 0), 0, 2));
  PutState(99, State(At(2024, 5, 13, 9, 0), 0, 3));
  PutState(100, State(At(2024, 5, 13, 10, 0), 0, 4));  // beyond the 100 slots read
  PutState(1899, State(At(2024, 5, 13, 11, 0), 0, 5));

  TStateProtocol p;
  ASSERT_TRUE(ReadStateProtocol(p, 100, nullptr));
  EXPECT_EQ(WireTransfers(vi), (std::vector<WireFrame>{{false, 0x30CFA, 3000, {}}, {false, 0x2A1, 21, {}}}));
  // The result has its full size even for a short read, and the slots not asked for count as
  // empty.
  ASSERT_EQ(p.size(), size_t(TStateRecord::kSlots));
  EXPECT_EQ(p[0].LoadPercent(), 3);
  EXPECT_EQ(p[1].LoadPercent(), 2);
  EXPECT_EQ(p[2].Time(), kEmptySlotTime);

  ASSERT_TRUE(ReadStateProtocol(p, TStateRecord::kSlots, nullptr));
  // With all slots read, labels 4 and 5 from slots 100 and 1899 take their places at 10:00 and
  // 11:00, between 9:00 and 12:00. Slot 0 is still dropped.
  const uint8_t order[] = {3, 4, 5, 2};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(p[k].LoadPercent(), order[k]) << k;
  EXPECT_EQ(p[4].Time(), kEmptySlotTime);
}

TEST_F(LoggerRead, AFailedReadReadsAsNothing) {
  FaultRule silent;
  // The index is read after the records, so both calls fail although their records have already
  // arrived.
  silent.addrLo = silent.addrHi = mem::ProtocolIndexWorking.addr;
  vi.AddFault(silent);
  TCycleProtocol c;
  EXPECT_FALSE(ReadCycleProtocol(c, nullptr));
  TStateProtocol s;
  EXPECT_FALSE(ReadStateProtocol(s, 100, nullptr));
  // with the link lost, the fifth mechanism has no title
  EXPECT_EQ(MechanismTitle(4), QString());
  // The first title is still found without the link, whereas the fifth depends on the name field
  // in the instrument.
  EXPECT_EQ(MechanismTitle(0), QStringLiteral("Грузовая лебедка"));
}

TEST_F(LoggerRead, MechanismNameRoundTripsThroughItsField) {
  EXPECT_EQ(MechanismTitle(4), QStringLiteral("Механизм выдвижения опор"));
  TMechanismName name;
  name.SetText(QStringLiteral("  Лебедка 2  "));
  ASSERT_TRUE(WriteMechanismName(name));
  // The outer spaces are trimmed. The nine characters left take one byte each in CP1251, and 23
  // zeros fill the field to 32.
  EXPECT_EQ(vi.Peek(mem::MechanismName.addr, 32), ToCp1251(QStringLiteral("Лебедка 2")) + QByteArray(23, 0));
  EXPECT_EQ(MechanismTitle(4), QStringLiteral("Лебедка 2"));
}

TEST(LoggerOrder, ExchangeSortIsStableAndUnsigned) {
  std::vector<TCycleRecord> r;
  // Compared as signed numbers, 0x80000000 would come before 1. The two fives test stability, and
  // kEmptySlotTime must sort behind every real time.
  const uint32_t times[] = {0x80000000u, 5, kEmptySlotTime, 5, 0x7FFFFFFFu, 1};
  for (uint8_t i = 0; i < 6; ++i) {
    r.push_back(Cycle(times[i], i));
  }
  OrderByTime(std::span<TCycleRecord>(r));
  // Original positions by rising time: 1, the two fives in their first order, 0x7FFFFFFF,
  // 0x80000000, then the empty slot.
  const uint8_t order[] = {5, 1, 3, 4, 0, 2};
  for (size_t k = 0; k < r.size(); ++k) EXPECT_EQ(r[k].LoadPercent(), order[k]) << k;
}

TEST(LoggerOrder, DatesOutsideTheirRangesEmptyTheSlotWhateverTheIndex) {
  // One minute separates the first two times, which puts them on either side of the lowest valid
  // year.
  std::array<TCycleRecord, 3> r{Cycle(At(2004, 12, 31, 23, 59)), Cycle(At(2005, 1, 1, 0, 0)), Cycle(0)};
  // With FirstTime 0 no record is too old for the index, so a dropped one was dropped for its
  // date.
  TProtocolIndex everything;  // FirstTime 0
  CheckCycleProtocol(r, everything);
  // The check also sorts: the one valid record moves from slot 1 to the front.
  EXPECT_EQ(r[0].Time(), At(2005, 1, 1, 0, 0));  // year 2004 (field 4) and the zero date are dropped
  EXPECT_EQ(r[1].Time(), kEmptySlotTime);
  EXPECT_EQ(r[2].Time(), kEmptySlotTime);
}

TEST(LoggerLabels, BandsAndMechanisms) {
  EXPECT_EQ(LoadBandLabel(0), QStringLiteral("      10-25% "));
  EXPECT_EQ(LoadBandLabel(7), QStringLiteral("131 и более% "));
  // An index outside 0 to 7 gives blanks of the same 13 characters as a real label, so the width
  // of a column does not change.
  EXPECT_EQ(LoadBandLabel(8), QString(13, u' '));
  EXPECT_EQ(LoadBandLabel(-1), QString(13, u' '));
  for (int b = 0; b < kLoadBands; ++b) EXPECT_EQ(LoadBandLabel(b).size(), 13);
  EXPECT_EQ(FixedMechanismTitle(3), QStringLiteral("Механизм поворота стрелы"));
}

}  // namespace
}  // namespace erm::test
