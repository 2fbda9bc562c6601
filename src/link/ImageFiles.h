#pragma once
// Raw copies of instrument memory in files (".fjp" adjustment, ".nkp" logger): no header, no checksum.
#include <QString>
#include <cstdint>

#include "link/Progress.h"

namespace erm {

inline constexpr uint32_t kDumpPiece = 64;     // bytes read per piece of a save
inline constexpr uint32_t kRestorePiece = 56;  // bytes written per piece of a restore

// The file name that stands for the standard output (the command-line program's "dump ... -").
inline const QString kStandardOutputName = QStringLiteral("-");

// A failed save leaves any older file of that name as it was and no temporary file: every byte is
// read and written, flushed and synced before it replaces the target. A target that exists and is
// not a regular file (a device, a FIFO, a folder) is refused.
bool DumpMemoryToFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress);
// One byte of a restored range that the pieces carry as `during` instead of the file's byte, so that the
// caller can write the file's byte (`fromFile`) alone once the rest is in place: a record count that
// must not become valid over half-written records.
struct HeldByte {
  uint32_t addr = 0;
  uint8_t during = 0;
  uint8_t fromFile = 0;  // set when the piece holding addr was read from the file
};
bool RestoreMemoryFromFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress,
                           HeldByte* held = nullptr);
// Bytes the program made (a text, an adjustment from a text or from the archive) into a file by the
// same rule: the target replaced only when every byte is written and synced, "-" the standard output.
bool SaveBytesToFile(const QString& fileName, const QByteArray& bytes);
QString LastImageFileError();  // the file error of the last failure, naming the file, in Russian; empty when none

}  // namespace erm
