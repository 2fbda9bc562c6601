#pragma once
// Raw copies of instrument memory in files (".fjp" adjustment, ".nkp" logger): no header, no checksum.
#include <QString>
#include <cstdint>

#include "link/Progress.h"

namespace erm {

inline constexpr uint32_t kDumpPiece = 64;     // bytes read per piece of a save
inline constexpr uint32_t kRestorePiece = 56;  // bytes written per piece of a restore

// A failed save leaves any older file of that name untouched (written to a temporary file in the
// same folder and renamed over the target only when every byte was read).
bool DumpMemoryToFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress);
bool RestoreMemoryFromFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress);
QString LastImageFileError();  // the input/output error of the last failure, empty when none

}  // namespace erm
