// ermctl and the service archive, on SQLite and on the private PostgreSQL server: every command that
// connects to an instrument is a visit (of --archive, the setting or the embedded file), the archive
// commands' exact lines and usage errors, two ermctl processes recording into one database at once,
// the company database lost in the middle of a command, and archives that cannot be used.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include "ArchiveTestSupport.h"
#include "CliRun.h"
#include "InstrumentFixture.h"
#include "archive/ArchiveStore.h"

namespace erm::test {
namespace {

[[maybe_unused]] auto* const kPostgres = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

const QDateTime kT0 = QDateTime(QDate(2027, 1, 1), QTime(8, 0), Qt::UTC);
const QString kHostileName = QStringLiteral("'; DROP TABLE cranes; --");

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& file, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
  f.write(bytes);
}

TArchiveLocation At(const QString& text) {
  TArchiveLocation l;
  QString error;
  EXPECT_TRUE(ParseArchiveLocation(text, l, error)) << error.toStdString();
  return l;
}

// The same instrument over the line, the archive where each backend keeps it; ermctl runs in a
// home of its own (its settings, its embedded archive), in UTC so that the archive's times print
// the same everywhere.
class CliArchiveTest : public VirtualInstrumentTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    VirtualInstrumentTest::SetUp();
    if (HasFatalFailure()) return;
    home_.env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    home_.env.insert(QStringLiteral("USER"), QStringLiteral("engineer"));
    if (GetParam() == Backend::PostgreSQL) {
      PrivatePostgres& pg = PrivatePostgres::Instance();
      ASSERT_TRUE(pg.Running()) << pg.Error().toStdString();
      home_.env.insert(QStringLiteral("PGPASSFILE"), qEnvironmentVariable("PGPASSFILE"));
    }
    url_ = fixture_.NewUrl();
    ASSERT_FALSE(url_.isEmpty());
    area_ = vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  }
  CliResult Run(const QStringList& args) { return RunErmctl(args, home_); }
  CliResult RunOn(const QStringList& args) { return Run(QStringList{"--archive", url_} + args); }
  // The file a restore loads: the instrument's own area with another crane name.
  QString RestoreFile(const QByteArray& name = "KS-RESTORED") {
    QByteArray b = area_;
    b.replace(int(mem::CraneName.addr - mem::AdjustmentImageSave.addr), int(name.size()), name);
    const QString file = fixture_.Folder() + QStringLiteral("/restore.fjp");
    WriteAll(file, b);
    return file;
  }
  QByteArray InstrumentArea() const { return vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len); }

  ArchiveFixture fixture_{GetParam()};
  CliHome home_;
  QString url_;
  QByteArray area_;
};

// ---- every connecting command is a visit ---------------------------------------------------------

TEST_P(CliArchiveTest, RestoreIsAVisitWithTheAreaAsFoundAndEveryWriteJournalled) {
  vi.Poke(mem::LoggerIdentity.addr + 2 * 64, QByteArray("A-4711").append(58, '\0'));
  const QString file = RestoreFile();
  const CliResult r = RunOn({"--port", vi.PortName(), "restore", file, "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains(QStringLiteral("Архив"))) << r.err.toStdString();
  EXPECT_EQ(InstrumentArea().left(4095), ReadAll(file));

  TArchiveStore store;
  ASSERT_TRUE(store.Open(At(url_))) << store.LastError().toStdString();
  const QList<TCraneRow> cranes = store.Cranes();
  ASSERT_EQ(cranes.size(), 1);
  EXPECT_TRUE(cranes[0].identified);
  EXPECT_EQ(cranes[0].identity.registration, QStringLiteral("A-4711"));
  const QList<TVisitRow> visits = store.Visits(cranes[0].id);
  ASSERT_EQ(visits.size(), 1);
  EXPECT_EQ(visits[0].port, vi.PortName());
  EXPECT_EQ(visits[0].engineer, QStringLiteral("engineer"));
  EXPECT_TRUE(visits[0].ended.isValid());
  const QList<TSnapshotRow> snaps = store.Snapshots(visits[0].id);
  ASSERT_EQ(snaps.size(), 2);
  EXPECT_EQ(snaps[0].kind, QStringLiteral("как найдено"));
  EXPECT_EQ(*store.SnapshotBytes(snaps[0].id), area_);
  EXPECT_EQ(snaps[1].kind, QStringLiteral("после посещения"));
  EXPECT_EQ(store.SnapshotBytes(snaps[1].id)->left(4095), ReadAll(file));
  // one line per write frame that crossed the wire, in its order, with the command as its origin
  QList<Frame> writes;
  for (const Frame& f : DecodeFrames(vi))
    if (f.write) writes << f;
  const QList<TJournalRow> journal = store.Journal(visits[0].id);
  ASSERT_EQ(journal.size(), writes.size());
  for (int i = 0; i < journal.size(); ++i) {
    EXPECT_EQ(journal[i].seq, i + 1);
    EXPECT_EQ(journal[i].address, writes[i].addr) << i;
    EXPECT_EQ(journal[i].after, writes[i].data) << i;
    EXPECT_EQ(journal[i].origin, QStringLiteral("ermctl restore"));
    EXPECT_TRUE(journal[i].ok);
  }
}

TEST_P(CliArchiveTest, WithoutArchiveTheVisitGoesToTheSettingOrTheEmbeddedFile) {
  const CliResult embedded = Run({"--port", vi.PortName(), "info"});
  ASSERT_EQ(embedded.exitCode, 0) << embedded.err.toStdString();
  EXPECT_TRUE(embedded.err.isEmpty()) << embedded.err.toStdString();
  {
    TArchiveStore store;
    ASSERT_TRUE(store.Open(At(home_.ArchiveFile()))) << store.LastError().toStdString();
    ASSERT_EQ(store.Cranes().size(), 1);
    const QList<TVisitRow> visits = store.Visits(store.Cranes()[0].id);
    ASSERT_EQ(visits.size(), 1);
    EXPECT_EQ(visits[0].engineer, QStringLiteral("engineer"));  // the system user
  }
  // the setting the window program shares: another archive and the engineer's name
  WriteAll(home_.SettingsFile(), QStringLiteral("[archive]\nlocation=%1\nengineer=Петров И. И.\n").arg(url_).toUtf8());
  const QByteArray embeddedBefore = ReadAll(home_.ArchiveFile());
  const CliResult set = Run({"--port", vi.PortName(), "info"});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  EXPECT_EQ(set.out, embedded.out);
  EXPECT_TRUE(set.err.isEmpty()) << set.err.toStdString();
  EXPECT_EQ(ReadAll(home_.ArchiveFile()), embeddedBefore);
  TArchiveStore store;
  ASSERT_TRUE(store.Open(At(url_))) << store.LastError().toStdString();
  ASSERT_EQ(store.Cranes().size(), 1);
  const QList<TVisitRow> visits = store.Visits(store.Cranes()[0].id);
  ASSERT_EQ(visits.size(), 1);
  EXPECT_EQ(visits[0].engineer, QStringLiteral("Петров И. И."));
  for (const TSnapshotRow& s : store.Snapshots(visits[0].id))  // info writes nothing: no area as found
    EXPECT_NE(s.kind, QStringLiteral("как найдено"));
  EXPECT_TRUE(store.Journal(visits[0].id).isEmpty());
  // and the archive commands read the archive the setting names
  const CliResult cranes = Run({"archive", "cranes"});
  EXPECT_EQ(cranes.exitCode, 0);
  EXPECT_TRUE(cranes.out.startsWith(store.Cranes()[0].id)) << cranes.out.toStdString();
}

// A crane name made to break a statement is a name like any other: kept, listed, found.
TEST_P(CliArchiveTest, CraneNameWithQuotesAndSemicolonsIsKeptAsItIs) {
  vi.Poke(mem::CraneName.addr, kHostileName.toLatin1().append(char(0)));
  const CliResult r = RunOn({"--port", vi.PortName(), "backup", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.outBytes, InstrumentArea());
  EXPECT_FALSE(r.err.contains(QStringLiteral("Архив"))) << r.err.toStdString();
  const CliResult listed = RunOn({"archive", "cranes", "--search", "drop table"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  TArchiveStore store;
  ASSERT_TRUE(store.Open(At(url_)));
  ASSERT_EQ(store.CountRows(QStringLiteral("cranes")), 1);
  const TCraneRow crane = store.Cranes().first();
  EXPECT_EQ(crane.identity.name, kHostileName);
  EXPECT_EQ(listed.out, QStringLiteral("%1  -  -  -  %2  (не опознан)\n").arg(crane.id, kHostileName));
  const CliResult visits = RunOn({"archive", "visits", kHostileName});
  EXPECT_EQ(visits.exitCode, 0) << visits.err.toStdString();
  EXPECT_EQ(visits.out.count(u'\n'), 1);
  // the backup's read is the visit's snapshot
  const QList<TSnapshotRow> snaps = store.Snapshots(store.Visits(crane.id).first().id);
  ASSERT_EQ(snaps.size(), 1);
  EXPECT_EQ(snaps[0].kind, QStringLiteral("копия юстировки"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CliArchiveTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

}  // namespace
}  // namespace erm::test
