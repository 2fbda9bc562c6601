// The remaining time of a long transfer: its text, when it is shown, how the rate is measured; and
// the bytes every kind of transfer tells its progress sink, which the estimate is made from.
#include <QTemporaryDir>

#include "LinkTestSupport.h"
#include "link/ImageFiles.h"
#include "link/TransferEstimate.h"

namespace erm::test {
namespace {

TEST(RemainingTimeText, MinutesAndSecondsThenHours) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "осталось 0:00"},        {7, "осталось 0:07"},      {42, "осталось 0:42"},
      {60, "осталось 1:00"},       {605, "осталось 10:05"},   {3599, "осталось 59:59"},
      {3600, "осталось 1:00:00"},  {3723, "осталось 1:02:03"}, {36000 + 59, "осталось 10:00:59"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(RemainingTimeText(seconds), QString::fromUtf8(text)) << seconds;
}

struct Step {
  int64_t nowMs;
  uint32_t done;
  const char* text;  // what the label shows after this piece; "" hidden
};

void Feed(TransferEstimate& e, uint32_t total, std::initializer_list<Step> steps) {
  for (const Step& s : steps) {
    e.Update(s.done, total, s.nowMs);
    EXPECT_EQ(e.Text(), QString::fromUtf8(s.text)) << "at " << s.nowMs << " ms, " << s.done << " bytes";
  }
}

// 1000 bytes a second from the start: the bytes still to move at that rate, rounded up to whole
// seconds, once a second has been measured; shown still when it falls below the threshold; gone when
// everything has moved and after the end.
TEST(TransferEstimate, LongTransferCountsDownAtTheMeasuredRate) {
  TransferEstimate e;
  e.Begin(0);
  Feed(e, 60000, {{500, 500, ""},                  // the first second is not trusted yet
                 {1000, 1000, "осталось 0:59"},    // 59000 bytes at 1000/s
                 {2000, 2000, "осталось 0:58"},
                 {30000, 30500, "осталось 0:30"},  // 29500 bytes at 30500 per 30 s: 29.02 s
                 {57000, 57000, "осталось 0:03"},  // below the threshold now, but it was shown
                 {57500, 57400, "осталось 0:03"},
                 {60000, 60000, ""}});
  EXPECT_TRUE(e.Active());
  e.End();
  EXPECT_FALSE(e.Active());
  EXPECT_EQ(e.Text(), QString());
  // past an hour
  e.Begin(0);
  Feed(e, 5000000, {{1000, 1000, "осталось 1:23:19"}});
}

// A transfer that ends within 5 s at its rate is not a long one; just above it is.
TEST(TransferEstimate, ShownOnlyWhenMoreThanFiveSecondsRemain) {
  TransferEstimate e;
  e.Begin(0);
  Feed(e, 6000, {{1000, 1000, ""}, {2000, 2000, ""}, {5000, 5000, ""}});
  e.End();
  e.Begin(0);
  Feed(e, 6001, {{1000, 1000, "осталось 0:06"}});  // 5001 ms
}

// A second attempt starts over at the first chunk: the rate is measured afresh from there, and the
// label keeps its last text meanwhile. A transfer reported without a beginning is measured from its
// first report; a report with another total is another transfer.
TEST(TransferEstimate, StartingOverMeasuresAfresh) {
  TransferEstimate e;
  e.Begin(0);
  Feed(e, 60000, {{2000, 2000, "осталось 0:58"},
                 {2500, 56, "осталось 0:58"},
                 {3000, 556, "осталось 0:58"},
                 {3500, 1056, "осталось 0:59"}});  // 58944 bytes at 1000 per second
  e.End();
  Feed(e, 60000, {{10000, 1000, ""}, {10500, 1500, ""}, {11000, 2000, "осталось 0:58"}});
  Feed(e, 120000, {{12000, 100, ""}, {13000, 1100, "осталось 1:59"}});
  // measured from Begin when the first piece comes after more than a second
  e.End();
  e.Begin(0);
  Feed(e, 60000, {{1500, 1500, "осталось 0:59"}});  // 58.5 s
}

// What each kind of transfer tells its sink, piece by piece: a read by its chunks, a save and a
// restore by their pieces.
using TransferBytes = InstrumentTest;

TEST_F(TransferBytes, EveryTransferReportsItsBytesDoneOfItsTotal) {
  using Bytes = std::vector<std::pair<uint32_t, uint32_t>>;
  QTemporaryDir dir;
  const QString path = dir.filePath("area.nkp");
  RecordingProgress read, save, restore;
  std::vector<uint8_t> buf(100);
  ASSERT_TRUE(ReadMemory(0x30000, buf.data(), 100, &read));
  EXPECT_EQ(read.bytes, (Bytes{{56, 100}, {100, 100}}));
  ASSERT_TRUE(DumpMemoryToFile(0x30000, path, 200, &save));
  EXPECT_EQ(save.bytes, (Bytes{{64, 200}, {128, 200}, {192, 200}, {200, 200}}));
  ASSERT_TRUE(RestoreMemoryFromFile(0x30000, path, 120, &restore));
  EXPECT_EQ(restore.bytes, (Bytes{{56, 120}, {112, 120}, {120, 120}}));
}

}  // namespace
}  // namespace erm::test
