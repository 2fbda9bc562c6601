#pragma once
// The outreach and force calibration table at 0x7004 as the adjustment dialog and the force
// calibration use it: reading it into the image, which point a field edit belongs to, and the write
// of one 4-byte field. The records themselves (TAdjustmentTable, TAdjustmentRecord,
// TAdjustmentPoint with its field descriptions) live with the other records in link/DeviceImage.h.
#include <array>
#include <cstdint>

#include "link/DeviceImage.h"
#include "link/Fields.h"
#include "link/Progress.h"

namespace erm {

inline constexpr int kAdjustmentRecords = 24;  // shown as "Юстировка №" 1..24
inline constexpr int kAdjustmentPoints = 4;    // min outreach, 45°, 30°, max outreach

constexpr bool IsAdjustmentIndex(int k) { return k >= 0 && k < kAdjustmentRecords; }

// The layout family of the force readings that a data-version signature stands for. With the current
// layout (0x55AA0405, and 0x55AA0406, which connects as one of its family) ForceZero holds the full
// sensor reading, ForceSensorOffset of TCraneConfig included; with the old layout (0x55AA0504) the
// reading above the unloaded sensors. The file restore, the force calibration and the crane simulator
// all decide by this one rule.
constexpr bool IsCurrentLayout(uint32_t dataVersion) {
  return dataVersion == kDataVersionCurrent || dataVersion == kDataVersionAlt;
}

// ReadMemory of the whole table (0x7004, 1920 bytes) into the image, with progress. On a failed read
// the image keeps the table it had.
bool ReadAdjustmentTable(TDeviceImage& image, IProgress* progress);

// The descriptions of the five fields of a point, in their stored order.
inline constexpr TFieldDesc kSensorVoltsField = FieldOf<TAdjustmentPoint>(&TAdjustmentPoint::SensorVolts);
inline constexpr TFieldDesc kOutreachField = FieldOf<TAdjustmentPoint>(&TAdjustmentPoint::Outreach);
inline constexpr TFieldDesc kForceZeroField = FieldOf<TAdjustmentPoint>(&TAdjustmentPoint::ForceZero);
inline constexpr TFieldDesc kForceSensitivityField =
    FieldOf<TAdjustmentPoint>(&TAdjustmentPoint::ForceSensitivity);
inline constexpr TFieldDesc kDeflectionField = FieldOf<TAdjustmentPoint>(&TAdjustmentPoint::Deflection);

// The index (0..4, TAdjustmentPoint::Field) of the point field with the given description (its offset
// in the point); -1 for none. PointField: that field of p, nullptr for none.
int PointFieldIndex(const TFieldDesc& field);
float* PointField(TAdjustmentPoint& p, const TFieldDesc& field);
const float* PointField(const TAdjustmentPoint& p, const TFieldDesc& field);

// Which point (1..4) an edit of field on the point tab `point` (1..4) changes. The force zero and the
// sensitivity follow the boom angle only with the force sensors in the boom stay or the cylinder
// (ForceInStay of the image's CraneFlags); otherwise point 1 holds them for every position.
int FieldPoint(uint16_t craneFlags, const TFieldDesc& field, int point);

// Instrument address of field of point n (1..4) of record k (0..23): 0x7004 + 80k + 20(n - 1) + offset.
uint32_t AdjustmentFieldAddress(int k, int n, const TFieldDesc& field);

// One field write, taken when the value is stored: a redraw that lets other handlers run before it is
// sent (a click on another row re-targets the dialog) cannot change where it goes or what it says.
struct TAdjustmentFieldWrite {
  uint32_t addr = 0;
  std::array<uint8_t, 4> bytes{};
  bool valid = false;
  // WriteMemory of the 4 bytes, no progress bar.
  bool Send() const;
};

// Stores value into field of point n (1..4, already the point of FieldPoint) of record k in the image
// and returns the write that carries it; an index outside the table stores nothing (invalid write).
TAdjustmentFieldWrite StoreAdjustmentField(TDeviceImage& image, int k, int n, const TFieldDesc& field,
                                           float value);
// Store and send at once.
bool WriteAdjustmentField(TDeviceImage& image, int k, int n, const TFieldDesc& field, float value);

// "ВСЕГДА разрешать работу!": bit 4 of live byte 37 set or cleared in the image, then the whole live
// block as last polled written to 0x82 (no progress bar). While the bit is set the instrument lets
// the crane lift any load.
bool WriteWorkAlwaysPermitted(TDeviceImage& image, bool on);

}  // namespace erm
