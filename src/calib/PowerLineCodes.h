#pragma once
// The power-line protection settings the instrument keeps: a warning and a prohibiting code for each
// of five voltage ranges, the range it starts from at power-on, and the command that hands one
// range's codes to the running instrument through the mailbox.
#include <array>
#include <cstdint>
#include <tuple>

#include "link/Bytes.h"
#include "link/Fields.h"

namespace erm {

inline constexpr int kPowerLineRanges = 5;

struct TPowerLineRange {
  uint16_t Warning = 0;
  uint16_t Prohibiting = 0;
  static constexpr size_t Size = 4;
  static constexpr auto Fields() {
    return std::tuple{Field("Warning", 0, &TPowerLineRange::Warning),
                      Field("Prohibiting", 2, &TPowerLineRange::Prohibiting)};
  }
};

// PowerLineCodes: 20 bytes at 0x7e01, range 1 first.
struct TPowerLineCodes {
  std::array<TPowerLineRange, kPowerLineRanges> Ranges{};
  static constexpr size_t Size = TPowerLineRange::Size * kPowerLineRanges;
  static constexpr auto Fields() { return std::tuple{erm::Records("Ranges", 0, &TPowerLineCodes::Ranges)}; }
  static TPowerLineCodes FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;
};

// PowerLineStartRange at 0x7f22: 0 starts with range 1, anything else with the range of the present
// code; the program writes 0xFF for the latter.
inline constexpr uint8_t kStartWithLowestRange = 0x00;
inline constexpr uint8_t kStartWithPresentRange = 0xFF;

// An edit's value as a code: the nearest integer, halves to even, kept inside 0..65535.
uint16_t PowerLineCode(long double value);

// Mailbox command 0F for range index 0..4: the prohibiting code, the warning code, the index.
std::array<uint8_t, 6> PowerLineRangeCommand(const TPowerLineRange& range, int index);

// The dialog's copy of what the instrument holds.
struct TPowerLineSettings {
  TPowerLineCodes Codes;
  uint8_t StartRange = kStartWithLowestRange;
};

// Reads the codes, then the start range, each into the copy only when its read succeeded; false at
// the first failed read (the start range is then not read).
bool ReadPowerLineSettings(TPowerLineSettings& settings);

// Writes the codes and the start range. With the automatic range search as it was (autoSearch ==
// rememberedAutoSearch) the five range commands follow; otherwise the search flag goes into the
// image's CraneFlags, which is written instead, and becomes the remembered state. Write results are
// not looked at: a lost link has already made every access fail.
void ApplyPowerLineSettings(const TPowerLineSettings& settings, bool autoSearch, bool& rememberedAutoSearch,
                            uint16_t& craneFlags);

}  // namespace erm
