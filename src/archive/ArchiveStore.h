#pragma once
// The service archive's store: cranes, visits, snapshots of instrument memory (each distinct content
// kept once, by its hash) and the journal of writes, in one schema on SQLite (the engineer's own file)
// and on PostgreSQL (a company's database). Every key is a UUID, so records made apart (a laptop in
// the field, the company's server) can be joined without renumbering. Every value reaches the
// database bound, never inside the text of a statement. Qt Core and Qt SQL only.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace erm {

// The schema this program writes. A database of a later schema is refused: its newer program may rely
// on rows this one would leave out.
inline constexpr int kArchiveSchemaVersion = 1;

// Where the archive is: an SQLite file, or a PostgreSQL database named by a libpq URL
// ("postgresql://[user@][host][:port]/dbname[?keyword=value&...]"; host may be a socket folder,
// given percent-encoded or as ?host=/folder). The password never comes in the URL: libpq takes it
// from the user's .pgpass or service file itself.
struct TArchiveLocation {
  enum class Kind { SQLite, PostgreSQL };
  Kind kind = Kind::SQLite;
  QString file;  // SQLite
  QString host;  // PostgreSQL: the fields libpq gets one by one
  QString dbName;
  QString user;
  int port = -1;
  QStringList options;  // further libpq keywords as keyword='value'
  // What messages show of it: the file, or the URL as given (it holds no password).
  QString Display() const;
};
// FILE or a postgresql:// / postgres:// URL. False with a message for a URL that cannot be used
// (one that carries a password, an unknown form).
bool ParseArchiveLocation(const QString& text, TArchiveLocation& location, QString& error);
// The embedded archive: archive.sqlite in the program's data folder (~/.local/share/erm-service/erm-service/
// on Linux), the same for the window program and ermctl.
QString DefaultArchiveFile();

// What identifies a crane: the logger identification's registration number and factory numbers;
// where all three are empty, the crane name and data version (an entry marked not identified).
struct TCraneIdentity {
  QString registration;
  QString craneFactory;
  QString limiterFactory;
  QString name;
  uint32_t dataVersion = 0;
  bool Identified() const;
  // The one text that finds the crane's entry again (unique in the archive).
  QString Key() const;
};

struct TCraneRow {
  QString id;
  TCraneIdentity identity;
  bool identified = false;
  QDateTime created;
};

struct TVisitRow {
  QString id;
  QString craneId;
  QDateTime started;
  QDateTime ended;  // invalid while the visit goes on (or when it was cut)
  QString engineer;
  QString port;
  uint32_t dataVersion = 0;
  std::optional<uint32_t> instrumentClock;  // PackedDateTime read at the connection
  bool sent = true;  // false: recorded locally while the company database was out of reach
};

struct TSnapshotRow {
  QString id;
  QString visitId;
  QDateTime taken;
  QString kind;  // "as found", "backup", "restore", "logger", "on request" ...
  uint32_t address = 0;
  uint32_t length = 0;
  QString hash;  // SHA-256 of the bytes, hex
};

struct TJournalRow {
  QString id;
  QString visitId;
  int seq = 0;  // order within the visit
  QDateTime at;
  uint32_t address = 0;
  uint32_t length = 0;
  QByteArray before;  // empty where the session did not know them
  QByteArray after;
  QString fields;  // the field names the write touched
  QString origin;  // what made it
  bool ok = true;
  QString failure;  // why it failed
};

class TArchiveStore {
 public:
  TArchiveStore();
  ~TArchiveStore();
  TArchiveStore(const TArchiveStore&) = delete;
  TArchiveStore& operator=(const TArchiveStore&) = delete;

  // Opens the archive, creating the schema in a new or empty one and bringing an older one up to
  // date. Refuses, without changing it, a file that is no database, a database of another program
  // and one of a newer schema. LastError() tells why.
  bool Open(const TArchiveLocation& location);
  void Close();
  bool IsOpen() const;
  const TArchiveLocation& Location() const { return location_; }
  const QString& LastError() const { return error_; }
  // Forgets the last failure, so that a reader can tell whether its next query failed.
  void ClearError() { error_.clear(); }
  int SchemaVersion();

  // Makes the calls until CommitBatch one transaction, so that a visit's lines cost the disk one
  // write instead of one each; AddSnapshot, which keeps a transaction of its own, joins it. On a
  // failure inside the batch the caller rolls it back: nothing of it is kept.
  bool BeginBatch();
  bool CommitBatch();
  void RollbackBatch();

  // The crane's entry, made when it has none; empty on failure. Two programs at once find one entry.
  QString EnsureCrane(const TCraneIdentity& identity);
  // A visit (its id given or made here).
  bool AddVisit(TVisitRow& visit);
  bool EndVisit(const QString& visitId, const QDateTime& ended);
  // The instrument's clock of a visit whose row was written before the clock was read.
  bool SetVisitClock(const QString& visitId, uint32_t clock);
  // A snapshot of memory at address; identical bytes are stored once. Returns its id (empty on failure).
  QString AddSnapshot(const QString& visitId, const QString& kind, uint32_t address, const QByteArray& bytes,
                      const QDateTime& taken, const QString& id = {});
  // The one identified crane of this name and data version (a visit that never read the logger's
  // identification joins it); empty when there is none or more than one.
  QString IdentifiedCraneByName(const QString& name, uint32_t dataVersion);
  bool AddJournal(TJournalRow& row);
  // The engineer's join of a crane known by its name only to the crane it is: the visits of from
  // become visits of into and from's entry goes, in one transaction. Refused for an identified from
  // (two identifications are two cranes) and for a crane joined to itself.
  bool JoinCrane(const QString& fromId, const QString& intoId);

  // Cranes whose name, registration or factory numbers hold text (any case); all when text is empty.
  QList<TCraneRow> Cranes(const QString& search = {});
  // A crane by its id, registration number or name (exactly, any case).
  QList<TCraneRow> FindCranes(const QString& idOrNumberOrName);
  std::optional<TCraneRow> Crane(const QString& id);
  QList<TVisitRow> Visits(const QString& craneId);
  std::optional<TVisitRow> Visit(const QString& id);
  QList<TSnapshotRow> Snapshots(const QString& visitId);
  std::optional<TSnapshotRow> Snapshot(const QString& id);
  std::optional<QByteArray> SnapshotBytes(const QString& id);
  QList<TJournalRow> Journal(const QString& visitId);

  // The visits recorded here while the company database was out of reach, and marking one as sent.
  QList<TVisitRow> UnsentVisits();
  bool MarkSent(const QString& visitId);

  // Copies one visit of another archive with everything it holds (its crane by identity, its
  // snapshots and journal) in one transaction; what is there already is left as it is, so a copy cut
  // and made again doubles nothing.
  bool CopyVisitFrom(TArchiveStore& source, const QString& visitId);

  // The number of rows of one of the archive's tables (cranes, visits, snapshots, contents, journal);
  // -1 for any other name or on failure.
  qint64 CountRows(const QString& table);

 private:
  struct Impl;
  bool Fail(const QString& what, const QString& detail);
  bool Migrate();
  bool CheckForeign(bool& empty);

  Impl* d_;
  TArchiveLocation location_;
  QString error_;
};

// Sends every unsent visit of local into remote and marks it sent there; a sync cut at any point
// leaves each visit either sent or still waiting, and sending it again doubles nothing. Returns the
// number sent; -1 with error when one failed (the rest wait for the next sync).
int SyncArchive(TArchiveStore& local, TArchiveStore& remote, QString& error);

// The SHA-256 of bytes, hex, as the snapshots name their content.
QString ContentHash(const QByteArray& bytes);
// A moment as the archive keeps it: UTC with milliseconds ("2027-01-01T20:35:24.123Z"), so that the
// text orders as the time on both databases.
QString ArchiveTime(const QDateTime& t);
QDateTime FromArchiveTime(const QString& text);

}  // namespace erm
