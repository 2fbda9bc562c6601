#pragma once
// Memory contents of the virtual instrument: a configured crane of each kind, and damaged variants
// that tests use to show how the program copes.
#include <QStringList>
#include <cstdint>
#include <vector>

namespace erm::vi {

using Memory = std::vector<uint8_t>;  // mem::kMemorySize bytes, address = index

// Names: "telescopic" (25 t jib crane, telescopic boom), "fixed" (fixed 10 m boom), "pipelayer".
QStringList ProfileNames();
// Fills mem (resized to the whole address space) with the named profile; false for an unknown name.
bool BuildProfile(const QString& name, Memory& mem);

}  // namespace erm::vi
