// ermctl protocol: the PDF's text layer (pdftotext -layout) against the backup of the virtual
// instrument's telescopic profile, the restore's refusals of damaged files, usage errors, and the
// connected instrument on a pty with its clock and the exact frames of the reads.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CliRun.h"
#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "instrument/VirtualInstrument.h"
#include "link/Bytes.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "record/AdjustmentArea.h"
#include "record/Summary.h"

namespace erm::test {
namespace {

// Returns the text as pdftotext lays it out, which keeps the cells of a table row side by side for
// HasRow. A tool that cannot start, hangs for 20 seconds or fails gives a message instead of text,
// so the checks that follow fail and those that print the text show why.
QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return QStringLiteral("(pdftotext failed: %1)").arg(p.errorString());
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the count from the "Pages:" line of pdfinfo; -1 when the tool does not finish or prints no
// such line, which no expected count equals.
int PdfPages(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdf});
  if (!p.waitForFinished(20000)) return -1;
  // Multiline mode lets ^ and $ match at each line of the output, as the page count is one line
  // among others.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
          .match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// True when one line of the text holds the cells in this order, apart only by blanks.
bool HasRow(const QString& text, const QStringList& cells) {
  // Cells are escaped because they hold dots, brackets and file paths, which would otherwise act
  // as pattern characters.
  QStringList parts;
  for (const QString& c : cells) parts << QRegularExpression::escape(c);
  // The anchors leave no room for further text before the first cell or after the last. A single
  // label such as "Владелец крана:" therefore matches only where nothing is written beside it.
  const QRegularExpression re(QStringLiteral("^\\s*") + parts.join(QStringLiteral("\\s+")) + QStringLiteral("\\s*$"),
                              QRegularExpression::MultilineOption);
  return re.match(text).hasMatch();
}

// Formats expected numbers with the record code's own SummaryNumber, so the tests check which
// value stands in which cell and with how many decimals, not the formatting itself.
QString N(float v, int decimals = 2) { return SummaryNumber(v, decimals); }

class ProtocolCli : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // Returns the full path, ready for the command line. The file closes as the function returns, so
  // its bytes are on disk before ermctl is started on it.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return f.fileName();
  }
  QTemporaryDir dir;
};

TEST_F(ProtocolCli, ThePdfOfABackupHoldsEveryChartRowAndCalibrationValue) {
  vi::VirtualInstrument vi(QStringLiteral("telescopic"));
  // A backup file is the plain bytes of the adjustment area, so the memory read here becomes a
  // valid file as it is.
  const QByteArray bytes = vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  const QString file = WriteFile("tele.fjp", bytes);
  const QString pdf = dir.filePath("tele.pdf");
  const CliResult r = RunErmctl({"protocol", file, "--pdf", pdf});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("Протокол юстировки записан в файл %1\n").arg(pdf));
  const QString text = PdfText(pdf);

  TAdjustmentArea area;
  std::copy(bytes.begin(), bytes.end(), area.bytes.begin());
  // Expected values are decoded from the same bytes that went into the file, so the test follows
  // the profile's data instead of repeating its numbers.
  const TDeviceImage image = ImageFromArea(area);
  // With an empty name the row check below would prove nothing.
  ASSERT_FALSE(image.CraneNameText().isEmpty());
  EXPECT_TRUE(HasRow(text, {"Наименование крана:", image.CraneNameText()})) << text.toStdString();
  EXPECT_TRUE(HasRow(text, {"Файл юстировки:", file}));
  EXPECT_TRUE(HasRow(text, {"Версия данных прибора:", "55AA0405 (текущая раскладка)"}));
  EXPECT_TRUE(HasRow(text, {"Часы прибора:", "не записаны в файле юстировки"}));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Дата протокола:\\s+%1 \\d\\d:\\d\\d\n")
                                                   .arg(QDate::currentDate().toString("dd.MM.yyyy")))));
  EXPECT_TRUE(HasRow(text, {"Тип крана:", CraneTypeText(image.Flags)}));
  EXPECT_TRUE(HasRow(text, {"Грузоподъемность при телескопировании:", N(image.TelescopingCapacity) + " т"}));
  // Each of the 16 bits needs its row, the cleared ones with "нет", so a flag left out of the
  // table fails as well as a wrong answer.
  for (int b = 0; b < 16; ++b)
    EXPECT_TRUE(HasRow(text, {QString::number(b), CraneFlagName(uint16_t(1u << b)),
                              (image.Flags & (1u << b)) ? "да" : "нет"}))
        << "flag bit " << b;

  const TModeTable& t = image.ModeTable;
  // Guards the loop below: an empty chart table would let it pass without a single check.
  ASSERT_GT(t.RecordCount, 2);
  for (int k = 0; k < t.RecordCount; ++k) {
    const TModeRecord& m = t.Records[size_t(k)];
    // AdjustIndex is stored from zero and printed from one, like the row number: a stored 0
    // appears as 1.
    QStringList row{QString::number(k + 1), QString::number(m.ModeNo), N(m.BoomLength),
                    QString::number(m.AdjustIndex + 1)};
    for (const TChartPoint& p : m.Points) row << N(p.Outreach) << N(p.Load);
    row << m.NotesText();
    EXPECT_TRUE(HasRow(text, row)) << "chart row " << k + 1 << ": " << row.join(' ').toStdString();
    // The legend of the load chart's plot repeats the row number, mode and boom length, so a row
    // must appear both in the table and beside its curve.
    EXPECT_TRUE(text.contains(QStringLiteral("%1: режим %2, стрела %3 м").arg(k + 1).arg(m.ModeNo).arg(N(m.BoomLength))))
        << "plot legend of row " << k + 1;
  }
  // The expected adjustment rows are those the chart table leads to, not the whole adjustment
  // table. An empty list would leave the loop below with nothing to check.
  const QList<int> used = UsedAdjustments(t);
  ASSERT_FALSE(used.isEmpty());
  for (int a : used)
    for (int n = 0; n < 4; ++n) {
      // Record and point are indexed from zero here and printed from one. The decimals differ by
      // column: three for volts, zero and deflection, two for outreach, four for sensitivity.
      const TAdjustmentPoint& p = image.AdjustmentTable.Records[size_t(a)].Points[size_t(n)];
      EXPECT_TRUE(HasRow(text, {QString::number(a + 1), QString::number(n + 1), N(p.SensorVolts, 3), N(p.Outreach),
                                N(p.ForceZero, 3), N(p.ForceSensitivity, 4), N(p.Deflection, 3)}))
          << "adjustment " << a + 1 << " point " << n + 1;
    }
  for (const TNamedCalibration& c : Calibrations()) {
    // The range selects which calibration block of the area is decoded. Its row has two points,
    // each a reading and a value with their own units, then the offset and the two limits.
    const TSensorCalibration k = CalibrationOf(area, *c.range);
    EXPECT_TRUE(HasRow(text, {c.title, N(k.Reading1, 3) + " " + c.readingUnit, N(k.Value1) + " " + c.valueUnit,
                              N(k.Reading2, 3) + " " + c.readingUnit, N(k.Value2) + " " + c.valueUnit,
                              N(k.Offset, 3), N(k.Limit1), N(k.Limit2)}))
        << c.title.toStdString();
  }
  const TPowerLineCodes codes = PowerLineCodesOf(area);
  for (int k = 0; k < kPowerLineRanges; ++k)
    EXPECT_TRUE(HasRow(text, {QString::number(k + 1), QString::number(codes.Ranges[size_t(k)].Warning),
                              QString::number(codes.Ranges[size_t(k)].Prohibiting)}))
        << "power line range " << k + 1;
  EXPECT_TRUE(HasRow(text, {"продольный", N(image.TiltCapacityReduction.PerDegreeLong, 4)}));
  EXPECT_TRUE(HasRow(text, {"поперечный", N(image.TiltCapacityReduction.PerDegreeCross, 4)}));
  // the engineer of the settings, by default the system user, on the name's place of the line
  QStringList engineer{"Инженер:"};
  // The fallbacks must be tried in the same order as the program tries them, or the expected name
  // differs on a machine where more than one is set.
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  if (user.isEmpty()) user = QDir::home().dirName();  // where neither is set, the home folder's name
  engineer << user;
  EXPECT_TRUE(HasRow(text, engineer));
  EXPECT_TRUE(HasRow(text, {"Владелец крана:"}));
  const int pages = PdfPages(pdf);
  EXPECT_EQ(pages, 3);
  // arg() fills both places of %1, so with three pages this looks for "Страница 3 из 3", the
  // numbering of the last page.
  EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %1").arg(pages)));
}

TEST_F(ProtocolCli, TheEngineerOfTheSettingsOrElseTheSystemUserIsOnTheEngineersLine) {
  vi::VirtualInstrument vi(QStringLiteral("telescopic"));
  const QString file = WriteFile("tele.fjp", vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  const struct {
    const char* settings;  // the settings file; nullptr: none
    QString expected;
  } cases[] = {
      {"[archive]\nengineer=Петров П. П.\n", QStringLiteral("Петров П. П.")},
      {nullptr, QStringLiteral("service1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    // A new home for each case, so that the settings file of the first cannot reach the second.
    CliHome home;
    // The system user is set in both cases: the first thus shows that the settings win over it,
    // the second that it is used when there are none.
    home.env.insert(QStringLiteral("USER"), QStringLiteral("service1"));
    if (c.settings) {
      // QFile does not create folders, so the path to the settings file has to exist before it is
      // opened.
      ASSERT_TRUE(QDir().mkpath(QFileInfo(home.SettingsFile()).path()));
      // The file closes at the end of this block, which puts the settings on disk before ermctl
      // runs.
      QFile f(home.SettingsFile());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.settings);
    }
    const QString pdf = dir.filePath("engineer.pdf");
    const CliResult r = RunErmctl({"protocol", file, "--pdf", pdf}, home);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = PdfText(pdf);
    // The PDF has the same name in both cases; had the second run not rewritten it, the first
    // engineer's name would still be there and this would fail.
    EXPECT_TRUE(HasRow(text, {"Инженер:", c.expected})) << text.right(600).toStdString();
    // the name is the engineer's alone: the owner's line stays to be written by hand
    EXPECT_TRUE(HasRow(text, {"Владелец крана:"}));
    EXPECT_TRUE(HasRow(text, {"подпись", "фамилия, инициалы", "дата"}));
  }
}

TEST_F(ProtocolCli, RefusedFilesAndUsageErrorsWriteNoPdf) {
  const QString pdf = dir.filePath("out.pdf");
  struct Case {
    const char* what;
    QStringList args;
    // 1 when the command is well formed but its file is refused, 2 when the command line itself is
    // wrong.
    int exitCode;
    // Empty where only the presence of some message on the error output is checked, not its words.
    QString message;
  };
  const QString shortFile = WriteFile("short.fjp", QByteArray(100, '\x05'));
  // The length passes, so the refusal expected below is about the signature, which reads 11 11 11
  // 11 in this fill.
  const QString wrongVersion = WriteFile("wrong.fjp", QByteArray(3904, '\x11'));
  const QString missing = dir.filePath("none.fjp");
  vi::VirtualInstrument instrument;
  // Started so that the case with both a file and a port names a port that exists; its refusal
  // then cannot come from a failed connection.
  ASSERT_TRUE(instrument.Start());
  const Case cases[] = {
      {"short file", {"protocol", shortFile, "--pdf", pdf}, 1, QString()},
      {"wrong version", {"protocol", wrongVersion, "--pdf", pdf}, 1,
       wrongVersion + ": файл не является файлом юстировки (в файле подпись 11 11 11 11, а не 55AA0405 или 55AA0504)"},
      {"missing file", {"protocol", missing, "--pdf", pdf}, 1, missing},
      {"no --pdf", {"protocol", wrongVersion}, 2, QStringLiteral("protocol: нужен --pdf OUT.pdf")},
      {"--pdf without a name", {"protocol", wrongVersion, "--pdf"}, 2, QStringLiteral("protocol: нужен --pdf OUT.pdf")},
      {"no file", {"protocol", "--pdf", pdf}, 2, QStringLiteral("protocol: нужен FILE.fjp или --port PATH")},
      {"two files", {"protocol", shortFile, wrongVersion, "--pdf", pdf}, 2,
       QStringLiteral("protocol: нужен FILE.fjp или --port PATH")},
      {"file and port", {"--port", instrument.PortName(), "protocol", shortFile, "--pdf", pdf}, 2,
       QStringLiteral("protocol: FILE.fjp или --port, но не оба сразу")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CliResult r = RunErmctl(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    // Refusals go to the error output alone, so a script reading the standard output gets nothing.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // Checked after each case, as they share one output path: a PDF left by one of them is
    // reported under its own name.
    EXPECT_FALSE(QFile::exists(pdf));
  }
  // a PDF that cannot be written names its file
  const QString good =
      WriteFile("good.fjp", instrument.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  // The backup is valid and only the output's folders are missing, so this failure comes from
  // writing and ends with 1, not with the usage code 2.
  const QString unwritable = dir.filePath("no/such/folder/out.pdf");
  const CliResult r = RunErmctl({"protocol", good, "--pdf", unwritable});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(unwritable)) << r.err.toStdString();
}

TEST_F(ProtocolCli, TheConnectedInstrumentsProtocolShowsItsClock) {
  vi::VirtualInstrument vi(QStringLiteral("telescopic"));
  ASSERT_TRUE(StartFrozen(vi));
  // The printed form drops the leading zero of the day and the hour but keeps that of the month
  // and the minute: 7 March 2026, 9:05:41 appears as "7.03.26" and "9:05:41".
  const uint32_t clock = PackDateTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 41)));
  QByteArray le(4, 0);
  // Writes through a byte view onto the array, so the four bytes of le are changed in place.
  PutU32(Bytes(reinterpret_cast<uint8_t*>(le.data()), 4), 0, clock);
  vi.Poke(mem::LiveBlock.addr + live::Clock, le);
  // Cleared after the setup and before ermctl starts, so the log holds the frames of this run.
  vi.ClearWireLog();
  const QString pdf = dir.filePath("live.pdf");
  const CliResult r = RunErmctl({"--port", vi.PortName(), "protocol", "--pdf", pdf});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QString text = PdfText(pdf);
  EXPECT_TRUE(HasRow(text, {"Часы прибора:", "7.03.26", "9:05:41"})) << text.left(600).toStdString();
  EXPECT_TRUE(HasRow(text, {"Прибор:", "прибор на порту " + vi.PortName()}));
  // the area as a backup reads it, then the live block, and nothing written
  QList<QByteArray> expected;
  ExpectRead(expected, mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  ExpectRead(expected, mem::LiveBlock.addr, mem::LiveBlock.len);
  const QList<QByteArray> frames = vi.ReceivedFrames();
  // The connection may send frames of its own first, so only the tail of the log is compared. The
  // size is asserted because the start of that tail would otherwise be negative.
  ASSERT_GE(frames.size(), expected.size());
  // Taking the tail also proves that nothing is sent after the live block has been read.
  EXPECT_EQ(FramesText(frames.mid(frames.size() - expected.size())), FramesText(expected));
  // Runs over the whole log, the frames before the compared tail included, so a write while
  // connecting fails too.
  for (const QByteArray& f : frames) EXPECT_LT(uint8_t(f[0]), 0xC0) << "a write frame";
}

// The other signature the connection accepts for the current layout gets its protocol, named as it
// is read.
TEST_F(ProtocolCli, AnInstrumentOfTheOtherCurrentSignatureGetsItsProtocol) {
  vi::VirtualInstrument vi(QStringLiteral("telescopic"));
  ASSERT_TRUE(StartFrozen(vi));
  // Only the signature changes, the rest of the profile stays, so the instrument still has the
  // current layout.
  vi.Poke(mem::DataVersion.addr, Le32(kDataVersionAlt));
  const QString pdf = dir.filePath("alt.pdf");
  const CliResult r = RunErmctl({"--port", vi.PortName(), "protocol", "--pdf", pdf});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The signature is shown as it was read, 55AA0406, not replaced by the usual 55AA0405, while the
  // words about the layout stay the same.
  EXPECT_TRUE(HasRow(PdfText(pdf), {"Версия данных прибора:", "55AA0406 (текущая раскладка)"}));
}

}  // namespace
}  // namespace erm::test
