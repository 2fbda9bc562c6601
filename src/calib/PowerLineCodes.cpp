/*
 * Turns the power-line codes into the instrument's byte layouts and moves them through ReadMemory
 * and WriteMemory. Reading fills a TPowerLineSettings copy; applying always stores the codes and
 * the start range, then either hands the codes to the running instrument or switches the search
 * mode, never both in one call.
 */
#include "calib/PowerLineCodes.h"

#include <algorithm>
#include <cmath>

#include "link/DeviceImage.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

// The struct size sets the buffers while the memory map sets the transfer length, so a mismatch
// would overrun a buffer or leave part of it out.
static_assert(TPowerLineCodes::Size == mem::PowerLineCodes.len);

// Expects at least Size bytes. Each range takes four: index 2 uses bytes 8 to 11, the warning code
// at 8 and the prohibiting code at 10.
TPowerLineCodes TPowerLineCodes::FromBytes(ConstBytes b) {
  TPowerLineCodes c;
  for (size_t i = 0; i < c.Ranges.size(); ++i)
    c.Ranges[i] = ReadRecord<TPowerLineRange>(b.subspan(i * TPowerLineRange::Size, TPowerLineRange::Size));
  return c;
}

void TPowerLineCodes::ToBytes(Bytes b) const {
  for (size_t i = 0; i < Ranges.size(); ++i)
    WriteRecord(Ranges[i], b.subspan(i * TPowerLineRange::Size, TPowerLineRange::Size));
}

uint16_t PowerLineCode(long double value) {
  // clamp passes a NaN through unchanged, and converting that to an integer is undefined, so it is
  // caught first.
  if (std::isnan(value)) return 0;
  // Clamping precedes the cast because an out-of-range conversion is undefined too: -5 gives 0 and
  // 70000 gives 65535.
  value = std::clamp(value, 0.0L, 65535.0L);
  return uint16_t(std::rint(value));  // the default rounding mode: to nearest, ties to even
}

std::array<uint8_t, 6> PowerLineRangeCommand(const TPowerLineRange& range, int index) {
  std::array<uint8_t, 6> cmd{};
  cmd[0] = kCmdPowerLineRange;
  // The order is the reverse of the stored record, which has the warning code first.
  PutU16(cmd, 1, range.Prohibiting);
  PutU16(cmd, 3, range.Warning);
  cmd[5] = uint8_t(index);
  return cmd;
}

bool ReadPowerLineSettings(TPowerLineSettings& settings) {
  std::array<uint8_t, TPowerLineCodes::Size> codes{};
  if (!ReadMemory(mem::PowerLineCodes.addr, codes.data(), mem::PowerLineCodes.len)) return false;
  settings.Codes = TPowerLineCodes::FromBytes(codes);
  // Read into a local, so a failed read leaves the StartRange in the copy alone.
  uint8_t start = 0;
  if (!ReadMemory(mem::PowerLineStartRange.addr, &start, mem::PowerLineStartRange.len)) return false;
  settings.StartRange = start;
  return true;
}

void ApplyPowerLineSettings(const TPowerLineSettings& settings, bool autoSearch, bool& rememberedAutoSearch,
                            uint16_t& craneFlags) {
  std::array<uint8_t, TPowerLineCodes::Size> codes{};
  settings.Codes.ToBytes(codes);
  WriteMemory(mem::PowerLineCodes.addr, codes.data(), mem::PowerLineCodes.len);
  WriteMemory(mem::PowerLineStartRange.addr, &settings.StartRange, mem::PowerLineStartRange.len);
  if (autoSearch == rememberedAutoSearch) {
    for (int i = 0; i < kPowerLineRanges; ++i) {
      const std::array<uint8_t, 6> cmd = PowerLineRangeCommand(settings.Codes.Ranges[size_t(i)], i);
      // Every command goes to the same mailbox address, so the index in its last byte is what
      // tells the ranges apart.
      WriteMemory(mem::CommandMailbox.addr, cmd.data(), uint32_t(cmd.size()));
    }
    return;
  }
  // The instrument takes a changed search mode from its flag word; the range commands wait for the
  // next apply.
  craneFlags = autoSearch ? uint16_t(craneFlags & ~CraneFlags::PowerLineAutoRangeOff)
                          : uint16_t(craneFlags | CraneFlags::PowerLineAutoRangeOff);
  std::array<uint8_t, 2> flags{};
  PutU16(flags, 0, craneFlags);
  WriteMemory(mem::CraneFlags.addr, flags.data(), mem::CraneFlags.len);
  rememberedAutoSearch = autoSearch;
}

}  // namespace erm
