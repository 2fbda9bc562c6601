// ermctl show, diff and protocol on backups made from the virtual instrument's profiles: the exact
// texts against golden files, a changed field of every record kind, and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CliRun.h"
#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "instrument/VirtualInstrument.h"
#include "link/Bytes.h"
#include "link/MemoryMap.h"

// readable texts in failure messages
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::test {
namespace {

QString Golden(const QString& name) {
  QFile f(QStringLiteral(ERM_FIXTURES_DIR "/record/") + name);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(no golden file %1)").arg(f.fileName());
  return QString::fromUtf8(f.readAll());
}

// Every line but the first, which names the file.
QString WithoutOrigin(const QString& text) { return text.mid(text.indexOf('\n') + 1); }

class RecordCli : public ::testing::Test {
 protected:
  // A backup of the profile's adjustment area, as "ermctl backup" writes it; edit changes its bytes.
  QString Backup(const QString& name, const QString& profile = QStringLiteral("telescopic"),
                 const std::function<void(QByteArray&)>& edit = {}) {
    vi::VirtualInstrument vi(profile);
    QByteArray area = vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
    if (edit) edit(area);
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(area);
    return path;
  }
  QTemporaryDir dir;
};

// The adjustment areas of the profiles are kept as golden backups, so a change to a profile or to
// what a backup holds shows as a diff of tests/fixtures/record (ERM_UPDATE_GOLDEN=1 rewrites them),
// and show reads the golden file itself.
TEST_F(RecordCli, ShowPrintsTheWholeAdjustmentOfAGoldenBackup) {
  for (const char* profile : {"telescopic", "pipelayer"}) {
    SCOPED_TRACE(profile);
    const QString golden = QStringLiteral(ERM_FIXTURES_DIR "/record/%1.fjp").arg(profile);
    const QString made = Backup(QStringLiteral("%1.fjp").arg(profile), profile);
    QFile madeFile(made), goldenFile(golden);
    ASSERT_TRUE(madeFile.open(QIODevice::ReadOnly));
    const QByteArray area = madeFile.readAll();
    if (std::getenv("ERM_UPDATE_GOLDEN")) {
      ASSERT_TRUE(goldenFile.open(QIODevice::WriteOnly));
      goldenFile.write(area);
      goldenFile.close();
    }
    ASSERT_TRUE(goldenFile.open(QIODevice::ReadOnly)) << golden.toStdString();
    EXPECT_EQ(area, goldenFile.readAll()) << "the profile's adjustment area changed";

    const CliResult r = RunErmctl({"show", golden});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.section('\n', 0, 0), QStringLiteral("Файл: ") + golden);
    const QString expectedName = QStringLiteral("show-%1.txt").arg(profile);
    if (std::getenv("ERM_UPDATE_GOLDEN")) {
      QFile f(QStringLiteral(ERM_FIXTURES_DIR "/record/") + expectedName);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(WithoutOrigin(r.out).toUtf8());
    }
    EXPECT_EQ(WithoutOrigin(r.out), Golden(expectedName));
  }
}

TEST_F(RecordCli, AnOldLayoutBackupIsShownAsTheRestoreWouldConvertIt) {
  const QString file = Backup("old.fjp", "telescopic", [](QByteArray& a) {
    a[0] = 0x04, a[1] = 0x05, a[2] = char(0xAA), a[3] = 0x55;  // 0x55AA0504
  });
  const CliResult r = RunErmctl({"show", file});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(
      "Версия: 55AA0405 (файл старой раскладки 55AA0504, показан после пересчёта усилий, как при загрузке в прибор)"));
  // ForceZero 1.189 V of adjustment 1, point 1, plus the file's force sensor offset 0.800 V
  EXPECT_TRUE(r.out.contains("юстировка  1, точка 1: датчик 0.750 V, вылет 4.09 м, ноль усилия 1.989 V")) << r.out.toStdString();
}

TEST_F(RecordCli, DamagedFilesGetTheRestoresMessages) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QString message;
  };
  const Case cases[] = {
      {"one byte", QByteArray(1, 'x'), QString()},
      // no instrument is involved: the file is no backup, and what it holds is said
      {"wrong version", QByteArray(3904, '\x11'),
       dir.filePath("bad.fjp") +
           ": файл не является файлом юстировки (в файле подпись 11 11 11 11, а не 55AA0405 или 55AA0504)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile f(dir.filePath("bad.fjp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    const CliResult r = RunErmctl({"show", f.fileName()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_EQ(r.err, c.message);
      // and diff says the same of either file, exiting as for any trouble
      const QString good = Backup("good.fjp", "telescopic");
      for (const QStringList& args : {QStringList{"diff", good, f.fileName()}, QStringList{"diff", f.fileName(), good}}) {
        const CliResult d = RunErmctl(args);
        EXPECT_EQ(d.exitCode, 2);
        EXPECT_EQ(d.err, c.message);
        EXPECT_TRUE(d.out.isEmpty());
      }
    }
  }
  const CliResult missing = RunErmctl({"show", dir.filePath("none.fjp")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains(dir.filePath("none.fjp"))) << missing.err.toStdString();
  EXPECT_EQ(RunErmctl({"show"}).exitCode, 2);
}

// Puts a little-endian float into a backup's bytes at an instrument address.
void PutFloatAt(QByteArray& area, uint32_t addr, float v) {
  std::array<uint8_t, 4> b{};
  PutF32(b, 0, v);
  for (int i = 0; i < 4; ++i) area[qsizetype(addr - mem::AdjustmentImageSave.addr) + i] = char(b[size_t(i)]);
}
void PutByteAt(QByteArray& area, uint32_t addr, uint8_t v) {
  area[qsizetype(addr - mem::AdjustmentImageSave.addr)] = char(v);
}

TEST_F(RecordCli, DiffNamesTheOneChangedFieldOfEveryRecordKind) {
  const QString a = Backup("a.fjp");
  EXPECT_EQ(RunErmctl({"diff", a, a}).exitCode, 0);
  EXPECT_TRUE(RunErmctl({"diff", a, a}).out.isEmpty());

  struct Case {
    const char* what;
    std::function<void(QByteArray&)> edit;
    QString lines;  // the report after its two heading lines
  };
  const Case cases[] = {
      {"adjustment point", [](QByteArray& b) { PutFloatAt(b, 0x7004 + 80 * 5 + 20 * 2 + 12, 0.2f); },
       "[TAdjustmentTable]\n  Records[6].Points[3].ForceSensitivity @0x71C8: 0 (00000000) -> 0.2 (3E4CCCCD)\n"},
      {"crane flags", [](QByteArray& b) { PutByteAt(b, 0x7784, 0xF6); },
       "[CraneFlags]\n  значение @0x7784: 7159 (1BF7) -> 7158 (1BF6)\n"},
      {"crane configuration", [](QByteArray& b) { PutByteAt(b, 0x7786 + 2, 9); },
       "[TCraneConfig]\n  ForceInputs @0x7788: 242 (F2) -> 9 (09)\n"},
      {"load chart point", [](QByteArray& b) { PutFloatAt(b, 0x77A3 + 2 + 62 * 1 + 6 + 8 * 2 + 4, 6.5f); },
       "[TModeTable]\n  Records[2].Points[3].Load @0x77FD: 6.3 (40C9999A) -> 6.5 (40D00000)\n"},
      {"calibration", [](QByteArray& b) { PutFloatAt(b, 0x7D91 + 20, 50.0f); },
       "[TSensorCalibration (Азимут)]\n  Limit1 @0x7DA5: 45 (42340000) -> 50 (42480000)\n"},
      {"power-line code", [](QByteArray& b) { PutByteAt(b, 0x7E01 + 4 * 2 + 2, 0x11); },
       "[PowerLineCodes]\n  Ranges[3].Prohibiting @0x7E0B: 10000 (2710) -> 10001 (2711)\n"},
      {"crane name", [](QByteArray& b) { PutByteAt(b, 0x7E15, 'B'); },
       "[Наименование крана]\n  значение @0x7E15: \"Автокран 25т телескоп 21.75м\" -> \"Bвтокран 25т телескоп 21.75м\"\n"},
      {"delay", [](QByteArray& b) { PutByteAt(b, 0x7E3E, 7); },
       "[CutOffDelays]\n  CoordinateDelay @0x7E3E: 3 (03) -> 7 (07)\n"},
      {"railway", [](QByteArray& b) { PutFloatAt(b, 0x7EAD + 5, 41.0f); },
       "[TRailwaySettings]\n  Mode2Angle @0x7EB2: 40 (42200000) -> 41 (42240000)\n"},
      {"length point reading", [](QByteArray& b) { PutFloatAt(b, 0x7EC0 + 4 * 3, 2.5f); },
       "[LengthPointReadings]\n  [4] @0x7ECC: не число (FFFFFFFF) -> 2.5 (40200000)\n"},
      {"undescribed bytes", [](QByteArray& b) { PutByteAt(b, 0x7E41, 1); PutByteAt(b, 0x7E42, 1); },
       "[байты без описания]\n  0x7E41-0x7E42\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString b = Backup("b.fjp", "telescopic", c.edit);
    const CliResult r = RunErmctl({"diff", a, b});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QString head = "--- " + a + "\n+++ " + b + "\n";
    ASSERT_TRUE(r.out.startsWith(head)) << r.out.toStdString();
    EXPECT_EQ(r.out.mid(head.size()), c.lines);
  }
  const CliResult bad = RunErmctl({"diff", a, dir.filePath("none.fjp")});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.err.contains(dir.filePath("none.fjp")));
  EXPECT_EQ(RunErmctl({"diff", a}).exitCode, 2);
}

TEST_F(RecordCli, DiffComparesTheConnectedInstrumentWithABackup) {
  vi::VirtualInstrument vi("telescopic");
  ASSERT_TRUE(StartFrozen(vi));
  const QString file = Backup("same.fjp");
  CliResult r = RunErmctl({"--port", vi.PortName(), "diff", file});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());

  vi.Poke(0x7E3D, {9});
  r = RunErmctl({"--port", vi.PortName(), "diff", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.endsWith("[CutOffDelays]\n  OverloadDelay @0x7E3D: 9 (09) -> 5 (05)\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.startsWith("--- прибор на порту " + vi.PortName() + "\n+++ " + file + "\n"));
  vi.Stop();
}

// info prints the summary of show for the connected instrument: the other signature the connection
// accepts for the current layout is named as it is read, and the instrument keeps it.
TEST_F(RecordCli, InfoOfAnInstrumentOfTheOtherCurrentSignature) {
  vi::VirtualInstrument vi("telescopic");
  ASSERT_TRUE(StartFrozen(vi));
  vi.Poke(mem::DataVersion.addr, Le32(kDataVersionAlt));
  const CliResult r = RunErmctl({"--port", vi.PortName(), "info"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n');
  EXPECT_EQ(lines.filter(QStringLiteral("Версия: ")), QStringList{QStringLiteral("Версия: 55AA0406 (текущая раскладка)")})
      << r.out.toStdString();
  EXPECT_EQ(vi.Peek(mem::DataVersion.addr, 4), Le32(kDataVersionAlt));
}

}  // namespace
}  // namespace erm::test
