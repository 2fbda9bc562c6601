#pragma once
// What the outreach and load adjustment dialog draws, as points: the outreach curve and the two force
// curves of an adjustment record over its sensor voltages, the rule for redrawing the curves the
// instrument applies, and the spin step of the sensitivity for a test load. Qt Core only.
#include <QList>
#include <QPointF>
#include <optional>

#include "link/DeviceImage.h"

namespace erm {

// Loaded outreach against the outreach sensor voltage, from S1 to S4 of a usable record (0..5 V for
// another), 100 steps and one beyond; empty when the span is too small to step.
QList<QPointF> OutreachCurvePoints(const TAdjustmentRecord& r);

struct ForceCurves {
  QList<QPointF> unloaded;  // force sensor voltage with the crane unloaded
  QList<QPointF> loaded;    // ... with the test load
};
// Over S1..S4 of a usable record only. liveFlags: the crane flag word of the live block.
ForceCurves ForceCurvePoints(uint16_t liveFlags, const TAdjustmentRecord& r, float testLoad);

// The auxiliary points that keep the axes' range: (S1, Outreach1) in the outreach view; (S1, 0) and
// (S1, 5) in the force view, so the force axis spans 0 to 5 V at least.
QList<QPointF> AxisPoints(const TAdjustmentRecord& r, bool forceView);

// The live state the applied curves were drawn for.
struct AppliedCurvesKey {
  float boomLength = -1;  // -1: draw at the next tick
  uint8_t prevAdjust = 0;
  uint8_t adjust = 0;
};
AppliedCurvesKey AppliedCurvesKeyOf(const TLiveBlock& live);
// A boom length change of more than 0.1 m or another adjustment index.
bool AppliedCurvesNeedRedraw(const AppliedCurvesKey& last, const AppliedCurvesKey& now);
// The adjustment the instrument applies now (BlendAdjustment of the live record at the live boom
// length); none when the live record or its adjustment index is above 23.
std::optional<TAdjustmentRecord> AppliedAdjustment(const TDeviceImage& image);

// GruzSensibility's step for a test load: 0.005 below 10 t, 0.0005 from 10 t, 0.00005 from 100 t.
double SensitivityStepFor(double testLoad);

}  // namespace erm
