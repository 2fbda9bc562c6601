#pragma once
// The sensor laws of the virtual cranes, shared by the profiles (which calibrate against them) and
// the built-in crane motion (which produces sensor voltages with them). The boom angle and boom
// length sensors follow the laws of the PC's crane simulator, so a profile's calibrations also fit
// the voltages the simulator sends: the boom and the outreach the simulator draws are what the
// instrument reports.
#include <cmath>

#include "calib/SensorCalibration.h"
#include "link/DeviceImage.h"
#include "simulator/CraneModel.h"

namespace erm::vi {

inline constexpr double kPi = 3.14159265358979323846;
inline double Rad(double deg) { return deg * kPi / 180.0; }

// Boom angle sensor: about 1.0 V at 69.9 degrees of elevation, about 4.0 V at 8.6 degrees.
inline float OutreachSensorVolts(double elevationRad) { return float(sim::AngleSensorLaw(elevationRad)); }

// Boom length sensor on the cable reel of a telescopic boom: 1.876 V fully retracted at 9.75 m, 2 m
// per volt. Fixed booms have none.
inline float LengthSensorVolts(double lengthM) { return float(sim::LengthSensorLaw(lengthM)); }
// Azimuth sensor: 0 to 5 V over a full turn.
inline float AzimuthSensorVolts(double azimuthDeg) { return float(azimuthDeg / 72.0); }
// Tilt sensors: 2.5 V with the sensor level, 0.2 V per degree of tilt.
inline float TiltSensorVolts(double tiltDeg) { return float(2.5 + 0.2 * tiltDeg); }
// Anemometer: one revolution per second for each 1.5 m/s of wind.
inline double AnemometerRevs(double windMs) { return windMs / 1.5; }

// The value of a two-point calibration at a reading, and the reading that gives a value. A
// calibration whose two values are equal (a fixed boom) maps every reading to that value and has no
// inverse: the channel is then reported as not present (-1 V).
inline double CalibrationValue(const TSensorCalibration& c, double reading) {
  const double dr = double(c.Reading2) - c.Reading1;
  if (std::fabs(dr) < 1e-9) return c.Value1;
  return c.Value1 + (double(c.Value2) - c.Value1) / dr * (reading - c.Reading1);
}
inline double CalibrationReading(const TSensorCalibration& c, double value) {
  const double dv = double(c.Value2) - c.Value1;
  if (std::fabs(dv) < 1e-9) return -1.0;
  return c.Reading1 + (double(c.Reading2) - c.Reading1) / dv * (value - c.Value1);
}

}  // namespace erm::vi
