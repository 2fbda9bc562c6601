// The service archive at a company's size: 5,000 cranes with 20 visits each (every visit a snapshot
// of the adjustment area as found, its bytes differing from every other's, and a few journal lines),
// generated on SQLite and on a private PostgreSQL server started as the archive tests start it. On
// each it times what the engineer waits for: the crane search, a crane's visit list, and recording a
// visit (a snapshot and 20 journal lines) through the store and through the recorder's writer thread;
// then the live poll's rate against the virtual instrument pacing 19200 baud, with the archive
// recording and without it. Exits 1 when a figure misses its target.
//   build/bench/archive_bench [--cranes N] [--visits N] [--sqlite-only] [--no-poll]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

#include "PrivatePostgres.h"
#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveStore.h"
#include "instrument/VirtualInstrument.h"
#include "link/Bytes.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "session/Session.h"

namespace {

using namespace erm;

constexpr double kQueryTargetMs = 50;
constexpr double kRecordTargetMs = 30;
constexpr double kPollTolerance = 0.01;
constexpr int kJournalPerGeneratedVisit = 5;
constexpr int kJournalPerRecordedVisit = 20;
constexpr int kRepeats = 20;

bool g_missed = false;

QString Id() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

struct Timing {
  double median = 0;
  double max = 0;
};

Timing Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

// A figure with its target (0: none, shown for what it tells).
void Report(const char* backend, const QString& what, const Timing& t, double target, const QString& note = {}) {
  const bool missed = target > 0 && t.median > target;
  if (missed) g_missed = true;
  std::printf("  %-10s %-52s median %8.2f ms  max %8.2f ms  %s%s\n", backend, qPrintable(what), t.median, t.max,
              target > 0 ? qPrintable(QStringLiteral("target < %1 ms %2").arg(target).arg(missed ? "MISSED" : "ok")) : "",
              qPrintable(note));
  std::fflush(stdout);
}

Timing TimeRepeated(int repeats, const std::function<void()>& fn) {
  std::vector<double> ms;
  for (int i = 0; i < repeats; ++i) {
    QElapsedTimer t;
    t.start();
    fn();
    ms.push_back(double(t.nsecsElapsed()) * 1e-6);
  }
  return Summarise(ms);
}

// ---- the generated archive ---------------------------------------------------------------------

const char* const kModels[] = {"КС-55713", "КС-45717", "КС-35714", "КС-6476",  "КС-55729", "МКТ-25",  "КС-54711",
                               "КС-3577",  "КС-65719", "КС-4572",  "ТГ-124",   "ТГ-321",   "КС-55732", "КС-45719",
                               "МКАТ-40",  "КС-5576",  "КС-6973",  "КС-55715", "ТГ-503",   "КС-3579"};
constexpr int kModelCount = int(sizeof(kModels) / sizeof(kModels[0]));

// Every 50th crane has no logger identification: it is kept by its name and data version.
bool IdentifiedCrane(int i) { return i % 50 != 49; }

TCraneIdentity GeneratedCrane(int i, uint32_t dataVersion) {
  TCraneIdentity c{QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), {}, 0};  // not NULL in the table
  const QString model = QString::fromUtf8(kModels[i % kModelCount]);
  c.dataVersion = dataVersion;
  if (!IdentifiedCrane(i)) {
    c.name = QStringLiteral("%1 без номера %2").arg(model).arg(i);
    return c;
  }
  c.name = QStringLiteral("%1-%2").arg(model).arg(i % 7 + 1);
  c.registration = QStringLiteral("РН-%1").arg(i + 1, 5, 10, QChar('0'));
  c.craneFactory = QString::number(100000 + i * 7);
  c.limiterFactory = QStringLiteral("Л%1").arg(20000 + i);
  return c;
}

// The adjustment area of a visit: the profile's with the crane's and the visit's numbers in its last
// bytes, so that no two visits share their content.
QByteArray VisitArea(const QByteArray& base, int crane, int visit) {
  QByteArray a = base;
  const int at = a.size() - 8;
  std::memcpy(a.data() + at, &crane, 4);
  std::memcpy(a.data() + at + 4, &visit, 4);
  return a;
}

QString Time(qint64 msSinceBase) {
  static const QDateTime base = QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
  return ArchiveTime(base.addMSecs(msSinceBase));
}

// A database connection of the bench's own on the archive (the store's is its own).
QSqlDatabase OpenRaw(const TArchiveLocation& l, const QString& name) {
  QSqlDatabase db = QSqlDatabase::addDatabase(l.kind == TArchiveLocation::Kind::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
  if (l.kind == TArchiveLocation::Kind::SQLite) {
    db.setDatabaseName(l.file);
  } else {
    db.setHostName(l.host);
    db.setDatabaseName(l.dbName);
    db.setUserName(l.user);
    if (l.port > 0) db.setPort(l.port);
  }
  if (!db.open()) std::fprintf(stderr, "cannot open the archive: %s\n", qPrintable(db.lastError().text()));
  return db;
}

struct Generated {
  QList<QString> craneIds;
  QList<QString> registrations;
};

// The archive filled with prepared statements in a few large transactions, as the store's schema
// holds them (the crane's search text as the store makes it: its texts in lower case, one a line).
bool Generate(const TArchiveLocation& location, int cranes, int visits, const QByteArray& area, Generated& out) {
  bool ok = true;
  {
    QSqlDatabase db = OpenRaw(location, QStringLiteral("bench-generate"));
    if (!db.isOpen()) return false;
    if (location.kind == TArchiveLocation::Kind::SQLite) QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // the statements end before their connection closes
    auto crane = std::make_unique<QSqlQuery>(db), visit = std::make_unique<QSqlQuery>(db),
         content = std::make_unique<QSqlQuery>(db), snapshot = std::make_unique<QSqlQuery>(db),
         journal = std::make_unique<QSqlQuery>(db);
    ok = crane->prepare(QStringLiteral("INSERT INTO cranes (id, crane_key, registration, crane_factory, limiter_factory, name, "
                                      "data_version, identified, search_text, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) &&
         visit->prepare(QStringLiteral("INSERT INTO visits (id, crane_id, started, ended, engineer, port, data_version, "
                                      "instrument_clock, sent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")) &&
         content->prepare(QStringLiteral("INSERT INTO contents (hash, bytes) VALUES (?, ?)")) &&
         snapshot->prepare(QStringLiteral("INSERT INTO snapshots (id, visit_id, taken, kind, address, length, hash) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)")) &&
         journal->prepare(QStringLiteral("INSERT INTO journal (id, visit_id, seq, at, address, length, before_bytes, after_bytes, "
                                        "fields, origin, ok, failure) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    auto run = [&ok](QSqlQuery& q, const QVariantList& values) {
      if (!ok) return;
      for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
      if (!q.exec()) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(q.lastError().text()));
        ok = false;
      }
    };
    const uint32_t dataVersion = GetU32(ConstBytes(reinterpret_cast<const uint8_t*>(area.constData()), size_t(area.size())), 0);
    // the journal's writes: a few fields of the adjustment table, as a calibration makes them
    const uint32_t journalAddr[kJournalPerGeneratedVisit] = {0x7010, 0x7014, 0x7040, 0x7044, mem::CraneName.addr};
    QStringList journalFields;
    for (uint32_t a : journalAddr) journalFields << WrittenFieldNames(a, 4);
    const qint64 day = 24LL * 3600 * 1000;
    QElapsedTimer progress;
    progress.start();
    if (!db.transaction()) return false;
    for (int i = 0; i < cranes && ok; ++i) {
      const TCraneIdentity c = GeneratedCrane(i, dataVersion);
      const QString craneId = Id();
      out.craneIds << craneId;
      out.registrations << c.registration;
      const QString search = QStringList{c.name, c.registration, c.craneFactory, c.limiterFactory}.join(QChar('\n')).toLower();
      run(*crane, {craneId, c.Key(), c.registration, c.craneFactory, c.limiterFactory, c.name, qlonglong(c.dataVersion),
                  c.Identified() ? 1 : 0, search, Time(qint64(i) * 60000)});
      for (int v = 0; v < visits && ok; ++v) {
        const qint64 start = qint64(v) * 30 * day + qint64(i) * 60000;
        const QString visitId = Id();
        run(*visit, {visitId, craneId, Time(start), Time(start + 45 * 60000), QStringLiteral("инженер %1").arg(i % 12 + 1),
                    QStringLiteral("/dev/ttyACM0"), qlonglong(dataVersion), qlonglong(start / 1000), 1});
        const QByteArray bytes = VisitArea(area, i, v);
        const QString hash = ContentHash(bytes);
        run(*content, {hash, bytes});
        run(*snapshot, {Id(), visitId, Time(start + 60000), QStringLiteral("как найдено"), qlonglong(mem::AdjustmentImageSave.addr),
                       qlonglong(bytes.size()), hash});
        for (int k = 0; k < kJournalPerGeneratedVisit; ++k) {
          const uint32_t at = journalAddr[k] - mem::AdjustmentImageSave.addr;
          QByteArray after = bytes.mid(int(at), 4);
          after[0] = char(after[0] ^ 0x5A);
          run(*journal, {Id(), visitId, k + 1, Time(start + (k + 2) * 60000), qlonglong(journalAddr[k]), 4, bytes.mid(int(at), 4),
                        after, journalFields[k], QStringLiteral("калибровка"), 1, QStringLiteral("")});
        }
      }
      if ((i + 1) % 500 == 0) {
        if (!db.commit() || !db.transaction()) ok = false;
        if (isatty(2)) std::fprintf(stderr, "\r  %d cranes, %.0f s", i + 1, double(progress.elapsed()) / 1000);
      }
    }
    if (ok && !db.commit()) ok = false;
    if (isatty(2)) std::fprintf(stderr, "\r%*s\r", 40, "");
    // a company's server keeps its statistics by autovacuum; a fresh database has none yet
    if (ok && location.kind == TArchiveLocation::Kind::PostgreSQL) QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    crane.reset(), visit.reset(), content.reset(), snapshot.reset(), journal.reset();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench-generate"));
  return ok;
}

// ---- the figures of one backend --------------------------------------------------------------------

void MeasureQueries(const char* backend, TArchiveStore& store, const Generated& g) {
  struct Search {
    QString text;
    QString what;
  };
  int pick = int(g.registrations.size() * 94 / 100);
  while (g.registrations[pick].isEmpty()) --pick;
  const QString registration = g.registrations[pick];
  const Search searches[] = {
      {registration, QStringLiteral("crane search: a registration number (%1)").arg(registration)},
      {QStringLiteral("55713"), QStringLiteral("crane search: part of a name (55713)")},
      {QStringLiteral("нет такого крана"), QStringLiteral("crane search: no match")},
  };
  for (const Search& s : searches) {
    qsizetype rows = 0;
    const Timing t = TimeRepeated(kRepeats, [&] { rows = store.Cranes(s.text).size(); });
    Report(backend, s.what, t, kQueryTargetMs, QStringLiteral("  (%1 rows)").arg(rows));
  }
  {
    qsizetype rows = 0;
    const Timing t = TimeRepeated(5, [&] { rows = store.Cranes().size(); });
    Report(backend, QStringLiteral("every crane (empty search)"), t, 0, QStringLiteral("  (%1 rows)").arg(rows));
  }
  QRandomGenerator random(4711);
  std::vector<double> ms;
  qsizetype rows = 0;
  QString someVisit;
  for (int i = 0; i < kRepeats; ++i) {
    const QString crane = g.craneIds[int(random.bounded(quint32(g.craneIds.size())))];
    QElapsedTimer t;
    t.start();
    const QList<TVisitRow> visits = store.Visits(crane);
    ms.push_back(double(t.nsecsElapsed()) * 1e-6);
    rows = visits.size();
    if (!visits.isEmpty()) someVisit = visits.last().id;
  }
  Report(backend, QStringLiteral("a crane's visit list"), Summarise(ms), kQueryTargetMs, QStringLiteral("  (%1 rows)").arg(rows));
  Report(backend, QStringLiteral("a visit's journal"), TimeRepeated(kRepeats, [&] { store.Journal(someVisit); }), 0);
  Report(backend, QStringLiteral("a visit's snapshots"), TimeRepeated(kRepeats, [&] { store.Snapshots(someVisit); }), 0);
  Report(backend, QStringLiteral("a crane by its registration number (ermctl)"),
         TimeRepeated(kRepeats, [&] { store.FindCranes(registration); }), 0);
  Report(backend, QStringLiteral("the visits not sent (start of a visit)"), TimeRepeated(kRepeats, [&] { store.UnsentVisits(); }), 0);
}

// One visit through the store's calls: each its own transaction, or all in one batch as the
// recorder's writer makes them.
void RecordThroughStore(TArchiveStore& store, const QByteArray& area, int n, bool batch) {
  if (batch) store.BeginBatch();
  TCraneIdentity c;
  c.registration = QStringLiteral("НОВ-%1").arg(n);
  c.name = QStringLiteral("КС-55713-1");
  TVisitRow v;
  v.craneId = store.EnsureCrane(c);
  v.started = QDateTime::currentDateTimeUtc();
  v.engineer = QStringLiteral("инженер");
  v.port = QStringLiteral("/dev/ttyACM0");
  store.AddVisit(v);
  store.AddSnapshot(v.id, QStringLiteral("как найдено"), mem::AdjustmentImageSave.addr, VisitArea(area, 900000 + n, 0), v.started);
  for (int k = 0; k < kJournalPerRecordedVisit; ++k) {
    TJournalRow r;
    r.visitId = v.id;
    r.seq = k + 1;
    r.at = QDateTime::currentDateTimeUtc();
    r.address = 0x7010 + uint32_t(k) * 4;
    r.length = 4;
    r.before = area.mid(0x10 + k * 4, 4);
    r.after = QByteArray(4, char(k));
    r.fields = WrittenFieldNames(r.address, 4);
    r.origin = QStringLiteral("калибровка");
    store.AddJournal(r);
  }
  store.EndVisit(v.id, QDateTime::currentDateTimeUtc());
  if (batch) store.CommitBatch();
  if (!store.LastError().isEmpty()) {
    std::fprintf(stderr, "recording failed: %s\n", qPrintable(store.LastError()));
    g_missed = true;
  }
}

// One visit through the recorder, its memory operations told as the link tells them (the link's
// own time left out): the adjustment area read whole (a snapshot) and 20 writes into it, then the
// visit's end and the wait for its writer thread. Returns the time the calling thread spent
// before the wait (what the poll's thread would pay) in callerMs.
double RecordThroughRecorder(TArchiveRecorder& recorder, const QByteArray& area, int n, double& callerMs) {
  QElapsedTimer t;
  t.start();
  recorder.BeginVisit(QStringLiteral("bench"));
  IMemoryObserver* link = MemoryObserver();
  const QByteArray bytes = VisitArea(area, 800000 + n, 0);
  link->AfterRead({mem::AdjustmentImageSave.addr, reinterpret_cast<const uint8_t*>(bytes.constData()), uint32_t(bytes.size()), true});
  for (int k = 0; k < kJournalPerRecordedVisit; ++k) {
    const uint8_t value[4] = {uint8_t(k), uint8_t(n), 0, 0};
    const uint32_t addr = 0x7010 + uint32_t(k) * 4;
    link->BeforeWrite(addr, value, 4);
    link->AfterWrite({addr, value, 4, true});
  }
  recorder.EndVisit();
  callerMs = double(t.nsecsElapsed()) * 1e-6;
  recorder.Flush();
  return double(t.nsecsElapsed()) * 1e-6;
}

void MeasureRecording(const char* backend, TArchiveStore& store, const TArchiveLocation& location,
                      const TArchiveLocation& local, const QByteArray& area) {
  const double target = location.kind == TArchiveLocation::Kind::SQLite ? kRecordTargetMs : 0;
  RecordThroughStore(store, area, -1, false);  // the statements' first use
  int n = 0;
  Report(backend, QStringLiteral("recording a visit through the store, a call a row"),
         TimeRepeated(kRepeats, [&] { RecordThroughStore(store, area, n++, false); }), 0);
  Report(backend, QStringLiteral("recording a visit through the store in one batch"),
         TimeRepeated(kRepeats, [&] { RecordThroughStore(store, area, n++, true); }), target);

  TSession session;
  TArchiveRecorder recorder(session, location, local);
  QStringList failures;
  QObject::connect(&recorder, &TArchiveRecorder::Failed, [&failures](const QString& text) { failures << text; });
  double caller = 0;
  RecordThroughRecorder(recorder, area, -1, caller);  // the writer opens the archive
  std::vector<double> total, callers;
  for (int i = 0; i < kRepeats; ++i) {
    total.push_back(RecordThroughRecorder(recorder, area, i, caller));
    callers.push_back(caller);
  }
  QCoreApplication::processEvents();
  Report(backend, QStringLiteral("recording a visit through the recorder's writer"), Summarise(total), target);
  Report(backend, QStringLiteral("  of it on the calling thread"), Summarise(callers), 0);
  if (!failures.isEmpty()) {
    std::fprintf(stderr, "the recorder failed: %s\n", qPrintable(failures.join(QStringLiteral("; "))));
    g_missed = true;
  }
}

bool RunBackend(const char* backend, const TArchiveLocation& location, const TArchiveLocation& local, int cranes,
                int visits, const QByteArray& area) {
  std::printf("%s: %s\n", backend, qPrintable(location.Display()));
  {
    TArchiveStore schema;
    if (!schema.Open(location)) {
      std::fprintf(stderr, "%s\n", qPrintable(schema.LastError()));
      return false;
    }
  }
  Generated g;
  QElapsedTimer t;
  t.start();
  if (!Generate(location, cranes, visits, area, g)) return false;
  const double seconds = double(t.elapsed()) / 1000;
  TArchiveStore store;
  if (!store.Open(location)) {
    std::fprintf(stderr, "%s\n", qPrintable(store.LastError()));
    return false;
  }
  std::printf("  generated in %.1f s: %lld cranes, %lld visits, %lld snapshots, %lld contents, %lld journal lines\n", seconds,
              store.CountRows(QStringLiteral("cranes")), store.CountRows(QStringLiteral("visits")),
              store.CountRows(QStringLiteral("snapshots")), store.CountRows(QStringLiteral("contents")),
              store.CountRows(QStringLiteral("journal")));
  std::fflush(stdout);
  MeasureQueries(backend, store, g);
  MeasureRecording(backend, store, location, local, area);
  return true;
}

// ---- the live poll -------------------------------------------------------------------------------------

// The session's own poll (its 240 ms timer restarted after each read) for a while, the crane name
// written back after every fourth tick as a dialog would write a field (tied to the ticks, so that
// every run has the same share of writes); the rate from the first tick to the last.
double PollRate(TSession& session, double seconds) {
  const QByteArray name = [] {
    QByteArray b(int(mem::CraneName.len), '\0');
    ReadMemory(mem::CraneName.addr, reinterpret_cast<uint8_t*>(b.data()), mem::CraneName.len);
    return b;
  }();
  QElapsedTimer clock;
  qint64 first = -1, last = -1;
  int ticks = 0;
  const QMetaObject::Connection polled = QObject::connect(&session, &TSession::LivePolled, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (first < 0) first = now;
    last = now;
    if (++ticks % 4 == 0) WriteMemory(mem::CraneName.addr, reinterpret_cast<const uint8_t*>(name.constData()), mem::CraneName.len);
  });
  clock.start();
  session.StartPoll();
  while (double(clock.nsecsElapsed()) * 1e-9 < seconds) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  session.StopPoll();
  QObject::disconnect(polled);
  return ticks > 1 ? double(ticks - 1) / (double(last - first) * 1e-9) : 0;
}

// The poll against the paced virtual instrument: a run without the archive, one with it recording
// into an SQLite file (its visit begun, the area as found already read, every write journalled on
// the writer thread), three times in turn, so that a drift of the machine falls on both alike.
bool MeasurePoll(const QString& archiveFile, double seconds) {
  vi::VirtualInstrument vi(QStringLiteral("telescopic"));
  vi.SetPacing(true);
  if (!vi.Start()) {
    std::fprintf(stderr, "cannot start the virtual instrument\n");
    return false;
  }
  ConnectOptions options;
  options.restartUsb = false;
  options.namedPorts = {vi.PortName()};
  options.onlyNamed = true;
  TArchiveLocation location;
  location.file = archiveFile;
  std::printf("live poll against the virtual instrument, paced 19200 baud, %.0f s a run, a write every fourth tick:\n", seconds);
  std::vector<double> without, with;
  for (int round = 0; round < 3; ++round) {
    for (const bool recording : {false, true}) {
      TSession session;
      std::unique_ptr<TArchiveRecorder> recorder;
      if (recording) recorder = std::make_unique<TArchiveRecorder>(session, location, location);
      if (session.Open(options).status != ConnectStatus::Connected) {
        std::fprintf(stderr, "cannot connect to the virtual instrument\n");
        return false;
      }
      if (recorder) {
        // the visit's first write reads the area as found: before the measured run
        uint8_t b = 0;
        ReadMemory(mem::CraneName.addr, &b, 1);
        WriteMemory(mem::CraneName.addr, &b, 1);
        recorder->Flush();
      }
      vi.ClearWireLog();
      const double rate = PollRate(session, seconds);
      (recording ? with : without).push_back(rate);
      std::printf("  %-30s %.4f polls/s\n", recording ? "with the archive recording" : "without the archive", rate);
      std::fflush(stdout);
      if (recorder) {
        recorder->EndVisit();
        recorder->Flush();
      }
      recorder.reset();
      session.Close();
    }
  }
  vi.Stop();
  double a = 0, b = 0;
  for (double r : without) a += r;
  for (double r : with) b += r;
  a /= double(without.size());
  b /= double(with.size());
  const double difference = (b - a) / a;
  const bool missed = std::abs(difference) > kPollTolerance;
  if (missed) g_missed = true;
  std::printf("  poll rate without %.4f, with %.4f polls/s: %+.2f %% (target within 1 %%) %s\n", a, b, difference * 100,
              missed ? "MISSED" : "ok");
  TArchiveStore store;
  if (store.Open(location))
    std::printf("  the archive holds %lld visits, %lld journal lines\n", store.CountRows(QStringLiteral("visits")),
                store.CountRows(QStringLiteral("journal")));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int cranes = 5000, visits = 20;
  bool postgres = true, poll = true;
  double pollSeconds = 20;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QStringLiteral("--cranes") && i + 1 < args.size()) cranes = args[++i].toInt();
    else if (args[i] == QStringLiteral("--visits") && i + 1 < args.size()) visits = args[++i].toInt();
    else if (args[i] == QStringLiteral("--poll-seconds") && i + 1 < args.size()) pollSeconds = args[++i].toDouble();
    else if (args[i] == QStringLiteral("--sqlite-only")) postgres = false;
    else if (args[i] == QStringLiteral("--no-poll")) poll = false;
    else {
      std::fprintf(stderr, "usage: archive_bench [--cranes N] [--visits N] [--sqlite-only] [--no-poll] [--poll-seconds S]\n");
      return 2;
    }
  }
  if (cranes < 50 || visits < 1) {
    std::fprintf(stderr, "archive_bench: at least 50 cranes and one visit each\n");
    return 2;
  }
  QTemporaryDir dir;
  vi::VirtualInstrument profile(QStringLiteral("telescopic"));
  const QByteArray area = profile.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  std::printf("archive of %d cranes with %d visits each (a %lld-byte snapshot and %d journal lines a visit)\n", cranes, visits,
              qlonglong(area.size()), kJournalPerGeneratedVisit);

  TArchiveLocation sqlite;
  sqlite.file = dir.filePath(QStringLiteral("archive.sqlite"));
  bool ok = RunBackend("SQLite", sqlite, sqlite, cranes, visits, area);
  if (ok && postgres) {
    test::PrivatePostgres& pg = test::PrivatePostgres::Instance();
    TArchiveLocation company;
    QString error;
    const QString url = pg.Running() ? pg.NewDatabaseUrl() : QString();
    if (url.isEmpty() || !ParseArchiveLocation(url, company, error)) {
      std::fprintf(stderr, "the private PostgreSQL server: %s\n", qPrintable(pg.Error() + error));
      ok = false;
    } else {
      TArchiveLocation local;
      local.file = dir.filePath(QStringLiteral("local.sqlite"));
      ok = RunBackend("PostgreSQL", company, local, cranes, visits, area);
    }
    pg.Shutdown();
  }
  if (ok && poll) ok = MeasurePoll(dir.filePath(QStringLiteral("poll.sqlite")), pollSeconds);
  if (!ok) return 1;
  return g_missed ? 1 : 0;
}
