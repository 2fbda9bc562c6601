#pragma once
// A private PostgreSQL server for the archive's tests and benchmark: initdb into a temporary folder,
// pg_ctl on a Unix socket there, no TCP port, stopped when the program ends. The server refuses to run
// as root, so as root (CI) it runs as the postgres system user. Its superuser has a password that only
// a .pgpass file holds (PGPASSFILE), so the programs connect the way an engineer's program does: with
// the credentials from libpq's own file, none in the URL.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <cstdlib>
#include <unistd.h>

namespace erm::test {

class PrivatePostgres {
 public:
  static PrivatePostgres& Instance() {
    static PrivatePostgres server;
    return server;
  }
  bool Running() const { return running_; }
  const QString& Error() const { return error_; }
  QString SocketFolder() const { return dir_.path(); }
  // A new empty database on the server, as a libpq URL without a password; empty with Error() when
  // it could not be made.
  QString NewDatabaseUrl() {
    bool failed = false;
    const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg-admin"));
      db.setHostName(SocketFolder());
      db.setDatabaseName(QStringLiteral("postgres"));
      db.setUserName(QStringLiteral("erm"));
      if (db.open()) {
        // the name is made here, not given by anyone outside
        QSqlQuery(db).exec(QStringLiteral("CREATE DATABASE ") + name);
        db.close();
      } else {
        error_ = db.lastError().text();
        failed = true;
      }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg-admin"));
    if (failed) return {};
    return QStringLiteral("postgresql://erm@%1/%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(SocketFolder())), name);
  }
  // Stops and starts the server (the lost company database in the middle of a visit).
  bool Stop() { return PgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")}); }
  bool Start() {
    return PgCtl({QStringLiteral("start"), QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                  QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(dir_.path())});
  }

  ~PrivatePostgres() { Shutdown(); }
  void Shutdown() {
    if (running_) Stop();
    running_ = false;
    RemovePassFile();
  }

 private:
  PrivatePostgres() {
    bin_ = FindBin();
    if (bin_.isEmpty()) {
      error_ = QStringLiteral("PostgreSQL's initdb not found (Debian package postgresql; ./test.sh installs it)");
      return;
    }
    if (!dir_.isValid()) {
      error_ = QStringLiteral("no temporary folder");
      return;
    }
    if (geteuid() == 0 && std::system(qPrintable(QStringLiteral("chown postgres: '%1'").arg(dir_.path()))) != 0) {
      error_ = QStringLiteral("cannot give the folder to the postgres user");
      return;
    }
    const QString pw = dir_.filePath(QStringLiteral("pw"));
    const QString secret = QUuid::createUuid().toString(QUuid::Id128);
    WriteFile(pw, secret + "\n");
    if (!Run(bin_ + QStringLiteral("/initdb"), {QStringLiteral("-D"), Data(), QStringLiteral("-U"), QStringLiteral("erm"),
                                                QStringLiteral("--pwfile=") + pw, QStringLiteral("-A"),
                                                QStringLiteral("scram-sha-256"), QStringLiteral("--no-sync"),
                                                QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")})) {
      error_ = QStringLiteral("initdb failed: ") + output_;
      return;
    }
    QFile::remove(pw);
    // libpq's own password file, readable by this user only
    const QString pgpass = QDir::temp().filePath(QStringLiteral("erm-pgpass-%1").arg(getpid()));
    WriteFile(pgpass, QStringLiteral("*:*:*:erm:%1\n").arg(secret));
    QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner);
    pgpass_ = pgpass;
    setenv("PGPASSFILE", qPrintable(pgpass), 1);
    if (!Start()) {
      error_ = QStringLiteral("pg_ctl start failed: ") + output_;
      return;
    }
    running_ = true;
  }

  static QString FindBin() {
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
      const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
      if (QFile::exists(bin + QStringLiteral("/initdb"))) return bin;
    }
    return {};
  }
  static void WriteFile(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    f.close();
    if (geteuid() == 0) std::system(qPrintable(QStringLiteral("chown postgres: '%1'").arg(path)));
  }
  QString Data() const { return dir_.filePath(QStringLiteral("data")); }
  bool PgCtl(QStringList args) {
    args = QStringList{QStringLiteral("-D"), Data(), QStringLiteral("-w")} + args;
    return Run(bin_ + QStringLiteral("/pg_ctl"), args);
  }
  // As the postgres user when this is root: the server will not run as root.
  bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_.path());
    if (geteuid() == 0)
      p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
    else
      p.start(program, args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    output_ = QString::fromLocal8Bit(p.readAll());
    return ok;
  }

  QTemporaryDir dir_{QDir::temp().filePath(QStringLiteral("erm-pg-XXXXXX"))};
  QString bin_;
  QString pgpass_;
  QString error_;
  QString output_;
  bool running_ = false;

 public:
  void RemovePassFile() const {
    if (!pgpass_.isEmpty()) QFile::remove(pgpass_);
  }
};

}  // namespace erm::test
