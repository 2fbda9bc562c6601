#pragma once
#include <cstddef>
#include <cstdint>

namespace erm {
// CRC-8 of the 1-Wire standard: reflected polynomial 0x8C, initial value 0, no final XOR.
// Checks the frames of the link and the records of the data logger. "123456789" gives 0xA1.
uint8_t Crc8(const uint8_t* data, size_t count);
}  // namespace erm
