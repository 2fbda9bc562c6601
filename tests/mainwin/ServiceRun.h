#pragma once
// Runs the built erm-service offscreen, as the engineer starts it, and collects what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace erm::test {

struct ServiceRun {
  int exitCode = -1;
  QString err;
  QString out;
};

// environment: the program's environment instead of this one's with the offscreen platform.
inline ServiceRun RunService(const QStringList& args, int timeoutMs = 20000,
                             const QProcessEnvironment* environment = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (environment) env = *environment;
  p.setProcessEnvironment(env);
  p.start(ERM_SERVICE_PATH, args);
  ServiceRun r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = "erm-service did not finish";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.err = QString::fromUtf8(p.readAllStandardError());
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  return r;
}

}  // namespace erm::test
