/*
 * Moves calibration blocks and single length points between memory and the caller's variables, and
 * judges whether two readings lie far enough apart to calibrate from. Transfers pass through a
 * local byte buffer, so a caller's value changes only after a successful read.
 */
#include "calib/SensorCalibration.h"

#include <array>
#include <cmath>

#include "link/Encodings.h"
#include "link/Protocol.h"

namespace erm {

bool LoadCalibration(const MemRange& block, TSensorCalibration& copy) {
  std::array<uint8_t, TSensorCalibration::Size> b{};
  if (!ReadMemory(block.addr, b.data(), uint32_t(b.size()))) return false;
  copy = TSensorCalibration::FromBytes(b);
  return true;
}

bool StoreCalibration(const MemRange& block, const TSensorCalibration& copy) {
  std::array<uint8_t, TSensorCalibration::Size> b{};
  copy.ToBytes(b);
  return WriteMemory(block.addr, b.data(), uint32_t(b.size()));
}

QString CaptureQuestion(const QString& literal, float reading) {
  return literal + FormatFixed(QStringLiteral("##0.000"), reading) + QStringLiteral(". Записать?");
}

float Sensitivity(long double reading1, long double reading2) {
  const float sum = float(reading1 + reading2);
  // Tested after narrowing to float, since that is the divisor used below. Opposite readings such
  // as 2 and -2 end here with 0, which any positive threshold refuses.
  if (sum == 0) return 0;
  return float(std::fabs((reading1 - reading2) / (long double)sum));
}

bool SensitivityAccepted(long double reading1, long double reading2, float threshold) {
  const float s = Sensitivity(reading1, reading2);
  // Readings 1 and 3 give 2/4 = 0.5 and pass a threshold of 0.3; 2 and 3 give 0.2 and fail. The
  // finite test also refuses infinity, which the comparison alone would accept.
  return std::isfinite(s) && s >= threshold;
}

// Does no range check, so callers test k first. Entry 5 lies 20 bytes after the start.
uint32_t LengthPointAddress(int k) { return mem::LengthPointReadings.addr + uint32_t(k) * sizeof(float); }

bool ReadLengthPoint(int k, float& reading) {
  if (!IsLengthPointIndex(k)) return false;
  std::array<uint8_t, sizeof(float)> b{};
  if (!ReadMemory(LengthPointAddress(k), b.data(), uint32_t(b.size()))) return false;
  reading = GetF32(b, 0);
  return true;
}

bool WriteLengthPoint(int k, float reading) {
  // A false result therefore means either an index outside the table or a failed write.
  if (!IsLengthPointIndex(k)) return false;
  std::array<uint8_t, sizeof(float)> b{};
  PutF32(b, 0, reading);
  return WriteMemory(LengthPointAddress(k), b.data(), uint32_t(b.size()));
}

}  // namespace erm
