// The session against the virtual instrument on a pty: its signals, the live poll and the one rule for
// pausing it around a transfer; and the field descriptions that records are read and written by.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "InstrumentFixture.h"
#include "WaitUntil.h"
#include "instrument/VirtualInstrument.h"
#include "link/Fields.h"
#include "link/Port.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "session/Session.h"

namespace erm {
namespace {

// Counts a signal's emissions and keeps the arguments of the last one (QtTest is no core library).
template <class... Args>
struct Spy {
  template <class Obj, class Sig>
  Spy(Obj* o, Sig sig) {
    connection = QObject::connect(o, sig, o, [this](Args... a) {
      ++n;
      last = std::make_tuple(a...);
    });
  }
  ~Spy() { QObject::disconnect(connection); }  // a spy on the stack may go before the session
  Spy(const Spy&) = delete;
  Spy& operator=(const Spy&) = delete;
  int count() const { return n; }
  int n = 0;
  std::tuple<std::decay_t<Args>...> last;
  QMetaObject::Connection connection;
};

class Session : public test::VirtualInstrumentTest {
 protected:
  void SetUp() override {
    VirtualInstrumentTest::SetUp();
    options = test::OnlyPortOf(vi);
  }
  void TearDown() override {
    session.Close();
    VirtualInstrumentTest::TearDown();
  }

  // Both spies are connected before the call they watch, and their counts are checked right after
  // it, so the signals must come from within Open and ReadImage themselves.
  void Connect() {
    Spy<const QString&> connected(&session, &TSession::Connected);
    ASSERT_EQ(session.Open(options).status, ConnectStatus::Connected);
    EXPECT_EQ(connected.count(), 1);
    Spy<> read(&session, &TSession::ImageRead);
    ASSERT_TRUE(session.ReadImage(ImageRepairs::ImageOnly).linkUp);
    EXPECT_EQ(read.count(), 1);
    EXPECT_TRUE(session.IsConnected());
  }

  ConnectOptions options;
  TSession session;
};

TEST_F(Session, PollTicksCarryTheLiveBlockAndRestartTheTimer) {
  Connect();
  vi.Poke(mem::LiveBlock.addr + live::LoadPercent, {77});
  Spy<const TLiveBlock&> polled(&session, &TSession::LivePolled);
  session.StartPoll();
  ASSERT_TRUE(test::WaitUntil([&] { return polled.count() >= 2; }));
  EXPECT_EQ(session.Live().LoadPercent(), 77);
  EXPECT_EQ(std::get<0>(polled.last).LoadPercent(), 77);
  EXPECT_TRUE(session.PollRunning());
  EXPECT_EQ(session.PollTimer()->interval(), 240);
  EXPECT_EQ(session.PollTimer()->objectName(), "Timer2");
}

TEST_F(Session, PausesNestAndRestartThePollOnlyWhileTheLinkIsUp) {
  Connect();
  session.StartPoll();
  {
    TSession::PollPause outer(session);
    EXPECT_FALSE(session.PollRunning());
    {
      TSession::PollPause inner(session);
      session.StartPoll();  // asked for while paused: starts when the last pause ends
      EXPECT_FALSE(session.PollRunning());
    }
    EXPECT_FALSE(session.PollRunning()) << "the outer pause still holds";
  }
  EXPECT_TRUE(session.PollRunning());

  session.StopPoll();
  { TSession::PollPause pause(session); }
  EXPECT_FALSE(session.PollRunning()) << "a poll that was off stays off";

  session.StartPoll();
  {
    TSession::PollPause pause(session);
    vi::FaultRule unplug;
    unplug.kind = vi::FaultKind::Unplug;
    vi.AddFault(unplug);
    uint8_t b = 0;
    EXPECT_FALSE(ReadMemory(mem::Probe.addr, &b, 1));
    EXPECT_TRUE(LinkLost());
  }
  EXPECT_FALSE(session.PollRunning()) << "no restart over a lost link";
}

TEST_F(Session, ALostLinkClosesTheLinkAndIsSignalledOnce) {
  Connect();
  Spy<> lost(&session, &TSession::LinkWasLost);
  session.StartPoll();
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi.AddFault(unplug);
  ASSERT_TRUE(test::WaitUntil([&] { return lost.count() >= 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(lost.count(), 1);
  EXPECT_FALSE(session.PollRunning());
  EXPECT_FALSE(session.IsConnected());
}

// The loss of a transfer made under a pause is told when the last pause ends: after whatever the
// command does before it lets go (its message), once however many transfers fail, and with the link
// closed and the poll off by then.
TEST_F(Session, ALossUnderAPauseIsToldOnceWhenTheLastPauseEnds) {
  Connect();
  session.StartPoll();
  Spy<> lost(&session, &TSession::LinkWasLost);
  bool closedWhenTold = false;
  QObject::connect(&session, &TSession::LinkWasLost, [&] { closedWhenTold = !PortIsOpen() && !session.PollRunning(); });
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  {
    TSession::PollPause outer(session);
    {
      TSession::PollPause inner(session);
      vi.AddFault(unplug);
      uint8_t b[4] = {};
      EXPECT_FALSE(ReadMemory(mem::Probe.addr, b, 1));
      EXPECT_FALSE(WriteMemory(mem::DataVersion.addr, b, 4));  // fails at once: no second loss
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 0) << "told while the command still holds its pause";
  }
  EXPECT_EQ(lost.count(), 1);
  EXPECT_TRUE(closedWhenTold);
  QCoreApplication::processEvents();
  { TSession::PollPause again(session); }
  EXPECT_FALSE(session.PollOnce());
  EXPECT_EQ(lost.count(), 1);
  EXPECT_FALSE(session.PollRunning());
}

// A transfer made without a pause (a dialog's write between two ticks) is told from the event loop,
// after the call that made it has returned; a pause taken before that moves it to the pause's end.
TEST_F(Session, ALossWithoutAPauseIsToldFromTheEventLoop) {
  Connect();
  Spy<> lost(&session, &TSession::LinkWasLost);
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi.AddFault(unplug);
  uint8_t b = 0;
  EXPECT_FALSE(WriteMemory(mem::Probe.addr, &b, 1));
  EXPECT_EQ(lost.count(), 0);
  {
    TSession::PollPause pause(session);
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 0);
  }
  EXPECT_EQ(lost.count(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(lost.count(), 1);
  EXPECT_FALSE(PortIsOpen());

  // the queued way alone, on the cable plugged in again
  vi.Stop();
  vi.ClearFaults();
  ASSERT_TRUE(vi.Start());
  options.namedPorts = {vi.PortName()};
  Connect();
  vi.AddFault(unplug);
  EXPECT_FALSE(WriteMemory(mem::Probe.addr, &b, 1));
  EXPECT_EQ(lost.count(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(lost.count(), 2) << "each connection tells its own loss";
}

// A command without a pause whose write failed shows its message in a box, which runs an event loop
// of its own: the loss is told only once the box is closed and the command has returned.
TEST_F(Session, ALossWithoutAPauseWaitsForTheCommandsMessageBox) {
  Connect();
  Spy<> lost(&session, &TSession::LinkWasLost);
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi.AddFault(unplug);
  uint8_t b = 0;
  EXPECT_FALSE(WriteMemory(mem::Probe.addr, &b, 1));
  QEventLoop box;
  int toldWhileOpen = -1;
  QTimer::singleShot(300, &box, [&] {
    toldWhileOpen = lost.count();
    box.quit();
  });
  box.exec();
  EXPECT_EQ(toldWhileOpen, 0);
  EXPECT_TRUE(test::WaitUntil([&] { return lost.count() == 1; }, 1000));
  QCoreApplication::processEvents();
  EXPECT_EQ(lost.count(), 1);
}

// Failures that are no loss of a connection say nothing: the port search's probes of a line that
// does not answer, and a loss the program dropped by closing the link itself.
TEST_F(Session, OnlyAConnectionThatWasMadeIsLost) {
  Spy<> lost(&session, &TSession::LinkWasLost);
  Connect();
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi.AddFault(unplug);
  uint8_t b = 0;
  EXPECT_FALSE(ReadMemory(mem::Probe.addr, &b, 1));
  session.Close();
  QCoreApplication::processEvents();
  EXPECT_EQ(lost.count(), 0);

  vi.Stop();
  vi.ClearFaults();
  vi::FaultRule silent;
  silent.kind = vi::FaultKind::NoReply;
  vi.AddFault(silent);
  ASSERT_TRUE(vi.Start());
  options.namedPorts = {vi.PortName()};
  EXPECT_EQ(session.Open(options).status, ConnectStatus::NotFound);
  QCoreApplication::processEvents();
  EXPECT_EQ(lost.count(), 0);
}

// Reading the image at a connection pauses the poll itself, so a loss half-way is told before the
// read returns unless the caller holds a pause of its own.
TEST_F(Session, AnImageReadCutHalfWayIsToldBeforeItReturns) {
  ASSERT_EQ(session.Open(options).status, ConnectStatus::Connected);
  Spy<> lost(&session, &TSession::LinkWasLost);
  Spy<> read(&session, &TSession::ImageRead);
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  unplug.addrLo = unplug.addrHi = mem::ModeTable.addr + 560;
  vi.AddFault(unplug);
  EXPECT_FALSE(session.ReadImage(ImageRepairs::ImageOnly).linkUp);
  EXPECT_EQ(lost.count(), 1);
  EXPECT_EQ(read.count(), 0);
}

TEST_F(Session, TheCurrentRecordReachesItsListeners) {
  Spy<const TModeRecord&, int> changed(&session, &TSession::CurrentRecordChanged);
  TModeRecord r;
  r.ModeNo = 3;
  r.AdjustIndex = 5;
  // Row, mode number and adjustment index all differ, so swapping them would show.
  session.SetCurrentRecord(r, 4);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(session.CurrentRow(), 4);
  EXPECT_EQ(session.CurrentRecord().AdjustIndex, 5);
}

// ---- field descriptions ----

struct TSample {
  float Gain = 0;
  uint8_t Mode = 0;
  uint32_t Counter = 0;  // 24 bits in memory
  std::array<uint8_t, 3> Text{};
  // 4 + 1 + 3 + 3 bytes. Offsets are those of the instrument's memory, not of this struct, where
  // Counter takes four bytes; hence its explicit U24.
  static constexpr size_t Size = 11;
  static constexpr auto Fields() {
    return std::tuple{Field("Gain", 0, &TSample::Gain), Field("Mode", 4, &TSample::Mode),
                      Field("Counter", 5, &TSample::Counter, FieldType::U24),
                      Field("Text", 8, &TSample::Text)};
  }
};

TEST(Fields, OneDescriptionReadsWritesAndAddresses) {
  // Low byte first: 00 00 C0 3F is 0x3FC00000, which is 1.5f, and 01 02 03 is 0x030201.
  const std::array<uint8_t, 11> bytes{0x00, 0x00, 0xC0, 0x3F, 0x07, 0x01, 0x02, 0x03, 'a', 'b', 'c'};
  const TSample s = ReadRecord<TSample>(bytes);
  EXPECT_FLOAT_EQ(s.Gain, 1.5f);
  EXPECT_EQ(s.Mode, 7);
  EXPECT_EQ(s.Counter, 0x030201u);
  EXPECT_EQ(s.Text[2], 'c');
  std::array<uint8_t, 11> out{};
  WriteRecord(s, out);
  EXPECT_EQ(out, bytes);

  constexpr TFieldDesc counter = FieldOf<TSample>(&TSample::Counter);
  EXPECT_EQ(counter.offset, 5u);
  EXPECT_EQ(counter.size, 3u);
  EXPECT_STREQ(counter.name, "Counter");
  EXPECT_EQ(FieldOf<TSample>(&TSample::Text).size, 3u);
  EXPECT_EQ(FieldAddress(mem::AzimuthCalibration, counter), 0x7D91u + 5);
  // Row 2 of 80-byte rows: 160 bytes to the row, then Mode's offset 4.
  EXPECT_EQ(FieldAddress(mem::AdjustmentTable, FieldOf<TSample>(&TSample::Mode), 2, 80), 0x7004u + 160 + 4);
  ASSERT_NE(FieldAt<TSample>(4), nullptr);
  EXPECT_STREQ(FieldAt<TSample>(4)->name, "Mode");
  // Offset 3 is inside Gain, which starts at 0: only a field's first byte finds it.
  EXPECT_EQ(FieldAt<TSample>(3), nullptr);
}

TEST(Fields, NestedRecordsUnfoldIntoNamedLeavesAtTheirOffsets) {
  std::vector<std::pair<std::string, TFieldDesc>> leaves;
  ForEachLeafField<TModeRecord>([&](const std::string& path, const TFieldDesc& d) { leaves.emplace_back(path, d); });
  ASSERT_EQ(leaves.size(), 12u);  // mode, adjustment, boom, 4 x (outreach, load), notes
  // Path numbers count from 1: this is the second point, at 6 + 8, with its load 4 bytes further,
  // at 18.
  EXPECT_EQ(leaves[6].first, "Points[2].Load");
  EXPECT_EQ(leaves[6].second.offset, 6u + 8 + 4);
  EXPECT_EQ(leaves[11].first, "Notes");
  EXPECT_EQ(leaves[11].second.size, 24u);

  uint32_t covered = 0;
  ForEachLeafField<TModeTable>([&](const std::string&, const TFieldDesc& d) { covered += d.size; });
  EXPECT_EQ(covered, uint32_t(TModeTable::Size)) << "every byte of the table is some field";

  // a nested record reads and writes through its element's fields
  std::array<uint8_t, TModeRecord::Size> bytes{};
  TModeRecord r;
  // The array index counts from 0, unlike the path: this is the third point, its load at 6 + 16 +
  // 4 = 26.
  r.Points[2].Load = 2.5f;
  r.ToBytes(bytes);
  EXPECT_EQ(GetF32(bytes, 6 + 2 * 8 + 4), 2.5f);
  EXPECT_EQ(TModeRecord::FromBytes(bytes).Points[2].Load, 2.5f);
  // The first index counts from 0 and the second from 1: 400 + 40 + 12 = 452 bytes past the
  // table's start.
  EXPECT_EQ(TAdjustmentTable::FieldAddress(5, 3, 3), 0x7004u + 80 * 5 + 20 * 2 + 12);
}

TEST(SessionWriteOrigin, InnerOriginNamesItsWritesAndGivesTheOuterOneBackThenTheFallbackSpeaks) {
  TSession session;
  EXPECT_EQ(session.CurrentWriteOrigin(), QString());
  session.SetOriginFallback([] { return QStringLiteral("Окно"); });
  EXPECT_EQ(session.CurrentWriteOrigin(), QStringLiteral("Окно"));
  {
    const TSession::WriteOrigin outer(session, QStringLiteral("Загрузить из файла"));
    {
      const TSession::WriteOrigin inner(session, QStringLiteral("ПРИМЕНИТЬ"));
      EXPECT_EQ(session.CurrentWriteOrigin(), QStringLiteral("ПРИМЕНИТЬ"));
      const TSession::WriteOrigin edit(session, QStringLiteral("ввод значения"), TSession::OriginNesting::UnlessNamed);
      EXPECT_EQ(session.CurrentWriteOrigin(), QStringLiteral("ПРИМЕНИТЬ"));
    }
    {
      // alone, a handler that keeps an outer name names its writes itself
      const TSession::WriteOrigin back(session, QString());
      const TSession::WriteOrigin edit(session, QStringLiteral("ввод значения"), TSession::OriginNesting::UnlessNamed);
      EXPECT_EQ(session.CurrentWriteOrigin(), QStringLiteral("ввод значения"));
    }
    EXPECT_EQ(session.CurrentWriteOrigin(), QStringLiteral("Загрузить из файла"));
  }
  EXPECT_EQ(session.CurrentWriteOrigin(), QStringLiteral("Окно"));
}

}  // namespace
}  // namespace erm
