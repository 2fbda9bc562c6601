// ermctl logger-report, logger-save and logger-init against the virtual instrument on a pty: the
// reports exactly as the window shows them (the golden texts), the ".nkp" file and its name rule, the
// initialisation and its refusal without a terminal.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "CliRun.h"
#include "InstrumentFixture.h"
#include "instrument/VirtualInstrument.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"

namespace {

namespace mem = erm::mem;

// Each CliLogger test runs ermctl as a separate process against the fixture's frozen virtual
// instrument, reached through the port name that Args puts in front of the command. Results are
// judged from three sides: what the process printed, what Peek finds in the instrument's memory,
// and whether AnyWrite sees a write request in the wire log. SetUp has to set the instrument's
// clock before a report is run, because the golden text depends on it.
QByteArray Le32(uint32_t v) {
  QByteArray b(4, 0);
  // Low byte first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
  return b;
}

// A file that can't be opened gives an empty array, so a missing golden text shows up as a failed
// comparison with the printed report.
QByteArray Fixture(const QString& name) {
  QFile f(QStringLiteral(ERM_FIXTURES_DIR "/logger/") + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliLogger : public erm::test::VirtualInstrumentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    VirtualInstrumentTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so the failure has to
    // be checked before going on.
    if (HasFatalFailure()) return;
    // the golden mechanism report ends at this instrument time
    vi.Poke(mem::LiveBlock.addr + erm::live::Clock,
            Le32(erm::PackDateTime(QDateTime(QDate(2024, 5, 17), QTime(11, 20, 5)))));
  }
  QStringList Args(const QStringList& command) const { return QStringList{"--port", vi.PortName()} + command; }
  bool AnyWrite() const {
    for (const QByteArray& f : vi.ReceivedFrames())
      if ((uint8_t(f[0]) & 0xC0) == 0xC0) return true;
    return false;
  }

  QTemporaryDir dir;
};

TEST_F(CliLogger, ReportsPrintTheWindowsTextsAndWriteNothing) {
  const std::pair<const char*, const char*> reports[] = {{"cycles", "report-cycles.txt"},
                                                         {"mechanisms", "report-mechanisms.txt"},
                                                         {"cycle-protocol", "report-cycle-protocol.txt"},
                                                         {"state-protocol", "report-state-protocol.txt"}};
  for (const auto& [name, golden] : reports) {
    // Empties the log so that AnyWrite below speaks for this report alone.
    vi.ClearWireLog();
    const CliResult r = RunErmctl(Args({"logger-report", name}));
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err.toStdString();
    EXPECT_EQ(r.outBytes, Fixture(golden)) << name;
    EXPECT_FALSE(AnyWrite()) << name;
  }
  const CliResult bad = RunErmctl(Args({"logger-report", "everything"}));
  EXPECT_EQ(bad.exitCode, 2);
}

TEST_F(CliLogger, ReportOfALoggerThatIsNotValidIsRefused) {
  // Spoiling one byte, the fifth from the marker's start, is enough for the report to be refused.
  vi.Poke(mem::LoggerAreaMarker.addr + 4, {0x00});
  const CliResult r = RunErmctl(Args({"logger-report", "cycles"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(r.err.contains(QStringLiteral("Регистратор параметров не инициализирован!"))) << r.err.toStdString();
}

TEST_F(CliLogger, SaveWritesTheWholeAreaToAFileOrTheStandardOutput) {
  const QByteArray area = vi.Peek(mem::LoggerImage.addr, mem::LoggerImage.len);
  // The name is given without an extension; the file is looked for below as crane.nkp.
  const CliResult r = RunErmctl(Args({"logger-save", dir.filePath("crane")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile f(dir.filePath("crane.nkp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), area);
  EXPECT_FALSE(AnyWrite());

  const CliResult out = RunErmctl(Args({"logger-save", "-"}));
  ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
  EXPECT_EQ(out.outBytes, area);
}

TEST_F(CliLogger, InitWantsATerminalOrYesAndKeepsTheIdentificationUnlessTold) {
  const QByteArray identity = vi.Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len);
  // RunErmctl gives the process the null device as standard input, so there is no terminal to
  // confirm on and the command ends as a usage error.
  EXPECT_EQ(RunErmctl(Args({"logger-init"})).exitCode, 2);
  EXPECT_FALSE(AnyWrite());

  vi.Poke(mem::CycleStatistics.addr, QByteArray(4, char(0x11)));
  const CliResult r = RunErmctl(Args({"logger-init", "--yes"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(vi.Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), identity);
  const CliResult report = RunErmctl(Args({"logger-report", "cycle-protocol"}));
  EXPECT_TRUE(report.out.contains(QStringLiteral(" Протокол циклов крана пустой!"))) << report.out.toStdString();

  ASSERT_EQ(RunErmctl(Args({"logger-init", "--yes", "--clear-identity"})).exitCode, 0);
  // The comparison covers the length too, so the identification area must be exactly 1280 bytes,
  // all zero.
  EXPECT_EQ(vi.Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), QByteArray(1280, 0));
}

}  // namespace
