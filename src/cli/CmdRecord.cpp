// show, diff, protocol: the engineer's service record of an adjustment, from a ".fjp" backup without
// an instrument or from the connected instrument.
#include <QDateTime>
#include <QFileInfo>

#include "archive/ArchiveSettings.h"
#include "cli/Commands.h"
#include "link/Encodings.h"
#include "link/Protocol.h"
#include "record/AdjustmentArea.h"
#include "record/AdjustmentProtocol.h"
#include "record/AreaDiff.h"
#include "record/Summary.h"
#include "session/Connection.h"
#ifdef ERM_CLI_GUI
#include "record/print/ProtocolPainter.h"
#endif

namespace erm::cli {
namespace {

const QString kProtocolNeedsPdf = QStringLiteral("protocol: нужен --pdf OUT.pdf");

// A backup as the restore would take it; prints the restore's message when it would be refused.
bool LoadFile(Context& ctx, const QString& file, TAdjustmentArea& area, TAreaSource& source) {
  // Both outputs are filled by the loader, and callers use them only after a true result.
  const AreaLoadResult r = LoadAreaFromFile(file, area, source);
  if (r.status == AreaLoadStatus::Ok) return true;
  ctx.err << r.message << "\n";
  ctx.err.flush();
  return false;
}

int RunShow(Context& ctx) {
  if (ctx.args.size() != 1 || ctx.args[0].isEmpty()) return UsageError(ctx, "show: нужен FILE.fjp");
  TAdjustmentArea area;
  TAreaSource source;
  if (!LoadFile(ctx, ctx.args[0], area, source)) return kExitFailed;
  for (const QString& line : AreaSummary(area, source)) ctx.out << line << "\n";
  return kExitOk;
}

// Exit statuses as diff(1) has them: 0 equal, 1 different, 2 trouble (a file that cannot be taken,
// no instrument), so a script can tell "changed" from "could not compare".
constexpr int kDiffTrouble = 2;

// The instrument, when there is one, takes side a and the file side b; the two names must keep the
// same order as the areas or the text would attribute values to the wrong side.
int RunDiff(Context& ctx) {
  const bool withInstrument = !ctx.namedPorts.isEmpty();
  const int files = withInstrument ? 1 : 2;
  // A null QString compares equal to an empty one, so contains() also refuses arguments given as
  // "".
  if (ctx.args.size() != files || ctx.args.contains(QString()))
    return UsageError(ctx, withInstrument ? "diff с --port: нужен FILE.fjp" : "diff: нужны A.fjp и B.fjp");
  TAdjustmentArea a, b;
  TAreaSource sa, sb;
  QString nameA, nameB;
  if (withInstrument) {
    // The file is loaded first, so a bad one is reported without connecting to the instrument.
    if (!LoadFile(ctx, ctx.args[0], b, sb)) return kDiffTrouble;
    ConnectResult connected;
    if (!ConnectForCommand(ctx, &connected)) return kDiffTrouble;
    if (!ReadAreaFromInstrument(a, nullptr)) {
      // Called for its message alone: its return value is 1, which here would tell a script that
      // the areas differ.
      LinkLostExit(ctx);
      return kDiffTrouble;
    }
    nameA = QStringLiteral("прибор на порту ") + connected.portName;
    nameB = ctx.args[0];
  } else {
    if (!LoadFile(ctx, ctx.args[0], a, sa) || !LoadFile(ctx, ctx.args[1], b, sb)) return kDiffTrouble;
    nameA = ctx.args[0];
    nameB = ctx.args[1];
  }
  const TAreaDiff diff = DiffAreas(a, b);
  for (const QString& line : DiffText(diff, nameA, nameB)) ctx.out << line << "\n";
  // kExitFailed is used for its value 1, "different", not as a failure.
  return diff.Equal() ? kExitOk : kExitFailed;
}

const Registrar show({"show", "FILE.fjp", "что содержит файл юстировки, без прибора (как info)", PortUse::None, RunShow});
// Any PortUse but None makes main prepare an archive recorder, even for a diff of two files.
const Registrar diff({"diff", "A.fjp B.fjp | FILE.fjp", "все различающиеся поля двух файлов (с --port: прибора и файла)", PortUse::Optional, RunDiff});

#ifdef ERM_CLI_GUI
// The connected instrument's area and its clock.
bool ReadInstrument(Context& ctx, TAdjustmentArea& area, TAreaSource& source) {
  // The connection procedure has already printed its reason, so a false result needs no further
  // message.
  if (!ConnectForCommand(ctx)) return false;
  ProtocolReadStatus status;
  {
    TextProgress progress(ctx.err, "Чтение");
    status = ReadProtocolFromInstrument(area, source, &progress);
  }
  switch (status) {
    case ProtocolReadStatus::Ok: return true;
    case ProtocolReadStatus::LinkLost: LinkLostExit(ctx); return false;
    case ProtocolReadStatus::VersionMismatch:
      // The version shown comes from the area just read, not from the connection's signature
      // check, which has passed by now.
      ctx.err << kStatusVersionMismatch << "\n"
              << QStringLiteral("Версия: %1").arg(HexDigits(area.Version(), 8))
              << "\n";
      ctx.err.flush();
      return false;
  }
  return false;
}

// Options and file names may come in any order, and a repeated --pdf replaces the earlier one. All
// combinations are checked before a file is loaded or a port opened.
int RunProtocol(Context& ctx) {
  QString pdf;
  QStringList files;
  for (int i = 0; i < ctx.args.size(); ++i) {
    const QString& a = ctx.args[i];
    if (a == "--pdf") {
      if (i + 1 >= ctx.args.size()) return UsageError(ctx, kProtocolNeedsPdf);
      // Steps over the value so it isn't taken for an input file: "a.fjp --pdf out.pdf" leaves
      // files with a.fjp and pdf with out.pdf.
      pdf = ctx.args[++i];
    } else if (a.startsWith("--pdf=")) {
      // Skips the six characters of "--pdf="; with nothing after them the name stays empty and is
      // refused below.
      pdf = a.mid(6);
    } else if (a.startsWith("--")) {
      return UsageError(ctx, "protocol: неизвестный параметр " + a);
    } else {
      files << a;
    }
  }
  if (pdf.isEmpty()) return UsageError(ctx, kProtocolNeedsPdf);
  const bool fromInstrument = !ctx.namedPorts.isEmpty();
  // A stray file name next to --port is an error, so it can't be silently ignored in favour of the
  // instrument.
  if (fromInstrument && !files.isEmpty()) return UsageError(ctx, "protocol: FILE.fjp или --port, но не оба сразу");
  if (!fromInstrument && (files.size() != 1 || files[0].isEmpty()))
    return UsageError(ctx, "protocol: нужен FILE.fjp или --port PATH");

  TAdjustmentArea area;
  TAreaSource source;
  // Just one of the two loaders runs, and each prints its own reason on failure.
  if (fromInstrument ? !ReadInstrument(ctx, area, source) : !LoadFile(ctx, files[0], area, source))
    return kExitFailed;
  // The time passed is this computer's present time, also for a protocol made from an old backup.
  TProtocolDocument doc = AdjustmentProtocolOf(area, source, QDateTime::currentDateTime());
  doc.engineer = ConfiguredEngineer();
  QString error;
  if (!WriteProtocolPdf(doc, pdf, &error)) {
    ctx.err << error << "\n";
    return kExitFailed;
  }
  ctx.out << "Протокол юстировки записан в файл " << pdf << "\n";
  return kExitOk;
}

// The trailing true is needsGui: main looks this command up before creating the application and
// gives it a QGuiApplication. Without ERM_CLI_GUI the command isn't registered at all.
const Registrar protocol({"protocol", "FILE.fjp --pdf OUT.pdf | --pdf OUT.pdf",
                            "протокол юстировки файла (с --port: прибора) в PDF формата A4", PortUse::Optional, RunProtocol, true});
#endif

}  // namespace
}  // namespace erm::cli
