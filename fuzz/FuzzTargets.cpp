#include "FuzzTargets.h"

#include <cstring>
#include <vector>

#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm::fuzz {

void FuzzReplyCheck(const uint8_t* data, size_t size) {
  // The link reads exactly n + 7 bytes into its 64-byte buffer; feed every n the input can fill.
  uint8_t frame[kFrameBufferSize];
  for (uint8_t n = 1; n <= kChunkSize; ++n) {
    const size_t need = size_t(n) + 7;
    if (size < need) break;
    std::memcpy(frame, data, need);
    volatile bool r = CheckReadReply(frame, n);
    volatile bool w = CheckWriteReply(frame, n);
    (void)r;
    (void)w;
  }
}

void FuzzFrameParser(const uint8_t* data, size_t size) {
  static const vi::Memory mem(mem::kMemorySize, 0x5A);
  size_t pos = 0;
  while (pos < size) {
    vi::Request req;
    const vi::Scan s = vi::ScanRequest(data + pos, size - pos, req);
    if (s == vi::Scan::NeedMore) break;
    if (s == vi::Scan::Discard) {
      ++pos;
      continue;
    }
    if (req.size == 0 || req.size > size - pos) __builtin_trap();  // a frame must lie in the input
    const QByteArray reply = vi::BuildReply(req, data + pos, mem);
    // a range beyond the memory gets no reply; every other frame gets exactly n + 7 bytes
    const bool inside = size_t(req.addr) + req.n <= mem.size();
    if (reply.size() != (inside ? int(req.n) + 7 : 0)) __builtin_trap();
    pos += req.size;
  }
}

}  // namespace erm::fuzz
