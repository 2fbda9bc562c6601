#pragma once
// Bodies of the fuzz targets, shared by the libFuzzer programs and by a smoke test in ctest.
#include <cstddef>
#include <cstdint>

namespace erm::fuzz {
// Any bytes as a reply to a read or a write of every length: the checks must only say yes or no.
void FuzzReplyCheck(const uint8_t* data, size_t size);
// Any bytes as the line input of the virtual instrument: scanned into frames and answered.
void FuzzFrameParser(const uint8_t* data, size_t size);
}  // namespace erm::fuzz
