/*
 * Moves the four wind settings into a calibration block and back, leaving its other fields except
 * Offset untouched.
 */
#include "calib/WindAdjustment.h"

namespace erm {

void SetWindSettings(TSensorCalibration& block, const TWindSettings& s) {
  block.Reading2 = float(s.Anemometer);
  block.Value2 = float(s.WindSpeed);
  block.Offset = 0;
  block.Limit1 = float(s.Warning);
  block.Limit2 = float(s.Prohibiting);
}

// Widening restores no lost digits: 0.1 stored above comes back as about 0.1000000015.
TWindSettings WindSettingsOf(const TSensorCalibration& block) {
  return {block.Reading2, block.Value2, block.Limit1, block.Limit2};
}

}  // namespace erm
