// Finding the instrument among the candidate ports, and the Linux USB restart over a fake sysfs.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "LinkTestSupport.h"
#include "link/Discovery.h"
#include "link/MemoryMap.h"
#include "link/UsbPortEnable.h"

namespace erm::test {
namespace {

QByteArray ProbeRequest() {
  uint8_t f[kFrameBufferSize];
  return Bytes(f, BuildReadRequest(0, 1, f));
}

class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartFrozen(live));
    CloseLink();
  }
  void TearDown() override { CloseLink(); }
  vi::VirtualInstrument live;
};

TEST_F(Discovery, SilentCandidateIsProbedTwiceThenTheLiveOneIsFoundAndLeftOpen) {
  RawPty dead;
  QElapsedTimer t;
  t.start();
  const PortSearch search = FindInstrumentPort({dead.Path(), live.PortName()});
  EXPECT_EQ(search.port, live.PortName());
  EXPECT_GE(t.elapsed(), 1000);  // the silent port costs two attempts
  EXPECT_FALSE(LinkLost());
  EXPECT_TRUE(PortIsOpen());
  EXPECT_EQ(OpenPortName(), live.PortName());
  EXPECT_EQ(dead.Receive(), ProbeRequest() + ProbeRequest());
  EXPECT_EQ(live.ReceivedFrames(), QList<QByteArray>{ProbeRequest()});
  EXPECT_TRUE(search.denied.isEmpty());
}

TEST_F(Discovery, PortsThatCannotBeOpenedAreSkippedWithoutTrafficAndHeldOnesRemembered) {
  vi::VirtualInstrument held;
  ASSERT_TRUE(held.Start());
  QSerialPort otherProgram;
  otherProgram.setPortName(held.PortName());
  ASSERT_TRUE(otherProgram.open(QIODevice::ReadWrite));

  QElapsedTimer t;
  t.start();
  const PortSearch search = FindInstrumentPort({"/dev/erm-no-such-port", held.PortName(), live.PortName()});
  EXPECT_EQ(search.port, live.PortName());
  EXPECT_LT(t.elapsed(), 500);
  EXPECT_TRUE(held.ReceivedFrames().isEmpty());
  ASSERT_EQ(search.denied.size(), 1);
  EXPECT_EQ(search.denied[0].name, held.PortName());
  EXPECT_FALSE(search.denied[0].reason.isEmpty());
}

TEST_F(Discovery, NoCandidateAnsweringLeavesLinkLostSet) {
  EXPECT_EQ(FindInstrumentPort({}).port, QString());
  EXPECT_TRUE(LinkLost());

  EXPECT_EQ(FindInstrumentPort({"/dev/erm-no-such-port"}).port, QString());
  EXPECT_TRUE(LinkLost());
  uint8_t b = 0;
  EXPECT_FALSE(ReadMemory(0, &b, 1));
}

TEST_F(Discovery, NamedPortsComeFirstThenTheSystemsPortsOnceEach) {
  QStringList system;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) system << info.systemLocation();
  const QString a = live.PortName(), b = "/dev/erm-b";
  QStringList want{a, b};
  for (const QString& s : system)
    if (!want.contains(s)) want << s;
  EXPECT_EQ(CandidatePorts({a, b, a}), want);
  EXPECT_EQ(CandidatePorts({b}, true), QStringList{b});
}

// What the line looks like once the instrument's port is open, read back from the pty: the
// instrument speaks 19200 baud, 8 data bits, no parity, 2 stop bits and nothing else. And the first
// frame leaves no sooner than 50 ms after the open, timed where it arrives.
TEST_F(Discovery, OpenInstrumentPortSetsTheInstrumentsLineAndLetsItSettleBeforeTheFirstFrame) {
  RawPty pty;
  std::atomic<qint64> firstByteNs{-1};
  QElapsedTimer clock;
  clock.start();
  std::thread wire([&] {
    // answers the probe as the instrument would, noting when its first byte came
    QByteArray got;
    while (got.size() < 5 && clock.elapsed() < 3000) {
      const QByteArray part = pty.Receive(5);
      if (!part.isEmpty() && got.isEmpty()) firstByteNs = clock.nsecsElapsed();
      got += part;
    }
    QByteArray reply = got.left(5);
    reply.append(char(uint8_t(got[0]) ^ 0xC0)).append('\x2A');
    reply.append(char(Crc8(reinterpret_cast<const uint8_t*>(reply.constData()) + 5, 2)));
    pty.Send(reply);
  });
  const qint64 openNs = clock.nsecsElapsed();
  ASSERT_EQ(OpenInstrumentPort(pty.Path()), pty.Path());
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), speed_t(B19200));
  EXPECT_EQ(cfgetispeed(&tio), speed_t(B19200));
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_FALSE(tio.c_cflag & PARENB);
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  uint8_t probe = 0;
  EXPECT_TRUE(ReadMemory(mem::Probe.addr, &probe, mem::Probe.len));
  wire.join();
  EXPECT_EQ(probe, 0x2A);
  ASSERT_GE(firstByteNs.load(), 0);
  const double settledMs = double(firstByteNs - openNs) / 1e6;
  EXPECT_GE(settledMs, 50.0);
  // a loose upper bound: on a loaded machine the thread that reads the pty may start late
  EXPECT_LT(settledMs, 500.0);
}

TEST_F(Discovery, OpenInstrumentPortOpensAndClearsLinkLost) {
  EXPECT_EQ(OpenInstrumentPort(QString()), QString());
  EXPECT_FALSE(PortIsOpen());
  EXPECT_EQ(OpenInstrumentPort(live.PortName()), live.PortName());
  EXPECT_FALSE(LinkLost());
  // An empty name leaves the open port alone.
  EXPECT_EQ(OpenInstrumentPort(QString()), QString());
  EXPECT_TRUE(PortIsOpen());
  // A failed open keeps LinkLost as it was.
  CloseLink();
  EXPECT_EQ(OpenInstrumentPort("/dev/erm-no-such-port"), QString());
  EXPECT_TRUE(LinkLost());
}

// ---- USB restart over a fake sysfs tree ----

struct WaitCall {
  int ms;
  QByteArray authorized;  // the instrument's attribute while the wait ran
};
std::vector<WaitCall> g_waits;
QString g_watched;

void RecordWait(int ms) {
  QFile f(g_watched);
  f.open(QIODevice::ReadOnly);
  g_waits.push_back({ms, f.readAll()});
}

void MakeDevice(const QDir& root, const QString& name, const char* vid, const char* pid, bool authorizedFile) {
  ASSERT_TRUE(root.mkpath(name));
  auto put = [&](const char* file, const QByteArray& text) {
    QFile f(root.filePath(name + "/" + file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  if (vid) put("idVendor", QByteArray(vid) + "\n");
  if (pid) put("idProduct", QByteArray(pid) + "\n");
  if (authorizedFile) put("authorized", "1\n");
  else ASSERT_TRUE(root.mkpath(name + "/authorized"));  // cannot be written, not even by root
}

TEST(UsbRestart, InstrumentDeviceIsDeauthorizedAndReauthorizedWithItsWaits) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QDir root(tmp.path());
  MakeDevice(root, "1-1", "04d8", "000a", true);     // the instrument
  MakeDevice(root, "1-2", "04d8", "000b", true);     // same maker, other product
  MakeDevice(root, "1-3", "04D8", "000A", false);    // the instrument, but not ours to switch
  MakeDevice(root, "1-1:1.0", nullptr, nullptr, true);  // an interface, no identity
  MakeDevice(root, "usb1", "1d6b", "0002", true);    // a root hub
  g_watched = root.filePath("1-1/authorized");
  g_waits.clear();

  RestartUsbPortLinux(tmp.path().toStdString(), &RecordWait);

  ASSERT_EQ(g_waits.size(), 2u);
  EXPECT_EQ(g_waits[0].ms, 2000);
  EXPECT_EQ(g_waits[0].authorized.left(1), "0");
  EXPECT_EQ(g_waits[1].ms, 1100);
  EXPECT_EQ(g_waits[1].authorized.left(1), "1");
  for (const char* other : {"1-2", "1-1:1.0", "usb1"}) {
    QFile f(root.filePath(QString(other) + "/authorized"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "1\n") << other;
  }
}

TEST(UsbRestart, MissingSysfsIsNotAnError) {
  g_waits.clear();
  RestartUsbPortLinux("/nonexistent/erm/usb", &RecordWait);
  EXPECT_TRUE(g_waits.empty());
}

}  // namespace
}  // namespace erm::test
