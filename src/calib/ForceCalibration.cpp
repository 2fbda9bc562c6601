/*
 * Works out force sensor sensitivities from one lift of a known test load, reading the image
 * through const references and writing nothing to it. ComputeForceFactor rebuilds the unloaded
 * reading expected at the present boom angle and compares the live force with it to get k, the
 * relative rise per tonne. PlanForceCalibration multiplies the unloaded reading of each chosen
 * point by k and hands the results back as steps, which the caller writes.
 */
#include "calib/ForceCalibration.h"

#include <cmath>
#include <tuple>

#include "calib/AdjustmentTable.h"
#include "charts/Curves.h"

namespace erm {

namespace {

FourPoints ForceZeroPoints(const TAdjustmentRecord& r) {
  FourPoints p;
  for (size_t i = 0; i < 4; ++i) p[i] = {r.Points[i].SensorVolts, r.Points[i].ForceZero};
  return p;
}

}  // namespace

TForceFactor ComputeForceFactor(const TDeviceImage& image, float testLoad) {
  TForceFactor out;
  const TLiveBlock& live = image.Live;
  const int m = live.ModeRecordIndex();
  const bool blend = (live.Flags() & CraneFlags::TelescopicBoom) && m > 0;
  // The previous record's adjustment is looked at only where it is blended in: on the shortest
  // record of a telescopic boom the instrument reports none, and that record must calibrate too.
  if (!IsAdjustmentIndex(m) || !IsAdjustmentIndex(live.AdjustIndex()) ||
      (blend && !IsAdjustmentIndex(live.PrevAdjustIndex())))
    return out;

  // A copy, because the blend below overwrites its points while the table must keep the record's
  // own values.
  TAdjustmentRecord a = image.AdjustmentTable.Records[live.AdjustIndex()];
  if (blend) {
    const TAdjustmentRecord& b = image.AdjustmentTable.Records[live.PrevAdjustIndex()];
    const float lPrev = image.ModeTable.Records[size_t(m - 1)].BoomLength;
    const float lThis = image.ModeTable.Records[size_t(m)].BoomLength;
    const float l = live.BoomLength();
    for (size_t n = 0; n < 4; ++n)
      std::apply([&](const auto&... f) {
        ((a.Points[n].*f.member = InterpLinear(lPrev, b.Points[n].*f.member, lThis, a.Points[n].*f.member, l)), ...);
      }, TAdjustmentPoint::Fields());
  }

  // Without ForceInStay only point 1's force zero is ever edited and used (the curve functions read it
  // alone), so the other points' stale values must not enter the expected reading either.
  const float s = live.OutreachInput();
  float z = (live.Flags() & CraneFlags::ForceInStay) ? ForceCurve(ForceZeroPoints(a), s) : a.Points[0].ForceZero;
  float F = live.LoadInput();
  // The offset comes off both readings. F - z stays the same, but k also divides by z, so a
  // positive offset left in would make k too small.
  if (IsCurrentLayout(image.DataVersion)) {
    const float offset = image.CraneConfig.ForceSensorOffset;
    z = float(double(z) - offset);
    F = float(double(F) - offset);
  }
  out.z = z;
  out.F = F;
  if (!std::isfinite(z) || !(z > 0.0f)) {
    out.status = TForceFactor::Status::NoZero;
    return out;
  }
  // With z = 2 V, F = 3 V and 5 t this gives (3 - 2) / 5 / 2 = 0.1 per tonne. A test load of 0
  // gives infinity or NaN, reported as NotFinite.
  out.k = float((double(F) - z) / testLoad / z);
  out.status = std::isfinite(out.k) ? TForceFactor::Status::Ok : TForceFactor::Status::NotFinite;
  return out;
}

TForceCalibrationPlan PlanForceCalibration(const TDeviceImage& image, int adjustIndex, float testLoad,
                                           ForceCalibrationMode mode, int selectedTab) {
  TForceCalibrationPlan plan;
  if (!IsAdjustmentIndex(adjustIndex)) {
    plan.silent = true;
    return plan;
  }
  plan.factor = ComputeForceFactor(image, testLoad);
  switch (plan.factor.status) {
    case TForceFactor::Status::NoRecord:
      plan.silent = true;
      return plan;
    case TForceFactor::Status::NoZero:
      plan.message = kForceCalibrationNoZero;
      return plan;
    // Let through on purpose: a k that is no number makes the sensitivity no number as well, so
    // step refuses it with the range message.
    case TForceFactor::Status::NotFinite:
    case TForceFactor::Status::Ok:
      break;
  }
  const TAdjustmentRecord& rec = image.AdjustmentTable.Records[size_t(adjustIndex)];
  const bool current = IsCurrentLayout(image.DataVersion);
  const float k = plan.factor.k;
  // Plans one tab: an unloaded reading of 1.5 V with k = 0.1 gives 0.15 V/t. On refusal it sets
  // the message itself, so callers just return.
  auto step = [&](int tab) -> bool {
    // the unloaded reading Press_Sen_Zero shows on this tab
    const int n = FieldPoint(image.Flags, kForceZeroField, tab + 1);
    float v = rec.Points[size_t(n - 1)].ForceZero;
    if (current) v = float(double(v) - image.CraneConfig.ForceSensorOffset);
    const float sens = float(double(v) * k);
    if (!std::isfinite(sens) || sens < kSensitivityMin || sens > kSensitivityMax) {
      plan.message = kForceCalibrationOutOfRange.arg(QString::number(double(sens), 'f', 3)).arg(tab + 1);
      return false;
    }
    plan.steps.push_back({tab, sens});
    return true;
  };
  if (mode == ForceCalibrationMode::Point) {
    if (!step(selectedTab)) return plan;
  } else {
    for (int tab = 0; tab < kAdjustmentPoints; ++tab)
      if (!step(tab)) {
        // Curve mode is all or nothing: points that passed before the failing one are dropped too.
        plan.steps.clear();
        return plan;
      }
  }
  plan.ok = true;
  return plan;
}

}  // namespace erm
