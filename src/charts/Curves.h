#pragma once
// Four-point curves of the instrument: load charts, outreach and force calibration, blending by boom
// length and the load capacity with its two caps. Pure functions; arithmetic faults give 0, never NaN.
#include <array>

#include "link/DeviceImage.h"

namespace erm {

struct CurvePoint {
  float x = 0;
  float y = 0;
};
using FourPoints = std::array<CurvePoint, 4>;

float InterpLinear(float x1, float y1, float x2, float y2, float x);
float InterpParabola(float x1, float y1, float x2, float y2, float x3, float y3, float x);
float InterpHyperbola(float x1, float y1, float x2, float y2, float x3, float y3, float x);

float ChartCurve(const FourPoints& p, float x);
float OutreachCurve(const FourPoints& p, float x);
float ForceCurve(const FourPoints& p, float x);

struct OutreachAt {
  float outreach = 0;        // m, unloaded
  float loadedOutreach = 0;  // m, with the boom's deflection
};
OutreachAt AdjustmentOutreachAt(const TAdjustmentRecord& r, float sensorVolts);

struct ForceAt {
  float zero = 0;      // force sensor voltage with no load
  float oneTonne = 0;  // ... with one tonne
};
// liveFlags: the CraneFlags word the instrument reports in the live block (ForceInStay is read).
ForceAt AdjustmentForceAt(uint16_t liveFlags, const TAdjustmentRecord& r, float sensorVolts);

// Both read TelescopicBoom from the live flag word of the image, and the mode and adjustment tables.
TAdjustmentRecord BlendAdjustment(const TDeviceImage& img, int m, float boomLength);
TModeRecord BlendModeRecord(const TDeviceImage& img, int m, float boomLength);

// Chart value capped by FastLiftCapacity / TelescopingCapacity while the live status reports them.
float CapacityAt(const TDeviceImage& img, const TModeRecord& r, float outreach);

FourPoints ChartPoints(const TModeRecord& r);

}  // namespace erm
