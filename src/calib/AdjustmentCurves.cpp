/*
 * Turns an adjustment record into points to plot and decides when plotted curves are out of date.
 * Both curve builders hand a voltage span to Sweep, which calls them back once per step to
 * evaluate the record there. The applied curves go another way: a key taken from the live block is
 * compared with the last one drawn, and the blended record comes from the image. Nothing here
 * keeps state, so the caller holds the last key.
 */
#include "calib/AdjustmentCurves.h"

#include <cmath>

#include "calib/AdjustmentTable.h"
#include "charts/Curves.h"

namespace erm {

namespace {

// x from lo in (hi - lo) / 100 steps while x does not pass hi + step; nothing when the step is
// below 0.001 V (or no number).
template <class Add>
void Sweep(float lo, float hi, Add add) {
  const float step = float((double(hi) - lo) / 100.0);
  // Written as a negated comparison so that a NaN step also returns; a span under about 0.1 V, or
  // a reversed one, stops here too.
  if (!(step >= 0.001f)) return;
  const float end = hi + step;
  float x = lo;
  do {
    add(x);
    x = x + step;
  } while (!(x > end));
}

}  // namespace

QList<QPointF> OutreachCurvePoints(const TAdjustmentRecord& r) {
  const bool usable = r.IsUsable();
  const float lo = usable ? r.Points[0].SensorVolts : 0.0f;
  const float hi = usable ? r.Points[3].SensorVolts : 5.0f;
  QList<QPointF> out;
  Sweep(lo, hi, [&](float x) { out.append(QPointF(x, AdjustmentOutreachAt(r, x).loadedOutreach)); });
  return out;
}

ForceCurves ForceCurvePoints(uint16_t liveFlags, const TAdjustmentRecord& r, float testLoad) {
  ForceCurves out;
  if (!r.IsUsable()) return out;
  Sweep(r.Points[0].SensorVolts, r.Points[3].SensorVolts, [&](float x) {
    const ForceAt f = AdjustmentForceAt(liveFlags, r, x);
    out.unloaded.append(QPointF(x, f.zero));
    // The one-tonne difference scaled to the test load: 1.0 V at zero and 1.2 V at one tonne give
    // 2.0 V for 5 t.
    out.loaded.append(QPointF(x, double(f.zero) + (double(f.oneTonne) - f.zero) * testLoad));
  });
  return out;
}

QList<QPointF> AxisPoints(const TAdjustmentRecord& r, bool forceView) {
  const double s1 = r.Points[0].SensorVolts;
  // an erased record has no point to hold the axes by
  if (!std::isfinite(s1)) return {};
  if (forceView) return {QPointF(s1, 0.0), QPointF(s1, 5.0)};
  if (!std::isfinite(r.Points[0].Outreach)) return {};
  return {QPointF(s1, r.Points[0].Outreach)};
}

AppliedCurvesKey AppliedCurvesKeyOf(const TLiveBlock& live) {
  return {live.BoomLength(), live.PrevAdjustIndex(), live.AdjustIndex()};
}

bool AppliedCurvesNeedRedraw(const AppliedCurvesKey& last, const AppliedCurvesKey& now) {
  // A NaN difference compares false, so the last test catches a boom length that turns finite or
  // stops being finite.
  return std::fabs(double(last.boomLength) - now.boomLength) > 0.1 || last.prevAdjust != now.prevAdjust ||
         last.adjust != now.adjust || !std::isfinite(now.boomLength) != !std::isfinite(last.boomLength);
}

std::optional<TAdjustmentRecord> AppliedAdjustment(const TDeviceImage& image) {
  const TLiveBlock& live = image.Live;
  // Both indices must be in 0..23, although only the record index is passed on to the blend.
  if (!IsAdjustmentIndex(live.AdjustIndex()) || !IsAdjustmentIndex(live.ModeRecordIndex())) return std::nullopt;
  return BlendAdjustment(image, live.ModeRecordIndex(), live.BoomLength());
}

double SensitivityStepFor(double testLoad) {
  if (testLoad < 10.0) return 0.005;
  if (testLoad < 100.0) return 0.0005;
  return 0.00005;
}

}  // namespace erm
