/*
 * Stores cranes, visits, memory snapshots and journal lines in one SQL schema that runs on SQLite
 * or PostgreSQL, and copies visits from one such store to another. A location text is parsed
 * first; opening it connects and brings the schema up to date, and later calls run their
 * statements on that named connection. Rows hang together as crane, visit, then snapshots and
 * journal lines, so a parent is written before what refers to it. Inserts skip a key already
 * present, which lets a visit be sent twice without duplicates. A failed insert or update leaves
 * its text in error_.
 */
#include "archive/ArchiveStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include "session/Settings.h"

namespace erm {

namespace {

// Marks the database as this program's archive, so that a foreign file is never taken for one.
const QString kApplicationMark = QStringLiteral("erm-service-archive");

// The numbered migrations, the same on both databases but for the binary type. Each one runs once,
// in a transaction with the version it leads to.
struct TMigration {
  // The schema version these statements lead to; a database already at it or above skips them.
  int version;
  QStringList statements;
};

// Times are stored as text and sorted as text, which works because ArchiveTime writes UTC at a
// fixed width. Snapshot bytes sit in contents under their hash, so equal snapshots share one row
// however many visits took them. The %BLOB% mark is replaced by Migrate with the binary type of
// the open database.
const QList<TMigration>& Migrations() {
  static const QList<TMigration> list = {
      {1,
       {QStringLiteral("CREATE TABLE archive_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE cranes (id TEXT PRIMARY KEY, crane_key TEXT NOT NULL UNIQUE, "
                       "registration TEXT NOT NULL, crane_factory TEXT NOT NULL, limiter_factory TEXT NOT NULL, "
                       "name TEXT NOT NULL, data_version BIGINT NOT NULL, identified INTEGER NOT NULL, "
                       "search_text TEXT NOT NULL, created TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE visits (id TEXT PRIMARY KEY, crane_id TEXT NOT NULL REFERENCES cranes(id), "
                       "started TEXT NOT NULL, ended TEXT, engineer TEXT NOT NULL, port TEXT NOT NULL, "
                       "data_version BIGINT NOT NULL, instrument_clock BIGINT, sent INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX visits_by_crane ON visits (crane_id, started)"),
        QStringLiteral("CREATE TABLE contents (hash TEXT PRIMARY KEY, bytes %BLOB% NOT NULL)"),
        QStringLiteral("CREATE TABLE snapshots (id TEXT PRIMARY KEY, visit_id TEXT NOT NULL REFERENCES visits(id), "
                       "taken TEXT NOT NULL, kind TEXT NOT NULL, address BIGINT NOT NULL, length BIGINT NOT NULL, "
                       "hash TEXT NOT NULL REFERENCES contents(hash))"),
        QStringLiteral("CREATE INDEX snapshots_by_visit ON snapshots (visit_id, taken)"),
        QStringLiteral("CREATE TABLE journal (id TEXT PRIMARY KEY, visit_id TEXT NOT NULL REFERENCES visits(id), "
                       "seq INTEGER NOT NULL, at TEXT NOT NULL, address BIGINT NOT NULL, length BIGINT NOT NULL, "
                       "before_bytes %BLOB%, after_bytes %BLOB% NOT NULL, fields TEXT NOT NULL, "
                       "origin TEXT NOT NULL, ok INTEGER NOT NULL, failure TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX journal_by_visit ON journal (visit_id, seq)")}},
  };
  return list;
}

QString NewId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The search text of a crane: every text it is found by, in lower case (SQLite's lower() knows only
// ASCII, so the folding is done here for both databases).
QString SearchText(const TCraneIdentity& c) {
  // The line break between the texts keeps a search from matching across the end of one field and
  // the start of the next. ContainsPattern must fold case the same way, or stored and searched
  // text would stop meeting.
  return QStringList{c.name, c.registration, c.craneFactory, c.limiterFactory}.join(QChar('\n')).toLower();
}

// A LIKE pattern that matches text literally anywhere.
QString ContainsPattern(const QString& text) {
  QString t = text.toLower();
  // The backslash is doubled first; done last, it would also double the ones just put before the
  // wildcards. A search for 50%_a becomes 50\%\_a between two open percent signs. The query has to
  // name the backslash as its ESCAPE character for this to hold.
  t.replace(QChar('\\'), QStringLiteral("\\\\")).replace(QChar('%'), QStringLiteral("\\%")).replace(QChar('_'), QStringLiteral("\\_"));
  return QChar('%') + t + QChar('%');
}

QString Quoted(const QString& value) {
  QString v = value;
  // Quotes a value for a libpq connection string, backslashes first for the same reason as in
  // ContainsPattern: it's becomes 'it\'s'. Inside the quotes a space no longer ends the value.
  v.replace(QChar('\\'), QStringLiteral("\\\\")).replace(QChar('\''), QStringLiteral("\\'"));
  return QChar('\'') + v + QChar('\'');
}

}  // namespace

// ---- the location --------------------------------------------------------------------------------

QString TArchiveLocation::Display() const {
  if (kind == Kind::SQLite) return file;
  QString s = QStringLiteral("postgresql://");
  if (!user.isEmpty()) s += user + QChar('@');
  // A host that starts with a slash is a socket folder, which cannot stand before the database
  // name, so it is shown as a host parameter instead. Host /tmp with database erm reads as three
  // slashes, erm, then ?host=/tmp.
  if (!host.isEmpty() && !host.startsWith(QChar('/'))) s += host;
  if (port > 0) s += QChar(':') + QString::number(port);
  s += QChar('/') + dbName;
  QStringList q;
  if (host.startsWith(QChar('/'))) q << QStringLiteral("host=") + host;
  // The quotes were added for libpq by Quoted and are dropped for reading.
  for (const QString& o : options) q << QString(o).remove(QChar('\''));
  if (!q.isEmpty()) s += QChar('?') + q.join(QChar('&'));
  return s;
}

// Text without a PostgreSQL scheme is taken as a file path as it stands. Otherwise the text is cut
// from the outside in: db:5433/erm?sslmode=require after the scheme gives host db, port 5433,
// database erm and the option sslmode='require'. The location is reset first and filled as parsing
// goes on, so after a false return it may be partly filled and only error is meaningful.
bool ParseArchiveLocation(const QString& text, TArchiveLocation& location, QString& error) {
  location = {};
  if (!text.startsWith(QStringLiteral("postgresql://")) && !text.startsWith(QStringLiteral("postgres://"))) {
    if (text.isEmpty()) {
      error = QStringLiteral("Не задан файл архива");
      return false;
    }
    location.kind = TArchiveLocation::Kind::SQLite;
    location.file = text;
    return true;
  }
  location.kind = TArchiveLocation::Kind::PostgreSQL;
  QString rest = text.mid(text.indexOf(QStringLiteral("://")) + 3);
  QString query;
  // The query is cut off before the slash is looked for, because a value such as host=/tmp holds a
  // slash of its own and would otherwise be split as the database path.
  if (const int q = rest.indexOf(QChar('?')); q >= 0) {
    query = rest.mid(q + 1);
    rest.truncate(q);
  }
  QString authority = rest;
  QString path;
  if (const int slash = rest.indexOf(QChar('/')); slash >= 0) {
    authority = rest.left(slash);
    path = rest.mid(slash + 1);
  }
  const QString refusedPassword = QStringLiteral(
      "Пароль в адресе архива не принимается: его берут из файла ~/.pgpass или из файла служб PostgreSQL");
  if (const int at = authority.lastIndexOf(QChar('@')); at >= 0) {
    const QString userInfo = authority.left(at);
    authority = authority.mid(at + 1);
    // The colon is looked for before percent-decoding, so a user name that contains one can be
    // written with %3A and is not mistaken for a name and password.
    if (userInfo.contains(QChar(':'))) {
      error = refusedPassword;
      return false;
    }
    location.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
  }
  // host[:port]; a percent-encoded socket folder holds no colon of its own
  if (const int colon = authority.lastIndexOf(QChar(':')); colon >= 0 && !authority.endsWith(QChar(']'))) {
    // A bracketed IPv6 host without a port ends in a bracket and does not come here, so its colons
    // stay whole. With a port after the bracket, the last colon is the one that divides.
    bool ok = false;
    location.port = authority.mid(colon + 1).toInt(&ok);
    // Port stays 0 when the text names none, and Open then leaves the choice to the driver; an
    // explicit 0 is therefore refused.
    if (!ok || location.port <= 0 || location.port > 65535) {
      error = QStringLiteral("Неверный порт в адресе архива: %1").arg(authority.mid(colon + 1));
      return false;
    }
    authority.truncate(colon);
  }
  location.host = QUrl::fromPercentEncoding(authority.toUtf8());
  location.dbName = QUrl::fromPercentEncoding(path.toUtf8());
  // Keys go into the connection options without quotes, so only lower-case letters and underscores
  // are let through; a semicolon or equals sign in a key would break the option list apart.
  static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
  for (const QString& pair : query.split(QChar('&'), Qt::SkipEmptyParts)) {
    const int eq = pair.indexOf(QChar('='));
    const QString key = eq < 0 ? pair : pair.left(eq);
    const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
    // sslpassword unlocks the client key: as much a secret as the password, and shown as the URL is
    if (key == QStringLiteral("password") || key == QStringLiteral("sslpassword")) {
      error = refusedPassword;
      return false;
    }
    if (!keyword.match(key).hasMatch()) {
      error = QStringLiteral("Неверный параметр в адресе архива: %1").arg(key);
      return false;
    }
    // These four names replace what the part before the question mark gave, and a repeated one
    // takes its last value. Other names are kept as options in the order they came. A name without
    // an equals sign carries an empty value.
    if (key == QStringLiteral("host")) location.host = value;
    else if (key == QStringLiteral("dbname")) location.dbName = value;
    else if (key == QStringLiteral("user")) location.user = value;
    else if (key == QStringLiteral("port")) location.port = value.toInt();
    else location.options << key + QChar('=') + Quoted(value);
  }
  return true;
}

QString DefaultArchiveFile() {
  // One file for the window program and ermctl: each calls itself differently (the window program by
  // its Russian title), so the folder is named as the settings are, inside the user's data folder.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Without a data folder from the system the path is built under the home folder, so it does not
  // start at the root.
  if (dir.isEmpty()) dir = QDir::homePath();
  return QDir(dir).filePath(kSettingsOrganisation + QChar('/') + kSettingsApplication + QStringLiteral("/archive.sqlite"));
}

// ---- identities and texts ------------------------------------------------------------------------

bool TCraneIdentity::Identified() const {
  // One number that is more than blanks is enough to count as identified.
  return !registration.trimmed().isEmpty() || !craneFactory.trimmed().isEmpty() || !limiterFactory.trimmed().isEmpty();
}

// The key decides whether two readings are the same crane, and the database holds it as unique.
// The leading word keeps the two forms apart, so a crane known by name cannot collide with one
// known by its numbers. With all three numbers blank, name KC and data version 0x1A give name, KC
// and 0000001a on three lines. Changing this format would file cranes already stored as new ones.
QString TCraneIdentity::Key() const {
  if (Identified())
    return QStringLiteral("id\n%1\n%2\n%3").arg(registration.trimmed(), craneFactory.trimmed(), limiterFactory.trimmed());
  return QStringLiteral("name\n%1\n%2").arg(name.trimmed()).arg(dataVersion, 8, 16, QChar('0'));
}

// SHA-256 as 64 hex digits, the primary key of contents; equal bytes give an equal key, so they
// are stored once.
QString ContentHash(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString ArchiveTime(const QDateTime& t) {
  if (!t.isValid()) return {};
  // UTC with all fields padded makes text order equal time order, which the ORDER BY clauses on
  // started and taken rely on. An invalid time gives an empty text, and FromArchiveTime turns that
  // back into an invalid time.
  return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime FromArchiveTime(const QString& text) {
  if (text.isEmpty()) return {};
  return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

// ---- the store -------------------------------------------------------------------------------------

struct TArchiveStore::Impl {
  // Empty while nothing is open; Close and IsOpen go by this before they touch the database.
  QString connection;
  // The false keeps Qt from opening a closed connection as a side effect of asking for its handle.
  QSqlDatabase Db() const { return QSqlDatabase::database(connection, false); }
  bool postgres = false;
  // True from a successful BeginBatch until its commit or rollback. AddSnapshot reads it to decide
  // whether it needs a transaction of its own.
  bool inBatch = false;
};

TArchiveStore::TArchiveStore() : d_(new Impl) {}

TArchiveStore::~TArchiveStore() {
  Close();
  delete d_;
}

bool TArchiveStore::IsOpen() const { return !d_->connection.isEmpty() && d_->Db().isOpen(); }

// May be called at any time and more than once: without a connection name there is nothing left to
// do. A batch still open is not committed; the database drops it when the connection closes.
void TArchiveStore::Close() {
  d_->inBatch = false;
  if (d_->connection.isEmpty()) return;
  {
    // The inner block ends the handle's life before removeDatabase, since Qt warns and leaves
    // queries unusable when a connection is removed while a handle to it still exists.
    QSqlDatabase db = d_->Db();
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(d_->connection);
  d_->connection.clear();
}

// Always returns false, so that a caller can record the failure and return in one statement;
// callers that return an id or a list ignore the result. A blank detail leaves the message without
// a trailing colon.
bool TArchiveStore::Fail(const QString& what, const QString& detail) {
  error_ = detail.trimmed().isEmpty() ? what : QStringLiteral("%1: %2").arg(what, detail.trimmed());
  return false;
}

namespace {

// A statement with its values bound in order; false with the database's message on failure.
struct TQuery {
  QSqlQuery q;
  QString error;
  explicit TQuery(const QSqlDatabase& db) : q(db) {}
  // Values are bound by position, so the list must follow the question marks in the statement. A
  // further Run on the same object replaces its result, so rows have to be read before the next
  // one. A success does not clear an error left by an earlier Run.
  bool Run(const QString& sql, const QVariantList& values = {}) {
    // a statement without values is run as it stands: PostgreSQL prepares no schema statement
    if (values.isEmpty()) {
      if (!q.exec(sql)) {
        error = q.lastError().text();
        return false;
      }
      return true;
    }
    if (!q.prepare(sql)) {
      error = q.lastError().text();
      return false;
    }
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) {
      error = q.lastError().text();
      return false;
    }
    return true;
  }
};

// Qt binds a null string as SQL NULL, which the NOT NULL columns refuse; an empty string that is
// not null passes.
QVariant Text(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }
// Widened to 64 bits so that values from 0x80000000 up stay positive: that one is stored as
// 2147483648, which a signed 32-bit number cannot hold. The readers narrow it back to uint32_t.
QVariant Number(uint32_t v) { return qlonglong(v); }

}  // namespace

// Whatever was open is closed first, so one store holds one connection at a time. The store counts
// as opened only once the schema is checked and current; a failure on the way leaves it closed,
// with the reason in error_.
bool TArchiveStore::Open(const TArchiveLocation& location) {
  Close();
  location_ = location;
  error_.clear();
  d_->postgres = location.kind == TArchiveLocation::Kind::PostgreSQL;
  const QString driver = d_->postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
  if (!QSqlDatabase::isDriverAvailable(driver))
    return Fail(QStringLiteral("Нет драйвера базы данных %1").arg(driver), {});
  if (!d_->postgres) {
    const QFileInfo info(location.file);
    if (info.exists() && !info.isFile())
      return Fail(QStringLiteral("Архив %1 не является файлом").arg(location.file), {});
    // SQLite creates a missing file but not the folders above it.
    if (!info.exists()) QDir().mkpath(info.absolutePath());
  }
  // A fresh name for each opening keeps this connection apart from other stores in the same
  // process, such as the second one a sync needs.
  d_->connection = QStringLiteral("erm-archive-") + NewId();
  QSqlDatabase db = QSqlDatabase::addDatabase(driver, d_->connection);
  if (d_->postgres) {
    // Parts the location does not name are left unset, so that libpq can take them from its own
    // defaults or a service file.
    if (!location.host.isEmpty()) db.setHostName(location.host);
    if (location.port > 0) db.setPort(location.port);
    db.setDatabaseName(location.dbName);
    if (!location.user.isEmpty()) db.setUserName(location.user);
    QStringList options = location.options;
    // Without a time limit, in seconds, an unreachable server could hold the caller for as long as
    // the network takes to give up.
    options << QStringLiteral("connect_timeout=5") << QStringLiteral("application_name='erm-service'");
    db.setConnectOptions(options.join(QChar(';')));
  } else {
    db.setDatabaseName(location.file);
    // another program (a second ermctl) may be writing: wait for it rather than fail at once
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
  }
  if (!db.open()) {
    // The message is copied before the handle is let go, and the handle is let go before Close,
    // because Close removes the connection and no handle may outlive that.
    const QString detail = db.lastError().text();
    db = QSqlDatabase();
    Close();
    return Fail(QStringLiteral("Архив %1 недоступен").arg(location.Display()), detail);
  }
  if (!Migrate()) {
    const QString e = error_;
    db = QSqlDatabase();
    Close();
    error_ = e;
    return false;
  }
  return true;
}

// A missing row and a failed query both give 0, which Migrate treats as a schema with no migration
// applied.
int TArchiveStore::SchemaVersion() {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT value FROM archive_info WHERE key = ?"), {QStringLiteral("schema")}) || !t.q.next())
    return 0;
  return t.q.value(0).toInt();
}

// Whether the open database is empty (new) or this program's archive; a database with tables of its
// own but no mark of ours belongs to another program and is left alone.
bool TArchiveStore::CheckForeign(bool& empty) {
  QSqlDatabase db = d_->Db();
  TQuery t(db);
  // a damaged or non-database file fails here, on its first read
  const QString listTables = d_->postgres
      ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()")
      : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!t.Run(listTables))
    return Fail(QStringLiteral("Архив %1 повреждён или не является базой данных").arg(location_.Display()), t.error);
  QStringList tables;
  while (t.q.next()) tables << t.q.value(0).toString();
  empty = tables.isEmpty();
  if (empty) return true;
  // The table list is consulted before the mark is read: a select on a missing table fails, and in
  // PostgreSQL a failed statement makes the rest of the transaction unusable.
  TQuery mark(db);
  if (!tables.contains(QStringLiteral("archive_info")) ||
      !mark.Run(QStringLiteral("SELECT value FROM archive_info WHERE key = ?"), {QStringLiteral("application")}) ||
      !mark.q.next() || mark.q.value(0).toString() != kApplicationMark)
    return Fail(QStringLiteral("%1 не является архивом обслуживания этой программы; он оставлен без изменений")
                    .arg(location_.Display()), {});
  return true;
}

namespace {

// Whether an SQLite file has its schema still to be made or brought up to date (or cannot be read).
bool SchemaBehind(const QSqlDatabase& db) {
  // A new file has no archive_info, so the prepare already fails and the answer is true. The comma
  // expression binds the value and then runs the query within the one condition. The query ends
  // with this function, so no read of it is still open when the caller asks for the write lock.
  QSqlQuery q(db);
  return !q.prepare(QStringLiteral("SELECT value FROM archive_info WHERE key = ?")) ||
         (q.addBindValue(QStringLiteral("schema")), !q.exec()) || !q.next() || q.value(0).toInt() < kArchiveSchemaVersion;
}

}  // namespace

bool TArchiveStore::Migrate() {
  QSqlDatabase db = d_->Db();
  // SQLite: two programs making a new file's schema at once would both read it first, and the one
  // whose read cannot turn into a write is refused at once ("database is locked") instead of
  // waiting. A schema to be written is therefore begun under the write lock, which waits for the
  // other; an archive already up to date is opened without it (a read-only file stays readable).
  bool begun = !d_->postgres && SchemaBehind(db) && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
  if (!begun && !db.transaction()) return Fail(QStringLiteral("Архив %1 недоступен").arg(location_.Display()), db.lastError().text());
  // The detail is passed in as finished text, so the rollback cannot replace the database's
  // message before Fail records it.
  auto rollback = [&](const QString& what, const QString& detail) {
    db.rollback();
    return Fail(what, detail);
  };
  TQuery t(db);
  // two programs opening a new company database at once: the second waits for the first's schema
  if (d_->postgres && !t.Run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {qlonglong(0x45524D41)}))
    return rollback(QStringLiteral("Архив %1 недоступен").arg(location_.Display()), t.error);
  bool empty = false;
  if (!CheckForeign(empty)) {
    db.rollback();
    return false;
  }
  // Read again under the lock, because the other program may have finished the schema while this
  // one waited. A file that looked empty to SchemaBehind can be at version 1 by now, and the loop
  // below then runs nothing.
  const int version = empty ? 0 : SchemaVersion();
  // A schema from a newer program is refused before anything is written, since this program does
  // not know what its tables mean.
  if (version > kArchiveSchemaVersion) {
    db.rollback();
    return Fail(QStringLiteral("Архив %1 создан более новой версией программы (схема %2, эта программа знает схему %3); "
                               "обновите программу")
                    .arg(location_.Display()).arg(version).arg(kArchiveSchemaVersion), {});
  }
  const QString blob = d_->postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
  // The list has to stay in rising order of version, as each step builds on the tables the earlier
  // ones made. All steps share the one transaction, so a failing statement takes the database back
  // to the version it had.
  for (const TMigration& m : Migrations()) {
    if (m.version <= version) continue;
    for (QString sql : m.statements) {
      sql.replace(QStringLiteral("%BLOB%"), blob);
      if (!t.Run(sql))
        return rollback(QStringLiteral("Схема архива %1 не обновлена до версии %2").arg(location_.Display()).arg(m.version), t.error);
    }
  }
  // Skipped when the schema is current, so opening such an archive writes nothing. The mark is
  // written in the same transaction as the tables; CheckForeign would refuse a database that had
  // the tables without it.
  if (version < kArchiveSchemaVersion) {
    const QString upsert = QStringLiteral(
        "INSERT INTO archive_info (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    if (!t.Run(upsert, {QStringLiteral("application"), kApplicationMark}) ||
        !t.Run(upsert, {QStringLiteral("schema"), QString::number(kArchiveSchemaVersion)}))
      return rollback(QStringLiteral("Схема архива %1 не записана").arg(location_.Display()), t.error);
  }
  if (!db.commit()) return rollback(QStringLiteral("Схема архива %1 не записана").arg(location_.Display()), db.lastError().text());
  return true;
}

bool TArchiveStore::BeginBatch() {
  QSqlDatabase db = d_->Db();
  // Batches do not nest; the one already open is left as it is and stays the duty of whoever began
  // it.
  if (d_->inBatch) return Fail(QStringLiteral("Архив: транзакция уже начата"), {});
  // SQLite: the write lock taken at once, so that a second program writing waits its turn (the
  // busy timeout) instead of failing when a read in the batch would have to become a write
  bool ok = false;
  if (d_->postgres) {
    ok = db.transaction();
  } else {
    QSqlQuery q(db);
    ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
  }
  if (!ok) return Fail(QStringLiteral("Архив %1 недоступен").arg(location_.Display()), db.lastError().text());
  d_->inBatch = true;
  return true;
}

bool TArchiveStore::CommitBatch() {
  QSqlDatabase db = d_->Db();
  if (!d_->inBatch) return Fail(QStringLiteral("Архив: транзакция не начата"), {});
  bool ok = false;
  QString detail;
  if (d_->postgres) {
    ok = db.commit();
    detail = db.lastError().text();
  } else {
    QSqlQuery q(db);
    ok = q.exec(QStringLiteral("COMMIT"));
    detail = q.lastError().text();
  }
  if (!ok) return Fail(QStringLiteral("Запись в архив %1 не завершена").arg(location_.Display()), detail);
  // Cleared only after a successful commit, so that after a failed one RollbackBatch still finds
  // the batch and ends the transaction.
  d_->inBatch = false;
  return true;
}

void TArchiveStore::RollbackBatch() {
  // Makes the call harmless when no batch is open, so an error path need not know how far it came.
  if (!d_->inBatch) return;
  d_->inBatch = false;
  QSqlDatabase db = d_->Db();
  if (d_->postgres) {
    db.rollback();
  } else {
    QSqlQuery q(db);
    q.exec(QStringLiteral("ROLLBACK"));
  }
}

// Finds the crane by its key or creates it, and returns its id. The insert does nothing when the
// key exists, and the select then returns whichever row is there, so two programs adding the same
// crane at once end with the same id. A row that already exists is not updated: its name and
// search text stay as first recorded. Empty on failure.
QString TArchiveStore::EnsureCrane(const TCraneIdentity& c) {
  TQuery t(d_->Db());
  const QString key = c.Key();
  if (!t.Run(QStringLiteral("INSERT INTO cranes (id, crane_key, registration, crane_factory, limiter_factory, name, "
                            "data_version, identified, search_text, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                            "ON CONFLICT (crane_key) DO NOTHING"),
             {NewId(), key, Text(c.registration.trimmed()), Text(c.craneFactory.trimmed()), Text(c.limiterFactory.trimmed()),
              Text(c.name.trimmed()), Number(c.dataVersion), c.Identified() ? 1 : 0, SearchText(c),
              ArchiveTime(QDateTime::currentDateTimeUtc())})) {
    Fail(QStringLiteral("Кран не записан в архив"), t.error);
    return {};
  }
  if (!t.Run(QStringLiteral("SELECT id FROM cranes WHERE crane_key = ?"), {key}) || !t.q.next()) {
    Fail(QStringLiteral("Кран не найден в архиве"), t.error);
    return {};
  }
  return t.q.value(0).toString();
}

bool TArchiveStore::JoinCrane(const QString& fromId, const QString& intoId) {
  const std::optional<TCraneRow> from = Crane(fromId);
  const std::optional<TCraneRow> into = Crane(intoId);
  if (!from || !into) return Fail(QStringLiteral("Кран не найден в архиве"), from ? intoId : fromId);
  if (from->id == into->id) return Fail(QStringLiteral("Кран не присоединяется к самому себе"), {});
  // Only a crane known by name alone may be merged away; one with numbers of its own has a lasting
  // identity.
  if (from->identified)
    return Fail(QStringLiteral("Присоединить можно только неопознанный кран"), from->identity.name);
  if (!BeginBatch()) return false;
  TQuery moved(d_->Db()), removed(d_->Db());
  // The visits move first, because they refer to the crane row about to be deleted. The chain
  // stops at the first failure, and the commit is part of it, so either both changes stand or
  // neither does. The delete repeats the identified test in case the row changed since it was read
  // above.
  if (moved.Run(QStringLiteral("UPDATE visits SET crane_id = ? WHERE crane_id = ?"), {into->id, from->id}) &&
      removed.Run(QStringLiteral("DELETE FROM cranes WHERE id = ? AND identified = 0"), {from->id}) && CommitBatch())
    return true;
  // Gathered before the rollback and the closing Fail, which overwrites error_. At most one of the
  // two queries has a message, and if neither has, it was the commit that failed.
  QString detail = moved.error.isEmpty() ? removed.error : moved.error;
  if (detail.isEmpty()) detail = error_;  // the commit's
  RollbackBatch();
  return Fail(QStringLiteral("Кран не присоединён"), detail);
}

QString TArchiveStore::IdentifiedCraneByName(const QString& name, uint32_t dataVersion) {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT id FROM cranes WHERE identified = 1 AND name = ? AND data_version = ?"),
             {Text(name.trimmed()), Number(dataVersion)}))
    return {};
  QStringList ids;
  while (t.q.next()) ids << t.q.value(0).toString();
  // A name and data version shared by two identified cranes say nothing certain, so only a single
  // match is returned. None, several and a failed query all give an empty string.
  return ids.size() == 1 ? ids.first() : QString();
}

// A new id is written back into the caller's row for the snapshots and journal lines to refer to.
// With an id already stored the insert does nothing and still succeeds, leaving the stored visit
// as it was. A visit still running has NULL as its end, and an unread clock is NULL too, so that
// it differs from a clock reading of 0.
bool TArchiveStore::AddVisit(TVisitRow& v) {
  if (v.id.isEmpty()) v.id = NewId();
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("INSERT INTO visits (id, crane_id, started, ended, engineer, port, data_version, "
                            "instrument_clock, sent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"),
             {v.id, v.craneId, ArchiveTime(v.started), v.ended.isValid() ? QVariant(ArchiveTime(v.ended)) : QVariant(QMetaType(QMetaType::QString)),
              Text(v.engineer), Text(v.port), Number(v.dataVersion),
              v.instrumentClock ? QVariant(qlonglong(*v.instrumentClock)) : QVariant(QMetaType(QMetaType::LongLong)),
              v.sent ? 1 : 0}))
    return Fail(QStringLiteral("Посещение не записано в архив"), t.error);
  return true;
}

// Success means that the statement ran; an id not stored here changes no row and gives true as
// well.
bool TArchiveStore::EndVisit(const QString& visitId, const QDateTime& ended) {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("UPDATE visits SET ended = ? WHERE id = ?"), {ArchiveTime(ended), visitId}))
    return Fail(QStringLiteral("Конец посещения не записан в архив"), t.error);
  return true;
}

bool TArchiveStore::SetVisitClock(const QString& visitId, uint32_t clock) {
  TQuery t(d_->Db());
  // The IS NULL condition makes the first reading stick: later calls for the same visit change
  // nothing and still return true.
  if (!t.Run(QStringLiteral("UPDATE visits SET instrument_clock = ? WHERE id = ? AND instrument_clock IS NULL"),
             {qlonglong(clock), visitId}))
    return Fail(QStringLiteral("Часы прибора не записаны в архив"), t.error);
  return true;
}

QString TArchiveStore::AddSnapshot(const QString& visitId, const QString& kind, uint32_t address,
                                   const QByteArray& bytes, const QDateTime& taken, const QString& givenId) {
  QSqlDatabase db = d_->Db();
  // The content goes in before the snapshot, whose hash column refers to it. Bytes already known
  // are not stored again, and the snapshot simply points at the existing row. Passing an id that
  // is already stored adds nothing and returns that id, so a repeated write is harmless.
  const QString hash = ContentHash(bytes);
  const QString id = givenId.isEmpty() ? NewId() : givenId;
  TQuery t(db);
  // the content and its snapshot together; inside a batch the batch's transaction holds both
  const bool own = !d_->inBatch;
  if (own && !db.transaction()) {
    Fail(QStringLiteral("Снимок не записан в архив"), db.lastError().text());
    return {};
  }
  if (!t.Run(QStringLiteral("INSERT INTO contents (hash, bytes) VALUES (?, ?) ON CONFLICT (hash) DO NOTHING"), {hash, bytes}) ||
      !t.Run(QStringLiteral("INSERT INTO snapshots (id, visit_id, taken, kind, address, length, hash) VALUES (?, ?, ?, ?, ?, ?, ?) "
                            "ON CONFLICT (id) DO NOTHING"),
             {id, visitId, ArchiveTime(taken), Text(kind), Number(address), Number(uint32_t(bytes.size())), hash}) ||
      (own && !db.commit())) {
    // An empty statement error means that both inserts ran and the commit failed. The text is
    // taken before the rollback can change it. Inside a batch nothing is undone here; that is left
    // to the batch's owner.
    const QString e = t.error.isEmpty() ? db.lastError().text() : t.error;
    if (own) db.rollback();
    Fail(QStringLiteral("Снимок не записан в архив"), e);
    return {};
  }
  return id;
}

// An empty before is stored as NULL, meaning that the earlier bytes are not known. The after
// column does not allow NULL, so a null array is replaced by an empty one that is not null. Like
// AddVisit, it fills in a missing id and leaves a line already stored alone.
bool TArchiveStore::AddJournal(TJournalRow& r) {
  if (r.id.isEmpty()) r.id = NewId();
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("INSERT INTO journal (id, visit_id, seq, at, address, length, before_bytes, after_bytes, "
                            "fields, origin, ok, failure) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                            "ON CONFLICT (id) DO NOTHING"),
             {r.id, r.visitId, r.seq, ArchiveTime(r.at), Number(r.address), Number(r.length),
              r.before.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.before),
              QVariant(r.after.isNull() ? QByteArray("") : r.after), Text(r.fields), Text(r.origin), r.ok ? 1 : 0,
              Text(r.failure)}))
    return Fail(QStringLiteral("Строка журнала не записана в архив"), t.error);
  return true;
}

namespace {

// CraneFrom reads by position, so this list and its indexes must change together; the same holds
// for the visit and snapshot lists below.
const QString kCraneColumns = QStringLiteral(
    "id, registration, crane_factory, limiter_factory, name, data_version, identified, created");

TCraneRow CraneFrom(const QSqlQuery& q) {
  TCraneRow c;
  c.id = q.value(0).toString();
  c.identity.registration = q.value(1).toString();
  c.identity.craneFactory = q.value(2).toString();
  c.identity.limiterFactory = q.value(3).toString();
  c.identity.name = q.value(4).toString();
  c.identity.dataVersion = uint32_t(q.value(5).toLongLong());
  c.identified = q.value(6).toInt() != 0;
  c.created = FromArchiveTime(q.value(7).toString());
  return c;
}

const QString kVisitColumns = QStringLiteral(
    "id, crane_id, started, ended, engineer, port, data_version, instrument_clock, sent");

TVisitRow VisitFrom(const QSqlQuery& q) {
  TVisitRow v;
  v.id = q.value(0).toString();
  v.craneId = q.value(1).toString();
  v.started = FromArchiveTime(q.value(2).toString());
  // A NULL end reads as an empty text and so becomes an invalid time, the sign of a visit not
  // ended.
  v.ended = FromArchiveTime(q.value(3).toString());
  v.engineer = q.value(4).toString();
  v.port = q.value(5).toString();
  v.dataVersion = uint32_t(q.value(6).toLongLong());
  // Tested for NULL first, since the conversion would turn it into 0, which is also a possible
  // reading.
  if (!q.value(7).isNull()) v.instrumentClock = uint32_t(q.value(7).toLongLong());
  v.sent = q.value(8).toInt() != 0;
  return v;
}

const QString kSnapshotColumns = QStringLiteral("id, visit_id, taken, kind, address, length, hash");

TSnapshotRow SnapshotFrom(const QSqlQuery& q) {
  TSnapshotRow s;
  s.id = q.value(0).toString();
  s.visitId = q.value(1).toString();
  s.taken = FromArchiveTime(q.value(2).toString());
  s.kind = q.value(3).toString();
  s.address = uint32_t(q.value(4).toLongLong());
  s.length = uint32_t(q.value(5).toLongLong());
  s.hash = q.value(6).toString();
  return s;
}

}  // namespace

// An empty search lists the whole table. The search text is bound and not put into the statement,
// so its own percent signs reach ContainsPattern's escaping and nothing else. An empty list means
// no match or a failure; the failure leaves its text in error_.
QList<TCraneRow> TArchiveStore::Cranes(const QString& search) {
  QList<TCraneRow> out;
  TQuery t(d_->Db());
  const bool ok = search.isEmpty()
      ? t.Run(QStringLiteral("SELECT %1 FROM cranes ORDER BY name, registration").arg(kCraneColumns))
      : t.Run(QStringLiteral("SELECT %1 FROM cranes WHERE search_text LIKE ? ESCAPE '\\' ORDER BY name, registration")
                  .arg(kCraneColumns), {ContainsPattern(search)});
  if (!ok) {
    Fail(QStringLiteral("Список кранов не прочитан"), t.error);
    return out;
  }
  while (t.q.next()) out << CraneFrom(t.q);
  return out;
}

// Tries the id, then the registration number, then the name, and returns at the first step that
// finds something, so a crane registered as 12 is preferred to another one named 12. Names can
// repeat, so the list may hold several cranes and the choice is left to the caller.
QList<TCraneRow> TArchiveStore::FindCranes(const QString& what) {
  QList<TCraneRow> out;
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT %1 FROM cranes WHERE id = ? ORDER BY created").arg(kCraneColumns), {what}))
    return out;
  while (t.q.next()) out << CraneFrom(t.q);
  if (!out.isEmpty()) return out;
  // the registration number, then the name, each compared in any case
  const QList<TCraneRow> holding = Cranes(what);
  for (const TCraneRow& c : holding)
    if (c.identity.registration.compare(what, Qt::CaseInsensitive) == 0) out << c;
  if (!out.isEmpty()) return out;
  for (const TCraneRow& c : holding)
    if (c.identity.name.compare(what, Qt::CaseInsensitive) == 0) out << c;
  return out;
}

// No value stands for an unknown id and for a failed query alike; Visit and Snapshot answer in the
// same way.
std::optional<TCraneRow> TArchiveStore::Crane(const QString& id) {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT %1 FROM cranes WHERE id = ?").arg(kCraneColumns), {id}) || !t.q.next()) return {};
  return CraneFrom(t.q);
}

QList<TVisitRow> TArchiveStore::Visits(const QString& craneId) {
  QList<TVisitRow> out;
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT %1 FROM visits WHERE crane_id = ? ORDER BY started").arg(kVisitColumns), {craneId})) {
    Fail(QStringLiteral("Посещения не прочитаны"), t.error);
    return out;
  }
  while (t.q.next()) out << VisitFrom(t.q);
  return out;
}

std::optional<TVisitRow> TArchiveStore::Visit(const QString& id) {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT %1 FROM visits WHERE id = ?").arg(kVisitColumns), {id}) || !t.q.next()) return {};
  return VisitFrom(t.q);
}

// The id settles the order of snapshots taken in the same millisecond, so that repeated calls list
// them alike.
QList<TSnapshotRow> TArchiveStore::Snapshots(const QString& visitId) {
  QList<TSnapshotRow> out;
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT %1 FROM snapshots WHERE visit_id = ? ORDER BY taken, id").arg(kSnapshotColumns), {visitId})) {
    Fail(QStringLiteral("Снимки не прочитаны"), t.error);
    return out;
  }
  while (t.q.next()) out << SnapshotFrom(t.q);
  return out;
}

std::optional<TSnapshotRow> TArchiveStore::Snapshot(const QString& id) {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT %1 FROM snapshots WHERE id = ?").arg(kSnapshotColumns), {id}) || !t.q.next()) return {};
  return SnapshotFrom(t.q);
}

// The bytes are reached through the hash, as snapshots with equal content share them. No value
// means not found or not readable, which differs from a snapshot that is present but empty.
std::optional<QByteArray> TArchiveStore::SnapshotBytes(const QString& id) {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT c.bytes FROM snapshots s JOIN contents c ON c.hash = s.hash WHERE s.id = ?"), {id}) ||
      !t.q.next())
    return {};
  return t.q.value(0).toByteArray();
}

QList<TJournalRow> TArchiveStore::Journal(const QString& visitId) {
  QList<TJournalRow> out;
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT id, visit_id, seq, at, address, length, before_bytes, after_bytes, fields, origin, ok, "
                            "failure FROM journal WHERE visit_id = ? ORDER BY seq"), {visitId})) {
    Fail(QStringLiteral("Журнал не прочитан"), t.error);
    return out;
  }
  while (t.q.next()) {
    TJournalRow r;
    r.id = t.q.value(0).toString();
    r.visitId = t.q.value(1).toString();
    r.seq = t.q.value(2).toInt();
    r.at = FromArchiveTime(t.q.value(3).toString());
    r.address = uint32_t(t.q.value(4).toLongLong());
    r.length = uint32_t(t.q.value(5).toLongLong());
    // A NULL before comes back as an empty array, the form in which AddJournal accepts it, so a
    // copied line keeps its meaning.
    r.before = t.q.value(6).toByteArray();
    r.after = t.q.value(7).toByteArray();
    r.fields = t.q.value(8).toString();
    r.origin = t.q.value(9).toString();
    r.ok = t.q.value(10).toInt() != 0;
    r.failure = t.q.value(11).toString();
    out << r;
  }
  return out;
}

// Gives -1 for an unknown table or a failed query, so that 0 can only mean an empty table.
qint64 TArchiveStore::CountRows(const QString& table) {
  static const QStringList tables{QStringLiteral("cranes"), QStringLiteral("visits"), QStringLiteral("snapshots"),
                                  QStringLiteral("contents"), QStringLiteral("journal")};
  if (!tables.contains(table)) return -1;  // a table name cannot be bound: only the archive's own
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !t.q.next()) return -1;
  return t.q.value(0).toLongLong();
}

QList<TVisitRow> TArchiveStore::UnsentVisits() {
  // Cleared so that SyncArchive can tell an empty list from a failed query: after this call error_
  // holds text only if this query failed.
  error_.clear();
  QList<TVisitRow> out;
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("SELECT %1 FROM visits WHERE sent = 0 ORDER BY started").arg(kVisitColumns))) {
    Fail(QStringLiteral("Неотправленные посещения не прочитаны"), t.error);
    return out;
  }
  while (t.q.next()) out << VisitFrom(t.q);
  return out;
}

bool TArchiveStore::MarkSent(const QString& visitId) {
  TQuery t(d_->Db());
  if (!t.Run(QStringLiteral("UPDATE visits SET sent = 1 WHERE id = ?"), {visitId}))
    return Fail(QStringLiteral("Посещение не отмечено как отправленное"), t.error);
  return true;
}

// Copies a visit with its crane, snapshots and journal into this store in one transaction, so a
// failure leaves nothing half sent. It begins that transaction itself and so must be called
// outside a batch. Rows keep the ids they have in the source, which is how a second copy
// recognises what is already here. The source is only read; marking the visit as sent there is the
// caller's step.
bool TArchiveStore::CopyVisitFrom(TArchiveStore& source, const QString& visitId) {
  std::optional<TVisitRow> visit = source.Visit(visitId);
  if (!visit) return Fail(QStringLiteral("Посещение %1 не найдено").arg(visitId), source.LastError());
  std::optional<TCraneRow> crane = source.Crane(visit->craneId);
  if (!crane) return Fail(QStringLiteral("Кран посещения %1 не найден").arg(visitId), source.LastError());
  const QList<TSnapshotRow> snapshots = source.Snapshots(visitId);
  QList<TJournalRow> journal = source.Journal(visitId);
  QSqlDatabase db = d_->Db();
  if (!db.transaction()) return Fail(QStringLiteral("Посещение не отправлено"), db.lastError().text());
  // Each failing step has put its text into error_ before this runs, so false is all that is left
  // to return.
  auto rollback = [&] {
    db.rollback();
    return false;
  };
  // the crane may be known here under another id (recorded by another engineer): the visit joins it
  const QString craneId = EnsureCrane(crane->identity);
  if (craneId.isEmpty()) return rollback();
  // A copy is changed, not the source's row. It is marked as sent, so the visit does not count as
  // waiting in the store it has just reached.
  TVisitRow v = *visit;
  v.craneId = craneId;
  v.sent = true;
  if (!AddVisit(v)) return rollback();
  TQuery t(db);
  // a visit begun there before the company database was lost ends as it ended here
  if (v.ended.isValid() &&
      !t.Run(QStringLiteral("UPDATE visits SET ended = ? WHERE id = ? AND ended IS NULL"), {ArchiveTime(v.ended), v.id})) {
    Fail(QStringLiteral("Посещение не отправлено"), t.error);
    return rollback();
  }
  // The rows are inserted directly because AddSnapshot would see no batch and try to begin a
  // second transaction inside this one. The contents are fetched one snapshot at a time, so only
  // one is held in memory, and the source's hash is reused without computing it again.
  for (const TSnapshotRow& s : snapshots) {
    const std::optional<QByteArray> bytes = source.SnapshotBytes(s.id);
    if (!bytes) {
      Fail(QStringLiteral("Снимок %1 не прочитан").arg(s.id), source.LastError());
      return rollback();
    }
    if (!t.Run(QStringLiteral("INSERT INTO contents (hash, bytes) VALUES (?, ?) ON CONFLICT (hash) DO NOTHING"), {s.hash, *bytes}) ||
        !t.Run(QStringLiteral("INSERT INTO snapshots (id, visit_id, taken, kind, address, length, hash) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"),
               {s.id, v.id, ArchiveTime(s.taken), Text(s.kind), Number(s.address), Number(s.length), s.hash})) {
      Fail(QStringLiteral("Снимок не отправлен"), t.error);
      return rollback();
    }
  }
  for (TJournalRow& r : journal)
    if (!AddJournal(r)) return rollback();
  if (!db.commit()) {
    Fail(QStringLiteral("Посещение не отправлено"), db.lastError().text());
    return rollback();
  }
  return true;
}

// Sends the waiting visits oldest first and returns how many went, or -1 with the reason in error.
// It stops at the first failure, and the visits sent before it stay marked: with three waiting and
// the second failing, the result is -1 and the next call begins with the second.
int SyncArchive(TArchiveStore& local, TArchiveStore& remote, QString& error) {
  const QList<TVisitRow> unsent = local.UnsentVisits();
  // An empty list alone is no failure and leads to a result of 0; only together with an error text
  // does it mean that the local store could not be read.
  if (!local.LastError().isEmpty() && unsent.isEmpty()) {
    error = local.LastError();
    return -1;
  }
  int sent = 0;
  for (const TVisitRow& v : unsent) {
    // sent there first, marked here after: a cut between the two sends it again, and the copy
    // leaves what is there already
    if (!remote.CopyVisitFrom(local, v.id)) {
      error = remote.LastError();
      return -1;
    }
    if (!local.MarkSent(v.id)) {
      error = local.LastError();
      return -1;
    }
    ++sent;
  }
  return sent;
}

}  // namespace erm
