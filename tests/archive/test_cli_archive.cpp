// ermctl and the service archive, on SQLite and on the private PostgreSQL server: every command that
// connects to an instrument is a visit (of --archive, the setting or the embedded file), the archive
// commands' exact lines and usage errors, two ermctl processes recording into one database at once,
// the company database lost in the middle of a command, and archives that cannot be used.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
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
  // the read as found shows its progress on a line of its own before the restore's
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("\rЧтение юстировки до записи: ")));
  EXPECT_TRUE(r.err.contains(QStringLiteral("\rЧтение юстировки до записи: 100%\n\rЗапись: "))) << r.err.toStdString();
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
  ASSERT_EQ(snaps.size(), 3);
  EXPECT_EQ(snaps[0].kind, QStringLiteral("как найдено"));
  EXPECT_EQ(*store.SnapshotBytes(snaps[0].id), area_);
  // what the restore loaded, with the file's record count, and the area the visit left: the same bytes
  EXPECT_EQ(snaps[1].kind, QStringLiteral("загрузка в прибор"));
  EXPECT_EQ(store.SnapshotBytes(snaps[1].id)->left(4095), ReadAll(file));
  EXPECT_EQ(snaps[2].kind, QStringLiteral("после посещения"));
  EXPECT_EQ(snaps[2].hash, snaps[1].hash);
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

// A setting that names no usable archive (here a URL with a password, which is refused) is said once
// a command connects, and the command goes on; a command that connects to nothing says nothing.
class CliArchiveSetting : public VirtualInstrumentTest {};

TEST_F(CliArchiveSetting, UnusableSettingIsOneLineOnlyWhereAVisitIsLost) {
  CliHome home;
  WriteAll(home.SettingsFile(), QByteArray("[archive]\nlocation=postgresql://erm:secret@db/erm\n"));
  const CliResult info = RunErmctl({"--port", vi.PortName(), "info"}, home);
  EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
  EXPECT_TRUE(info.out.startsWith(QStringLiteral("Порт: ") + vi.PortName())) << info.out.toStdString();
  EXPECT_EQ(info.err, QStringLiteral("Архив: Пароль в адресе архива не принимается: его берут из файла ~/.pgpass или из "
                                     "файла служб PostgreSQL\n"));
  const QString a = home.Folder() + QStringLiteral("/a.fjp");
  WriteAll(a, vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  const CliResult diff = RunErmctl({"diff", a, a}, home);
  EXPECT_EQ(diff.exitCode, 0);
  EXPECT_TRUE(diff.err.isEmpty()) << diff.err.toStdString();
}

// ---- archives that cannot be used ---------------------------------------------------------------

// The archive's database opened beside the program, as another program or a later version of this
// one would open it.
template <class Use>
void WithRawDatabase(const QString& url, Use use) {
  const TArchiveLocation l = At(url);
  {
    const bool sqlite = l.kind == TArchiveLocation::Kind::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), QStringLiteral("raw"));
    db.setDatabaseName(sqlite ? l.file : l.dbName);
    db.setHostName(l.host);
    db.setUserName(l.user);
    use(db, db.open());
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

bool RawExec(const QString& url, const QStringList& statements) {
  bool ok = false;
  WithRawDatabase(url, [&](QSqlDatabase& db, bool open) {
    ok = open;
    for (const QString& sql : statements) ok = ok && QSqlQuery(db).exec(sql);
  });
  return ok;
}

QString RawValue(const QString& url, const QString& select) {
  QString value;
  WithRawDatabase(url, [&](QSqlDatabase& db, bool open) {
    QSqlQuery q(db);
    if (open && q.exec(select) && q.next()) value = q.value(0).toString();
  });
  return value;
}

// A damaged file, another program's database, an archive of a later schema, the embedded file
// damaged: the restore is done as without the archive, the one line says why, the archive is left
// as it was, and the visit is kept in the embedded file where that one is usable.
TEST_P(CliArchiveTest, UnusableArchiveCostsOneLineAndNeitherTheWorkNorTheVisit) {
  const bool sqlite = GetParam() == Backend::SQLite;
  struct Case {
    const char* what;
    bool onlySQLite;
    bool embedded;  // the embedded file itself, without --archive: the visit has nowhere to go
    QString message;
  } cases[] = {
      {"damaged", true, false, QStringLiteral("повреждён или не является базой данных")},
      {"foreign", false, false, QStringLiteral("не является архивом обслуживания этой программы; он оставлен без изменений")},
      {"newer", false, false,
       QStringLiteral("создан более новой версией программы (схема 99, эта программа знает схему %1); обновите программу")
           .arg(kArchiveSchemaVersion)},
      {"embedded damaged", true, true, QStringLiteral("повреждён или не является базой данных")},
  };
  const QString file = RestoreFile();
  for (const Case& c : cases) {
    if (c.onlySQLite && !sqlite) continue;
    SCOPED_TRACE(c.what);
    const QString url = c.embedded ? home_.ArchiveFile() : fixture_.NewUrl();
    QFile::remove(home_.ArchiveFile());
    const QByteArray junk = QByteArray("these are not the pages of a database ").repeated(200);
    if (QString::fromLatin1(c.what).contains(QStringLiteral("damaged"))) {
      WriteAll(url, junk);
    } else if (QString::fromLatin1(c.what) == QStringLiteral("foreign")) {
      ASSERT_TRUE(RawExec(url, {QStringLiteral("CREATE TABLE recipes (name TEXT)"), QStringLiteral("INSERT INTO recipes VALUES ('borscht')")}));
    } else {
      TArchiveStore made;
      ASSERT_TRUE(made.Open(At(url)));
      made.Close();
      ASSERT_TRUE(RawExec(url, {QStringLiteral("UPDATE archive_info SET value = '99' WHERE key = 'schema'")}));
    }
    const QByteArray before = sqlite ? ReadAll(url) : QByteArray();
    vi.Poke(mem::AdjustmentImageSave.addr, area_);
    vi.ClearWireLog();

    const QStringList archive = c.embedded ? QStringList{} : QStringList{"--archive", url};
    const CliResult r = Run(archive + QStringList{"--port", vi.PortName(), "restore", file, "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(InstrumentArea().left(4095), ReadAll(file));
    const QStringList lines = r.err.split(u'\n').filter(QStringLiteral("Архив"));
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Архив: Архив %1 ").arg(At(url).Display())) ||
                lines[0].startsWith(QStringLiteral("Архив: %1 ").arg(At(url).Display())))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(c.message)) << lines[0].toStdString();
    // left as it was
    if (sqlite) EXPECT_EQ(ReadAll(url), before);
    if (!sqlite && QString::fromLatin1(c.what) == QStringLiteral("foreign"))
      EXPECT_EQ(RawValue(url, QStringLiteral("SELECT name FROM recipes")), QStringLiteral("borscht"));
    if (QString::fromLatin1(c.what) == QStringLiteral("newer"))
      EXPECT_EQ(RawValue(url, QStringLiteral("SELECT value FROM archive_info WHERE key = 'schema'")), QStringLiteral("99"));
    // the archive commands say the same
    const CliResult listed = Run(archive + QStringList{"archive", "cranes"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_TRUE(listed.err.startsWith(QStringLiteral("ermctl: ")) && listed.err.contains(c.message)) << listed.err.toStdString();
    if (c.embedded) continue;
    // nothing lost: the visit waits in the embedded file, every write journalled
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("посещение сохранено в %1 и будет отправлено позже").arg(home_.ArchiveFile())));
    TArchiveStore local;
    ASSERT_TRUE(local.Open(At(home_.ArchiveFile())));
    const QList<TVisitRow> waiting = local.UnsentVisits();
    ASSERT_EQ(waiting.size(), 1);
    int writeFrames = 0;
    for (const Frame& f : DecodeFrames(vi)) writeFrames += f.write ? 1 : 0;
    EXPECT_EQ(local.Journal(waiting[0].id).size(), writeFrames);
    EXPECT_EQ(local.Snapshots(waiting[0].id).size(), 3);  // as found, loaded, as left
  }
}

// ---- a lost link, two programs at once, the company database lost ---------------------------------

// A restore cut by a lost link ends as it does without the archive, and the journal says which
// write did not reach the instrument.
TEST_P(CliArchiveTest, WriteCutByALostLinkIsJournalledAsFailed) {
  const QString file = RestoreFile();
  vi.AddFault(vi::FaultRule{vi::FaultKind::Unplug, vi::FrameKind::Write, 0x7000 + 40 * 56, 0x7000 + 40 * 56, 0, 1});
  CliResult r = RunOn({"--port", vi.PortName(), "restore", file, "--yes"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.endsWith(QStringLiteral("Ошибка загрузки юстировки в прибор! Нет связи с прибором!\nЮстировка в приборе загружена "
                                            "не полностью: у прибора нет действующего режима, пока загрузка юстировки не будет "
                                            "выполнена успешно.\n")))
      << r.err.toStdString();
  TArchiveStore store;
  ASSERT_TRUE(store.Open(At(url_)));
  ASSERT_EQ(store.CountRows(QStringLiteral("visits")), 1);
  const TVisitRow visit = store.Visits(store.Cranes().first().id).first();
  EXPECT_TRUE(visit.ended.isValid());
  const QList<TJournalRow> j = store.Journal(visit.id);
  ASSERT_GE(j.size(), 2);
  for (int i = 0; i + 1 < j.size(); ++i) EXPECT_TRUE(j[i].ok) << i;
  EXPECT_FALSE(j.back().ok);
  EXPECT_EQ(j.back().address, 0x7000u + 40 * 56);
  EXPECT_FALSE(j.back().failure.isEmpty());
  EXPECT_EQ(j.back().origin, QStringLiteral("ermctl restore"));
  // a restore cut is no area loaded, and what the instrument holds after the cut is not known
  QStringList kinds;
  for (const TSnapshotRow& s : store.Snapshots(visit.id)) kinds << s.kind;
  EXPECT_EQ(kinds, QStringList{QStringLiteral("как найдено")}) << kinds.join(", ").toStdString();

  // cut in the read as found, before anything is written: the progress line ends, the loss is said
  // on the next, no write reaches the instrument and none is journalled as made
  vi.Stop();
  ASSERT_TRUE(vi.Start());
  vi.ClearFaults();
  vi.ClearWireLog();
  vi.AddFault(vi::FaultRule{vi::FaultKind::Unplug, vi::FrameKind::Read, 0x7400, 0x7400, 0, 1});
  r = RunOn({"--port", vi.PortName(), "restore", file, "--yes"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("\rЧтение юстировки до записи: "))) << r.err.toStdString();
  const qsizetype lineEnd = r.err.indexOf(u'\n');
  EXPECT_FALSE(r.err.left(lineEnd).contains(QStringLiteral("Нет связи"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("Нет связи с прибором!"))) << r.err.toStdString();
  for (const Frame& f : DecodeFrames(vi)) EXPECT_FALSE(f.write) << f;
  store.Close();
  ASSERT_TRUE(store.Open(At(url_)));
  const QList<TVisitRow> visits = store.Visits(store.Cranes().first().id);
  ASSERT_EQ(visits.size(), 2);
  for (const TJournalRow& line : store.Journal(visits[1].id)) EXPECT_FALSE(line.ok) << line.fields.toStdString();
}

// Two engineers' ermctl at once, each at its own instrument of one crane, into one database (new at
// the first round, so both make its schema at once too): every visit, snapshot and journal line is
// there once, the crane once, each content once.
TEST_P(CliArchiveTest, TwoProcessesRecordingAtOnceKeepEveryRowOnce) {
  vi::VirtualInstrument second;
  second.SetModelRunning(false);
  ASSERT_TRUE(second.Start());
  vi::VirtualInstrument* const instruments[2] = {&vi, &second};
  for (vi::VirtualInstrument* i : instruments) i->Poke(mem::LoggerIdentity.addr + 2 * 64, QByteArray("A-4711").append(58, '\0'));
  const QString file = RestoreFile();
  constexpr int kRounds = 3;
  int writeFrames = 0;
  for (int round = 0; round < kRounds; ++round) {
    QProcess runs[2];
    for (int k = 0; k < 2; ++k) {
      instruments[k]->ClearWireLog();
      runs[k].setProcessEnvironment(home_.env);
      runs[k].start(ERMCTL_PATH, {"--archive", url_, "--port", instruments[k]->PortName(), "restore", file, "--yes"});
    }
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(runs[k].waitForFinished(30000));
      const QString err = QString::fromUtf8(runs[k].readAllStandardError());
      EXPECT_EQ(runs[k].exitCode(), 0) << err.toStdString();
      EXPECT_FALSE(err.contains(QStringLiteral("Архив"))) << err.toStdString();
      EXPECT_EQ(instruments[k]->Peek(mem::AdjustmentImageSave.addr, 4095), ReadAll(file));
      for (const Frame& f : DecodeFrames(*instruments[k])) writeFrames += f.write ? 1 : 0;
    }
  }
  second.Stop();
  TArchiveStore store;
  ASSERT_TRUE(store.Open(At(url_))) << store.LastError().toStdString();
  ASSERT_EQ(store.CountRows(QStringLiteral("cranes")), 1);
  const QList<TVisitRow> visits = store.Visits(store.Cranes().first().id);
  ASSERT_EQ(visits.size(), 2 * kRounds);
  QSet<QString> hashes;
  qint64 snapshots = 0;
  for (const TVisitRow& v : visits) {
    EXPECT_TRUE(v.ended.isValid());
    const QList<TJournalRow> j = store.Journal(v.id);
    for (int i = 0; i < j.size(); ++i) EXPECT_EQ(j[i].seq, i + 1);
    for (const TSnapshotRow& s : store.Snapshots(v.id)) hashes << s.hash;
    snapshots += store.Snapshots(v.id).size();
  }
  EXPECT_EQ(snapshots, 3 * visits.size());  // as found, loaded and as left, each visit
  EXPECT_EQ(store.CountRows(QStringLiteral("snapshots")), snapshots);
  EXPECT_EQ(store.CountRows(QStringLiteral("journal")), writeFrames);
  EXPECT_EQ(store.CountRows(QStringLiteral("contents")), hashes.size());
}

// The company database stops while a restore writes: the command ends as it would without the
// archive, the visit is kept whole in the embedded file, and a sync sends the rest of it once.
// Only a server can stop while a command runs: this one is the company's PostgreSQL alone.
class CliArchiveServerTest : public CliArchiveTest {};

TEST_P(CliArchiveServerTest, CompanyDatabaseLostInTheMiddleOfACommandIsSyncedLaterOnce) {
  PrivatePostgres& pg = PrivatePostgres::Instance();
  const QString file = RestoreFile();
  // the adjustment area's write frames answer late, so the restore is still writing when the
  // database goes
  vi.AddFault({vi::FaultKind::Delay, vi::FrameKind::Write, 0x7100, 0x7800, 0, 20, 100});
  vi.ClearWireLog();
  QProcess run;
  run.setProcessEnvironment(home_.env);
  run.start(ERMCTL_PATH, {"--archive", url_, "--port", vi.PortName(), "restore", file, "--yes"});
  {
    // the visit and its first journal lines are in the company database before it stops
    TArchiveStore watch;
    QElapsedTimer t;
    t.start();
    bool written = false;
    while (!written && t.elapsed() < 20000 && run.state() != QProcess::NotRunning) {
      QThread::msleep(20);
      written = watch.IsOpen() || watch.Open(At(url_)) ? watch.CountRows(QStringLiteral("journal")) > 0 : false;
    }
    ASSERT_TRUE(written) << "the restore ended before its first journal line reached the database";
  }
  ASSERT_TRUE(pg.Stop());
  const bool finished = run.waitForFinished(30000);
  const QString err = QString::fromUtf8(run.readAllStandardError());
  // a sync while the database is still away says so on one line and keeps the visit waiting
  const CliResult away = RunOn({"archive", "sync"});
  ASSERT_TRUE(pg.Start());
  ASSERT_TRUE(finished);
  EXPECT_EQ(away.exitCode, 1);
  EXPECT_TRUE(away.out.isEmpty());
  EXPECT_TRUE(away.err.startsWith(QStringLiteral("ermctl: Архив %1 недоступен: ").arg(At(url_).Display()))) << away.err.toStdString();
  EXPECT_EQ(away.err.count(u'\n'), 1) << away.err.toStdString();
  EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
  EXPECT_EQ(InstrumentArea().left(4095), ReadAll(file));
  const QStringList archiveLines = err.split(u'\n').filter(QStringLiteral("Архив"));
  ASSERT_EQ(archiveLines.size(), 1) << err.toStdString();
  EXPECT_TRUE(archiveLines[0].startsWith(QStringLiteral("Архив: ")));
  EXPECT_TRUE(archiveLines[0].endsWith(QStringLiteral("посещение сохранено в %1 и будет отправлено позже").arg(home_.ArchiveFile())))
      << archiveLines[0].toStdString();

  int writeFrames = 0;
  for (const Frame& f : DecodeFrames(vi)) writeFrames += f.write ? 1 : 0;
  for (const char* sent : {"Отправлено посещений: 1\n", "Отправлено посещений: 0\n"}) {
    const CliResult r = RunOn({"archive", "sync"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(sent));
  }
  TArchiveStore store;
  ASSERT_TRUE(store.Open(At(url_))) << store.LastError().toStdString();
  EXPECT_EQ(store.CountRows(QStringLiteral("cranes")), 1);
  ASSERT_EQ(store.CountRows(QStringLiteral("visits")), 1);
  const TVisitRow visit = store.Visits(store.Cranes().first().id).first();
  EXPECT_TRUE(visit.ended.isValid());
  const QList<TJournalRow> j = store.Journal(visit.id);
  ASSERT_EQ(j.size(), writeFrames);
  for (int i = 0; i < j.size(); ++i) EXPECT_EQ(j[i].seq, i + 1);
  EXPECT_EQ(store.CountRows(QStringLiteral("journal")), writeFrames);
  EXPECT_EQ(store.CountRows(QStringLiteral("snapshots")), 3);  // as found, loaded, as left
}

INSTANTIATE_TEST_SUITE_P(Backends, CliArchiveTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

INSTANTIATE_TEST_SUITE_P(Server, CliArchiveServerTest, ::testing::Values(Backend::PostgreSQL),
                         [](const auto& info) { return std::string(BackendName(info.param)); });


// ---- the archive commands ---------------------------------------------------------------------------

// An archive as a company's would hold it after two visits, written by the store itself with fixed
// times: a known crane visited once (its area as found and after, a logger snapshot, a write made and
// one cut), a second crane of the same name, and an unidentified one whose visit was never sent.
class CliArchiveCommands : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    home_.env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    if (GetParam() == Backend::PostgreSQL) {
      PrivatePostgres& pg = PrivatePostgres::Instance();
      ASSERT_TRUE(pg.Running()) << pg.Error().toStdString();
      home_.env.insert(QStringLiteral("PGPASSFILE"), qEnvironmentVariable("PGPASSFILE"));
    }
    url_ = fixture_.NewUrl();
    ASSERT_FALSE(url_.isEmpty());
    TArchiveStore store;
    ASSERT_TRUE(store.Open(At(url_))) << store.LastError().toStdString();
    known_ = store.EnsureCrane({QStringLiteral("А-4711"), QStringLiteral("1234-2019"), QStringLiteral("77-2020"),
                                QStringLiteral("КС-45717"), 0x55AA0405});
    twin_ = store.EnsureCrane({QStringLiteral("Б-7"), {}, {}, QStringLiteral("КС-45717"), 0x55AA0405});
    hostile_ = store.EnsureCrane({{}, {}, {}, kHostileName, 0x55AA0405});
    TVisitRow v{{}, known_, kT0, kT0.addSecs(1800), QStringLiteral("Иванов"), QStringLiteral("/dev/ttyACM0"), 0x55AA0405, 0x1234, true};
    ASSERT_TRUE(store.AddVisit(v));
    visit_ = v.id;
    asFound_ = vi::VirtualInstrument().Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
    after_ = asFound_;
    after_.replace(int(mem::CraneName.addr - mem::AdjustmentImageSave.addr), 7, QByteArray("KS-NEW\0", 7));
    asFoundId_ = store.AddSnapshot(visit_, QStringLiteral("как найдено"), 0x7000, asFound_, kT0.addSecs(5));
    afterId_ = store.AddSnapshot(visit_, QStringLiteral("после посещения"), 0x7000, after_, kT0.addSecs(1790));
    loggerId_ = store.AddSnapshot(visit_, QStringLiteral("регистратор"), mem::LoggerImage.addr, QByteArray(64, 'L'), kT0.addSecs(900));
    TJournalRow written{{}, visit_, 1, kT0.addSecs(60), mem::CraneName.addr, 7, asFound_.mid(0xE15, 7), QByteArray("KS-NEW\0", 7),
                        QStringLiteral("Наименование крана"), QStringLiteral("ermctl restore"), true, {}};
    TJournalRow cut{{}, visit_, 2, kT0.addSecs(120), 0x7000, 3904, {}, QByteArray(3904, '\x11'),
                    QStringLiteral("TAdjustmentTable"), QStringLiteral("ermctl restore"), false, QStringLiteral("link lost")};
    ASSERT_TRUE(store.AddJournal(written) && store.AddJournal(cut)) << store.LastError().toStdString();
    TVisitRow unsent{{}, hostile_, kT0.addDays(1), {}, QStringLiteral("Петров"), QStringLiteral("/dev/pts/3"), 0x55AA0405, {}, false};
    ASSERT_TRUE(store.AddVisit(unsent));
    unsent_ = unsent.id;
  }
  CliResult Run(const QStringList& args) { return RunErmctl(QStringList{"--archive", url_, "archive"} + args, home_); }
  QString Hash(const QByteArray& b) const { return ContentHash(b).left(16); }

  ArchiveFixture fixture_{GetParam()};
  CliHome home_;
  QString url_;
  QString known_, twin_, hostile_, visit_, unsent_, asFoundId_, afterId_, loggerId_;
  QByteArray asFound_, after_;
};

TEST_P(CliArchiveCommands, CranesAreListedAndSearchedLiterally) {
  const QString known = known_ + QStringLiteral("  А-4711  1234-2019  77-2020  КС-45717\n");
  const QString twin = twin_ + QStringLiteral("  Б-7  -  -  КС-45717\n");
  const QString hostile = hostile_ + QStringLiteral("  -  -  -  ") + kHostileName + QStringLiteral("  (не опознан)\n");
  struct Case {
    QStringList args;
    QString out;
  } cases[] = {
      {{"cranes"}, hostile + known + twin},
      {{"cranes", "--search", "а-47"}, known},  // any case, Cyrillic too
      {{"cranes", "--search", "77-2020"}, known},
      {{"cranes", "--search", "кс-45717"}, known + twin},
      {{"cranes", "--search", "drop table"}, hostile},
      {{"cranes", "--search", "%"}, {}},  // a wildcard is a character like any other
      {{"cranes", "--search", "_"}, {}},
  };
  for (const Case& c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  }
}

TEST_P(CliArchiveCommands, VisitsOfACraneByItsIdRegistrationOrName) {
  const QString known = visit_ + QStringLiteral("  01.01.2027 08:00:00 - 01.01.2027 08:30:00  Иванов  /dev/ttyACM0  55AA0405\n");
  const QString unsent = unsent_ + QStringLiteral("  02.01.2027 08:00:00 - -  Петров  /dev/pts/3  55AA0405  (не отправлено)\n");
  struct Case {
    QString crane;
    int exitCode;
    QString out, err;
  } cases[] = {
      {known_, 0, known, {}},
      {QStringLiteral("а-4711"), 0, known, {}},
      {kHostileName, 0, unsent, {}},
      {twin_, 0, {}, {}},  // a crane without visits
      {QStringLiteral("Б-8"), 1, {}, QStringLiteral("Кран не найден в архиве: Б-8\n")},
      {QStringLiteral("КС-45717"), 1, {},
       QStringLiteral("В архиве несколько кранов КС-45717; укажите id:\n%1  А-4711  1234-2019  77-2020  КС-45717\n"
                      "%2  Б-7  -  -  КС-45717\n").arg(known_, twin_)},
  };
  for (const Case& c : cases) {
    const CliResult r = Run({"visits", c.crane});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.crane.toStdString();
    EXPECT_EQ(r.out, c.out) << c.crane.toStdString();
    EXPECT_EQ(r.err, c.err) << c.crane.toStdString();
  }
}

// The crane known by its name only joined by the engineer to the crane it is: its visit moves there and
// its entry goes; an identified crane is no crane to join, and a usage error says what is missing.
TEST_P(CliArchiveCommands, CraneKnownByNameIsJoinedToTheCraneItIs) {
  const QString known = known_ + QStringLiteral("  А-4711  1234-2019  77-2020  КС-45717\n");
  struct Case {
    QStringList args;
    int exitCode;
    QString out, err;
  } cases[] = {
      {{"join", hostile_}, 2, {}, {}},
      {{"join", twin_, known_}, 1, {}, QStringLiteral("ermctl: Присоединить можно только неопознанный кран: КС-45717\n")},
      {{"join", hostile_, hostile_}, 1, {}, QStringLiteral("ermctl: Кран не присоединяется к самому себе\n")},
      {{"join", hostile_, QStringLiteral("Б-8")}, 1, {}, QStringLiteral("Кран не найден в архиве: Б-8\n")},
      {{"join", hostile_, QStringLiteral("а-4711")}, 0, QStringLiteral("Посещений перенесено: 1\n") + known, {}},
      {{"join", hostile_, known_}, 1, {}, QStringLiteral("Кран не найден в архиве: %1\n").arg(hostile_)},  // gone
  };
  for (const Case& c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    if (c.exitCode == 2) EXPECT_TRUE(r.err.contains(QStringLiteral("archive join: нужны CRANE (неопознанный) и INTO"))) << r.err.toStdString();
    else EXPECT_EQ(r.err, c.err) << c.args.join(' ').toStdString();
  }
  const CliResult visits = Run({"visits", known_});
  EXPECT_EQ(visits.exitCode, 0);
  EXPECT_TRUE(visits.out.contains(unsent_) && visits.out.contains(visit_)) << visits.out.toStdString();
}

TEST_P(CliArchiveCommands, ShowSaysACraneAVisitWithItsSnapshotsAndJournalOrASnapshot) {
  const QString visitLine = visit_ + QStringLiteral("  01.01.2027 08:00:00 - 01.01.2027 08:30:00  Иванов  /dev/ttyACM0  55AA0405");
  const QString craneLine = known_ + QStringLiteral("  А-4711  1234-2019  77-2020  КС-45717");
  CliResult r = Run({"show", visit_});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(),
            (visitLine + "\nКран: " + craneLine + "\nСнимки:\n" +
             QStringLiteral("  %1  01.01.2027 08:00:05  как найдено  0x7000 4095 байт  %2\n").arg(asFoundId_, Hash(asFound_)) +
             QStringLiteral("  %1  01.01.2027 08:15:00  регистратор  0x%2 64 байт  %3\n")
                 .arg(loggerId_, QString::number(mem::LoggerImage.addr, 16).toUpper(), Hash(QByteArray(64, 'L'))) +
             QStringLiteral("  %1  01.01.2027 08:29:50  после посещения  0x7000 4095 байт  %2\n").arg(afterId_, Hash(after_)) +
             "Журнал записей:\n"
             "  1  01.01.2027 08:01:00  0x7E15 7 байт  Наименование крана  [ermctl restore]\n"
             "  2  01.01.2027 08:02:00  0x7000 3904 байт  TAdjustmentTable  [ermctl restore]  НЕ ЗАПИСАНО: link lost\n")
                .toStdString());

  r = Run({"show", known_});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, craneLine + "\n  " + visitLine + "\n");

  // a snapshot of the area: its line, then what the area holds as `show FILE.fjp` says it
  r = Run({"show", afterId_});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split(u'\n');
  EXPECT_EQ(lines.value(0), QStringLiteral("%1  01.01.2027 08:29:50  после посещения  0x7000 4095 байт  %2").arg(afterId_, Hash(after_)));
  EXPECT_TRUE(lines.contains(QStringLiteral("Наименование крана: KS-NEW"))) << r.out.toStdString();
  r = Run({"show", loggerId_});  // another area: its line alone
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.count(u'\n'), 1);

  r = Run({"show", "no-such-id"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, QStringLiteral("В архиве нет крана, посещения или снимка no-such-id\n"));
  EXPECT_TRUE(r.out.isEmpty());
}

TEST_P(CliArchiveCommands, DiffOfTwoSnapshotsByFieldAndExportOfOneToTheByte) {
  CliResult r = Run({"diff", asFoundId_, afterId_});
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(), QStringLiteral("--- %1\n+++ %2\n[Наименование крана]\n"
                                                "  значение @0x7E15: \"Автокран 25т телескоп 21.75м\" -> \"KS-NEW\"\n")
                                     .arg(asFoundId_, afterId_)
                                     .toStdString());
  r = Run({"diff", asFoundId_, asFoundId_});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  struct Refused {
    QString a, b;
    QString err;
  } refused[] = {
      {asFoundId_, QStringLiteral("nope"), QStringLiteral("Снимок не найден в архиве: nope\n")},
      {loggerId_, afterId_, QStringLiteral("Снимок %1 не является снимком юстировки\n").arg(loggerId_)},
      {visit_, afterId_, QStringLiteral("Снимок не найден в архиве: %1\n").arg(visit_)},
  };
  for (const Refused& c : refused) {
    r = Run({"diff", c.a, c.b});
    EXPECT_EQ(r.exitCode, 2) << c.err.toStdString();  // as diff(1) when it cannot compare
    EXPECT_EQ(r.err, c.err);
  }

  const QString file = fixture_.Folder() + QStringLiteral("/as-found.fjp");
  r = Run({"export", asFoundId_, file});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, file + "\n");
  EXPECT_EQ(ReadAll(file), asFound_);
  r = Run({"export", loggerId_, file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, QStringLiteral("Снимок %1 не является снимком юстировки\n").arg(loggerId_));
  r = Run({"export", "nope", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, QStringLiteral("Снимок не найден в архиве: nope\n"));
  EXPECT_EQ(ReadAll(file), asFound_);  // a refused export leaves the file as it was
}

TEST_P(CliArchiveCommands, UsageErrorsSayWhatIsMissing) {
  struct Case {
    QStringList args;
    const char* message;
  } cases[] = {
      {{}, "archive: нужна команда cranes, visits, show, diff, export, join или sync"},
      {{"crane"}, "archive: неизвестная команда crane"},
      {{"cranes", "extra"}, "archive cranes: лишние аргументы"},
      {{"cranes", "--search"}, "archive cranes: --search: не указан текст"},
      {{"visits"}, "archive visits: нужен CRANE"},
      {{"visits", ""}, "archive visits: нужен CRANE"},
      {{"show"}, "archive show: нужен ID"},
      {{"show", "a", "b"}, "archive show: нужен ID"},
      {{"diff", "a"}, "archive diff: нужны два снимка A B"},
      {{"export", "a"}, "archive export: нужны SNAPSHOT и FILE.fjp"},
      {{"sync", "now"}, "archive sync: лишние аргументы"},
  };
  for (const Case& c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.section(u'\n', 0, 1), QStringLiteral("ermctl: %1\nИспользование:").arg(QString::fromUtf8(c.message)));
  }
  // sync needs somewhere to send to: not the embedded file it sends from
  const CliResult r = RunErmctl({"archive", "sync"}, home_);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.section(u'\n', 0, 0), QStringLiteral("ermctl: archive sync: укажите --archive postgresql://… (куда отправить)"));
  for (const QStringList& bare : {QStringList{"--archive"}, QStringList{"--archive=", "archive", "cranes"}}) {
    const CliResult b = RunErmctl(bare, home_);
    EXPECT_EQ(b.exitCode, 2) << bare.join(' ').toStdString();
    EXPECT_EQ(b.err.section(u'\n', 0, 0), QStringLiteral("ermctl: --archive: не указан файл или адрес архива"));
  }
}

TEST_P(CliArchiveCommands, SyncSendsTheVisitsKeptLocallyOnceToTheArchiveOrTheSetting) {
  QString waiting;
  {
    TArchiveStore local;
    ASSERT_TRUE(local.Open(At(home_.ArchiveFile())));
    TVisitRow v{{}, local.EnsureCrane({QStringLiteral("А-4711"), QStringLiteral("1234-2019"), QStringLiteral("77-2020"),
                                       QStringLiteral("КС-45717"), 0x55AA0405}),
                kT0.addDays(2), kT0.addDays(2).addSecs(60), QStringLiteral("Сидоров"), QStringLiteral("/dev/ttyUSB0"), 0x55AA0405, {}, false};
    ASSERT_TRUE(local.AddVisit(v));
    TJournalRow r{{}, v.id, 1, v.started, 0x77A3, 1, {}, QByteArray(1, '\x05'), QStringLiteral("TModeTable.RecordCount"),
                  QStringLiteral("ermctl restore"), true, {}};
    ASSERT_TRUE(local.AddJournal(r));
    ASSERT_FALSE(local.AddSnapshot(v.id, QStringLiteral("как найдено"), 0x7000, asFound_, v.started).isEmpty());
    waiting = v.id;
  }
  CliResult r = Run({"sync"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("Отправлено посещений: 1\n"));
  // again, and through the setting instead of --archive: nothing more to send
  WriteAll(home_.SettingsFile(), QStringLiteral("[archive]\nlocation=%1\n").arg(url_).toUtf8());
  r = RunErmctl({"archive", "sync"}, home_);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("Отправлено посещений: 0\n"));

  TArchiveStore there;
  ASSERT_TRUE(there.Open(At(url_)));
  EXPECT_EQ(there.CountRows(QStringLiteral("cranes")), 3);  // the crane was known there already
  EXPECT_EQ(there.Visits(known_).size(), 2);
  EXPECT_EQ(there.Journal(waiting).size(), 1);
  EXPECT_EQ(there.Snapshots(waiting).size(), 1);
  EXPECT_EQ(there.CountRows(QStringLiteral("contents")), 3);  // the area as found was there already
  EXPECT_TRUE(there.Visit(waiting)->sent);
  TArchiveStore local;
  ASSERT_TRUE(local.Open(At(home_.ArchiveFile())));
  EXPECT_TRUE(local.UnsentVisits().isEmpty());
}

// Reading makes no archive: a file that is not there (a mistyped name, nothing recorded yet) is said
// so and left not there; a sync with nothing kept sends nothing.
TEST(CliArchiveFile, MissingFileIsSaidAndNotMade) {
  CliHome home;
  const QString missing = home.Folder() + QStringLiteral("/typo.sqlite");
  for (const QStringList& args : {QStringList{"cranes"}, QStringList{"visits", "А-1"}, QStringList{"show", "x"},
                                  QStringList{"export", "x", home.Folder() + QStringLiteral("/x.fjp")}}) {
    const CliResult r = RunErmctl(QStringList{"--archive", missing, "archive"} + args, home);
    EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
    EXPECT_EQ(r.err, QStringLiteral("ermctl: В архиве нет записей: файл %1 ещё не создан.\n").arg(missing));
  }
  const CliResult diff = RunErmctl({"--archive", missing, "archive", "diff", "a", "b"}, home);
  EXPECT_EQ(diff.exitCode, 2);
  EXPECT_FALSE(QFile::exists(missing));
  const CliResult sync = RunErmctl({"--archive", missing, "archive", "sync"}, home);
  EXPECT_EQ(sync.exitCode, 0);
  EXPECT_EQ(sync.out, QStringLiteral("Отправлено посещений: 0\n"));
  EXPECT_FALSE(QFile::exists(home.ArchiveFile()));
}

INSTANTIATE_TEST_SUITE_P(Backends, CliArchiveCommands, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

}  // namespace
}  // namespace erm::test
