#pragma once
// The wind adjustment edits only point 2 of the anemometer's calibration and the two wind limits;
// point 1 goes back to the instrument as it was read.
#include "calib/SensorCalibration.h"
#include "link/DeviceImage.h"

namespace erm {

struct TWindSettings {
  long double Anemometer = 0;   // rev/s at point 2
  long double WindSpeed = 0;    // m/s at point 2
  long double Warning = 0;      // m/s
  long double Prohibiting = 0;  // m/s
};

// Into the block copy, each rounded to single precision; the wind has no zero offset.
void SetWindSettings(TSensorCalibration& block, const TWindSettings& s);
TWindSettings WindSettingsOf(const TSensorCalibration& block);

}  // namespace erm
