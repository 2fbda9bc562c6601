// The one serial port, over a pty whose master side the test drives by hand.
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include "LinkTestSupport.h"

namespace erm::test {
namespace {

// Exercises the serial port functions against a bare pty: the tests open its slave side through
// OpenPort and play the device on the master side with Send, Receive and Close. The functions take
// no handle, so the open port is state shared by the whole process. SetUp therefore closes
// whatever an earlier test left open, and TearDown closes the port while the pty still exists.
class Port : public ::testing::Test {
 protected:
  void SetUp() override {
    ClosePort();
    ASSERT_GE(pty.Master(), 0);
  }
  void TearDown() override { ClosePort(); }
  bool Open() { return OpenPort(pty.Path(), 19200); }
  RawPty pty;
};

TEST_F(Port, NothingWorksAndNothingBreaksWithoutAnOpenPort) {
  EXPECT_FALSE(PortIsOpen());
  uint8_t b[1] = {};
  // A count of zero succeeds even with no port open; from one byte on, the same calls fail.
  EXPECT_TRUE(ReadBytes(b, 0));
  EXPECT_TRUE(WriteBytes(b, 0));
  EXPECT_FALSE(ReadBytes(b, 1));
  EXPECT_FALSE(WriteBytes(b, 1));
  PurgePort();
  SetDtr();
  ClearRts();
  ClosePort();
  EXPECT_FALSE(PortIsOpen());
}

TEST_F(Port, OpensWithEightDataBitsNoParityTwoStopBitsAndNoFlowControl) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(OpenPortName(), pty.Path());
  termios tio{};
  // On Linux, termios read through the master are those of the slave side, so this sees what
  // OpenPort set.
  ASSERT_EQ(tcgetattr(pty.Master(), &tio), 0);
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_FALSE(tio.c_cflag & PARENB);
  EXPECT_FALSE(tio.c_cflag & CRTSCTS);
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
  EXPECT_EQ(cfgetospeed(&tio), speed_t(B19200));
}

TEST_F(Port, RefusedOpensLeaveThePortAsItWas) {
  EXPECT_FALSE(OpenPort(pty.Path(), 19201));
  EXPECT_EQ(LastOpenError(), PortOpenError::BadBaud);
  EXPECT_FALSE(PortIsOpen());

  EXPECT_FALSE(OpenPort("/dev/does-not-exist-erm", 19200));
  EXPECT_EQ(LastOpenError(), PortOpenError::NotFound);
  EXPECT_FALSE(PortIsOpen());

  ASSERT_TRUE(Open());
  // A second, working pty, so the refusal can only come from the port already open.
  RawPty other;
  EXPECT_FALSE(OpenPort(other.Path(), 19200));
  EXPECT_EQ(LastOpenError(), PortOpenError::AlreadyOpen);
  EXPECT_EQ(OpenPortName(), pty.Path());
  // Bytes arriving at the first pty show that the refused open did not disturb the connection.
  const uint8_t out[2] = {0x12, 0x34};
  ASSERT_TRUE(WriteBytes(out, 2));
  EXPECT_EQ(pty.Receive(), Hex("12 34"));
}

TEST_F(Port, AcceptsOnlyTheListedBaudRates) {
  for (int baud : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000})
    EXPECT_TRUE(IsAcceptedBaud(baud)) << baud;
  for (int baud : {0, 19201, 230400, -9600}) EXPECT_FALSE(IsAcceptedBaud(baud)) << baud;
}

TEST_F(Port, PortHeldByAnotherProgramIsReportedAsPermissionDeniedWithAReason) {
  // QSerialPort opens a device exclusively, so a holder in this same process blocks OpenPort as
  // another program would.
  QSerialPort holder;
  holder.setPortName(pty.Path());
  ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
  EXPECT_FALSE(Open());
  EXPECT_EQ(LastOpenError(), PortOpenError::PermissionDenied);
  EXPECT_FALSE(LastOpenErrorText().isEmpty());
  EXPECT_FALSE(LastOpenLackedRights());  // held, not forbidden: no advice about rights
  EXPECT_FALSE(PortIsOpen());
  holder.close();
  EXPECT_TRUE(Open());
}

TEST_F(Port, ReadSucceedsOnlyWhenTheWholeCountArrivesWithinTheTimeout) {
  ASSERT_TRUE(Open());
  uint8_t buf[10] = {};
  // Bytes that trickle in are collected up to the count.
  std::thread feeder([&] {
    // The bytes leave about 20 ms apart, so the last goes out some 180 ms after the first and no
    // single read can find all ten.
    for (int i = 0; i < 10; ++i) {
      pty.Send(QByteArray(1, char(i)));
      QThread::msleep(20);
    }
  });
  EXPECT_TRUE(ReadBytes(buf, 10));
  feeder.join();
  EXPECT_EQ(Bytes(buf, 10), Hex("00 01 02 03 04 05 06 07 08 09"));

  // Nine bytes for a count of ten: the read has to wait out its timeout and still fail.
  pty.Send(Hex("01 02 03 04 05 06 07 08 09"));
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(ReadBytes(buf, 10));
  EXPECT_GE(t.elapsed(), kPortTimeoutMs - 5);
  EXPECT_LE(t.elapsed(), kPortTimeoutMs + 300);
  EXPECT_FALSE(PortHasError());  // a time-out is not a fault of the port
}

TEST_F(Port, PurgeDropsStaleInputAndTheTimeoutState) {
  ASSERT_TRUE(Open());
  uint8_t buf[4] = {};
  EXPECT_FALSE(ReadBytes(buf, 1));  // leaves the port in its time-out state
  pty.Send(Hex("EE EE EE"));        // the tail of a reply that came too late
  // Gives the stale bytes time to reach the slave side; any that landed after the purge would be
  // read ahead of 01 02.
  QThread::msleep(20);
  PurgePort();
  pty.Send(Hex("01 02"));
  ASSERT_TRUE(ReadBytes(buf, 2));
  EXPECT_EQ(Bytes(buf, 2), Hex("01 02"));
}

TEST_F(Port, ModemLinesOnAPtyAreNotAnError) {
  ASSERT_TRUE(Open());
  SetDtr();
  ClearRts();
  EXPECT_FALSE(PortHasError());
  pty.Send(Hex("5A"));
  uint8_t b = 0;
  ASSERT_TRUE(ReadBytes(&b, 1));
  EXPECT_EQ(b, 0x5A);
}

TEST_F(Port, HungUpLineFailsReadsAtOnceInsteadOfSpinningOutTheTimeout) {
  ASSERT_TRUE(Open());
  // Closes the master and the extra slave descriptor, which hangs up the line under the open port.
  pty.Close();  // the cable is pulled
  uint8_t buf[5] = {};
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(ReadBytes(buf, 5));
  EXPECT_FALSE(ReadBytes(buf, 5));
  // Covers both reads together, so neither may wait for its timeout.
  EXPECT_LT(t.elapsed(), 200);
  EXPECT_TRUE(PortHasError());
  ClosePort();
  EXPECT_FALSE(PortIsOpen());
}

}  // namespace
}  // namespace erm::test
