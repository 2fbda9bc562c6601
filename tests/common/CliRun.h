#pragma once
// Runs the built ermctl and collects what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

struct CliResult {
  int exitCode = -1;
  QString out;
  QString err;
  QByteArray outBytes;  // stdout as it came, for a file written to "-"
};

inline CliResult RunErmctl(const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.setProgram(ERMCTL_PATH);
  p.setArguments(args);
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
