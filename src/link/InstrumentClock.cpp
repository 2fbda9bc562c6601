#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

// The instrument keeps its own clock for the logger's time stamps; the connection sets it from the PC.
// A failed write is not reported: it leaves LinkLost set, which the session tells as a lost link.
void SetInstrumentClock() {
  const auto cmd = SetClockCommand(PackNow());
  static_assert(std::tuple_size_v<decltype(cmd)> <= mem::CommandMailbox.len);
  WriteMemory(mem::CommandMailbox.addr, cmd.data(), uint32_t(cmd.size()), nullptr);
}

}  // namespace erm
