// export, import: the adjustment as a text that names every value and turns back into the same bytes.
#include <QFile>

#include "cli/Commands.h"
#include "link/ImageFiles.h"
#include "record/AdjustmentArea.h"
#include "record/AreaText.h"
#include "session/Connection.h"

namespace erm::cli {
namespace {

// The backup's bytes as stored: a file of the old layout is checked as the restore checks it, but
// exported unconverted (its text says its layout).
bool LoadStored(Context& ctx, const QString& file, TAdjustmentArea& area) {
  TAreaSource source;
  const AreaLoadResult r = LoadAreaFromFile(file, area, source);
  if (r.status != AreaLoadStatus::Ok) {
    ctx.err << r.message << "\n";
    return false;
  }
  // Without a conversion the loaded area is kept as it is; otherwise the file is read again to
  // replace the converted bytes.
  if (!source.converted) return true;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    ctx.err << QStringLiteral("Ошибка чтения файла %1").arg(file) << "\n";
    return false;
  }
  // Reading at most the area's size keeps the copy below inside the array, however long the file
  // is.
  const QByteArray stored = f.read(qint64(area.bytes.size()));
  // Clears the converted content first, so a shorter file leaves zeros at the end rather than
  // remains of the conversion.
  area.bytes.fill(0);
  std::copy(stored.begin(), stored.end(), area.bytes.begin());
  return true;
}

// Replaced only when written whole, as a backup is.
bool WriteAll(Context& ctx, const QString& file, const QByteArray& bytes) {
  if (SaveBytesToFile(file, bytes)) return true;
  ctx.err << LastImageFileError() << "\n";
  return false;
}

int RunExport(Context& ctx) {
  QStringList args = ctx.args;
  QString out;
  // The option may stand before or after the file. It is cut out with its value: "a.fjp -o
  // out.txt" leaves just a.fjp. A second -o stays behind and fails the count check below.
  const int o = int(args.indexOf(QStringLiteral("-o")));
  if (o >= 0) {
    if (o + 1 >= args.size() || args[o + 1].isEmpty()) return UsageError(ctx, "export: после -o нужен OUT.txt");
    out = args[o + 1];
    args.remove(o, 2);
  }
  const bool withInstrument = !ctx.namedPorts.isEmpty();
  // With --port no file may be named; without it exactly one is needed, and an empty name is
  // refused.
  if (args.size() != (withInstrument ? 0 : 1) || args.contains(QString()))
    return UsageError(ctx, "export: нужен FILE.fjp или --port PATH");
  TAdjustmentArea area;
  if (withInstrument) {
    if (!ConnectForCommand(ctx)) return kExitFailed;
    if (!ReadAreaFromInstrument(area, nullptr)) {
      LinkLostExit(ctx);
      return kExitFailed;
    }
  } else if (!LoadStored(ctx, args[0], area)) {
    return kExitFailed;
  }
  const QString text = AreaToText(area);
  // An empty name can only mean that -o was absent, since an empty value has been refused above.
  if (out.isEmpty()) {
    ctx.out << text;
    return kExitOk;
  }
  // Import decodes its input as UTF-8, so the encoding here must stay the same for the text to
  // turn back.
  return WriteAll(ctx, out, text.toUtf8()) ? kExitOk : kExitFailed;
}

int RunImport(Context& ctx) {
  if (ctx.args.size() != 2 || ctx.args.contains(QString())) return UsageError(ctx, "import: нужны TEXT и OUT.fjp");
  QFile f(ctx.args[0]);
  if (!f.open(QIODevice::ReadOnly)) {
    ctx.err << QStringLiteral("Ошибка чтения файла %1").arg(ctx.args[0]) << "\n";
    return kExitFailed;
  }
  TAdjustmentArea area;
  QList<TAreaTextError> errors;
  // The text is parsed completely before the output is touched, so a faulty text leaves an
  // existing backup unchanged.
  if (!AreaFromText(QString::fromUtf8(f.readAll()), area, errors)) {
    // A line number above 0 is added to the file name, as in "a.txt:12: reason"; otherwise the
    // error is shown for the file as a whole.
    for (const TAreaTextError& e : errors)
      ctx.err << ctx.args[0] << (e.line > 0 ? QStringLiteral(":%1").arg(e.line) : QString()) << ": " << e.reason << "\n";
    ctx.err << QStringLiteral("Файл %1 не записан").arg(ctx.args[1]) << "\n";
    return kExitFailed;
  }
  // The backup is the area's raw bytes at full size, with no header or conversion added.
  const QByteArray bytes(reinterpret_cast<const char*>(area.bytes.data()), qsizetype(area.bytes.size()));
  return WriteAll(ctx, ctx.args[1], bytes) ? kExitOk : kExitFailed;
}

const Registrar exportCommand({"export", "FILE.fjp | (с --port) [-o OUT.txt]",
                               "юстировка текстом: строка на каждое поле, байты без описания шестнадцатерично",
                               PortUse::Optional, RunExport});
const Registrar importCommand({"import", "TEXT OUT.fjp", "текст юстировки обратно в файл .fjp (байт в байт)",
                               PortUse::None, RunImport});

}  // namespace
}  // namespace erm::cli
