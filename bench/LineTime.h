#pragma once
// The line time of what the virtual instrument's wire log holds: every byte of every request and
// reply (noise it discarded left out) at 19200 baud 8N2, 11 bits a byte.
#include <cstddef>

#include "instrument/VirtualInstrument.h"

struct LineUse {
  size_t frames = 0;  // requests received
  size_t bytes = 0;   // requests and replies
  double Seconds() const { return double(bytes) * 11.0 / 19200.0; }
};

inline LineUse LineUseOf(const erm::vi::VirtualInstrument& vi) {
  LineUse use;
  for (const auto& e : vi.WireLog()) {
    if (e.kind == erm::vi::WireEvent::Discarded) continue;
    use.bytes += size_t(e.bytes.size());
    if (e.kind == erm::vi::WireEvent::Received) ++use.frames;
  }
  return use;
}
