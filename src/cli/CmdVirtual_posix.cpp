// virtual: serves the virtual instrument on a pseudo-terminal until interrupted, so that the other
// commands and the window program can be tried without a crane.
#include <csignal>
#include <cstdio>

#include "cli/Commands.h"
#include "instrument/Profiles.h"
#include "instrument/VirtualInstrument.h"

namespace erm::cli {
namespace {

int RunVirtual(Context& ctx) {
  if (!ctx.namedPorts.isEmpty()) return UsageError(ctx, "virtual создаёт свой псевдотерминал: --port здесь не применяется");
  QString profile = "telescopic";
  bool pace = false;
  for (int i = 0; i < ctx.args.size(); ++i) {
    const QString& a = ctx.args[i];
    if (a == "--pace") {
      pace = true;
    } else if (a == "--profile" && i + 1 < ctx.args.size()) {
      profile = ctx.args[++i];
    } else if (a.startsWith("--profile=")) {
      profile = a.mid(10);
    } else {
      return UsageError(ctx, "неизвестный параметр: " + a);
    }
  }
  if (!vi::ProfileNames().contains(profile))
    return UsageError(ctx, "неизвестный профиль: " + profile + " (есть: " + vi::ProfileNames().join(", ") + ")");

  // Block the stop signals before the server thread starts, so that only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  vi::VirtualInstrument instrument(profile);
  instrument.SetPacing(pace);
  if (!instrument.Start()) {
    ctx.err << "ermctl: не удалось создать псевдотерминал\n";
    return kExitFailed;
  }
  ctx.out << instrument.PortName() << "\n";
  ctx.out.flush();
  ctx.err << "виртуальный прибор (" << profile << (pace ? ", 19200 бод" : "") << ") на "
          << instrument.PortName() << "; остановка: Ctrl+C\n";
  ctx.err.flush();
  int sig = 0;
  sigwait(&stopSignals, &sig);
  instrument.Stop();
  return kExitOk;
}

const Registrar virtualCmd({"virtual", "[--profile NAME] [--pace]", "имитатор прибора на псевдотерминале; первой строкой печатает его путь",
                            PortUse::None, RunVirtual});

}  // namespace
}  // namespace erm::cli
