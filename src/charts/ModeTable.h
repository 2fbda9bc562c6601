#pragma once
// Writing the mode table to the instrument, and what the program makes of a table it read.
//
// The table is written as a commit: while the 1490 bytes travel, the instrument's count byte is 0, so
// the instrument never limits the crane by half-written records; the true count goes last, and the
// data-version signature after it.
#include <array>
#include <cstdint>

#include "link/DeviceImage.h"
#include "link/Progress.h"

namespace erm {

// The largest ModeNo among the leading RecordCount records (0 with none, or with a count above 24).
uint8_t LargestModeNo(const TModeTable& table);

// A count above 24 (0xFF from erased memory) cannot name records: such a table is shown as unreadable.
bool ModeTableReadable(const TModeTable& table);

// The four writes, in this order:
//   1. CraneFlags (0x7784, 2 bytes) with HighModeNumbers set when LargestModeNo >= 11, else cleared
//      (the image's flag word is changed the same way); with progress;
//   2. the whole table from the image with RecordCount 0 in the written bytes; with progress;
//   3. the count byte alone (0x77a3);
//   4. the signature 0x55AA0405 at 0x7000.
// The image keeps its true RecordCount throughout. True when all four writes succeeded; a failure
// sets LinkLost, which makes the remaining writes fail at once.
bool WriteModeTable(TDeviceImage& image, IProgress* progress);

// The crane name (32 bytes at 0x7e15) from the image, with progress; false when the write failed.
bool WriteCraneName(const TDeviceImage& image, IProgress* progress);

// The bytes of step 2: the table of the image with its count replaced by 0.
std::array<uint8_t, TModeTable::Size> ModeTableBytesForWrite(const TModeTable& table);

}  // namespace erm
