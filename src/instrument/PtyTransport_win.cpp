// Windows has no pseudo-terminals: the virtual instrument runs on an in-process line instead.
#include "instrument/Transport.h"

namespace erm::vi {

std::unique_ptr<ITransport> MakePtyTransport() { return nullptr; }

}  // namespace erm::vi
