// The archive's store, run on both databases: the schema made and kept, cranes found by their
// identification, contents kept once, the journal as written, refusals that change nothing, and the
// sync that loses nothing and doubles nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "ArchiveTestSupport.h"
#include "archive/ArchiveStore.h"

namespace erm::test {
namespace {

// Registered while the program's constants are initialised, so the environment is known before the
// tests start; Google Test deletes it.
[[maybe_unused]] auto* const kPostgres = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

// Fixed and in UTC, so the times read back compare equal in whatever zone the tests run. It has no
// fraction of a second that a database could round.
const QDateTime kT0 = QDateTime(QDate(2027, 1, 1), QTime(10, 0), Qt::UTC);

// Only the registration number varies. Two calls with different numbers therefore differ in
// nothing but that, and must still give two cranes.
TCraneIdentity Identified(const QString& reg) { return {reg, QStringLiteral("1234-2019"), QStringLiteral("77-2020"), QStringLiteral("КС-45717"), 0x55AA0405}; }

// Each TEST_P runs once per backend, on a location of its own that SetUp opens, so row counts
// start from zero. Tests that look from outside open a second store on location_.
class ArchiveStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The order of the members matters: location_ is made by fixture_, and store_ is destroyed
  // first, before the fixture that provides its database.
  ArchiveFixture fixture_{GetParam()};
  TArchiveLocation location_ = fixture_.NewLocation();
  TArchiveStore store_;

  void SetUp() override { ASSERT_TRUE(store_.Open(location_)) << store_.LastError().toStdString(); }

  // AddVisit fills in the id of the row it is given, so the row is returned for tests that need
  // v.id. Different minutes keep the start times of several visits apart.
  TVisitRow NewVisit(const QString& craneId, int minutes = 0) {
    TVisitRow v;
    v.craneId = craneId;
    v.started = kT0.addSecs(60 * minutes);
    v.engineer = QStringLiteral("Иванов");
    v.port = QStringLiteral("/dev/ttyACM0");
    v.dataVersion = 0x55AA0405;
    v.instrumentClock = 0x12345678;
    EXPECT_TRUE(store_.AddVisit(v)) << store_.LastError().toStdString();
    return v;
  }
};

TEST_P(ArchiveStoreTest, NewArchiveGetsTheSchemaAndKeepsItsRowsWhenOpenedAgain) {
  EXPECT_EQ(store_.SchemaVersion(), kArchiveSchemaVersion);
  const QString crane = store_.EnsureCrane(Identified(QStringLiteral("А-123")));
  ASSERT_FALSE(crane.isEmpty());
  NewVisit(crane);
  // Closed first, so the second store reads what was kept in the database and not anything held by
  // the first.
  store_.Close();
  TArchiveStore again;
  ASSERT_TRUE(again.Open(location_)) << again.LastError().toStdString();
  EXPECT_EQ(again.SchemaVersion(), kArchiveSchemaVersion);
  // Opening an archive that already has the schema must neither create it anew nor empty it, hence
  // still one row of each.
  EXPECT_EQ(again.CountRows(QStringLiteral("cranes")), 1);
  EXPECT_EQ(again.CountRows(QStringLiteral("visits")), 1);
}

TEST_P(ArchiveStoreTest, CraneIsFoundAgainByItsIdentificationOrByNameAndVersion) {
  const QString a = store_.EnsureCrane(Identified(QStringLiteral("А-123")));
  TCraneIdentity renamed = Identified(QStringLiteral("А-123"));
  renamed.name = QStringLiteral("другое имя");  // the identification decides, not the name
  // Found again under the other name, so the number of cranes does not grow.
  EXPECT_EQ(store_.EnsureCrane(renamed), a);
  EXPECT_NE(store_.EnsureCrane(Identified(QStringLiteral("Б-7"))), a);

  TCraneIdentity unnamed{{}, {}, {}, QStringLiteral("КС-3577"), 0x55AA0405};
  const QString u = store_.EnsureCrane(unnamed);
  EXPECT_EQ(store_.EnsureCrane(unnamed), u);
  // Without an identification the name and the data version together are the key; a changed
  // version alone makes another crane.
  unnamed.dataVersion = 0x55AA0504;
  EXPECT_NE(store_.EnsureCrane(unnamed), u);
  // А-123, Б-7 and КС-3577 in two versions make four; the renamed crane and the repeated call
  // added none.
  EXPECT_EQ(store_.CountRows(QStringLiteral("cranes")), 4);
  const std::optional<TCraneRow> row = store_.Crane(u);
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->identified);
  EXPECT_TRUE(store_.Crane(a)->identified);
}

// A crane known by its name only is joined by the engineer to the crane it is: its visits move there
// and its entry goes; an identified crane, the crane itself or one not there is refused, nothing moved.
TEST_P(ArchiveStoreTest, CraneKnownByNameIsJoinedToTheCraneItIs) {
  const QString known = store_.EnsureCrane(Identified(QStringLiteral("А-123")));
  const QString other = store_.EnsureCrane(Identified(QStringLiteral("Б-7")));
  const TCraneIdentity byName{{}, {}, {}, QStringLiteral("КС-3577"), 0x55AA0405};
  const QString unnamed = store_.EnsureCrane(byName);
  // One visit on the crane to be kept and two on the one to be joined, so that the visits moved
  // can be told from the one already there.
  NewVisit(known, 0);
  const TVisitRow early = NewVisit(unnamed, 10);
  const TVisitRow late = NewVisit(unnamed, 20);

  // One case for each reason to refuse: the source is identified, source and target are the same,
  // the target does not exist.
  const struct {
    const char* what;
    QString from, into;
  } refused[] = {{"identified", other, known}, {"itself", unnamed, unnamed}, {"unknown", unnamed, QStringLiteral("нет такого")}};
  for (const auto& r : refused) {
    EXPECT_FALSE(store_.JoinCrane(r.from, r.into)) << r.what;
    EXPECT_FALSE(store_.LastError().isEmpty()) << r.what;
  }
  // Still three cranes and both visits in place, so a refused join has not done half of its work.
  EXPECT_EQ(store_.CountRows(QStringLiteral("cranes")), 3);
  EXPECT_EQ(store_.Visits(unnamed).size(), 2);

  ASSERT_TRUE(store_.JoinCrane(unnamed, known)) << store_.LastError().toStdString();
  // Crane gives an empty optional for an id that is gone.
  EXPECT_FALSE(store_.Crane(unnamed));
  QStringList ids;
  for (const TVisitRow& v : store_.Visits(known)) ids << v.id;
  // One visit of its own and two moved make three; their ids stay the same, so snapshots and
  // journal lines remain attached to them.
  EXPECT_EQ(ids.size(), 3);
  EXPECT_TRUE(ids.contains(early.id) && ids.contains(late.id));
  EXPECT_EQ(store_.Visits(other).size(), 0);
  // the name comes back as an entry of its own at the next visit known by it alone
  EXPECT_NE(store_.EnsureCrane(byName), unnamed);
}

TEST_P(ArchiveStoreTest, SearchIsLiteralAndIgnoresCaseOfCyrillicAndQuotesAreKept) {
  // Quotes, a statement separator, a comment mark and both LIKE wildcards in one name: it has to
  // pass through insert, search and read as plain text.
  const QString hostile = QStringLiteral("Кран \"Ивушка\"; DROP TABLE cranes; -- 'x' 50%_");
  const QString h = store_.EnsureCrane({{}, {}, {}, hostile, 1});
  store_.EnsureCrane({{}, {}, {}, QStringLiteral("КРАН 50 тонн"), 1});
  store_.EnsureCrane(Identified(QStringLiteral("РЕГ-9")));
  // An empty search finds all three. "50%" finds one crane only, though "КРАН 50 тонн" contains 50
  // and would match too if the percent sign worked as a wildcard. "кран" finds two spellings, and
  // "1234-2019" shows that identification numbers are searched as well as names.
  struct Case {
    const char* search;
    int found;
  } cases[] = {{"", 3}, {"кран", 2}, {"ивушка", 1}, {"50%", 1}, {"%", 1}, {"_", 1}, {"рег-9", 1}, {"1234-2019", 1}, {"нет такого", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(store_.Cranes(QString::fromUtf8(c.search)).size(), c.found) << c.search;
  EXPECT_EQ(store_.Crane(h)->identity.name, hostile);
  // FindCranes accepts the name, the registration number or the id, and each has to lead to a
  // single crane here.
  EXPECT_EQ(store_.FindCranes(hostile).size(), 1);
  EXPECT_EQ(store_.FindCranes(QStringLiteral("рег-9")).size(), 1);  // by its registration number
  EXPECT_EQ(store_.FindCranes(h).size(), 1);                        // by its id
  // The table is still there with all its rows, so the statement inside the name was never
  // executed.
  EXPECT_EQ(store_.CountRows(QStringLiteral("cranes")), 3);
}

TEST_P(ArchiveStoreTest, IdenticalSnapshotsKeepTheirBytesOnceAndJournalRoundTrips) {
  const TVisitRow v = NewVisit(store_.EnsureCrane(Identified(QStringLiteral("А-1"))));
  QByteArray area(4095, '\0');
  // The cast keeps the low 8 bits, so the pattern uses many byte values, zeros included. At index
  // 100 it gives 700 - 512 = 188, which differs from the 'x' put there later.
  for (int i = 0; i < area.size(); ++i) area[i] = char(i * 7);
  const QString s1 = store_.AddSnapshot(v.id, QStringLiteral("as found"), 0x7000, area, kT0);
  const QString s2 = store_.AddSnapshot(v.id, QStringLiteral("backup"), 0x7000, area, kT0.addSecs(5));
  area[100] = 'x';
  const QString s3 = store_.AddSnapshot(v.id, QStringLiteral("restore"), 0x7000, area, kT0.addSecs(9));
  ASSERT_FALSE(s1.isEmpty());
  EXPECT_EQ(store_.CountRows(QStringLiteral("snapshots")), 3);
  // The first two snapshots have identical bytes and share one content; the one with the changed
  // byte gets the second.
  EXPECT_EQ(store_.CountRows(QStringLiteral("contents")), 2);
  EXPECT_EQ(*store_.SnapshotBytes(s3), area);
  const QList<TSnapshotRow> list = store_.Snapshots(v.id);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].kind, QStringLiteral("as found"));
  // The shared content is found through the hash, which has to be equal for equal bytes.
  EXPECT_EQ(list[1].hash, list[0].hash);
  EXPECT_EQ(list[2].length, 4095u);

  // The members are given in order: id, visit, sequence number, time, address, length, before,
  // after, fields, origin, success, failure. The length 1 in QByteArray is needed for the zero
  // byte, which would otherwise be taken as the end of an empty string.
  TJournalRow ok{{}, v.id, 1, kT0, 0x77A3, 1, QByteArray("\x05", 1), QByteArray("\x00", 1),
                 QStringLiteral("TModeTable.RecordCount"), QStringLiteral("ermctl restore"), true, {}};
  // A write that failed, with its "before" bytes unknown. Its 3904 bytes also check that a long
  // value is kept whole.
  TJournalRow cut{{}, v.id, 2, kT0.addSecs(1), 0x7000, 3904, {}, QByteArray(3904, '\x11'),
                  QStringLiteral("TAdjustmentTable"), QStringLiteral("ermctl restore"), false, QStringLiteral("link lost")};
  ASSERT_TRUE(store_.AddJournal(ok)) << store_.LastError().toStdString();
  ASSERT_TRUE(store_.AddJournal(cut));
  const QList<TJournalRow> j = store_.Journal(v.id);
  ASSERT_EQ(j.size(), 2);
  EXPECT_EQ(j[0].before, ok.before);
  EXPECT_EQ(j[0].after, ok.after);
  EXPECT_EQ(j[0].at, kT0);
  EXPECT_EQ(j[0].fields, ok.fields);
  // Unknown bytes come back empty and are not replaced by zeros.
  EXPECT_TRUE(j[1].before.isEmpty());
  EXPECT_FALSE(j[1].ok);
  EXPECT_EQ(j[1].failure, QStringLiteral("link lost"));
  EXPECT_EQ(j[1].after.size(), 3904);

  // Sets the end only; the checks that follow show that the clock and the engineer given at the
  // start are untouched.
  ASSERT_TRUE(store_.EndVisit(v.id, kT0.addSecs(60)));
  const std::optional<TVisitRow> back = store_.Visit(v.id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ended, kT0.addSecs(60));
  EXPECT_EQ(back->instrumentClock, 0x12345678u);
  EXPECT_EQ(back->engineer, QStringLiteral("Иванов"));
}

TEST_P(ArchiveStoreTest, BatchKeepsAllOfItsRowsOnCommitAndNoneOnRollback) {
  const QString crane = store_.EnsureCrane(Identified(QStringLiteral("А-123")));
  // Adds a visit, one snapshot and three journal lines, filling all four tables counted below. The
  // snapshot's bytes come from the minutes, so the two calls do not share a content.
  auto visitWithLines = [&](int minutes) {
    TVisitRow v = NewVisit(crane, minutes);
    EXPECT_FALSE(store_.AddSnapshot(v.id, QStringLiteral("как найдено"), 0x7000, QByteArray(64, char(minutes)), kT0).isEmpty())
        << store_.LastError().toStdString();
    for (int seq = 1; seq <= 3; ++seq) {
      TJournalRow r{{}, v.id, seq, kT0, 0x7010, 1, {}, QByteArray(1, char(seq)), QStringLiteral("поле"), QStringLiteral("калибровка")};
      EXPECT_TRUE(store_.AddJournal(r)) << store_.LastError().toStdString();
    }
    return v.id;
  };
  // The crane was added before the batch and is not part of it, which is why the loop below leaves
  // out the cranes table.
  ASSERT_TRUE(store_.BeginBatch()) << store_.LastError().toStdString();
  visitWithLines(1);
  store_.RollbackBatch();
  for (const char* table : {"visits", "snapshots", "contents", "journal"})
    EXPECT_EQ(store_.CountRows(QString::fromLatin1(table)), 0) << table;

  ASSERT_TRUE(store_.BeginBatch()) << store_.LastError().toStdString();
  // The refused call must not disturb the batch already open: the rows that follow still go into
  // it and are committed.
  EXPECT_FALSE(store_.BeginBatch());  // batches do not nest
  const QString kept = visitWithLines(2);
  ASSERT_TRUE(store_.CommitBatch()) << store_.LastError().toStdString();
  // A connection of its own sees only what has been committed, which store_ could not prove about
  // itself.
  TArchiveStore other;  // what another program sees
  ASSERT_TRUE(other.Open(location_)) << other.LastError().toStdString();
  EXPECT_EQ(other.Snapshots(kept).size(), 1);
  EXPECT_EQ(other.Journal(kept).size(), 3);
  // One visit and not two: the one rolled back has not come back with the second batch.
  EXPECT_EQ(other.CountRows(QStringLiteral("visits")), 1);
  // With the batch closed by the commit above, another commit has nothing to finish and reports
  // failure.
  EXPECT_FALSE(store_.CommitBatch());  // none begun
}

TEST_P(ArchiveStoreTest, ArchiveOfANewerSchemaIsRefusedAndLeftAsItIs) {
  store_.EnsureCrane(Identified(QStringLiteral("А-1")));
  {
    // what a later program would have left
    QSqlDatabase db = QSqlDatabase::cloneDatabase(QSqlDatabase::database(QSqlDatabase::connectionNames().first()), QStringLiteral("raw"));
    // A cloned connection has the settings of the original but is not open yet.
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // Raises the recorded schema to 2 behind the store's back, one more than this program knows.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE archive_info SET value = '2' WHERE key = 'schema'")));
    db.close();
  }
  // The connection and its query went out of scope with the block above, as Qt requires before a
  // connection is removed.
  QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  store_.Close();
  TArchiveStore later;
  EXPECT_FALSE(later.Open(location_));
  // The message names both versions, so the user can tell that the program is too old and the
  // archive is not damaged.
  EXPECT_TRUE(later.LastError().contains(QStringLiteral("более новой версией программы (схема 2, эта программа знает схему 1)")))
      << later.LastError().toStdString();
  // A refused open leaves the store closed, so no later call can write to an archive it does not
  // understand.
  EXPECT_FALSE(later.IsOpen());
}

TEST_P(ArchiveStoreTest, SyncSendsEveryUnsentVisitOnceEvenWhenCutAndRepeated) {
  // the company database is this backend; the field laptop's is an SQLite file
  ArchiveFixture field(Backend::SQLite);
  TArchiveStore local;
  ASSERT_TRUE(local.Open(field.NewLocation()));
  const QString crane = local.EnsureCrane(Identified(QStringLiteral("А-55")));
  QStringList visits;
  for (int i = 0; i < 3; ++i) {
    TVisitRow v;
    v.craneId = crane;
    v.started = kT0.addSecs(3600 * i);
    // Marks the visit as still to be sent, which is what puts it into UnsentVisits.
    v.sent = false;
    ASSERT_TRUE(local.AddVisit(v));
    // Visits 0 and 2 get 'a' bytes and visit 1 gets 'b', so three snapshots need two contents, and
    // the sync has to keep that saving.
    local.AddSnapshot(v.id, QStringLiteral("as found"), 0x7000, QByteArray(16, char('a' + i % 2)), v.started);
    TJournalRow r{{}, v.id, 1, v.started, 0x7E15, 32, {}, QByteArray(32, 'n'), QStringLiteral("crane name"), QStringLiteral("test"), true, {}};
    ASSERT_TRUE(local.AddJournal(r));
    visits << v.id;
  }
  // the company knows the crane already, under an id of its own
  const QString known = store_.EnsureCrane(Identified(QStringLiteral("А-55")));

  // a sync cut after the first visit reached the company but before it was marked sent here
  ASSERT_TRUE(store_.CopyVisitFrom(local, visits[0]));
  QString error;
  // Counts three, the visit already copied included: it is found there, not added again, and only
  // then marked as sent. The second call has nothing left to do.
  EXPECT_EQ(SyncArchive(local, store_, error), 3) << error.toStdString();
  EXPECT_EQ(SyncArchive(local, store_, error), 0);
  EXPECT_TRUE(local.UnsentVisits().isEmpty());
  // The local crane has another id, but the same identification leads to the crane the company
  // already has, so the visits are listed under known.
  EXPECT_EQ(store_.CountRows(QStringLiteral("cranes")), 1);
  EXPECT_EQ(store_.CountRows(QStringLiteral("visits")), 3);
  EXPECT_EQ(store_.CountRows(QStringLiteral("snapshots")), 3);
  EXPECT_EQ(store_.CountRows(QStringLiteral("contents")), 2);
  EXPECT_EQ(store_.CountRows(QStringLiteral("journal")), 3);
  const QList<TVisitRow> there = store_.Visits(known);
  ASSERT_EQ(there.size(), 3);
  EXPECT_TRUE(there[0].sent);
  // The visit keeps its own id on the way, so its journal can be asked for by the id made locally.
  EXPECT_EQ(store_.Journal(visits[2]).size(), 1);
}

// The backend's name becomes the end of each test's name. Google Test wants these unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveStoreTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

// ---- what only one of them has -------------------------------------------------------------------

TEST(ArchiveSQLiteFile, DamagedOrForeignFileIsRefusedWithoutChangingIt) {
  QTemporaryDir dir;
  const QString damaged = dir.filePath(QStringLiteral("damaged.sqlite"));
  {
    // The block closes the file, so all its bytes are on disk before the store tries it.
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 38 characters repeated 200 times give 7600 bytes: long enough to hold a database header, so
    // the refusal is not merely for a file that is too short.
    f.write(QByteArray("these are not the pages of a database ").repeated(200));
  }
  const QString foreign = dir.filePath(QStringLiteral("foreign.sqlite"));
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
    db.setDatabaseName(foreign);
    ASSERT_TRUE(db.open());
    // A valid SQLite database with a table of someone else's. It opens without an error, so it has
    // to be recognised by its contents and not by a failed read.
    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE recipes (name TEXT)"));
    QSqlQuery(db).exec(QStringLiteral("INSERT INTO recipes VALUES ('borscht')"));
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
  struct Case {
    QString file;
    QString message;
  } cases[] = {{damaged, QStringLiteral("повреждён или не является базой данных")},
               {foreign, QStringLiteral("не является архивом обслуживания этой программы; он оставлен без изменений")}};
  for (const Case& c : cases) {
    QFile f(c.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is compared before and after, since creating the schema in it, even only in
    // part, would change its bytes.
    const QByteArray before = f.readAll();
    f.close();
    TArchiveStore store;
    TArchiveLocation l;
    l.file = c.file;
    EXPECT_FALSE(store.Open(l));
    EXPECT_TRUE(store.LastError().contains(c.message)) << store.LastError().toStdString();
    // Opened anew, so the reading starts at the first byte again.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << c.file.toStdString();
  }
}

// Each row goes through the parser by itself. An escaped path or a host parameter gives a socket
// directory as the host, a port of -1 means none was given, and other parameters become options in
// quotes, with a quote inside the value escaped by a backslash.
TEST(ArchiveLocation, UrlsGiveLibpqTheirPartsAndNeverAPassword) {
  struct Case {
    const char* text;
    bool ok;
    // Rows that are refused leave this and the following parts empty, as they are not compared for
    // them.
    TArchiveLocation::Kind kind;
    const char* host;
    const char* db;
    const char* user;
    int port;
    const char* options;  // or the message
  } cases[] = {
      {"/home/e/archive.sqlite", true, TArchiveLocation::Kind::SQLite, "", "", "", -1, ""},
      {"postgresql://svc@db.example:6543/service", true, TArchiveLocation::Kind::PostgreSQL, "db.example", "service", "svc", 6543, ""},
      {"postgresql://%2Fvar%2Frun%2Fpostgresql/erm", true, TArchiveLocation::Kind::PostgreSQL, "/var/run/postgresql", "erm", "", -1, ""},
      {"postgres:///erm?host=/tmp/sock&sslmode=require", true, TArchiveLocation::Kind::PostgreSQL, "/tmp/sock", "erm", "", -1, "sslmode='require'"},
      {"postgresql:///?service=company", true, TArchiveLocation::Kind::PostgreSQL, "", "", "", -1, "service='company'"},
      {"postgresql://svc:secret@db/erm", false, {}, "", "", "", -1, "Пароль в адресе архива не принимается"},
      {"postgresql://db/erm?password=secret", false, {}, "", "", "", -1, "Пароль в адресе архива не принимается"},
      {"postgresql://db/erm?sslmode=verify-full&sslpassword=secret", false, {}, "", "", "", -1, "Пароль в адресе архива не принимается"},
      {"postgresql://db/erm?sslmode=a'b", true, TArchiveLocation::Kind::PostgreSQL, "db", "erm", "", -1, "sslmode='a\\'b'"},
      {"postgresql://db/erm?x;y=1", false, {}, "", "", "", -1, "Неверный параметр в адресе архива: x;y"},
      {"postgresql://db:port/erm", false, {}, "", "", "", -1, "Неверный порт в адресе архива: port"},
  };
  for (const Case& c : cases) {
    TArchiveLocation l;
    QString error;
    // A wrong verdict stops the test, because the columns after it mean different things for
    // accepted and refused text.
    ASSERT_EQ(ParseArchiveLocation(QString::fromUtf8(c.text), l, error), c.ok) << c.text;
    if (!c.ok) {
      // For a refused row the last column holds the start of the message, so text after it does
      // not matter.
      EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.options))) << error.toStdString();
      // The message may be shown or logged, so the password must not be repeated in it.
      EXPECT_FALSE(error.contains(QStringLiteral("secret")));
      continue;
    }
    EXPECT_EQ(l.kind, c.kind) << c.text;
    // A file path has no host, database, user or port to compare.
    if (c.kind == TArchiveLocation::Kind::SQLite) continue;
    EXPECT_EQ(l.host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(l.dbName, QString::fromUtf8(c.db)) << c.text;
    EXPECT_EQ(l.user, QString::fromUtf8(c.user)) << c.text;
    EXPECT_EQ(l.port, c.port) << c.text;
    // The options are a list; joined with blanks they can be compared as one string.
    EXPECT_EQ(l.options.join(QChar(' ')), QString::fromUtf8(c.options)) << c.text;
  }
}

}  // namespace
}  // namespace erm::test
