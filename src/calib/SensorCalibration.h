#pragma once
// The two-point calibration block that the instrument keeps for boom length, azimuth, wind and the
// two platform tilts, and the steps every calibration dialog shares: reading its block into the
// dialog's own copy, writing it back, the capture question and the sensitivity rule. The
// instrument converts readings itself; the PC only writes points and limits. Qt Core only.
#include <QString>
#include <cstdint>
#include <tuple>

#include "link/Bytes.h"
#include "link/Fields.h"
#include "link/MemoryMap.h"

namespace erm {

// 28 bytes, seven little-endian single-precision floats, one block per sensor (mem::*Calibration).
struct TSensorCalibration {
  float Reading1 = 0;  // sensor reading at point 1 (V; anemometer rev/s for wind)
  float Value1 = 0;    // physical value at point 1 (m, degrees, m/s)
  float Reading2 = 0;
  float Value2 = 0;
  float Offset = 0;    // zero offset; only levelling of the platform tilt sets it, others write 0
  float Limit1 = 0;    // meaning per sensor (zone border, warning wind, minus the greatest tilt)
  float Limit2 = 0;

  static constexpr size_t Size = 28;
  static constexpr auto Fields() {
    using C = TSensorCalibration;
    return std::tuple{Field("Reading1", 0, &C::Reading1), Field("Value1", 4, &C::Value1),
                      Field("Reading2", 8, &C::Reading2), Field("Value2", 12, &C::Value2),
                      Field("Offset", 16, &C::Offset),     Field("Limit1", 20, &C::Limit1),
                      Field("Limit2", 24, &C::Limit2)};
  }
  static TSensorCalibration FromBytes(ConstBytes b) { return ReadRecord<TSensorCalibration>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
};

// Reads the block into the copy. A failed read leaves the copy as it was (the dialog then shows
// what it held before), so callers may ignore the result.
bool LoadCalibration(const MemRange& block, TSensorCalibration& copy);
// Writes the whole block in one transfer; true if the write succeeded.
bool StoreCalibration(const MemRange& block, const TSensorCalibration& copy);

// The question of a "Датчик" button: the point's literal, the reading as "##0.000", ". Записать?".
QString CaptureQuestion(const QString& literal, float reading);

// |(R1 - R2) / (R1 + R2)| in single precision, 0 when the sum is 0.
float Sensitivity(long double reading1, long double reading2);
// The points may be written: the sensitivity is a number and not below the threshold. Erased memory
// (FF FF FF FF) loads as NaN, and a NaN compares false with everything, so "not below" alone would
// let it through.
bool SensitivityAccepted(long double reading1, long double reading2, float threshold);

inline constexpr float kSensitivityThreshold = 0.3f;  // azimuth and platform tilt

// LengthPointReadings (0x7ec0): for each adjustment record index k = 0..23, the length sensor's
// reading at the boom length of the charts that use record k. Used with a telescopic boom instead of
// the two-point length block.
inline constexpr int kLengthPointCount = 24;
inline constexpr bool IsLengthPointIndex(int k) { return k >= 0 && k < kLengthPointCount; }
uint32_t LengthPointAddress(int k);
// One entry, 4 bytes. An index outside 0..23 names no entry: nothing is read or written and the
// result is false. A failed read leaves reading as it was.
bool ReadLengthPoint(int k, float& reading);
bool WriteLengthPoint(int k, float reading);

}  // namespace erm
