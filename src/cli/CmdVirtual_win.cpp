// virtual on Windows: there are no pseudo-terminals to serve another program on, so the virtual
// instrument lives inside the window program there (erm-service --virtual-instrument).
#include "cli/Commands.h"

namespace erm::cli {
namespace {

int RunVirtual(Context& ctx) {
  ctx.err << "ermctl: на Windows виртуальный прибор работает внутри оконной программы: "
             "erm-service --virtual-instrument\n";
  return kExitFailed;
}

const Registrar virtualCmd({"virtual", "[--profile NAME] [--pace]", "имитатор прибора (в Windows: erm-service --virtual-instrument)",
                            PortUse::None, RunVirtual});

}  // namespace
}  // namespace erm::cli
