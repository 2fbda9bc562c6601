#include "instrument/Profiles.h"

#include "link/MemoryMap.h"

namespace erm::vi {
QStringList ProfileNames() { return {"telescopic", "fixed", "pipelayer"}; }
bool BuildProfile(const QString& name, Memory& mem) {
  if (!ProfileNames().contains(name)) return false;
  mem.assign(mem::kMemorySize, 0xFF);
  return true;
}
}  // namespace erm::vi
