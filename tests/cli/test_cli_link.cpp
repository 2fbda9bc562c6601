// ermctl's link commands against the virtual instrument on a pty: output, exit status, and what
// crossed the wire.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>

#include "CliRun.h"
#include "InstrumentFixture.h"
#include "instrument/VirtualInstrument.h"

using erm::vi::FaultKind;
using erm::vi::FaultRule;
using erm::vi::VirtualInstrument;

class CliLink : public erm::test::VirtualInstrumentTest {
 protected:
  void SetUp() override {
    VirtualInstrumentTest::SetUp();
    port = vi.PortName();
  }
  QString port;
};

TEST_F(CliLink, ReadPrintsSixteenBytesPerLineWithTheLineAddress) {
  QByteArray bytes;
  for (int i = 0; i < 20; ++i) bytes.append(char(0xA0 + i));
  // The start is not a multiple of 16, and the dump does not align it: the second line begins at
  // 0x7FF8 + 16 = 0x8008.
  vi.Poke(0x7ff8, bytes);
  const CliResult r = RunErmctl({"--port", port, "read", "0x7ff8", "20"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(),
            "007FF8: A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n"
            "008008: B0 B1 B2 B3\n");
  // probe first, the signature check of the connection, then the 20 bytes in one frame
  const auto frames = vi.ReceivedFrames();
  ASSERT_EQ(frames.size(), 3);
  EXPECT_EQ(frames[0].toHex(' ').toStdString(), "81 00 00 00 56");
  // The frame reads four bytes (0x84) from 0x7000, address lowest byte first. What follows the
  // address is left out of the comparison.
  EXPECT_EQ(frames[1].left(4).toHex(' ').toStdString(), "84 00 70 00");
  EXPECT_EQ(uint8_t(frames[2][0]), 0x80 + 20);
}

TEST_F(CliLink, ReadAcceptsDecimalAndHex) {
  // These four bytes are the current signature, 55AA0405, so the connection check passes and the
  // read prints the same bytes. 28672 is 0x7000 in decimal.
  vi.Poke(0x7000, {0x05, 0x04, 0xAA, 0x55});
  for (const QStringList& range : {QStringList{"28672", "4"}, QStringList{"0x7000", "0x4"}}) {
    const CliResult r = RunErmctl(QStringList{"--port", port, "read"} + range);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "007000: 05 04 AA 55\n");
  }
}

TEST_F(CliLink, UsageErrorsExitWithTwoAndPrintTheUsage) {
  // Each case breaks one rule of the command line. 0x1000000 is one more than the three address
  // bytes of a frame can hold, and "0x" has a prefix but no digits.
  const QList<QStringList> cases = {
      {"read", "0x7000"},         {"read", "0x", "4"},       {"read", "12z", "4"},
      {"read", "-1", "4"},        {"read", "0x1000000", "1"}, {"dump", "0", "0", "f.bin"},
      {"frobnicate"},             {},                         {"--port"},
      // one rule for every number: digits only, whichever end a blank is at
      {"read", " 5", "4"},        {"read", "5", "4 "},        {"read", "0x+1", "1"},
      {"read", "+5", "4"},        {"dump", "0", "1", ""},     {"backup", ""},
      {"restore", "", "--yes"},   {"--port", "/dev/null", "virtual"},
      // a read of nothing would print nothing and look like success
      {"read", "0", "0"},         {"read", "0x7000", "0x0"},
  };
  // Ё and ё are listed separately because they lie outside the ranges А-Я and а-я.
  static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
  for (const QStringList& args : cases) {
    const CliResult r = RunErmctl(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Использование:"))) << args.join(' ').toStdString();
    // the engineer reads the reason in the program's language, as the instrument errors are
    const QString reason = r.err.section(u'\n', 0, 0);
    // The first line has to name the program and give its reason in Russian; the usage text comes
    // after it.
    EXPECT_TRUE(reason.startsWith(QStringLiteral("ermctl: ")) && reason.contains(cyrillic)) << reason.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

TEST_F(CliLink, PortThatIsAFileOrAFolderIsNamedAsSuch) {
  QTemporaryDir dir;
  const QString file = dir.filePath("notes.txt");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // Both names exist but are no serial ports. That is a failure of the run, status 1, and not a
  // usage error.
  for (const QString& name : {file, dir.path()}) {
    const CliResult r = RunErmctl({"--port", name, "read", "0", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(), ("ermctl: " + name + ": это не последовательный порт\n").toStdString());
  }
}

TEST_F(CliLink, NoInstrumentOnTheNamedPortIsNotFound) {
  const CliResult r = RunErmctl({"--port", "/dev/does-not-exist", "read", "0", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, QStringLiteral("Прибор не найден!\nОпрошены порты: /dev/does-not-exist. Проверьте кабель USB и "
                                  "что прибор включён.\n"));
}

TEST_F(CliLink, InstrumentThatStopsAnsweringIsALostLink) {
  FaultRule rule;
  rule.kind = FaultKind::NoReply;
  rule.addrLo = 0x7100;  // after the signature check
  rule.addrHi = 0x7103;
  vi.AddFault(rule);
  const CliResult r = RunErmctl({"--port", port, "read", "0x7100", "4"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.toStdString(), "Версия: 55AA0405\nНет связи с прибором!\n");
  EXPECT_TRUE(r.out.isEmpty());
}

// The reply of the second half comes 0.6 s late and lands in the retry's first read: printed as it
// came, the two halves would be swapped.
TEST_F(CliLink, ReadWhoseReplyComesLateIsALostLinkNotSwappedData) {
  QByteArray area(112, 0x11);
  area.replace(56, 56, QByteArray(56, 0x22));
  vi.Poke(0x7100, area);  // beside the signature, which the connection checks
  vi.AddFault(FaultRule{FaultKind::Delay, erm::vi::FrameKind::Read, 0x7138, 0x7138, 0, 1, 600});
  const CliResult r = RunErmctl({"--port", port, "read", "0x7100", "112"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.toStdString(), "Версия: 55AA0405\nНет связи с прибором!\n");
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  QList<QByteArray> want;
  for (const char* hex : {"81 00 00 00 56", "84 00 70 00", "b8 00 71 00", "b8 38 71 00", "b8 00 71 00"}) want << QByteArray::fromHex(hex);
  const QList<QByteArray> frames = vi.ReceivedFrames();
  ASSERT_EQ(frames.size(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(frames[i].startsWith(want[i])) << i << " " << frames[i].toHex(' ').toStdString();
}

// The raw memory commands are how an engineer looks into an instrument of another data version: they
// read it, saying its version; the commands that interpret the area still refuse it.
TEST_F(CliLink, ReadAndDumpWorkOnAnyDataVersionAndSayIt) {
  vi.Poke(0x7000, {0x78, 0x56, 0x34, 0x12});
  vi.Poke(0x7100, {0xDE, 0xAD, 0xBE, 0xEF});
  CliResult r = RunErmctl({"--port", port, "read", "0x7100", "4"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.toStdString(), "007100: DE AD BE EF\n");
  EXPECT_EQ(r.err.toStdString(), "Версия: 12345678\n");
  r = RunErmctl({"--port", port, "dump", "0x7100", "4", "-"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.outBytes, QByteArray::fromHex("deadbeef"));
  EXPECT_TRUE(r.err.startsWith("Версия: 12345678\n")) << r.err.toStdString();
  // nothing was written: the signature stays the instrument's
  EXPECT_EQ(vi.Peek(0x7000, 4), QByteArray::fromHex("78563412"));

  for (const QStringList& args : {QStringList{"info"}, QStringList{"backup", "-"}}) {
    vi.ClearWireLog();
    r = RunErmctl(QStringList{"--port", port} + args);
    EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
    EXPECT_EQ(r.err.toStdString(), "Несовпадение версий!\nВерсия: 12345678\n");
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(vi.ReceivedFrames().size(), 2);  // the probe and the signature
  }
}

// The instrument's memory ends at 0x1FFFFF: a range beyond it is the engineer's slip, said before
// anything is sent, where the instrument's silence would look like a lost link.
TEST_F(CliLink, ARangeBeyondTheInstrumentsMemoryIsAUsageError) {
  for (const QStringList& args : {QStringList{"read", "0x1FFFFF", "16"}, QStringList{"read", "0x200000", "4"},
                                  QStringList{"dump", "0x1FFFF0", "0x11", "-"}, QStringList{"read", "0xFFFFFF", "1"}}) {
    const CliResult r = RunErmctl(QStringList{"--port", port} + args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.startsWith("ermctl: диапазон выходит за память прибора (0x000000–0x1FFFFF)\n"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
  // its last bytes are read
  vi.Poke(0x1FFFFE, {0xAB, 0xCD});
  const CliResult last = RunErmctl({"--port", port, "read", "0x1FFFFE", "2"});
  EXPECT_EQ(last.exitCode, 0) << last.err.toStdString();
  EXPECT_EQ(last.out.toStdString(), "1FFFFE: AB CD\n");
}

TEST_F(CliLink, DumpWritesTheMemoryAndShowsProgress) {
  QByteArray bytes;
  // The values wrap at 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, no value repeats within
  // 200 bytes, and a misplaced piece would show.
  for (int i = 0; i < 200; ++i) bytes.append(char(i * 7));
  vi.Poke(0x7100, bytes);  // beside the signature, which the connection checks
  QTemporaryDir dir;
  const QString file = dir.filePath("area.bin");
  const CliResult r = RunErmctl({"--port", port, "dump", "0x7100", "200", file});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
  // Progress goes to standard error, which keeps standard output free for a dump to "-".
  EXPECT_TRUE(r.err.contains("100%")) << r.err.toStdString();
}

TEST_F(CliLink, DumpToADashPrintsTheBytesAndOntoAFifoIsRefused) {
  QByteArray bytes;
  for (int i = 0; i < 200; ++i) bytes.append(char(i));
  vi.Poke(0x7100, bytes);
  CliResult r = RunErmctl({"--port", port, "dump", "0x7100", "200", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.outBytes, bytes);

  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  r = RunErmctl({"--port", port, "dump", "0x7100", "200", fifo});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.toStdString(),
            ("Версия: 55AA0405\nSave Error !!!\nНе удалось записать файл «" + fifo +
             "»: это не обычный файл (устройство, канал или папка)\n").toStdString());
  struct stat st {};
  ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(CliLink, PortsShowsTheNamedPortFirstWithItsProbeResult) {
  const CliResult r = RunErmctl({"--port", port, "--port", "/dev/does-not-exist", "ports"});
  EXPECT_EQ(r.exitCode, 0);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  // The machine's own ports may follow the two named ones, so only a minimum is required. A port
  // that does not open is reported in its line and leaves the exit status at 0.
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0].toStdString(), (port + "  ----:----  прибор отвечает").toStdString());
  EXPECT_TRUE(lines[1].startsWith("/dev/does-not-exist  ----:----  не открывается")) << lines[1].toStdString();
}

TEST(CliVirtual, ServesItsPtyUntilInterrupted) {
  QProcess server;
  server.start(ERMCTL_PATH, {"virtual", "--profile", "fixed"});
  ASSERT_TRUE(server.waitForStarted());
  ASSERT_TRUE(server.waitForReadyRead(5000));
  // The server's first line is the path of its pty, which the second ermctl then uses as its port.
  const QString path = QString::fromUtf8(server.readLine()).trimmed();
  EXPECT_TRUE(path.startsWith("/dev/pts/")) << path.toStdString();
  const CliResult r = RunErmctl({"--port", path, "read", "0x7000", "4"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // Only the address is compared, since the bytes after it depend on the profile.
  EXPECT_EQ(r.out.left(8).toStdString(), "007000: ");
  ::kill(pid_t(server.processId()), SIGINT);
  ASSERT_TRUE(server.waitForFinished(5000));
  // By default SIGINT would kill the process and count as a crash, so a normal exit with 0 shows
  // that the server handles it and ends by itself.
  EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(server.exitCode(), 0);
}

// The rejected name is repeated in the message, and the exit status is 2 as for the other usage
// errors.
TEST(CliVirtual, UnknownProfileIsAUsageError) {
  const CliResult r = RunErmctl({"virtual", "--profile", "crane-of-theseus"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains(QStringLiteral("неизвестный профиль: crane-of-theseus")));
}
