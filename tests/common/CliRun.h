#pragma once
// Runs the built ermctl and collects what it printed.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct CliResult {
  int exitCode = -1;
  QString out;
  QString err;
  QByteArray outBytes;  // stdout as it came, for a file written to "-"
};

// The folders an ermctl run keeps its settings and data in (the embedded archive among them), empty
// at first: every command that connects to an instrument records a visit, and no test may write
// into the archive or the settings of the user who runs it, nor see another test's. Several runs
// that share one CliHome share its archive and settings.
class CliHome {
 public:
  CliHome() {
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
  }
  // ermctl's embedded archive in this home.
  QString ArchiveFile() const { return dir_.filePath(QStringLiteral("data/erm-service/erm-service/archive.sqlite")); }
  // The program's settings file in this home (INI: "[archive]\nlocation=...").
  QString SettingsFile() const { return dir_.filePath(QStringLiteral("config/erm-service/erm-service.conf")); }
  QString Folder() const { return dir_.path(); }
  QProcessEnvironment env;  // what ermctl runs with; a test may add to it (TZ, PGPASSFILE ...)

 private:
  QTemporaryDir dir_;
};

inline CliResult RunErmctl(const QStringList& args, const CliHome& home, int timeoutMs = 20000) {
  QProcess p;
  p.setProgram(ERMCTL_PATH);
  p.setArguments(args);
  p.setProcessEnvironment(home.env);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start();
  CliResult r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = "ermctl did not finish";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.outBytes = p.readAllStandardOutput();
  r.out = QString::fromUtf8(r.outBytes);
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// A run in a home of its own, thrown away after it.
inline CliResult RunErmctl(const QStringList& args, int timeoutMs = 20000) {
  const CliHome home;
  return RunErmctl(args, home, timeoutMs);
}
