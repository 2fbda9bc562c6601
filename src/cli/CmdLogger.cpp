// logger-report, logger-save, logger-init: the data logger's reports as the report window shows them,
// its area in a ".nkp" file and its initialisation, with the procedures of the window's logger menu.
#include <QFile>

#include "cli/Commands.h"
#include "link/DeviceImage.h"
#include "link/ImageFiles.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "logger/LoggerInit.h"
#include "logger/LoggerReports.h"
#include "logger/Registr_Fun.h"

namespace erm::cli {
namespace {

const QString kTextNotInitialised = QStringLiteral("Регистратор параметров не инициализирован!");
const QString kTextDamaged = QStringLiteral("Данные регистратора повреждены: отчет не составлен.");

struct ReportName {
  const char* name;
  LoggerReport report;
};
constexpr ReportName kReports[] = {{"cycles", LoggerReport::Cycles},
                                   {"mechanisms", LoggerReport::Mechanisms},
                                   {"cycle-protocol", LoggerReport::CycleProtocol},
                                   {"state-protocol", LoggerReport::StateProtocol}};

int RunLoggerReport(Context& ctx) {
  if (ctx.args.size() != 1) return UsageError(ctx, "logger-report: нужен один из отчётов cycles, mechanisms, cycle-protocol, state-protocol");
  const ReportName* chosen = nullptr;
  for (const ReportName& r : kReports)
    if (ctx.args[0] == QLatin1String(r.name)) chosen = &r;
  if (!chosen) return UsageError(ctx, "неизвестный отчёт: " + ctx.args[0]);
  if (!ConnectForCommand(ctx)) return kExitFailed;
  // one poll: the mechanism report ends at the instrument's present time
  if (!ctx.session.PollOnce()) return LinkLostExit(ctx);
  // As in the window: the reports are there for a valid logger only.
  if (!IsLoggerValid()) {
    if (LinkLost()) return LinkLostExit(ctx);
    ctx.err << kTextNotInitialised << "\n";
    return kExitFailed;
  }
  QStringList lines;
  bool ok = false;
  {
    TextProgress progress(ctx.err, "Чтение");
    ok = ReadLoggerReport(chosen->report, ctx.session.Live(), &progress, lines);
  }
  if (!ok) {
    if (LinkLost()) return LinkLostExit(ctx);
    ctx.err << kTextDamaged << "\n";
    return kExitFailed;
  }
  for (const QString& line : lines) ctx.out << line << "\n";
  return kExitOk;
}

int RunLoggerSave(Context& ctx) {
  if (ctx.args.size() != 1) return UsageError(ctx, "logger-save: нужен FILE");
  if (ctx.args[0].isEmpty()) return UsageError(ctx, kEmptyFileName);
  const QString name = ctx.args[0] == kStandardOutputName ? ctx.args[0] : LoggerFileName(ctx.args[0]);
  if (!ConnectForCommand(ctx)) return kExitFailed;
  bool ok = false;
  {
    TextProgress progress(ctx.err, "Чтение");
    ok = SaveLoggerFile(name, &progress);
  }
  if (!ok) return SaveErrorExit(ctx, LastImageFileError());
  // the standard output carries the file itself, so the confirmation goes beside it
  (name == kStandardOutputName ? ctx.err : ctx.out) << "Данные регистратора сохранены в файле " << name << "\n";
  return kExitOk;
}

int RunLoggerInit(Context& ctx) {
  QStringList args = ctx.args;
  const bool yes = args.removeAll("--yes") > 0;
  const bool clearIdentity = args.removeAll("--clear-identity") > 0;
  if (!args.isEmpty()) return UsageError(ctx, "у команды logger-init есть только --yes и --clear-identity");
  const bool terminal = StdinIsTerminal();
  if (!yes && !terminal)
    return UsageError(ctx, "logger-init спрашивает, прежде чем стереть регистратор; без терминала укажите --yes");
  if (!ConnectForCommand(ctx)) return kExitFailed;
  // the live block as the window's poll has it: the initialisation writes it back with only the
  // logger's bits changed
  if (!ctx.session.PollOnce()) return LinkLostExit(ctx);

  LoggerInitDialogue d;
  // --yes erases; it offers no save (logger-save does that) and keeps the identification texts
  // unless --clear-identity says otherwise.
  d.ask = [&](const QString& q) {
    if (!yes) return AskYes(ctx, q);
    if (q == kTextInitContinue) return true;
    if (q == kTextClearIdentity) return clearIdentity;
    return false;
  };
  d.saveFirst = [&] {
    ctx.err << "Имя файла: ";
    ctx.err.flush();
    QTextStream in(stdin);
    const QString file = in.readLine().trimmed();
    if (file.isEmpty()) return;
    TextProgress progress(ctx.err, "Чтение");
    if (!SaveLoggerFile(LoggerFileName(file), &progress)) SaveErrorExit(ctx, LastImageFileError());
  };
  d.message = [&](const QString& text) { ctx.err << text << "\n"; };
  LoggerInitOutcome outcome;
  {
    TextProgress progress(ctx.err, "Инициализация");
    outcome = RunLoggerInitialisation(ctx.session.Image(), &progress, d);
  }
  switch (outcome) {
    case LoggerInitOutcome::Declined:
      ctx.err << "Регистратор не инициализирован.\n";
      return kExitFailed;
    case LoggerInitOutcome::Failed:
      if (LinkLost()) ctx.err << kStatusLinkLost << "\n";
      return kExitFailed;
    case LoggerInitOutcome::IdentityKept:
      ctx.out << "Регистратор параметров инициализирован; идентификационная информация сохранена\n";
      return kExitOk;
    case LoggerInitOutcome::Initialised:
      break;
  }
  if (LinkLost()) return LinkLostExit(ctx);  // the identification texts could not be cleared
  ctx.out << "Регистратор параметров инициализирован\n";
  return kExitOk;
}

const Registrar report({"logger-report", "cycles|mechanisms|cycle-protocol|state-protocol",
                         "отчёт регистратора строка в строку, как в окне программы", PortUse::Required, RunLoggerReport});
const Registrar save({"logger-save", "FILE|-", "область регистратора в файл .nkp", PortUse::Required, RunLoggerSave});
const Registrar init({"logger-init", "[--yes [--clear-identity]]", "инициализация регистратора (каждый вопрос задаётся в терминале)",
                       PortUse::Required, RunLoggerInit});

}  // namespace
}  // namespace erm::cli
