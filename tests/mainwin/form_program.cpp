// erm-service started as a program: what it refuses before showing a window, how a screenshot run
// that never connected ends and that a screenshot run never waits on a box.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ServiceRun.h"
#include "WireFrames.h"
#include "link/DeviceImage.h"
#include "session/AdjustmentFile.h"
#include "session/StartUp.h"

namespace erm::test {
namespace {

// A customer's file that the restore would refuse must not show the demonstration crane instead.
TEST(Program, VirtualInstrumentRefusesAFileTheRestoreRefuses) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray bytes;
    QString message;
  };
  QByteArray wrongVersion(4095, 0);
  wrongVersion.replace(0, 4, Le32(kDataVersionAlt));
  const Case cases[] = {
      {"one-byte.fjp", QByteArray(1, 5), "Файл юстировки слишком короткий: 1 байт, нужно не менее 3904!"},
      {"wrong-version.fjp", wrongVersion,
       kTextWrongFileVersion + "\nВ файле подпись 55 AA 04 06, а не 55AA0405 или 55AA0504."},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(c.name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    const ServiceRun r = RunService({"--virtual-instrument=" + path});
    EXPECT_EQ(r.exitCode, 2) << c.name;
    EXPECT_TRUE(r.err.contains("erm-service: " + path + ": " + c.message + "\n")) << r.err.toStdString();
  }
}

TEST(Program, ScreenshotRunThatNeverConnectsFailsNamingTheState) {
  QTemporaryDir dir;
  const ServiceRun r = RunService({"--virtual-instrument=blank", "--screenshots", dir.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("erm-service: state not reached: connected to the virtual instrument with the poll "
                             "running (the window shows \"Несовпадение версий!\")"))
      << r.err.toStdString();
}

// A screenshot run has nobody to answer a box: the fixed-boom crane's outreach dialog warns that the
// adjustment does not fit the crane's mode, and the run says so and goes on instead of waiting. An
// archive it cannot write is no box either, and what would have gone into the embedded file instead
// stays out of the user's data folder.
TEST(Program, ScreenshotRunNeverWaitsOnAMessageBox) {
  QTemporaryDir dir, data;
  const QString damaged = QDir(data.path()).filePath("damaged.sqlite");
  QFile junk(damaged);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(3000, 'x'));
  junk.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_DATA_HOME", data.path());
  const ServiceRun r =
      RunService({"--virtual-instrument=fixed", "--archive", damaged, "--screenshots", dir.path()}, 120000, &env);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"damaged.sqlite"});
  EXPECT_TRUE(r.err.contains("erm-service: сообщение: Юстировка не соответствует режиму работы крана\n"))
      << r.err.toStdString();
  EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("TJustVylet_Form.png")));
}

TEST(Program, UnknownArgumentIsAUsageErrorInRussian) {
  const ServiceRun r = RunService({"--portt", "/dev/x"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("erm-service: неизвестный параметр: --portt\nИспользование: erm-service [--port PATH]"))
      << r.err.toStdString();
}

// The archive's place is checked as ermctl checks it, before any window: a URL that carries a password
// is refused, so that it never reaches a settings file or a process list unnoticed.
TEST(Program, ArchiveOptionWithoutAPlaceOrWithAPasswordIsAUsageError) {
  const struct {
    QStringList args;
    const char* error;
  } cases[] = {
      {{"--archive"}, "--archive: не указан файл или адрес архива"},
      {{"--archive="}, "--archive: не указан файл или адрес архива"},
      {{"--archive", "postgresql://ivan:secret@db.example/archive"},
       "--archive: Пароль в адресе архива не принимается: его берут из файла ~/.pgpass или из файла служб PostgreSQL"},
      {{"--archive=postgresql://db.example/archive?password=secret"},
       "--archive: Пароль в адресе архива не принимается: его берут из файла ~/.pgpass или из файла служб PostgreSQL"},
  };
  for (const auto& c : cases) {
    const ServiceRun r = RunService(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("erm-service: " + QString::fromUtf8(c.error) + "\nИспользование: erm-service"))
        << r.err.toStdString();
  }
}

TEST(Program, HelpAndVersionAnswerOnStandardOutputWithoutADisplay) {
  // no display at all: a program that made its windows' application first would abort here
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  bare.remove("DISPLAY");
  bare.remove("WAYLAND_DISPLAY");
  bare.insert("QT_QPA_PLATFORM", "xcb");
  ServiceRun r = RunService({"--help"}, 20000, &bare);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.startsWith("Использование: erm-service [--port PATH]")) << r.out.toStdString();
  for (const char* option : {"--port PATH", "--archive FILE|URL", "--virtual-instrument", "--screenshots DIR", "--version"})
    EXPECT_TRUE(r.out.contains(QString::fromLatin1(option))) << option;
  r = RunService({"--version"}, 20000, &bare);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, QStringLiteral("erm-service: ") + ProgramVersionText() + "\n");
}

}  // namespace
}  // namespace erm::test
