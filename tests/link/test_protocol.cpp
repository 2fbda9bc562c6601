// The memory access protocol against the virtual instrument, through the real port on its pty:
// the exact frames on the wire, chunking, the two attempts, LinkLost and progress.
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "LinkTestSupport.h"
#include "WaitUntil.h"
#include "WireFrames.h"
#include "link/MemoryMap.h"

namespace erm::test {
namespace {

using vi::FaultKind;
using vi::FaultRule;
using vi::FrameKind;
using vi::WireEvent;

// Checked in a fresh process of this program (started anew, not forked), where nothing has connected
// yet, whichever tests ran before in this one.
TEST(LinkState, LinkLostIsSetAtProgramStartAndAccessFailsWithoutPort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        uint8_t b = 0;
        const bool lost = LinkLost();
        const bool read = ReadMemory(0, &b, 1);
        const bool reason = LastLinkFailure() == LinkFailure::LinkLost;
        fprintf(stderr, "lost %d read %d reason %d\n", lost, read, reason);
        std::_Exit(lost && !read && reason ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "lost 1 read 0 reason 1");
}

TEST(FrameCodec, BuildsRequestsAndChecksReplies) {
  uint8_t f[kFrameBufferSize];
  ASSERT_EQ(BuildReadRequest(0x1F00A0, 5, f), 5u);
  EXPECT_EQ(Bytes(f, 4), Hex("85 A0 00 1F"));
  ASSERT_EQ(BuildReadRequest(0xAB123456, 1, f), 5u);  // bits above 23 are dropped
  EXPECT_EQ(Bytes(f, 4), Hex("81 56 34 12"));

  QByteArray good = Hex("84 00 70 00 61 44 05 04 AA 55 04");
  EXPECT_TRUE(CheckReadReply(reinterpret_cast<const uint8_t*>(good.constData()), 4));
  QByteArray badStatus = good;
  badStatus[5] = 0x04;
  EXPECT_FALSE(CheckReadReply(reinterpret_cast<const uint8_t*>(badStatus.constData()), 4));
  QByteArray badCrc = good;
  badCrc[10] = 0x05;
  EXPECT_FALSE(CheckReadReply(reinterpret_cast<const uint8_t*>(badCrc.constData()), 4));

  QByteArray w = Hex("C1 81 00 00 01 E7 00 00");
  EXPECT_TRUE(CheckWriteReply(reinterpret_cast<const uint8_t*>(w.constData()), 1));
  w[7] = 0x01;
  EXPECT_FALSE(CheckWriteReply(reinterpret_cast<const uint8_t*>(w.constData()), 1));
}

using Protocol = InstrumentTest;

TEST_F(Protocol, ReadOfFourBytesAt7000IsTheDocumentedExchange) {
  vi.Poke(0x7000, {0x05, 0x04, 0xAA, 0x55});
  uint8_t got[4] = {};
  ASSERT_TRUE(ReadMemory(0x7000, got, 4));
  EXPECT_EQ(Bytes(got, 4), Hex("05 04 AA 55"));
  auto log = vi.WireLog();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].kind, WireEvent::Received);
  EXPECT_EQ(log[0].bytes, Hex("84 00 70 00 61"));
  EXPECT_EQ(log[1].kind, WireEvent::Sent);
  EXPECT_EQ(log[1].bytes, Hex("84 00 70 00 61 44 05 04 AA 55 04"));
}

TEST_F(Protocol, LiveBlockReadIsTwoFramesAndDeliversEveryByte) {
  QByteArray pattern(58, 0);
  for (int i = 0; i < 58; ++i) pattern[i] = char(i * 7 + 1);
  vi.Poke(mem::LiveBlock.addr, pattern);
  uint8_t got[58] = {};
  ASSERT_TRUE(ReadMemory(mem::LiveBlock.addr, got, mem::LiveBlock.len));
  EXPECT_EQ(Bytes(got, 58), pattern);
  EXPECT_EQ(vi.ReceivedFrames(), (QList<QByteArray>{Hex("B8 82 00 00 A0"), Hex("82 BA 00 00 08")}));
}

TEST_F(Protocol, OneByteWriteAt81IsTheDocumentedExchange) {
  vi.Poke(0x81, {0x00});
  const uint8_t one = 0x01;
  ASSERT_TRUE(WriteMemory(0x81, &one, 1));
  auto log = vi.WireLog();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].bytes, Hex("C1 81 00 00 01 E7"));
  EXPECT_EQ(log[1].bytes, Hex("C1 81 00 00 01 E7 00 00"));
  EXPECT_EQ(vi.Peek(0x81, 1), Hex("01"));
}

TEST_F(Protocol, MailboxAddressGoesLeastSignificantByteFirst) {
  const uint8_t cmd[5] = {0x0A, 0x49, 0xE1, 0xCE, 0x24};
  ASSERT_TRUE(WriteMemory(mem::CommandMailbox.addr, cmd, 5));
  ASSERT_EQ(vi.ReceivedFrames().size(), 1);
  EXPECT_EQ(vi.ReceivedFrames()[0].mid(0, 4), Hex("C5 A0 00 1F"));
}

TEST_F(Protocol, TransfersAreCutIntoChunksOfAtMost56Bytes) {
  struct Case {
    uint32_t len;
    std::vector<uint32_t> offsets;
  };
  const Case cases[] = {{1, {0}}, {56, {0}}, {57, {0, 56}}, {200, {0, 56, 112, 168}}};
  const uint32_t base = 0x10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    std::vector<uint8_t> src(c.len);
    std::iota(src.begin(), src.end(), uint8_t(c.len));
    vi.ClearWireLog();
    ASSERT_TRUE(WriteMemory(base, src.data(), c.len));
    EXPECT_EQ(vi.Peek(base, c.len), Bytes(src.data(), c.len));
    std::vector<uint32_t> want;
    for (uint32_t o : c.offsets) want.push_back(base + o);
    EXPECT_EQ(FrameAddresses(), want);

    vi.ClearWireLog();
    std::vector<uint8_t> back(c.len);
    ASSERT_TRUE(ReadMemory(base, back.data(), c.len));
    EXPECT_EQ(back, src);
    EXPECT_EQ(FrameAddresses(), want);
  }
}

TEST_F(Protocol, ZeroLengthSucceedsWithoutTrafficWhateverTheLinkState) {
  EXPECT_TRUE(ReadMemory(0x7000, nullptr, 0));
  EXPECT_TRUE(WriteMemory(0x7000, nullptr, 0));
  CloseLink();
  EXPECT_TRUE(ReadMemory(0x7000, nullptr, 0));
  EXPECT_TRUE(WriteMemory(0x7000, nullptr, 0));
  EXPECT_TRUE(vi.WireLog().isEmpty());
}

// Each failure kind on the first attempt only: the second attempt starts over at the first chunk
// and the transfer succeeds with every byte right.
struct FailureCase {
  const char* name;
  FaultKind kind;
  int param;
  FrameKind frames;
  LinkFailure expected;
};

class FirstAttemptFails : public InstrumentTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FirstAttemptFails, RetryRestartsFromFirstChunkAndSucceeds) {
  const FailureCase& c = GetParam();
  const uint32_t base = 0x20000, len = 130;  // chunks at +0, +56, +112
  std::vector<uint8_t> data(len);
  std::iota(data.begin(), data.end(), uint8_t(3));
  vi.Poke(base, Bytes(data.data(), len));
  // The second chunk fails once.
  vi.AddFault(FaultRule{c.kind, c.frames, base + 56, base + 56, 0, 1, c.param});
  std::vector<uint8_t> got(len);
  bool ok = c.frames == FrameKind::Write ? WriteMemory(base, data.data(), len) : ReadMemory(base, got.data(), len);
  ASSERT_TRUE(ok);
  EXPECT_EQ(LastLinkFailure(), c.expected);
  EXPECT_FALSE(LinkLost());
  EXPECT_EQ(FrameAddresses(), (std::vector<uint32_t>{base, base + 56, base, base + 56, base + 112}));
  if (c.frames == FrameKind::Read) {
    EXPECT_EQ(got, data);
  }
  EXPECT_EQ(vi.Peek(base, len), Bytes(data.data(), len));
}

const FailureCase kFailures[] = {
    {"ReadNoReply", FaultKind::NoReply, 0, FrameKind::Read, LinkFailure::Timeout},
    {"ReadShortReply", FaultKind::ShortReply, 1, FrameKind::Read, LinkFailure::Timeout},
    {"ReadBadStatus", FaultKind::BadStatus, 0, FrameKind::Read, LinkFailure::BadStatus},
    {"ReadBadCrc", FaultKind::BadCrc, 0, FrameKind::Read, LinkFailure::BadCrc},
    {"ReadGarbageFirst", FaultKind::Garbage, 3, FrameKind::Read, LinkFailure::BadStatus},
    {"ReadDelayedPastTimeout", FaultKind::Delay, 520, FrameKind::Read, LinkFailure::Timeout},
    {"WriteNoReply", FaultKind::NoReply, 0, FrameKind::Write, LinkFailure::Timeout},
    {"WriteShortReply", FaultKind::ShortReply, 2, FrameKind::Write, LinkFailure::Timeout},
    {"WriteStatus0001", FaultKind::BadStatus, 0, FrameKind::Write, LinkFailure::BadStatus},
    {"WriteStatus0100", FaultKind::BadCrc, 0, FrameKind::Write, LinkFailure::BadStatus},
};

INSTANTIATE_TEST_SUITE_P(Kinds, FirstAttemptFails, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The same kinds on both attempts: the transfer fails, LinkLost is set and the next access sends
// nothing at all.
class BothAttemptsFail : public InstrumentTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BothAttemptsFail, SetsLinkLostAndNextAccessSendsNothing) {
  const FailureCase& c = GetParam();
  const uint32_t base = 0x20000, len = 100;
  std::vector<uint8_t> data(len, 0x5A);
  vi.AddFault(FaultRule{c.kind, c.frames, base + 56, base + 56, 0, -1, c.param});
  RecordingProgress progress;
  bool ok = c.frames == FrameKind::Write ? WriteMemory(base, data.data(), len, &progress)
                                         : ReadMemory(base, data.data(), len, &progress);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(LinkLost());
  EXPECT_EQ(LastLinkFailure(), c.expected);
  EXPECT_EQ(FrameAddresses(), (std::vector<uint32_t>{base, base + 56, base, base + 56}));
  // 1 at each attempt, the first chunk's 56 %, and 0 once the link is given up.
  EXPECT_EQ(progress.positions, (std::vector<int>{1, 56, 1, 56, 1, 0}));

  vi.ClearWireLog();
  RecordingProgress untouched;
  uint8_t b = 0;
  EXPECT_FALSE(ReadMemory(0, &b, 1, &untouched));
  EXPECT_FALSE(WriteMemory(0x81, &b, 1));
  EXPECT_EQ(LastLinkFailure(), LinkFailure::LinkLost);
  EXPECT_TRUE(untouched.positions.empty());
  QThread::msleep(50);
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothAttemptsFail, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Protocol, SilentInstrumentFailsAfterAboutOnePointZeroFiveSeconds) {
  vi.AddFault(FaultRule{FaultKind::NoReply});
  uint8_t b = 0;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(ReadMemory(0, &b, 1));
  const qint64 ms = t.elapsed();
  EXPECT_GE(ms, 1040);  // two 500 ms time-outs and the 50 ms pause
  EXPECT_LE(ms, 1600);
  EXPECT_EQ(vi.ReceivedFrames().size(), 2);
  // Once lost, an access costs next to nothing.
  t.restart();
  EXPECT_FALSE(ReadMemory(0, &b, 1));
  EXPECT_LT(t.elapsed(), 20);
}

TEST_F(Protocol, UnpluggedInstrumentFailsAtOnceInsteadOfWaitingOutTheTimeouts) {
  vi.AddFault(FaultRule{FaultKind::Unplug});
  uint8_t b = 0;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(ReadMemory(0, &b, 1));
  EXPECT_LT(t.elapsed(), 400);
  EXPECT_TRUE(LinkLost());
  // The first attempt's read fails on the hung-up line, the retry cannot even send its request.
  EXPECT_EQ(LastLinkFailure(), LinkFailure::WriteFailed);
}

TEST_F(Protocol, LateByteOfATimedOutReplyDoesNotSpoilTheRetry) {
  // The reply of the only chunk comes 520 ms late: it lands during the pause before the retry,
  // which must purge it rather than read it in front of its own reply.
  vi.Poke(0x300, {0x11, 0x22, 0x33});
  vi.AddFault(FaultRule{FaultKind::Delay, FrameKind::Read, 0x300, 0x300, 0, 1, 520});
  uint8_t got[3] = {};
  ASSERT_TRUE(ReadMemory(0x300, got, 3));
  EXPECT_EQ(Bytes(got, 3), Hex("11 22 33"));
  // The next transfer is not disturbed by anything left over.
  vi.Poke(0x400, {0x44});
  ASSERT_TRUE(ReadMemory(0x400, got, 1));
  EXPECT_EQ(got[0], 0x44);
}

QStringList g_linkMessages;
void KeepLinkMessages(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (QByteArray(context.category) == "erm.link") g_linkMessages << text;
}

// The reply of the second chunk comes 0.6 s late, after its time-out and the pause: the retry's first
// chunk reads it. Taken as its own, the two halves of the area would come back swapped; its echo
// names the other request, so the attempt fails (the second one: the link is lost) and nothing
// half-right is delivered. The mismatch is logged under erm.link.
TEST_F(Protocol, LateReplyOfAnEarlierRequestIsNotTakenForTheCurrentOne) {
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    QByteArray area(112, 0);
    for (int i = 0; i < area.size(); ++i) area[i] = char(i < 56 ? 0x11 : 0x22);
    vi.Poke(0x7000, area);
    vi.ClearFaults();
    vi.ClearWireLog();
    vi.AddFault(FaultRule{FaultKind::Delay, write ? FrameKind::Write : FrameKind::Read, 0x7038, 0x7038, 0, 1, 600});
    SetLinkLost(false);
    g_linkMessages.clear();
    QLoggingCategory::setFilterRules("erm.link.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler(KeepLinkMessages);
    std::vector<uint8_t> got(112);
    const bool ok = write ? WriteMemory(0x7000, reinterpret_cast<const uint8_t*>(area.constData()), 112)
                          : ReadMemory(0x7000, got.data(), 112);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("erm.link.debug=false");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(LinkLost());
    EXPECT_EQ(LastLinkFailure(), LinkFailure::BadEcho);
    // The instrument is still sending its late reply when the link gives up, so the retry's request
    // may not be in its wire log yet.
    const std::vector<uint32_t> frames{0x7000, 0x7038, 0x7000};
    WaitUntil([&] { return FrameAddresses().size() >= frames.size(); }, 2000);
    EXPECT_EQ(FrameAddresses(), frames);
    const QString echo = write ? QStringLiteral("reply echoes another request: sent f8 00 70 00")
                               : QStringLiteral("reply echoes another request: sent b8 00 70 00 ");
    EXPECT_EQ(g_linkMessages.filter(echo).size(), 1) << g_linkMessages.join('\n').toStdString();
    QThread::msleep(700);  // the instrument answers the retry's request into the void
  }
}

// The repeated writes to the live block differ only after their first data byte. The first write's
// reply comes 1.25 s late, after both of its attempts gave up (the instrument answers one frame after
// the other, so the retry's request waits behind it); the next write to the same address, with the
// same first data byte, reads that reply in its first attempt. The whole echo names the other
// request, so that attempt fails and the write is sent again.
TEST_F(Protocol, LateReplyOfAWriteThatDiffersOnlyInLaterBytesIsRefused) {
  const uint32_t addr = mem::LiveBlock.addr + 0x20;
  const uint8_t first[3] = {0x01, 0x10, 0x20};
  const uint8_t next[3] = {0x01, 0x30, 0x40};
  vi.AddFault(FaultRule{FaultKind::Delay, FrameKind::Write, addr, addr, 0, 1, 1250});
  EXPECT_FALSE(WriteMemory(addr, first, 3));
  ASSERT_TRUE(LinkLost());
  SetLinkLost(false);
  ASSERT_TRUE(WriteMemory(addr, next, 3));
  EXPECT_EQ(LastLinkFailure(), LinkFailure::BadEcho);
  QList<QByteArray> expected;
  ExpectWrite(expected, addr, Bytes(first, 3));
  ExpectWrite(expected, addr, Bytes(first, 3));
  ExpectWrite(expected, addr, Bytes(next, 3));
  ExpectWrite(expected, addr, Bytes(next, 3));
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(expected));
  EXPECT_EQ(vi.Peek(addr, 3), Bytes(next, 3));
}

TEST_F(Protocol, ProgressStaysAtOneUntilTheFirstNonZeroPercentAndEndsAtHundredThenZero) {
  const uint32_t len = 0x10000;
  std::vector<uint8_t> buf(len);
  RecordingProgress progress;
  ASSERT_TRUE(ReadMemory(0x30000, buf.data(), len, &progress));
  const int chunks = int((len + kChunkSize - 1) / kChunkSize);
  EXPECT_EQ(progress.events, chunks);
  ASSERT_GE(progress.positions.size(), 3u);
  EXPECT_EQ(progress.positions.front(), 1);
  // 56 * 100 / 65536 is 0: the bar is only set when a chunk brings it to 1 % or more.
  EXPECT_EQ(int(progress.positions.size()), chunks - 11 + 1 + 1);
  EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end() - 1));
  EXPECT_EQ(progress.positions[progress.positions.size() - 2], 100);
  EXPECT_EQ(progress.positions.back(), 0);
}

TEST_F(Protocol, TransferNestedBetweenChunksRunsToItsEndAndOuterTransferStaysIntact) {
  std::vector<uint8_t> outerData(300), innerData(58);
  std::iota(outerData.begin(), outerData.end(), uint8_t(9));
  std::iota(innerData.begin(), innerData.end(), uint8_t(200));
  vi.Poke(0x5000, Bytes(outerData.data(), outerData.size()));
  vi.Poke(mem::LiveBlock.addr, Bytes(innerData.data(), innerData.size()));
  RecordingProgress progress;
  int nested = 0;
  progress.onEvents = [&] {
    // What a poll tick would do between two chunks of a long transfer.
    std::vector<uint8_t> live(58);
    ASSERT_TRUE(ReadMemory(mem::LiveBlock.addr, live.data(), 58));
    EXPECT_EQ(live, innerData);
    ++nested;
  };
  std::vector<uint8_t> got(300);
  ASSERT_TRUE(ReadMemory(0x5000, got.data(), 300, &progress));
  EXPECT_EQ(got, outerData);
  EXPECT_EQ(nested, 6);
}

}  // namespace
}  // namespace erm::test
