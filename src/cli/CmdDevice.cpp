// info, backup, restore, live: the commands that work on the connected instrument with the same core
// procedures as the window program (connection, image reads, state grid, adjustment files).
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/ImageFiles.h"
#include "link/Protocol.h"
#include "record/Summary.h"
#include "session/AdjustmentFile.h"
#include "session/Connection.h"
#include "session/StateGrid.h"

namespace erm::cli {
namespace {


// Connects and reads the image as the connection does, but writes nothing to the instrument.
bool ConnectReadOnly(Context& ctx, ImageReadReport& rep, ConnectResult* r = nullptr) {
  if (!ConnectForCommand(ctx, r)) return false;
  rep = ctx.session.ReadImage(ImageRepairs::ImageOnly);
  if (!rep.linkUp) {
    LinkLostExit(ctx);
    return false;
  }
  return true;
}

int RunInfo(Context& ctx) {
  if (!ctx.args.isEmpty()) return UsageError(ctx, "у команды info нет аргументов");
  ConnectResult r;
  if (!ConnectForCommand(ctx, &r)) return kExitFailed;
  // the whole adjustment area, read as a backup reads it: info and show print one summary
  TAdjustmentArea area;
  if (!ReadAreaFromInstrument(area, nullptr)) return LinkLostExit(ctx);
  TAreaSource source;
  source.origin = r.portName;
  for (const QString& line : AreaSummary(area, source)) ctx.out << line << "\n";
  return kExitOk;
}

int RunBackup(Context& ctx) {
  if (ctx.args.size() != 1) return UsageError(ctx, "backup: нужен FILE");
  if (ctx.args[0].isEmpty()) return UsageError(ctx, kEmptyFileName);
  if (!ConnectForCommand(ctx)) return kExitFailed;
  SaveAdjustmentResult s;
  {
    TextProgress progress(ctx.err, "Чтение");
    s = SaveAdjustmentFile(ctx.args[0], &progress);
  }
  if (!s.ok) return SaveErrorExit(ctx, LastImageFileError());
  // the standard output carries the file itself, so the confirmation goes beside it
  if (s.fileName == kStandardOutputName)
    ctx.err << "Юстировка выведена на стандартный вывод\n";
  else
    ctx.out << "Юстировка сохранена в файле " << s.fileName << "\n";
  return kExitOk;
}

int RunRestore(Context& ctx) {
  QStringList args = ctx.args;
  const bool yes = args.removeAll("--yes") > 0;
  if (args.size() != 1) return UsageError(ctx, "restore: нужен FILE");
  if (args[0].isEmpty()) return UsageError(ctx, kEmptyFileName);
  if (!yes && !StdinIsTerminal())
    return UsageError(ctx, "restore спрашивает, прежде чем заменить юстировку; без терминала укажите --yes");
  const QString file = args[0];

  // The file is checked before the instrument is touched.
  const AdjustmentFileCheck check = CheckAdjustmentFile(file);
  if (check.status != AdjustmentFileStatus::Accepted) {
    ctx.err << check.message << "\n";
    return kExitFailed;
  }

  TDeviceImage& image = ctx.session.Image();
  ImageReadReport rep;
  // The conversion needs the ForceSensorOffset the instrument holds before the restore.
  if (!ConnectReadOnly(ctx, rep)) return kExitFailed;
  if (!yes && !AskYes(ctx, kTextReplaceQuestion)) {
    ctx.err << "Юстировка не загружена.\n";
    return kExitFailed;
  }

  RestoreAdjustmentResult res;
  {
    TextProgress progress(ctx.err, "Запись");
    res = RestoreAdjustmentFile(file, image, &progress);
  }
  if (!res.ok) {
    ctx.err << res.message << "\n";
    return kExitFailed;
  }
  // As after the window's restore: the image is read again with its repairs, then the clock and the
  // signature are written.
  if (ctx.session.ReadImage(ImageRepairs::Write).linkUp) WriteClockAndSignature();
  if (LinkLost()) {
    ctx.err << kTextRestoreLoadedLinkLost << "\n";
    return LinkLostExit(ctx);
  }
  ctx.out << "Юстировка загружена в прибор из файла " << file << "\n";
  if (res.converted) ctx.out << "Показания датчиков усилия пересчитаны для новой версии прибора\n";
  return kExitOk;
}

int RunLive(Context& ctx) {
  uint32_t count = 1;
  QStringList args = ctx.args;
  if (!args.isEmpty()) {
    if (args.size() != 2 || args[0] != "--count") return UsageError(ctx, "у команды live есть только --count N");
    if (!ParseNumber(args[1], count) || count == 0) return UsageError(ctx, "неверное число опросов: " + args[1]);
  }
  const TDeviceImage& image = ctx.session.Image();
  ImageReadReport rep;
  if (!ConnectReadOnly(ctx, rep)) return kExitFailed;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) QThread::msleep(kPollIntervalMs);
    if (!ctx.session.PollOnce()) return LinkLostExit(ctx);
    const StateGridCells cells = BuildStateGrid(image.Live, image.Flags);
    // The grid's cells are aligned by the window's columns, not by their characters: a few names and
    // values (" Ветер", "4.8 м/с") are narrower. On a terminal the names and the values are set right to
    // the width of the widest; the readings already share one width.
    qsizetype width[3] = {0, 0, 0};
    for (int row = 1; row < kStateGridRows; ++row)
      for (int col : {0, 2}) width[col] = std::max(width[col], cells[row][col].size());
    for (int row = 1; row < kStateGridRows; ++row) {
      const StateGridRow& c = cells[row];
      if (c[0].isEmpty() && c[1].isEmpty() && c[2].isEmpty()) continue;
      auto cell = [&](int col) { return c[col].isEmpty() ? c[col] : c[col].rightJustified(width[col], u' '); };
      ctx.out << cell(0) << "|" << cell(1) << "|" << cell(2) << "\n";
    }
    ctx.out << ModeLabelText(image.Live) << "\n\n";
    ctx.out.flush();
  }
  return kExitOk;
}

const Registrar info({"info", "", "версия, кран, тип, датчики, записи режимов, грузоподъёмности, задержки", PortUse::Required, RunInfo});
const Registrar backup({"backup", "FILE|-", "область юстировки в файл .fjp (\"-\": на стандартный вывод)", PortUse::Required, RunBackup});
const Registrar restore({"restore", "FILE [--yes]", "файл .fjp в прибор (спрашивает, если нет --yes)", PortUse::Required, RunRestore});
const Registrar live({"live", "[--count N]", "строки состояния крана, N опросов через 240 мс", PortUse::Required, RunLive});

}  // namespace
}  // namespace erm::cli
