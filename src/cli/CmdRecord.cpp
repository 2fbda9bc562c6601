// show, diff, protocol: the engineer's service record of an adjustment, from a ".fjp" backup without
// an instrument or from the connected instrument.
#include <QFileInfo>

#include "cli/Commands.h"
#include "record/AdjustmentArea.h"
#include "record/Summary.h"

namespace erm::cli {
namespace {

// A backup as the restore would take it; prints the restore's message when it would be refused.
bool LoadFile(Context& ctx, const QString& file, TAdjustmentArea& area, TAreaSource& source) {
  const AreaLoadResult r = LoadAreaFromFile(file, area, source);
  if (r.status == AreaLoadStatus::Ok) return true;
  ctx.err << r.message << "\n";
  ctx.err.flush();
  return false;
}

int RunShow(Context& ctx) {
  if (ctx.args.size() != 1 || ctx.args[0].isEmpty()) return UsageError(ctx, "show needs FILE.fjp");
  TAdjustmentArea area;
  TAreaSource source;
  if (!LoadFile(ctx, ctx.args[0], area, source)) return kExitFailed;
  for (const QString& line : AreaSummary(area, source)) ctx.out << line << "\n";
  return kExitOk;
}

const Registrar show({"show", "FILE.fjp", RunShow});

}  // namespace
}  // namespace erm::cli
