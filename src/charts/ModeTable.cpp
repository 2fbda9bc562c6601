/*
 * Sends the image's crane name and mode table to the instrument, deriving the mode flag from the
 * records and zeroing the count only in a copy, so the image can still supply the true count
 * afterwards.
 */
#include "charts/ModeTable.h"

#include <algorithm>

#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

uint8_t LargestModeNo(const TModeTable& table) {
  if (!ModeTableReadable(table)) return 0;
  uint8_t largest = 0;
  // The check above keeps the index inside Records; a count of 255 would run past its end.
  for (int k = 0; k < table.RecordCount; ++k) largest = std::max(largest, table.Records[size_t(k)].ModeNo);
  return largest;
}

bool ModeTableReadable(const TModeTable& table) { return table.RecordCount <= TModeTable::kMaxRecords; }

std::array<uint8_t, TModeTable::Size> ModeTableBytesForWrite(const TModeTable& table) {
  std::array<uint8_t, TModeTable::Size> bytes{};
  table.ToBytes(bytes);
  bytes[0] = 0;
  return bytes;
}

bool WriteModeTable(TDeviceImage& image, IProgress* progress) {
  // Modes 1, 3 and 12 give 12 and set the flag; an unreadable table gives 0 and clears it.
  if (LargestModeNo(image.ModeTable) >= 11)
    image.Flags |= CraneFlags::HighModeNumbers;
  else
    image.Flags &= uint16_t(~CraneFlags::HighModeNumbers);
  uint8_t flags[2];
  PutU16(flags, 0, image.Flags);
  bool ok = WriteMemory(mem::CraneFlags.addr, flags, mem::CraneFlags.len, progress);

  const auto table = ModeTableBytesForWrite(image.ModeTable);
  // The call stands left of &&, so it runs even after a failed write, while ok stays false.
  ok = WriteMemory(mem::ModeTable.addr, table.data(), mem::ModeTable.len, progress) && ok;

  const uint8_t count = image.ModeTable.RecordCount;
  ok = WriteMemory(mem::ModeRecordCount.addr, &count, mem::ModeRecordCount.len) && ok;

  uint8_t signature[4];
  PutU32(signature, 0, kDataVersionCurrent);
  ok = WriteMemory(mem::DataVersion.addr, signature, mem::DataVersion.len) && ok;
  return ok;
}

bool WriteCraneName(const TDeviceImage& image, IProgress* progress) {
  return WriteMemory(mem::CraneName.addr, image.CraneName.data(), mem::CraneName.len, progress);
}

}  // namespace erm
