// Initialising the logger: the chain of writes in its order with its exact bytes, its stop at a failed
// write, the progress, the command's questions; and the ".nkp" file name rule and save.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "LoggerTestSupport.h"
#include "link/Clock.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "logger/LoggerInit.h"
#include "logger/LoggerReports.h"
#include "logger/Registr_Fun.h"

namespace erm::test {
namespace {

using vi::FaultKind;
using vi::FaultRule;
using vi::FrameKind;

// Serves as the clock in each LoggerInit test, so PackNow() keeps giving one value and expected
// bytes built after a run still match those written during it.
const QDateTime kNow(QDate(2026, 12, 22), QTime(10, 15, 30));

// Low byte first: 0x01020304 becomes 04 03 02 01, since i = 0 takes the lowest eight bits.
QByteArray Le32(uint32_t v) {
  QByteArray b(4, 0);
  for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
  return b;
}
// Works on its own copy and puts the Crc8 of all the bytes behind them, so a 4-byte value becomes
// a 5-byte tag.
QByteArray Sealed(QByteArray b) {
  b.append(char(Crc8(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()))));
  return b;
}
// A statistics slot as a fresh period starts it: zeros, StartTime and EndTime now, the checksum.
QByteArray FreshStatistics(int size, int endOffset) {
  // One byte is left off for the checksum that Sealed appends. With size 209 and endOffset 204 the
  // end time fills bytes 204 to 207 and the checksum is byte 208. Each replace swaps four bytes
  // for four, so the length holds.
  QByteArray b(size - 1, 0);
  b.replace(0, 4, Le32(PackNow()));
  b.replace(endOffset, 4, Le32(PackNow()));
  return Sealed(b);
}

class LoggerInit : public InstrumentTest {
 protected:
  // The clock is fixed before the base set-up and released after the base tear-down, so both run
  // at the same moment as the test body.
  void SetUp() override {
    SetFixedClock(kNow);
    InstrumentTest::SetUp();
    // the live block as the last poll saw it
    ASSERT_TRUE(ReadMemory(mem::LiveBlock.addr, image.Live.raw.data(), mem::LiveBlock.len));
    // The chain starts by clearing this flag, which would prove little if it were already clear.
    ASSERT_TRUE(image.Live.LoggerEnabled());
    // Drops the live block read above, so that a test's frame list begins with its own traffic.
    vi.ClearWireLog();
  }
  void TearDown() override {
    InstrumentTest::TearDown();
    SetFixedClock(std::nullopt);
  }
  // Builds the expected bytes of a live block write. The block comes by value, so the caller's
  // polled copy keeps its flag and counter for the next expectation.
  static QByteArray Live(TLiveBlock l, bool enabled, bool counterCleared) {
    l.SetLoggerEnabled(enabled);
    if (counterCleared) l.SetLoggerCounter(0);
    return QByteArray(reinterpret_cast<const char*>(l.raw.data()), int(l.raw.size()));
  }
  QByteArray Tag(uint32_t v) const { return Sealed(Le32(v)); }

  TDeviceImage image;
};

TEST_F(LoggerInit, WritesTheAreaInItsOrderWithFreshPeriods) {
  // Copied before the run because InitialiseLogger changes image.Live, while both expected live
  // block frames are derived from the polled bytes.
  const TLiveBlock polled = image.Live;
  // A nonzero value, so that the later check for 0 proves a reset.
  image.LoggerTag.Value = 77;
  RecordingProgress progress;
  ASSERT_TRUE(InitialiseLogger(image, &progress));
  EXPECT_EQ(progress.positions, (std::vector<int>{20, 50, 80, 100, 0}));

  // Five words of four bytes and a checksum make the 21 bytes; the same content is expected at
  // 0x307B8 and at 0x2A1.
  const QByteArray index = Sealed(Le32(PackNow()) + Le32(0) + Le32(PackNow()) + Le32(PackNow()) + Le32(PackNow()));
  const QByteArray zeros161(161, 0);
  // The enable flag is cleared by the first frame and set again by the last but one. In between
  // the data goes in before the three markers, and these are read back in the order IsLoggerValid
  // uses before the logger is switched on with its counter at zero.
  const std::vector<WireFrame> expected{
      {true, 0x82, 58, Live(polled, false, false)},
      {true, 0x307B8, 21, index},
      {true, 0x2A1, 21, index},
      {true, 0x30616, 209, FreshStatistics(209, 204)},
      {true, 0x200, 161, zeros161},
      {true, 0x306E7, 209, FreshStatistics(209, 204)},
      {true, 0x200, 161, zeros161},
      {true, 0x3056C, 85, FreshStatistics(85, 80)},
      {true, 0x305C1, 85, FreshStatistics(85, 80)},
      {true, 0x30562, 5, Tag(0)},
      {true, 0x30567, 5, Tag(0)},
      {true, 0x30000, 5, Tag(kLoggerAreaMarker)},
      {true, 0x3EBA2, 5, Tag(kLoggerAreaMarker)},
      {true, 0x30005, 5, Tag(kLoggerLayoutMarker)},
      {false, 0x30000, 5, {}},
      {false, 0x30005, 5, {}},
      {false, 0x3EBA2, 5, {}},
      {true, 0x82, 58, Live(polled, true, true)},
      {true, 0x200, 161, zeros161},
  };
  const std::vector<WireFrame> got = WireTransfers(vi);
  ASSERT_EQ(got, expected);
  // The ASSERT above has already matched the sizes, so expected[i] exists; comparing as hex text
  // makes a failure show the differing bytes.
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].data.toHex().toStdString(), expected[i].data.toHex().toStdString()) << expected[i];
  EXPECT_TRUE(image.Live.LoggerEnabled());
  EXPECT_EQ(image.Live.LoggerCounter(), 0u);
  // Without a nonzero counter in the polled block, the zero above would say nothing about
  // clearing.
  EXPECT_NE(polled.LoggerCounter(), 0u);
  EXPECT_EQ(image.LoggerTag.Value, 0u);
  EXPECT_TRUE(image.LoggerTag.CrcOk());

  // the reports of a fresh logger: one moment as start and end, both protocols empty
  TCycleStatistics cycles;
  ASSERT_TRUE(ReadCycleStatistics(cycles));
  EXPECT_EQ(CycleHistogramReport(cycles)[1],
            QStringLiteral(" Cтатистика работы за период  с: 22.12.26 10:15:30      по: 22.12.26 10:15:30"));
  TCycleProtocol cp;
  ASSERT_TRUE(ReadCycleProtocol(cp, nullptr));
  EXPECT_EQ(CycleProtocolReport(cp)[1], QStringLiteral(" Протокол циклов крана пустой!"));
  TStateProtocol sp;
  ASSERT_TRUE(ReadStateProtocol(sp, 100, nullptr));
  EXPECT_EQ(StateProtocolReport(sp)[1], QStringLiteral(" Протокол состояния крана пустой!"));
}

TEST_F(LoggerInit, AFailedWriteStopsTheChain) {
  // In the chain the layout marker is written straight after the end marker. Blanking it first
  // lets the final Peek tell a skipped write from a marker that was there before.
  vi.Poke(mem::LoggerLayoutMarker.addr, QByteArray(5, 0));
  FaultRule fail;
  fail.kind = FaultKind::BadStatus;
  fail.frames = FrameKind::Write;
  // Equal bounds confine the fault to one address, and the Write filter keeps it off reads.
  fail.addrLo = fail.addrHi = mem::LoggerEndMarker.addr;
  vi.AddFault(fail);
  RecordingProgress progress;
  EXPECT_FALSE(InitialiseLogger(image, &progress));
  // These are the positions of a successful run too, so the failure shows in the return value and
  // not in the progress.
  EXPECT_EQ(progress.positions, (std::vector<int>{20, 50, 80, 100, 0}));
  const std::vector<WireFrame> got = WireFrames(vi);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), (WireFrame{true, 0x3EBA2, 5, {}}));  // its two attempts, nothing after them
  EXPECT_EQ(vi.Peek(mem::LoggerLayoutMarker.addr, 5), QByteArray(5, 0));
  // The write that sets the flag again comes after the failed one, so the logger stays off.
  EXPECT_FALSE(image.Live.LoggerEnabled());
}

// Plays the user for the command: it logs the questions and texts, answers from a prepared list
// and counts the other callbacks.
struct Dialogue {
  QStringList asked;
  QList<bool> answers;
  QStringList shown;
  int saves = 0, before = 0, initialised = 0;
  // The callbacks capture this, so the Dialogue must outlive the returned value. They are matched
  // by position, and the three counting ones look alike, so swapping two would still compile.
  LoggerInitDialogue Make() {
    return {[this](const QString& q) {
              asked << q;
              // The empty test must come first because takeFirst needs an element; a question
              // beyond the prepared answers is answered no.
              return !answers.isEmpty() && answers.takeFirst();
            },
            [this] { ++saves; }, [this] { ++before; }, [this] { ++initialised; },
            [this](const QString& t) { shown << t; }};
  }
};

TEST_F(LoggerInit, CommandOnAValidLoggerAsksBeforeItErases) {
  const QByteArray identity = vi.Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len);
  ASSERT_NE(identity, QByteArray(int(mem::LoggerIdentity.len), 0));
  {
    Dialogue d;
    // Yes to saving, then no to continuing: the save has run once, yet the command ends as
    // Declined with no write sent.
    d.answers = {true, false};
    EXPECT_EQ(RunLoggerInitialisation(image, nullptr, d.Make()), LoggerInitOutcome::Declined);
    EXPECT_EQ(d.asked, (QStringList{kTextSaveBeforeInit, kTextInitContinue}));
    EXPECT_EQ(d.saves, 1);
    EXPECT_EQ(d.before, 0);
    for (const WireFrame& f : WireFrames(vi)) EXPECT_FALSE(f.write) << f;
  }
  {
    Dialogue d;
    // Refusing just the last question still initialises the logger, so both the before and the
    // initialised callbacks run and only the identity stays.
    d.answers = {false, true, false};
    EXPECT_EQ(RunLoggerInitialisation(image, nullptr, d.Make()), LoggerInitOutcome::IdentityKept);
    EXPECT_EQ(d.asked, (QStringList{kTextSaveBeforeInit, kTextInitContinue, kTextClearIdentity}));
    EXPECT_EQ(d.saves, 0);
    EXPECT_EQ(d.before, 1);
    EXPECT_EQ(d.initialised, 1);
    EXPECT_EQ(vi.Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), identity);
  }
  {
    Dialogue d;
    // The run before kept the identity, so there is still something here to clear.
    d.answers = {false, true, true};
    EXPECT_EQ(RunLoggerInitialisation(image, nullptr, d.Make()), LoggerInitOutcome::Initialised);
    EXPECT_EQ(vi.Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), QByteArray(int(mem::LoggerIdentity.len), 0));
    EXPECT_NE(vi.Peek(mem::MechanismName.addr, mem::MechanismName.len), QByteArray(32, 0));  // kept
    EXPECT_TRUE(d.shown.isEmpty());
  }
}

TEST_F(LoggerInit, CommandOnAnInvalidLoggerAsksNothing) {
  // The fifth byte of a tag is its checksum; zeroing it spoils the marker while its value stays
  // intact.
  vi.Poke(mem::LoggerAreaMarker.addr + 4, {0x00});
  Dialogue d;
  EXPECT_EQ(RunLoggerInitialisation(image, nullptr, d.Make()), LoggerInitOutcome::Initialised);
  EXPECT_TRUE(d.asked.isEmpty());
  EXPECT_TRUE(IsLoggerValid());
  EXPECT_EQ(vi.Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), QByteArray(int(mem::LoggerIdentity.len), 0));
}

TEST_F(LoggerInit, CommandReportsAFailedWrite) {
  FaultRule fail;
  fail.kind = FaultKind::NoReply;
  fail.frames = FrameKind::Write;
  fail.addrLo = fail.addrHi = mem::CycleStatistics2.addr;
  vi.AddFault(fail);
  Dialogue d;
  // The third answer stays unused, as the run fails before the identity question.
  d.answers = {false, true, true};
  EXPECT_EQ(RunLoggerInitialisation(image, nullptr, d.Make()), LoggerInitOutcome::Failed);
  EXPECT_EQ(d.shown, QStringList{kTextLoggerWriteError});
  EXPECT_EQ(d.initialised, 0);
  EXPECT_EQ(d.asked.size(), 2);  // the identity question is not asked
}

// The save offered first, cut by a pulled cable: the save has said so, and the command asks nothing
// more of a logger it can no longer reach.
TEST_F(LoggerInit, CommandStopsWhenTheSaveBeforeItLostTheLink) {
  QTemporaryDir dir;
  Dialogue d;
  d.answers = {true, true, true};
  LoggerInitDialogue dialogue = d.Make();
  dialogue.saveFirst = [&] {
    FaultRule pull;
    pull.kind = FaultKind::Unplug;
    pull.addrLo = pull.addrHi = mem::LoggerImage.addr + 0x4000;
    vi.AddFault(pull);
    EXPECT_FALSE(SaveLoggerFile(dir.filePath("logger.nkp"), nullptr));
  };
  EXPECT_EQ(RunLoggerInitialisation(image, nullptr, dialogue), LoggerInitOutcome::Failed);
  EXPECT_EQ(d.asked, QStringList{kTextSaveBeforeInit});
  EXPECT_TRUE(d.shown.isEmpty());
  EXPECT_EQ(d.before, 0);
  for (const WireFrame& f : WireFrames(vi)) EXPECT_FALSE(f.write) << f;
}

TEST(LoggerFile, NameGetsItsExtensionUnlessItHoldsOne) {
  // The match is case-sensitive and need not be at the end: "crane.nkp.bak" is left alone, while
  // "crane.NKP" gains a second extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/crane", "/tmp/crane.nkp"}, {"/tmp/crane.nkp", "/tmp/crane.nkp"},
      {"/tmp/crane.nkp.bak", "/tmp/crane.nkp.bak"}, {"/tmp/crane.txt", "/tmp/crane.txt.nkp"},
      {"/tmp/crane.NKP", "/tmp/crane.NKP.nkp"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(LoggerFileName(in), QString(out)) << in;
}

TEST_F(LoggerInit, SaveCopiesTheWholeAreaAndLoadPutsItBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath("crane.nkp");
  const QByteArray area = vi.Peek(mem::LoggerImage.addr, mem::LoggerImage.len);
  ASSERT_TRUE(SaveLoggerFile(path, nullptr));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), area);
  // Overwrites the area so that the load has something to restore; otherwise a load that wrote
  // nothing would pass.
  vi.Poke(mem::LoggerImage.addr, QByteArray(int(mem::LoggerImage.len), char(0xFF)));
  ASSERT_TRUE(LoadLoggerFile(path, nullptr));
  EXPECT_EQ(vi.Peek(mem::LoggerImage.addr, mem::LoggerImage.len), area);
}

}  // namespace
}  // namespace erm::test
