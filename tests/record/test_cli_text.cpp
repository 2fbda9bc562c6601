// ermctl export and import on backups of the virtual instrument's profiles: a file turns into text
// and back into the same bytes, an old-layout file is exported as stored and says so, a bad text is
// refused with its line and no file is written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "CliRun.h"
#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"

// Each test takes an adjustment area from a virtual instrument's memory, stores it as a file in a
// temporary directory, runs ermctl on it and compares the bytes or messages that come out. Import
// works on text that an export in the same test has just written, so the export's exit code is
// asserted before the text is used.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::test {
namespace {

class TextCli : public ::testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // EXPECT, because gtest's ASSERT macros need a function returning void. The QFile closes on
    // return, so ermctl finds the bytes on disk.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing it with a real area fails instead
    // of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QByteArray ProfileArea(const QString& profile) {
    vi::VirtualInstrument vi(profile);
    // Peek takes the bytes straight from the profile's memory; the instrument is not started and
    // no port is involved.
    return vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  }
  QTemporaryDir dir;
};

TEST_F(TextCli, ExportThenImportGivesTheSameFile) {
  const QByteArray area = ProfileArea(QStringLiteral("pipelayer"));
  const QString backup = Write("a.fjp", area);
  const QString text = dir.filePath("a.txt");
  CliResult r = RunErmctl({"export", backup, "-o", text});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QString());
  const CliResult toStdout = RunErmctl({"export", backup});
  // Without -o the same text goes to standard output, byte for byte.
  EXPECT_EQ(toStdout.out.toUtf8(), Read(text));
  r = RunErmctl({"import", text, dir.filePath("b.fjp")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Read(dir.filePath("b.fjp")), area);
}

TEST_F(TextCli, AnOldLayoutFileIsExportedAsStoredAndSaysItsLayout) {
  QByteArray area = ProfileArea(QStringLiteral("telescopic"));
  // The signature is little-endian, so its low byte 04 comes first.
  area[0] = 0x04, area[1] = 0x05, area[2] = char(0xAA), area[3] = 0x55;  // 0x55AA0504
  const QString text = dir.filePath("old.txt");
  CliResult r = RunErmctl({"export", Write("old.fjp", area), "-o", text});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(Read(text).contains("# Версия данных: 55AA0504 — старая раскладка, байты как хранятся\n"));
  r = RunErmctl({"import", text, dir.filePath("back.fjp")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Read(dir.filePath("back.fjp")), area);  // unconverted
}

TEST_F(TextCli, ABadTextIsRefusedWithItsLineAndNoFileIsWritten) {
  const QString backup = Write("a.fjp", ProfileArea(QStringLiteral("fixed")));
  const QString text = dir.filePath("a.txt");
  ASSERT_EQ(RunErmctl({"export", backup, "-o", text}).exitCode, 0);
  QList<QByteArray> lines = Read(text).split('\n');
  int n = 0;
  while (n < lines.size() && !lines[n].startsWith("TiltCutOff = ")) ++n;
  // Without such a line n equals lines.size(), and the next statement would index past the end.
  ASSERT_LT(n, lines.size());
  lines[n] = "TiltCutOff = -1";
  Write("a.txt", lines.join('\n'));
  const QString out = dir.filePath("out.fjp");
  const CliResult r = RunErmctl({"import", text, out});
  EXPECT_EQ(r.exitCode, 1);
  // n counts from 0 and the message counts lines from 1, hence n + 1.
  EXPECT_TRUE(r.err.contains(QStringLiteral("a.txt:%1: TiltCutOff: число вне диапазона поля (0 .. 255)").arg(n + 1)))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("не записан")));
  EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
}  // namespace erm::test
