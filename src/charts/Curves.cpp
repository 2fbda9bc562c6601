#include "charts/Curves.h"

#include <cmath>
#include <optional>

namespace erm {

namespace {

// The instrument's firmware and the PC share these formulas, so both must round the same way: every
// named intermediate is kept as a 32-bit float once it is formed, while the arithmetic of one step
// runs in double. A step that divides by zero, makes 0/0 or overflows the float range is a fault;
// Step() reports it as nullopt so the caller can give its defined fallback instead of NaN or inf.
std::optional<float> Step(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const float f = float(v);
  if (!std::isfinite(f)) return std::nullopt;  // overflow when narrowed
  return f;
}

std::optional<float> Quotient(double num, double den) {
  if (den == 0.0) return std::nullopt;  // x/0 and 0/0 alike
  return Step(num / den);
}

// A finite float or 0: the curve functions never hand a fault on to their callers.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

FourPoints Points(const TAdjustmentRecord& r, float (*y)(const TAdjustmentPoint&)) {
  FourPoints p;
  for (size_t i = 0; i < 4; ++i) p[i] = {r.Points[i].SensorVolts, y(r.Points[i])};
  return p;
}

bool IndexOk(int i) { return i >= 0 && i < TModeTable::kMaxRecords; }

// The five floats of an adjustment point in their stored order, for blending field by field.
constexpr float TAdjustmentPoint::*kPointFields[5] = {&TAdjustmentPoint::SensorVolts, &TAdjustmentPoint::Outreach,
                                                       &TAdjustmentPoint::ForceZero, &TAdjustmentPoint::ForceSensitivity,
                                                       &TAdjustmentPoint::Deflection};

}  // namespace

float InterpLinear(float x1, float y1, float x2, float y2, float x) {
  if (std::fabs(double(x2) - double(x1)) < 0.01) return y1;
  // Not a named three-point primitive: a fault here (only possible with values that hold no number,
  // such as erased memory) gives 0 like the others rather than leaking NaN into a display.
  const std::optional<float> r = Step(double(y1) + (double(y2) - y1) / (double(x2) - x1) * (double(x) - x1));
  return r ? *r : 0.0f;
}

float InterpParabola(float x1, float y1, float x2, float y2, float x3, float y3, float x) {
  const auto u = Step(double(x) - x1);
  const auto d2 = Step(double(x2) - x1);
  const auto d3 = Step(double(x3) - x1);
  const auto e2 = Step(double(y2) - y1);
  const auto e3 = Step(double(y3) - y1);
  if (!u || !d2 || !d3 || !e2 || !e3) return 0.0f;
  const auto D = Step(double(*d2) * *d2 * *d3 - double(*d3) * *d3 * *d2);
  if (!D) return 0.0f;
  const auto a = Quotient(double(*e2) * *d3 - double(*e3) * *d2, *D);
  if (!a) return 0.0f;
  const auto b = Quotient(double(*d2) * *d2 * *e3 - double(*d3) * *d3 * *e2, *D);
  if (!b) return 0.0f;
  const auto r = Step(double(*a) * *u * *u + double(*b) * *u + y1);
  return r ? *r : 0.0f;
}

float InterpHyperbola(float x1, float y1, float x2, float y2, float x3, float y3, float x) {
  const auto s = Step(double(x2) - x1);
  if (!s) return 0.0f;
  const auto q = Quotient(double(x2) * y2 - double(x1) * y1, *s);
  if (!q) return 0.0f;
  const auto r = Quotient(double(y2) - y1, *s);
  if (!r) return 0.0f;
  const auto den = Step(double(x3) * y3 - double(x3) * *q - double(x1) * y1 + double(x1) * *q);
  if (!den) return 0.0f;
  const auto k3 = Quotient(double(x3) * *r + y1 - double(x1) * *r - y3, *den);
  if (!k3) return 0.0f;
  const auto k1 = Step(double(*k3) * *q + *r);
  if (!k1) return 0.0f;
  const auto k2 = Step(double(*k3) * x1 * y1 + y1 - double(*k1) * x1);
  if (!k2) return 0.0f;
  const auto result = Quotient(double(*k1) * x + *k2, double(*k3) * x + 1.0);
  return result ? *result : 0.0f;
}

float ChartCurve(const FourPoints& p, float x) {
  if (x < p[0].x) return p[0].y;
  if (x < p[1].x) return InterpLinear(p[0].x, p[0].y, p[1].x, p[1].y, x);
  return InterpHyperbola(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, x);
}

float OutreachCurve(const FourPoints& p, float x) {
  const bool descending = p[0].x > p[1].x;
  const bool beyond = x > p[1].x;
  if (descending != beyond) return InterpParabola(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, x);
  return InterpParabola(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, x);
}

float ForceCurve(const FourPoints& p, float x) {
  if (x < p[1].x) return InterpLinear(p[0].x, p[0].y, p[1].x, p[1].y, x);
  const float g1 = float(double(p[1].y) - p[2].y);
  const float g2 = float(double(p[2].y) - p[3].y);
  // Falling (or rising) by more than 0.01 on both steps: a hyperbola; any other shape: a parabola.
  if ((g1 > 0.01f && g2 > 0.01f) || (g1 < -0.01f && g2 < -0.01f))
    return InterpHyperbola(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, x);
  return InterpParabola(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, x);
}

OutreachAt AdjustmentOutreachAt(const TAdjustmentRecord& r, float sensorVolts) {
  OutreachAt out;
  out.outreach = OutreachCurve(Points(r, [](const TAdjustmentPoint& p) { return p.Outreach; }), sensorVolts);
  out.loadedOutreach = OutreachCurve(Points(r,
                                            [](const TAdjustmentPoint& p) {
                                              return float(double(p.Outreach) * (1.0 + double(p.Deflection)));
                                            }),
                                     sensorVolts);
  return out;
}

ForceAt AdjustmentForceAt(uint16_t liveFlags, const TAdjustmentRecord& r, float sensorVolts) {
  float zero, sensitivity;
  if (liveFlags & CraneFlags::ForceInStay) {
    zero = ForceCurve(Points(r, [](const TAdjustmentPoint& p) { return p.ForceZero; }), sensorVolts);
    sensitivity = ForceCurve(Points(r, [](const TAdjustmentPoint& p) { return p.ForceSensitivity; }), sensorVolts);
  } else {
    // With the sensor in the hoist rope the force calibration does not depend on the boom angle.
    zero = r.Points[0].ForceZero;
    sensitivity = r.Points[0].ForceSensitivity;
  }
  // A field that holds no number (erased memory) counts as 0 rather than reaching a display as NaN.
  zero = Finite(zero);
  sensitivity = Finite(sensitivity);
  return {zero, Finite(float(double(zero) + sensitivity))};
}

TAdjustmentRecord BlendAdjustment(const TDeviceImage& img, int m, float boomLength) {
  // Callers check the indices; an index outside the tables gives an empty record rather than a read
  // outside them.
  if (!IndexOk(m)) return {};
  const TModeRecord& rec = img.ModeTable.Records[size_t(m)];
  if (!IndexOk(rec.AdjustIndex)) return {};
  TAdjustmentRecord out = img.AdjustmentTable.Records[rec.AdjustIndex];
  if (!(img.Live.Flags() & CraneFlags::TelescopicBoom) || m == 0) return out;
  const TModeRecord& prev = img.ModeTable.Records[size_t(m - 1)];
  if (!IndexOk(prev.AdjustIndex)) return out;
  const TAdjustmentRecord& q = img.AdjustmentTable.Records[prev.AdjustIndex];
  for (size_t n = 0; n < 4; ++n)
    for (auto field : kPointFields) {
      float& v = out.Points[n].*field;
      v = InterpLinear(prev.BoomLength, q.Points[n].*field, rec.BoomLength, v, boomLength);
    }
  return out;
}

TModeRecord BlendModeRecord(const TDeviceImage& img, int m, float boomLength) {
  if (!IndexOk(m)) return {};
  TModeRecord out = img.ModeTable.Records[size_t(m)];
  if (!(img.Live.Flags() & CraneFlags::TelescopicBoom) || m == 0) return out;
  const TModeRecord& prev = img.ModeTable.Records[size_t(m - 1)];
  for (size_t i = 0; i < 4; ++i) {
    TChartPoint& p = out.Points[i];
    p.Outreach = InterpLinear(prev.BoomLength, prev.Points[i].Outreach, out.BoomLength, p.Outreach, boomLength);
    p.Load = InterpLinear(prev.BoomLength, prev.Points[i].Load, out.BoomLength, p.Load, boomLength);
  }
  return out;
}

float CapacityAt(const TDeviceImage& img, const TModeRecord& r, float outreach) {
  float c = ChartCurve(ChartPoints(r), outreach);
  const uint8_t status = img.Live.StatusBits();
  if ((status & live::StatusFastLift) && c > img.FastLiftCapacity) c = img.FastLiftCapacity;
  if ((status & live::StatusTelescoping) && c > img.TelescopingCapacity) c = img.TelescopingCapacity;
  return c;
}

FourPoints ChartPoints(const TModeRecord& r) {
  FourPoints p;
  for (size_t i = 0; i < 4; ++i) p[i] = {r.Points[i].Outreach, r.Points[i].Load};
  return p;
}

}  // namespace erm
