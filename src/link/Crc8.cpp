/*
 * Folds bytes through a 256-entry table built at compile time; empty input gives 0.
 */
#include "link/Crc8.h"

#include <array>

namespace erm {
namespace {
constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t crc = uint8_t(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
    t[i] = crc;
  }
  return t;
}
constexpr auto kTable = MakeTable();
}  // namespace

uint8_t Crc8(const uint8_t* data, size_t count) {
  uint8_t crc = 0;
  // An 8-bit CRC is wholly absorbed into the index, so no shifted remainder is XORed.
  for (size_t i = 0; i < count; ++i) crc = kTable[crc ^ data[i]];
  return crc;
}
}  // namespace erm
