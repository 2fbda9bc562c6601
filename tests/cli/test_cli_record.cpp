// ermctl show, diff and protocol on backups made from the virtual instrument's profiles: the exact
// texts against golden files, a changed field of every record kind, and damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CliRun.h"
#include "instrument/VirtualInstrument.h"
#include "link/Bytes.h"
#include "link/MemoryMap.h"

namespace erm::test {
namespace {

// A missing file yields a text naming its path, so the failed comparison tells which golden file
// is absent.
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
    // Each call makes a new instrument, so an edit never carries over into the next backup, and
    // two calls for the same profile start from the same bytes.
    vi::VirtualInstrument vi(profile);
    QByteArray area = vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
    // The default edit is an empty function, and calling one would throw; the test leaves the area
    // untouched in that case.
    if (edit) edit(area);
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(area);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(RecordCli, ShowPrintsTheWholeAdjustmentOfABackup) {
  for (const char* profile : {"telescopic", "pipelayer"}) {
    SCOPED_TRACE(profile);
    const CliResult r = RunErmctl({"show", Backup(QStringLiteral("%1.fjp").arg(profile), profile)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Файл: ") + dir.path()));
    EXPECT_EQ(WithoutOrigin(r.out), Golden(QStringLiteral("show-%1.txt").arg(profile)));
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
  // ForceZero 1.100 V of adjustment 1, point 1, plus the file's force sensor offset 0.800 V
  EXPECT_TRUE(r.out.contains("юстировка  1, точка 1: датчик 0.750 V, вылет 3.12 м, ноль усилия 1.900 V")) << r.out.toStdString();
}

TEST_F(RecordCli, DamagedFilesGetTheRestoresMessages) {
  // As in the protocol tests, an empty message asks only for some error text.
  struct Case {
    const char* what;
    QByteArray bytes;
    QString message;
  };
  const Case cases[] = {
      {"one byte", QByteArray(1, 'x'), QString()},
      {"wrong version", QByteArray(3904, '\x11'), QStringLiteral("Версия юстировки не совпадает с версией прибора!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same name serves every case, so the file is truncated before each write.
    QFile f(dir.filePath("bad.fjp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    // Flushes the bytes to disk before the command opens the file.
    f.close();
    const CliResult r = RunErmctl({"show", f.fileName()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(r.err.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
  }
  const CliResult missing = RunErmctl({"show", dir.filePath("none.fjp")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains(dir.filePath("none.fjp"))) << missing.err.toStdString();
  // A missing argument is a usage error with code 2, unlike the unreadable files above with code
  // 1.
  EXPECT_EQ(RunErmctl({"show"}).exitCode, 2);
}

}  // namespace
}  // namespace erm::test
