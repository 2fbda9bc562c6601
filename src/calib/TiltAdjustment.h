#pragma once
// The platform tilt adjustment: the two tilt calibration blocks, the switch that makes the instrument
// cut off at a dangerous tilt, and the capacity reduction per degree of tilt that the device image
// keeps. Tab 0 of the dialog is the longitudinal sensor, tab 1 the transverse one.
#include <array>
#include <cstdint>

#include "calib/SensorCalibration.h"
#include "link/DeviceImage.h"

namespace erm {

enum TiltAxis : int { kTiltLong = 0, kTiltCross = 1 };

// TiltCutOff at 0x7f23.
inline constexpr uint8_t kTiltCutOffOn = 0xFF;
inline constexpr uint8_t kTiltCutOffOff = 0x00;

// The dialog's copies of what the instrument holds.
struct TTiltAdjustment {
  std::array<TSensorCalibration, 2> Blocks{};  // indexed by TiltAxis
  bool CutOff = false;

  TSensorCalibration& Block(int axis) { return Blocks[axis == kTiltCross ? 1 : 0]; }
  const TSensorCalibration& Block(int axis) const { return Blocks[axis == kTiltCross ? 1 : 0]; }

  // Both blocks, then the cut-off byte; each copy is replaced only when its read succeeded.
  void Load();
  // The four writes in their order: longitudinal block, transverse block, the reduction (8 bytes),
  // the cut-off byte. Their results are not looked at.
  void Store(const TTiltCapacityReduction& reduction) const;

  // A new point of a record: the levelling offset made for the old points no longer holds.
  void SetPoint(int axis, float TSensorCalibration::*field, long double value);
  // The greatest permitted tilt; the lower limit is always its negative.
  void SetGreatestTilt(int axis, long double degrees);
  // Levelling: first without offsets, then with the tilts the instrument reported without them.
  void ClearOffsets();
  void SetOffsetsFromLive(const TLiveBlock& live);
};

// The axis's share of the reduction: the fraction of capacity lost per degree.
float& TiltReductionOf(TTiltCapacityReduction& r, int axis);
float TiltReductionOf(const TTiltCapacityReduction& r, int axis);

}  // namespace erm
