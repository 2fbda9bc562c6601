#pragma once
// The archive tests' databases: a fresh SQLite file in a temporary folder, or a fresh database on a
// private PostgreSQL server that the tests start themselves (PrivatePostgres.h).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "PrivatePostgres.h"
#include "archive/ArchiveStore.h"

// gtest shows a QString as its text
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::test {

enum class Backend { SQLite, PostgreSQL };
inline const char* BackendName(Backend b) { return b == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

// A fresh archive location of the backend: an SQLite file, or a new database on the private server.
class ArchiveFixture {
 public:
  explicit ArchiveFixture(Backend backend) : backend_(backend) {}
  QString NewUrl() {
    if (backend_ == Backend::SQLite)
      return dir_.filePath(QStringLiteral("archive-%1.sqlite").arg(++count_));
    PrivatePostgres& pg = PrivatePostgres::Instance();
    if (!pg.Running()) {
      ADD_FAILURE() << "the private PostgreSQL server did not start: " << pg.Error().toStdString();
      return {};
    }
    const QString url = pg.NewDatabaseUrl();
    if (url.isEmpty()) ADD_FAILURE() << "no database made on the private PostgreSQL server: " << pg.Error().toStdString();
    return url;
  }
  TArchiveLocation NewLocation() {
    TArchiveLocation l;
    QString error;
    EXPECT_TRUE(ParseArchiveLocation(NewUrl(), l, error)) << error.toStdString();
    return l;
  }
  QString Folder() const { return dir_.path(); }

 private:
  Backend backend_;
  QTemporaryDir dir_;
  int count_ = 0;
};

// Stops the private server when the test program ends and removes its password file.
class PostgresEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { PrivatePostgres::Instance().Shutdown(); }
};

}  // namespace erm::test
