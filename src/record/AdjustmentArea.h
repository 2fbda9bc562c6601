#pragma once
// The instrument's adjustment area (4095 bytes from 0x7000) as one value, whether it was read from a
// connected instrument or from a ".fjp" backup, and the records it holds. The service record (show,
// diff, the adjustment protocol) works on it without an instrument. Qt Core only.
#include <QString>
#include <array>
#include <cstdint>

#include "calib/PowerLineCodes.h"
#include "calib/SensorCalibration.h"
#include "link/DeviceImage.h"
#include "link/MemoryMap.h"
#include "link/Progress.h"

namespace erm {

struct TAdjustmentArea {
  std::array<uint8_t, mem::AdjustmentImageSave.len> bytes{};

  // The bytes of a range inside the area (a range outside it gives an empty span).
  ConstBytes Block(const MemRange& range) const;
  Bytes Block(const MemRange& range);
  uint32_t Version() const { return GetU32(bytes, 0); }
};

// Where an area came from, for headings and messages.
struct TAreaSource {
  QString origin;          // the file name, or "прибор на порту …"
  bool fromFile = false;
  bool converted = false;  // an old-layout file shown as the restore would convert it
  bool hasClock = false;   // the instrument's clock (live block) was read with it
  uint32_t clock = 0;      // PackedDateTime
};

enum class AreaLoadStatus { Ok, FileError, BadFile };
struct AreaLoadResult {
  AreaLoadStatus status = AreaLoadStatus::FileError;
  QString message;  // the restore's own messages for a file that would be refused
};

// A ".fjp" file as the restore would take it: refused when it is too short (the restore's message) or
// holds no accepted signature ("файл не является файлом юстировки" with what it holds) (BadFile), or
// when it cannot be read (FileError); a file of the old
// layout is converted as the restore converts it, with the force sensor offset the file holds.
AreaLoadResult LoadAreaFromFile(const QString& fileName, TAdjustmentArea& area, TAreaSource& source);
// The area of the connected instrument, read as a backup reads it (4095 bytes in 56-byte frames).
bool ReadAreaFromInstrument(TAdjustmentArea& area, IProgress* progress);

// The configuration blocks of the area as the connection reads them into the image (no repairs).
TDeviceImage ImageFromArea(const TAdjustmentArea& area);

// The five two-point calibrations in the order the adjustment menu lists them.
struct TNamedCalibration {
  const MemRange* range;
  QString title;
  QString readingUnit;
  QString valueUnit;
  const char* key;  // its name in the adjustment's text ("LengthCalibration")
};
const std::array<TNamedCalibration, 5>& Calibrations();
TSensorCalibration CalibrationOf(const TAdjustmentArea& area, const MemRange& range);
TPowerLineCodes PowerLineCodesOf(const TAdjustmentArea& area);

}  // namespace erm
