/*
 * Holds the instrument's saved adjustment memory as one block of bytes and decodes typed records
 * out of it. The block is filled either from a backup file, which is checked first and converted
 * if its data version is old, or directly from the instrument over the link. The decoders then
 * find their records by device address through Block, so they work the same for both sources.
 */
#include "record/AdjustmentArea.h"

#include <QFile>

#include "link/Protocol.h"
#include "session/AdjustmentFile.h"

namespace erm {

namespace {
constexpr uint32_t kAreaStart = mem::AdjustmentImageSave.addr;
// A start below the area has to be refused here, because the unsigned subtraction in Block would
// wrap round to a huge offset.
bool Inside(const MemRange& r) { return r.addr >= kAreaStart && r.end() <= mem::AdjustmentImageSave.end(); }
}  // namespace

// Takes a device address, not an offset: a range starting 16 bytes after kAreaStart gives a view
// from byte 16. A range not wholly inside the area gives an empty view.
ConstBytes TAdjustmentArea::Block(const MemRange& range) const {
  if (!Inside(range)) return {};
  return ConstBytes(bytes).subspan(range.addr - kAreaStart, range.len);
}

Bytes TAdjustmentArea::Block(const MemRange& range) {
  if (!Inside(range)) return {};
  return Bytes(bytes).subspan(range.addr - kAreaStart, range.len);
}

// On failure the area and source keep their former contents, since neither is written until the
// file has passed the check and been opened.
AreaLoadResult LoadAreaFromFile(const QString& fileName, TAdjustmentArea& area, TAreaSource& source) {
  AreaLoadResult result;
  const AdjustmentFileCheck check = CheckAdjustmentFile(fileName);
  switch (check.status) {
    case AdjustmentFileStatus::Accepted: break;
    case AdjustmentFileStatus::Unreadable:
      result.status = AreaLoadStatus::FileError;
      result.message = check.message;
      return result;
    case AdjustmentFileStatus::TooShort:
      result.status = AreaLoadStatus::BadFile;
      result.message = check.message;
      return result;
    case AdjustmentFileStatus::WrongVersion:
      // no instrument is involved here: the file is no backup this program takes
      result.status = AreaLoadStatus::BadFile;
      result.message = QStringLiteral("%1: файл не является файлом юстировки (в файле %2)")
                           .arg(fileName, FileSignatureText(check.version));
      return result;
  }
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    result.status = AreaLoadStatus::FileError;
    result.message = QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, f.errorString());
    return result;
  }
  // The whole saved area (a shorter file that the restore still takes leaves the rest erased).
  area.bytes.fill(0xFF);
  const QByteArray data = f.read(mem::AdjustmentImageSave.len);
  std::copy(data.begin(), data.end(), area.bytes.begin());
  // Starting from a fresh source clears a converted mark left by an earlier load.
  source = TAreaSource{};
  source.origin = fileName;
  source.fromFile = true;
  // The force conversion needs the sensor offset from the crane configuration, so the area is
  // decoded first. Only the adjustment table is written back, and the version is then raised so
  // that the converted forces are not converted a second time.
  if (area.Version() == kDataVersionOld) {
    TDeviceImage image = ImageFromArea(area);
    ConvertOldLayoutForces(image.AdjustmentTable, image.CraneConfig.ForceSensorOffset);
    image.AdjustmentTable.ToBytes(area.Block(mem::AdjustmentTable));
    PutU32(area.bytes, 0, kDataVersionCurrent);
    source.converted = true;
  }
  result.status = AreaLoadStatus::Ok;
  return result;
}

// Unlike the file load, this converts nothing: an area of the old version stays in its old layout.
bool ReadAreaFromInstrument(TAdjustmentArea& area, IProgress* progress) {
  return ReadMemory(mem::AdjustmentImageSave.addr, area.bytes.data(), mem::AdjustmentImageSave.len, progress);
}

TDeviceImage ImageFromArea(const TAdjustmentArea& area) {
  TDeviceImage image;
  image.DataVersion = area.Version();
  image.CraneConfig = TCraneConfig::FromBytes(area.Block(mem::CraneConfig));
  image.Flags = GetU16(area.Block(mem::CraneFlags), 0);
  image.AdjustmentTable = TAdjustmentTable::FromBytes(area.Block(mem::AdjustmentTable));
  image.ModeTable = TModeTable::FromBytes(area.Block(mem::ModeTable));
  const ConstBytes name = area.Block(mem::CraneName);
  std::copy(name.begin(), name.end(), image.CraneName.begin());
  image.TiltCapacityReduction = TTiltCapacityReduction::FromBytes(area.Block(mem::TiltCapacityReduction));
  image.RailwaySettings = ReadRecord<TRailwaySettings>(area.Block(mem::RailwaySettings));
  image.TelescopingCapacity = GetF32(area.Block(mem::TelescopingCapacity), 0);
  image.FastLiftCapacity = GetF32(area.Block(mem::FastLiftCapacity), 0);
  image.CutOffDelays = TCutOffDelays::FromBytes(area.Block(mem::CutOffDelays));
  image.LengthMethodSelector = area.Block(mem::LengthMethodSelector)[0];
  return image;
}

const std::array<TNamedCalibration, 5>& Calibrations() {
  // Built once, on the first call, so the returned reference stays valid afterwards.
  static const std::array<TNamedCalibration, 5> list = {{
      {&mem::LengthCalibration, QStringLiteral("Длина стрелы"), QStringLiteral("V"), QStringLiteral("м"), "LengthCalibration"},
      {&mem::AzimuthCalibration, QStringLiteral("Азимут"), QStringLiteral("V"), QStringLiteral("°"), "AzimuthCalibration"},
      {&mem::TiltLongCalibration, QStringLiteral("Продольный крен платформы"), QStringLiteral("V"),
       QStringLiteral("°"), "TiltLongCalibration"},
      {&mem::TiltCrossCalibration, QStringLiteral("Поперечный крен платформы"), QStringLiteral("V"),
       QStringLiteral("°"), "TiltCrossCalibration"},
      {&mem::WindCalibration, QStringLiteral("Сила ветра"), QStringLiteral("об/с"), QStringLiteral("м/с"), "WindCalibration"},
  }};
  return list;
}

TSensorCalibration CalibrationOf(const TAdjustmentArea& area, const MemRange& range) {
  return TSensorCalibration::FromBytes(area.Block(range));
}

TPowerLineCodes PowerLineCodesOf(const TAdjustmentArea& area) {
  return TPowerLineCodes::FromBytes(area.Block(mem::PowerLineCodes));
}

}  // namespace erm
