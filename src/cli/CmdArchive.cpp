// archive cranes|visits|show|diff|export|sync: the service archive without an instrument. The archive
// is the one --archive names (an SQLite file or a postgresql:// URL), else the one the settings name,
// else the embedded file.

#include <QFileInfo>

#include "archive/ArchiveSettings.h"
#include "archive/ArchiveSnapshot.h"
#include "archive/ArchiveStore.h"
#include "cli/Commands.h"
#include "link/ImageFiles.h"
#include "session/AdjustmentFile.h"
#include "record/AdjustmentArea.h"
#include "record/AreaDiff.h"
#include "record/Summary.h"

namespace erm::cli {
namespace {

// An invalid time prints as "-", so the line keeps its number of columns.
QString Time(const QDateTime& t) { return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("-"); }

// Opens the archive to read it: an archive file that is not there is said so and not made (a
// mistyped name would otherwise leave an empty archive behind). The database's message, which may
// run over several lines, is told on one.
bool OpenArchive(Context& ctx, TArchiveStore& store, const QString& text) {
  TArchiveLocation location;
  QString error;
  if (ParseArchiveLocation(text, location, error) && location.kind == TArchiveLocation::Kind::SQLite &&
      !QFileInfo::exists(location.file))
    error = QStringLiteral("В архиве нет записей: файл %1 ещё не создан.").arg(location.file);
  // A non-empty error stops the condition before Open, so the store is not touched then. Otherwise
  // the message comes from the store.
  if (!error.isEmpty() || !store.Open(location)) {
    ctx.err << "ermctl: " << (error.isEmpty() ? store.LastError() : error).simplified() << "\n";
    ctx.err.flush();
    return false;
  }
  return true;
}

QString ArchiveText(const Context& ctx) { return ctx.archive.isEmpty() ? ConfiguredArchive() : ctx.archive; }

QString CraneLine(const TCraneRow& c) {
  // The last two markers have no gap between them because the suffix brings its own spaces; an
  // identified crane leaves no trailing blanks. The form of arg with several strings replaces them
  // in one pass, so a "%1" inside a crane's name stays as it is.
  return QStringLiteral("%1  %2  %3  %4  %5%6")
      .arg(c.id, c.identity.registration.isEmpty() ? QStringLiteral("-") : c.identity.registration,
           c.identity.craneFactory.isEmpty() ? QStringLiteral("-") : c.identity.craneFactory,
           c.identity.limiterFactory.isEmpty() ? QStringLiteral("-") : c.identity.limiterFactory, c.identity.name,
           c.identified ? QString() : QStringLiteral("  (не опознан)"));
}

int RunCranes(Context& ctx) {
  QString search;
  // A lone --search is told apart from surplus arguments so that the message can say the text is
  // missing. Arguments are settled before the archive is opened.
  if (ctx.args.size() == 2 && ctx.args[0] == QStringLiteral("--search")) search = ctx.args[1];
  else if (ctx.args == QStringList{QStringLiteral("--search")}) return UsageError(ctx, "archive cranes: --search: не указан текст");
  else if (!ctx.args.isEmpty()) return UsageError(ctx, "archive cranes: лишние аргументы");
  TArchiveStore store;
  if (!OpenArchive(ctx, store, ArchiveText(ctx))) return kExitFailed;
  // A search without hits prints nothing and still succeeds.
  for (const TCraneRow& c : store.Cranes(search)) ctx.out << CraneLine(c) << "\n";
  return kExitOk;
}

// One crane by its id, registration number or name; the candidates on stderr when there are several.
bool OneCrane(Context& ctx, TArchiveStore& store, const QString& what, TCraneRow& crane) {
  // Fills crane only on exactly one match and otherwise leaves it as it was. Failure has already
  // been explained on stderr, so callers just return their exit code. With two matches neither is
  // picked; both are listed with the ids that tell them apart.
  const QList<TCraneRow> found = store.FindCranes(what);
  if (found.size() == 1) {
    crane = found.first();
    return true;
  }
  if (found.isEmpty()) {
    ctx.err << "Кран не найден в архиве: " << what << "\n";
  } else {
    ctx.err << "В архиве несколько кранов " << what << "; укажите id:\n";
    for (const TCraneRow& c : found) ctx.err << CraneLine(c) << "\n";
  }
  ctx.err.flush();
  return false;
}

QString VisitLine(const TVisitRow& v) {
  return QStringLiteral("%1  %2 - %3  %4  %5  %6%7")
      .arg(v.id, Time(v.started), Time(v.ended), v.engineer, v.port, Hex8(v.dataVersion),
           v.sent ? QString() : QStringLiteral("  (не отправлено)"));
}

int RunVisits(Context& ctx) {
  if (ctx.args.size() != 1 || ctx.args[0].isEmpty()) return UsageError(ctx, "archive visits: нужен CRANE");
  TArchiveStore store;
  if (!OpenArchive(ctx, store, ArchiveText(ctx))) return kExitFailed;
  TCraneRow crane;
  if (!OneCrane(ctx, store, ctx.args[0], crane)) return kExitFailed;
  // Uses the id of the crane found, since the argument may have been a registration number or a
  // name.
  for (const TVisitRow& v : store.Visits(crane.id)) ctx.out << VisitLine(v) << "\n";
  return kExitOk;
}

QString SnapshotLine(const TSnapshotRow& s) {
  // Only the digits are put in upper case, so the prefix stays "0x": address 43981 prints as
  // 0xABCD. The hash is cut to its first 16 characters to keep the line short.
  return QStringLiteral("%1  %2  %3  0x%4 %5 байт  %6")
      .arg(s.id, Time(s.taken), s.kind, QString::number(s.address, 16).toUpper(), QString::number(s.length), s.hash.left(16));
}

// A snapshot of the adjustment area as an area, as a ".fjp" of it would be taken.
bool SnapshotArea(Context& ctx, TArchiveStore& store, const QString& id, TAdjustmentArea& area) {
  // The bytes are fetched only when the row exists, and either one missing counts as not found.
  // The erm::SnapshotArea called below is a different function, which makes the area from the row
  // and its bytes; this one adds the lookup and the messages.
  const std::optional<TSnapshotRow> s = store.Snapshot(id);
  const std::optional<QByteArray> bytes = s ? store.SnapshotBytes(id) : std::nullopt;
  if (!s || !bytes) {
    ctx.err << "Снимок не найден в архиве: " << id << "\n";
  } else if (!erm::SnapshotArea(*s, *bytes, area)) {
    ctx.err << "Снимок " << id << " не является снимком юстировки\n";
  } else {
    return true;
  }
  ctx.err.flush();
  return false;
}

int RunShow(Context& ctx) {
  if (ctx.args.size() != 1 || ctx.args[0].isEmpty()) return UsageError(ctx, "archive show: нужен ID");
  TArchiveStore store;
  if (!OpenArchive(ctx, store, ArchiveText(ctx))) return kExitFailed;
  const QString id = ctx.args[0];
  // The id is tried as a crane, then a visit, then a snapshot, and the first hit decides what is
  // printed. Unlike OneCrane this takes ids only, not names or registration numbers.
  if (const std::optional<TCraneRow> c = store.Crane(id)) {
    ctx.out << CraneLine(*c) << "\n";
    for (const TVisitRow& v : store.Visits(id)) ctx.out << "  " << VisitLine(v) << "\n";
    return kExitOk;
  }
  if (const std::optional<TVisitRow> v = store.Visit(id)) {
    ctx.out << VisitLine(*v) << "\n";
    // A visit whose crane row cannot be found is still shown, just without this line.
    if (const std::optional<TCraneRow> c = store.Crane(v->craneId)) ctx.out << "Кран: " << CraneLine(*c) << "\n";
    ctx.out << "Снимки:\n";
    for (const TSnapshotRow& s : store.Snapshots(id)) ctx.out << "  " << SnapshotLine(s) << "\n";
    ctx.out << "Журнал записей:\n";
    // The sequence number is filled in first and all the texts then go in together, so percent
    // signs in the fields or the failure text are not taken for markers. The failure is appended
    // only to entries that were not written.
    for (const TJournalRow& r : store.Journal(id))
      ctx.out << QStringLiteral("  %1  %2  0x%3 %4 байт  %5  [%6]%7\n")
                     .arg(r.seq).arg(Time(r.at), QString::number(r.address, 16).toUpper(), QString::number(r.length), r.fields,
                          r.origin, r.ok ? QString() : QStringLiteral("  НЕ ЗАПИСАНО: ") + r.failure);
    return kExitOk;
  }
  if (const std::optional<TSnapshotRow> s = store.Snapshot(id)) {
    ctx.out << SnapshotLine(*s) << "\n";
    TAdjustmentArea area;
    // Only a snapshot that starts at the adjustment area's address gets a summary; the others end
    // with their one line. If the conversion fails, its message goes to stderr and the command
    // still succeeds, because the snapshot itself was shown.
    if (s->address == mem::AdjustmentImageSave.addr && SnapshotArea(ctx, store, id, area)) {
      TAreaSource source;
      source.origin = QStringLiteral("снимок ") + id;
      for (const QString& line : AreaSummary(area, source)) ctx.out << line << "\n";
    }
    return kExitOk;
  }
  ctx.err << "В архиве нет крана, посещения или снимка " << id << "\n";
  return kExitFailed;
}

// Exit code for a comparison that could not be made. RunDiff returns kExitFailed when the areas
// differ, so a script needs another value to tell the two cases apart.
constexpr int kDiffTrouble = 2;

int RunDiff(Context& ctx) {
  // An empty string compares equal to QString(), so this rejects an empty id in either place.
  if (ctx.args.size() != 2 || ctx.args.contains(QString())) return UsageError(ctx, "archive diff: нужны два снимка A B");
  TArchiveStore store;
  if (!OpenArchive(ctx, store, ArchiveText(ctx))) return kDiffTrouble;
  TAdjustmentArea a, b;
  // Stops at the first snapshot that cannot be used, so a single message is printed.
  if (!SnapshotArea(ctx, store, ctx.args[0], a) || !SnapshotArea(ctx, store, ctx.args[1], b)) return kDiffTrouble;
  const TAreaDiff diff = DiffAreas(a, b);
  for (const QString& line : DiffText(diff, ctx.args[0], ctx.args[1])) ctx.out << line << "\n";
  return diff.Equal() ? kExitOk : kExitFailed;
}

int RunExport(Context& ctx) {
  if (ctx.args.size() != 2 || ctx.args[1].isEmpty()) return UsageError(ctx, "archive export: нужны SNAPSHOT и FILE.fjp");
  TArchiveStore store;
  if (!OpenArchive(ctx, store, ArchiveText(ctx))) return kExitFailed;
  TAdjustmentArea area;
  // The area itself is not used further; building it checks that the snapshot is one of the
  // adjustment area before anything is written.
  if (!SnapshotArea(ctx, store, ctx.args[0], area)) return kExitFailed;
  // SnapshotArea has just found bytes under this id but hands back only the area, so they are
  // fetched again to be written as the archive holds them.
  const QByteArray bytes = *store.SnapshotBytes(ctx.args[0]);
  // the file is replaced only when it was written whole, as a backup's
  const QString fileName = AdjustmentFileName(ctx.args[1]);
  if (!SaveBytesToFile(fileName, bytes)) {
    ctx.err << kTextSaveError << "\n" << LastImageFileError() << "\n";
    return kExitFailed;
  }
  // Prints the name after AdjustmentFileName, which is the file really written and may differ from
  // the argument.
  ctx.out << fileName << "\n";
  return kExitOk;
}

int RunSync(Context& ctx) {
  if (!ctx.args.isEmpty()) return UsageError(ctx, "archive sync: лишние аргументы");
  // the visits wait in the embedded file; they go to --archive, else to the archive the settings name
  const QString target = ArchiveText(ctx);
  TArchiveLocation where;
  QString parseError;
  // Refuses to sync the embedded file with itself. Absolute paths are compared, so a relative name
  // for the same file is recognised too. A target that does not parse passes this test and is
  // reported at the second parse, once the embedded file has been opened.
  if (ParseArchiveLocation(target, where, parseError) && where.kind == TArchiveLocation::Kind::SQLite &&
      QFileInfo(where.file).absoluteFilePath() == QFileInfo(DefaultArchiveFile()).absoluteFilePath())
    return UsageError(ctx, "archive sync: укажите --archive postgresql://… (куда отправить)");
  // Has to come before OpenArchive, which treats a missing file as a failure; here it simply means
  // zero visits to send, and that is a success.
  if (!QFileInfo::exists(DefaultArchiveFile())) {  // nothing was ever kept here
    ctx.out << "Отправлено посещений: 0\n";
    return kExitOk;
  }
  TArchiveStore local, remote;
  TArchiveLocation remoteLocation;
  if (!OpenArchive(ctx, local, DefaultArchiveFile())) return kExitFailed;
  // the archive sent to is made where it is not there yet
  if (!ParseArchiveLocation(target, remoteLocation, parseError) || !remote.Open(remoteLocation)) {
    ctx.err << "ermctl: " << (parseError.isEmpty() ? remote.LastError() : parseError).simplified() << "\n";
    return kExitFailed;
  }
  QString error;
  // A negative result means failure, with the reason in error; 0 is a normal result when nothing
  // is waiting.
  const int sent = SyncArchive(local, remote, error);
  if (sent < 0) {
    ctx.err << "ermctl: " << error.simplified() << "\n";
    return kExitFailed;
  }
  ctx.out << "Отправлено посещений: " << sent << "\n";
  return kExitOk;
}

// The engineer's join of a crane known by name only (its visits made before the logger's
// identification was read or filled in) to the crane it is.
int RunJoin(Context& ctx) {
  if (ctx.args.size() != 2 || ctx.args[0].isEmpty() || ctx.args[1].isEmpty())
    return UsageError(ctx, "archive join: нужны CRANE (неопознанный) и INTO");
  TArchiveStore store;
  if (!OpenArchive(ctx, store, ArchiveText(ctx))) return kExitFailed;
  TCraneRow from, into;
  // Both cranes must be found without ambiguity before anything changes, so a doubtful name on
  // either side leaves the archive as it was.
  if (!OneCrane(ctx, store, ctx.args[0], from) || !OneCrane(ctx, store, ctx.args[1], into)) return kExitFailed;
  // Counted before the join, while the visits are still listed under the crane they are moved
  // from.
  const int visits = int(store.Visits(from.id).size());
  if (!store.JoinCrane(from.id, into.id)) {
    ctx.err << "ermctl: " << store.LastError().simplified() << "\n";
    return kExitFailed;
  }
  ctx.out << "Посещений перенесено: " << visits << "\n" << CraneLine(into) << "\n";
  return kExitOk;
}

int RunArchive(Context& ctx) {
  if (ctx.args.isEmpty()) return UsageError(ctx, "archive: нужна команда cranes, visits, show, diff, export, join или sync");
  // Takes the subcommand off the list, so each Run function finds its own arguments from index 0
  // and can check their number directly.
  const QString sub = ctx.args.takeFirst();
  if (sub == QStringLiteral("cranes")) return RunCranes(ctx);
  if (sub == QStringLiteral("visits")) return RunVisits(ctx);
  if (sub == QStringLiteral("show")) return RunShow(ctx);
  if (sub == QStringLiteral("diff")) return RunDiff(ctx);
  if (sub == QStringLiteral("export")) return RunExport(ctx);
  if (sub == QStringLiteral("sync")) return RunSync(ctx);
  if (sub == QStringLiteral("join")) return RunJoin(ctx);
  return UsageError(ctx, "archive: неизвестная команда " + sub);
}

// A namespace-scope object, constructed during static initialization; no other code here refers to
// RunArchive. The usage text is written by hand, so a new subcommand has to be added here, in the
// chain of RunArchive and in its message for a missing command.
const Registrar archive({"archive", "cranes [--search TEXT] | visits CRANE | show ID | diff A B | export SNAPSHOT FILE.fjp | join CRANE INTO | sync",
                         "архив обслуживания: краны, посещения, снимки и журнал записей (--archive FILE|URL)",
                         PortUse::None, RunArchive});

}  // namespace
}  // namespace erm::cli
