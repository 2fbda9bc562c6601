#pragma once
// Little-endian access to byte spans. Every record that mirrors instrument memory is read and written
// through these, never by casting packed structs, so layouts do not depend on the compiler.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace erm {

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

inline uint8_t GetU8(ConstBytes b, size_t off) { return b[off]; }
inline uint16_t GetU16(ConstBytes b, size_t off) { return uint16_t(b[off] | (b[off + 1] << 8)); }
inline uint32_t GetU24(ConstBytes b, size_t off) {
  return uint32_t(b[off]) | (uint32_t(b[off + 1]) << 8) | (uint32_t(b[off + 2]) << 16);
}
inline uint32_t GetU32(ConstBytes b, size_t off) {
  return uint32_t(b[off]) | (uint32_t(b[off + 1]) << 8) | (uint32_t(b[off + 2]) << 16) |
         (uint32_t(b[off + 3]) << 24);
}
inline float GetF32(ConstBytes b, size_t off) { return std::bit_cast<float>(GetU32(b, off)); }

inline void PutU8(Bytes b, size_t off, uint8_t v) { b[off] = v; }
inline void PutU16(Bytes b, size_t off, uint16_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
}
inline void PutU24(Bytes b, size_t off, uint32_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
  b[off + 2] = uint8_t(v >> 16);
}
inline void PutU32(Bytes b, size_t off, uint32_t v) {
  b[off] = uint8_t(v);
  b[off + 1] = uint8_t(v >> 8);
  b[off + 2] = uint8_t(v >> 16);
  b[off + 3] = uint8_t(v >> 24);
}
inline void PutF32(Bytes b, size_t off, float v) { PutU32(b, off, std::bit_cast<uint32_t>(v)); }

}  // namespace erm
