#pragma once
// Which boom length adjustment the menu entry "длину стрелы" opens, and the one write it may make to
// choose it. The selector at 0x7ebf picks the method: 0 is the telescoping dialog, anything else the
// two-point one. An instrument whose flash was never set up holds FF in both the selector and the first
// length point; only then is the telescoping method chosen for it, and only where its firmware supports
// telescoping (0x6ff0 not 0): on older firmware the choice would lock the engineer out of the two-point
// dialog. A selector that holds a chosen method is kept. Qt Core only.
#include <cstdint>
#include <optional>

#include "link/DeviceImage.h"

namespace erm {

enum class LengthDialog { TwoPoint, Telescoping };

// What the instrument told, each std::nullopt when it was not read or its read failed.
struct LengthMethodFacts {
  uint8_t selector = 0;                      // LengthMethodSelector in the image
  std::optional<uint8_t> firstPointByte;     // the first byte at 0x7ec0
  std::optional<uint8_t> telescopingSupport;  // 0x6ff0
};

// The telescoping method is to be written (the selector set to 0): both bytes erased and the firmware
// known to support it.
bool ShouldChooseTelescoping(const LengthMethodFacts& facts);
// The telescoping support is worth reading only when the rest would choose the telescoping method.
bool NeedsTelescopingSupport(const LengthMethodFacts& facts);
LengthDialog DialogForSelector(uint8_t selector);

// The menu entry's transfers: the first point's byte, the support byte where it decides, and the
// write of 0 to the selector (image and instrument) where the rule says so. Returns the dialog to
// open. A failed read writes nothing.
LengthDialog ChooseLengthMethod(TDeviceImage& image);

// TelescopingSupport (0x6ff0); std::nullopt when the read failed.
std::optional<uint8_t> ReadTelescopingSupport();

}  // namespace erm
