// The mode table commit on the wire: its four writes, their order and bytes, as the virtual
// instrument received them over the pty.
#include <gtest/gtest.h>

#include <algorithm>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "charts/ModeTable.h"
#include "link/MemoryMap.h"

namespace erm::test {
namespace {

TModeRecord Record(uint8_t mode, float boom) {
  TModeRecord r;
  r.ModeNo = mode;
  r.AdjustIndex = 0;
  r.BoomLength = boom;
  r.Points = {{{3, 10}, {5, 6}, {8, 3.5f}, {12, 2}}};
  r.SetNotesText(QStringLiteral("Режим"));
  return r;
}

QByteArray TableBytes(const TModeTable& t) {
  QByteArray b(TModeTable::Size, 0);
  t.ToBytes(std::span(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
  return b;
}

class ModeTableCommit : public InstrumentTest {};

TEST_F(ModeTableCommit, WritesFlagsTableWithCountZeroCountAndSignatureInThatOrder) {
  TDeviceImage image;
  image.Flags = CraneFlags::TelescopicBoom | CraneFlags::BoomCrane;
  image.ModeTable.RecordCount = 3;
  image.ModeTable.MaxModeNo = 11;
  image.ModeTable.Records[0] = Record(1, 10);
  image.ModeTable.Records[1] = Record(1, 20);
  image.ModeTable.Records[2] = Record(11, 10);
  image.ModeTable.Records[3] = Record(5, 7);  // behind the count: written as it stands
  RecordingProgress progress;

  EXPECT_TRUE(WriteModeTable(image, &progress));

  const uint16_t flags = CraneFlags::TelescopicBoom | CraneFlags::BoomCrane | CraneFlags::HighModeNumbers;
  QByteArray table = TableBytes(image.ModeTable);
  table[0] = 0;
  QList<QByteArray> expected;
  ExpectWrite(expected, mem::CraneFlags.addr, Le16(flags));
  ExpectWrite(expected, mem::ModeTable.addr, table);
  ExpectWrite(expected, mem::ModeRecordCount.addr, QByteArray(1, char(3)));
  ExpectWrite(expected, mem::DataVersion.addr, Le32(kDataVersionCurrent));
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(expected));

  // the image keeps its true count and the flag it wrote; the instrument ends with both
  EXPECT_EQ(image.ModeTable.RecordCount, 3);
  EXPECT_EQ(image.Flags, flags);
  table[0] = 3;
  EXPECT_EQ(vi.Peek(mem::ModeTable.addr, mem::ModeTable.len), table);
  EXPECT_EQ(vi.Peek(mem::DataVersion.addr, 4), Le32(kDataVersionCurrent));
  // the flags and the table report progress; the count and the signature go without
  EXPECT_NE(std::find(progress.positions.begin(), progress.positions.end(), 100), progress.positions.end());
}

TEST_F(ModeTableCommit, HighModeNumbersFollowsTheLargestModeOfTheWrittenRecords) {
  struct Case {
    const char* what;
    std::vector<uint8_t> modes;
    uint16_t flagsBefore;
    bool high;
  } cases[] = {
      {"modes up to 7 clear a set flag", {1, 2, 7}, CraneFlags::HighModeNumbers | CraneFlags::WindSensor, false},
      {"mode 11 sets it", {1, 11}, CraneFlags::WindSensor, true},
      {"mode 17 sets it", {17}, 0, true},
      {"an empty table clears it", {}, CraneFlags::HighModeNumbers, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDeviceImage image;
    image.Flags = c.flagsBefore;
    image.ModeTable.RecordCount = uint8_t(c.modes.size());
    for (size_t k = 0; k < c.modes.size(); ++k) image.ModeTable.Records[k] = Record(c.modes[k], 10 + float(k));
    // a record with a high mode behind the count does not count
    image.ModeTable.Records[c.modes.size()] = Record(15, 30);
    ASSERT_TRUE(WriteModeTable(image, nullptr));
    const uint16_t expected = c.high ? uint16_t(c.flagsBefore | CraneFlags::HighModeNumbers)
                                     : uint16_t(c.flagsBefore & ~CraneFlags::HighModeNumbers);
    EXPECT_EQ(vi.Peek(mem::CraneFlags.addr, 2), Le16(expected));
    EXPECT_EQ(image.Flags, expected);
  }
}

TEST_F(ModeTableCommit, EmptyTableWritesCountZero) {
  vi.Poke(mem::ModeRecordCount.addr, {5});
  TDeviceImage image;
  image.ModeTable.RecordCount = 0;
  ASSERT_TRUE(WriteModeTable(image, nullptr));
  EXPECT_EQ(uint8_t(vi.Peek(mem::ModeRecordCount.addr, 1)[0]), 0);
  const QList<QByteArray> frames = vi.ReceivedFrames();
  ASSERT_EQ(frames.size(), 1 + 27 + 1 + 1);  // flags, 1490 bytes in 56-byte frames, count, signature
}

TEST_F(ModeTableCommit, AFailedWriteIsReportedAndTheRestFailsWithoutTraffic) {
  vi.AddFault({vi::FaultKind::NoReply, vi::FrameKind::Write, mem::CraneFlags.addr, mem::CraneFlags.addr});
  TDeviceImage image;
  image.ModeTable.RecordCount = 1;
  image.ModeTable.Records[0] = Record(1, 10);
  EXPECT_FALSE(WriteModeTable(image, nullptr));
  EXPECT_TRUE(LinkLost());
  // both attempts at the flags, then nothing: the count never reaches the instrument
  EXPECT_EQ(vi.ReceivedFrames().size(), kAttempts);
}

TEST(ModeTableRead, CountAboveTwentyFourIsUnreadableAndNamesNoMode) {
  TModeTable t;
  t.Records[0] = Record(12, 10);
  t.RecordCount = 1;
  EXPECT_TRUE(ModeTableReadable(t));
  EXPECT_EQ(LargestModeNo(t), 12);
  t.RecordCount = 24;
  EXPECT_TRUE(ModeTableReadable(t));
  t.RecordCount = 25;
  EXPECT_FALSE(ModeTableReadable(t));
  t.RecordCount = 0xFF;  // erased memory
  EXPECT_FALSE(ModeTableReadable(t));
  EXPECT_EQ(LargestModeNo(t), 0);
}

}  // namespace
}  // namespace erm::test
