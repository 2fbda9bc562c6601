#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "charts/Curves.h"

namespace erm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The load chart of the examples: (3, 10), (5, 6), (8, 3.5), (12, 2).
const FourPoints kChart{{{3, 10}, {5, 6}, {8, 3.5f}, {12, 2}}};

struct LinearCase {
  const char* what;
  float x1, y1, x2, y2, x, expected;
};

TEST(InterpLinear, LineExtrapolationAndCloseAbscissae) {
  const LinearCase cases[] = {
      {"abscissae closer than 0.01 give y1 wherever x is", 5, 1, 5.005f, 9, 100, 1},
      {"equal abscissae give y1", 2, 7, 2, 9, 3, 7},
      {"between the points", 0, 0, 10, 5, 4, 2},
      {"extrapolated below", 0, 0, 10, 5, -4, -2},
      {"extrapolated above", 0, 0, 10, 5, 20, 10},
      {"falling line", 1, 10, 3, 6, 2, 8},
      {"a value that holds no number gives 0", 0, kNaN, 10, 5, 4, 0},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(InterpLinear(c.x1, c.y1, c.x2, c.y2, c.x), c.expected) << c.what;
}

struct ThreePointCase {
  const char* what;
  bool hyperbola;
  float x1, y1, x2, y2, x3, y3, x;
  float expected;
};

// Every arithmetic fault gives exactly 0, never NaN or infinity.
TEST(ThreePointPrimitives, DefinedResultsAndFaultsGiveZero) {
  const float big = 1e30f;
  const ThreePointCase cases[] = {
      {"parabola through its points", false, 0, 1, 1, 2, 2, 5, 2, 5},
      {"parabola y = x^2 + 1 extrapolated", false, 0, 1, 1, 2, 2, 5, 3, 10},
      {"parabola, x1 = x2", false, 1, 1, 1, 2, 3, 4, 2, 0},
      {"parabola, x1 = x3", false, 1, 1, 2, 2, 1, 4, 2, 0},
      {"parabola, x2 = x3", false, 1, 1, 2, 2, 2, 4, 2, 0},
      {"parabola, all equal, 0/0", false, 1, 1, 1, 1, 1, 1, 1, 0},
      {"parabola overflow", false, 0, 0, 1e-20f, big, 2e-20f, -big, big, 0},
      {"parabola with NaN input", false, 0, kNaN, 1, 2, 2, 5, 1, 0},
      {"parabola with infinite x", false, 0, 1, 1, 2, 2, 5, kInf, 0},
      {"collinear points give their line", true, 1, 2, 2, 4, 3, 6, 10, 20},
      {"hyperbola y = (2x + 1) / (x + 1)", true, 0, 1, 1, 1.5f, 3, 1.75f, 7, 1.875f},
      {"hyperbola, x1 = x2, zero divide", true, 2, 1, 2, 3, 4, 5, 3, 0},
      {"hyperbola, x1 = x2 and y1 = y2, 0/0", true, 2, 1, 2, 1, 4, 5, 3, 0},
      {"hyperbola, denominator k3 x + 1 = 0", true, 0, 1, 1, 1.5f, 3, 1.75f, -1, 0},
      {"hyperbola overflow", true, 0, 3e38f, 1, -3e38f, 2, 3e38f, 3, 0},
      {"hyperbola with NaN input", true, 1, 2, 2, kNaN, 3, 6, 10, 0},
  };
  for (const auto& c : cases) {
    const float r = c.hyperbola ? InterpHyperbola(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x)
                                : InterpParabola(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x);
    EXPECT_TRUE(std::isfinite(r)) << c.what;
    EXPECT_NEAR(r, c.expected, 1e-5f * std::max(1.0f, std::fabs(c.expected))) << c.what;
  }
}

TEST(InterpHyperbola, ZeroDenominatorOfK3GivesZero) {
  // den = x3 y3 - x3 q - x1 y1 + x1 q is 0 when the third point repeats the first.
  EXPECT_EQ(InterpHyperbola(1, 3, 2, 5, 1, 3, 4), 0.0f);
}

TEST(ChartCurve, ConstantThenLineThenHyperbola) {
  struct {
    float x, expected, tolerance;
  } const cases[] = {
      {2, 10, 0},        // below the first outreach: the first load
      {3, 10, 0},        // at the first point
      {4, 8, 1e-6f},     // line between points 1 and 2
      {5, 6, 1e-5f},     // the hyperbola through points 2-4 starts here
      {8, 3.5f, 1e-5f},  // through point 3
      {10, 2.610f, 5e-4f},
      {12, 2, 1e-5f},  // through point 4
  };
  for (const auto& c : cases) EXPECT_NEAR(ChartCurve(kChart, c.x), c.expected, c.tolerance) << "x = " << c.x;
  EXPECT_LT(ChartCurve(kChart, 14), 2.0f);
  EXPECT_LT(ChartCurve(kChart, 16), ChartCurve(kChart, 14));
  // The rule uses the hyperbola primitive itself from the second outreach on.
  EXPECT_EQ(ChartCurve(kChart, 10), InterpHyperbola(5, 6, 8, 3.5f, 12, 2, 10));
}

TEST(InterpParabola, ChartExampleThroughPoints2To4) {
  EXPECT_NEAR(InterpParabola(5, 6, 8, 3.5f, 12, 2, 10), 2.488f, 5e-4f);
}

TEST(ForceCurve, LineBelowPoint2ThenHyperbolaOnlyForMonotoneSteps) {
  const auto hyp = [](const FourPoints& p, float x) {
    return InterpHyperbola(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, x);
  };
  const auto par = [](const FourPoints& p, float x) {
    return InterpParabola(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, x);
  };
  const FourPoints falling1{{{1, 3}, {2, 2.5f}, {3, 2.0f}, {4, 1.995f}}};  // g1 = 0.5, g2 = 0.005
  const FourPoints rising{{{1, 1}, {2, 1.5f}, {3, 2.0f}, {4, 2.2f}}};     // g1 = -0.5, g2 = -0.2
  const FourPoints falling2{{{1, 3}, {2, 2.5f}, {3, 2.0f}, {4, 1.8f}}};   // both > 0.01
  const FourPoints mixed{{{1, 3}, {2, 2.5f}, {3, 2.0f}, {4, 2.3f}}};      // falls then rises

  EXPECT_EQ(ForceCurve(falling1, 3.5f), par(falling1, 3.5f));
  EXPECT_NE(par(falling1, 3.5f), hyp(falling1, 3.5f));
  EXPECT_EQ(ForceCurve(rising, 3.5f), hyp(rising, 3.5f));
  EXPECT_NE(par(rising, 3.5f), hyp(rising, 3.5f));
  EXPECT_EQ(ForceCurve(falling2, 2.5f), hyp(falling2, 2.5f));
  EXPECT_EQ(ForceCurve(mixed, 2.5f), par(mixed, 2.5f));
  // Below x2 the line through points 1 and 2, extrapolated below x1 as well.
  EXPECT_FLOAT_EQ(ForceCurve(falling1, 1.5f), 2.75f);
  EXPECT_FLOAT_EQ(ForceCurve(falling1, 0.0f), 3.5f);
}

TEST(OutreachCurve, PicksThePointsNearestX) {
  const auto p123 = [](const FourPoints& p, float x) {
    return InterpParabola(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, x);
  };
  const auto p234 = [](const FourPoints& p, float x) {
    return InterpParabola(p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, x);
  };
  // Boom angle sensor voltages, outreach in metres; chosen so the two parabolas differ.
  const FourPoints asc{{{1.0f, 3.0f}, {2.0f, 6.0f}, {3.0f, 11.0f}, {4.0f, 14.0f}}};
  const FourPoints desc{{{4.0f, 3.0f}, {3.0f, 6.0f}, {2.0f, 11.0f}, {1.0f, 14.0f}}};
  ASSERT_NE(p123(asc, 3.5f), p234(asc, 3.5f));
  EXPECT_EQ(OutreachCurve(asc, 1.5f), p123(asc, 1.5f));
  EXPECT_EQ(OutreachCurve(asc, 2.0f), p123(asc, 2.0f));  // up to and including x2
  EXPECT_EQ(OutreachCurve(asc, 3.5f), p234(asc, 3.5f));
  EXPECT_EQ(OutreachCurve(desc, 1.5f), p234(desc, 1.5f));  // descending, below x2: points 2-4
  EXPECT_EQ(OutreachCurve(desc, 3.5f), p123(desc, 3.5f));
}

TAdjustmentRecord SampleAdjustment() {
  TAdjustmentRecord r;
  const float volts[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  const float outreach[4] = {3.0f, 6.0f, 11.0f, 14.0f};
  for (size_t i = 0; i < 4; ++i) {
    r.Points[i].SensorVolts = volts[i];
    r.Points[i].Outreach = outreach[i];
    r.Points[i].ForceZero = 0.5f + 0.1f * float(i);
    r.Points[i].ForceSensitivity = 0.2f - 0.03f * float(i);
    r.Points[i].Deflection = 0.01f * float(i + 1);
  }
  return r;
}

TEST(AdjustmentCurves, OutreachWithDeflectionAndForceByForceInStay) {
  const TAdjustmentRecord r = SampleAdjustment();
  const OutreachAt at = AdjustmentOutreachAt(r, 3.0f);
  EXPECT_FLOAT_EQ(at.outreach, 11.0f);
  EXPECT_FLOAT_EQ(at.loadedOutreach, 11.0f * 1.03f);
  const OutreachAt mid = AdjustmentOutreachAt(r, 2.5f);
  EXPECT_GT(mid.loadedOutreach, mid.outreach);

  // Force sensor in the hoist rope: point 1 holds for every boom angle.
  const ForceAt rope = AdjustmentForceAt(0, r, 3.7f);
  EXPECT_FLOAT_EQ(rope.zero, 0.5f);
  EXPECT_FLOAT_EQ(rope.oneTonne, 0.7f);
  // In the boom stay: the force curves over the boom angle.
  const ForceAt stay = AdjustmentForceAt(CraneFlags::ForceInStay, r, 3.0f);
  EXPECT_FLOAT_EQ(stay.zero, 0.7f);
  EXPECT_FLOAT_EQ(stay.oneTonne, 0.7f + 0.14f);

  // Erased memory holds no numbers: the result is 0, not NaN.
  TAdjustmentRecord erased;
  for (auto& p : erased.Points) p = {kNaN, kNaN, kNaN, kNaN, kNaN};
  const ForceAt e = AdjustmentForceAt(0, erased, 1.0f);
  EXPECT_EQ(e.zero, 0.0f);
  EXPECT_EQ(e.oneTonne, 0.0f);
  EXPECT_EQ(AdjustmentOutreachAt(erased, 1.0f).outreach, 0.0f);
}

// A telescopic image: mode 1 at 10 m (record 0, adjustment 0) and at 20 m (record 1, adjustment 3).
TDeviceImage TelescopicImage(bool telescopic = true) {
  TDeviceImage img;
  img.Live.SetU16(live::Flags, telescopic ? (CraneFlags::TelescopicBoom | CraneFlags::BoomCrane)
                                          : CraneFlags::BoomCrane);
  TModeRecord& a = img.ModeTable.Records[0];
  TModeRecord& b = img.ModeTable.Records[1];
  a.ModeNo = b.ModeNo = 1;
  a.AdjustIndex = 0;
  b.AdjustIndex = 3;
  a.BoomLength = 10;
  b.BoomLength = 20;
  a.Points = {{{3, 25}, {5, 16}, {8, 9}, {9, 7}}};
  b.Points = {{{5, 12}, {9, 7}, {14, 4}, {18, 2.5f}}};
  img.ModeTable.RecordCount = 2;
  img.AdjustmentTable.Records[0] = SampleAdjustment();
  TAdjustmentRecord longer = SampleAdjustment();
  for (auto& p : longer.Points) {
    p.Outreach *= 2;
    p.ForceZero += 1;
  }
  img.AdjustmentTable.Records[3] = longer;
  return img;
}

TEST(BlendModeRecord, InterpolatesPointsByBoomLengthOnATelescopicBoom) {
  const TDeviceImage img = TelescopicImage();
  const TModeRecord half = BlendModeRecord(img, 1, 15);
  for (size_t i = 0; i < 4; ++i) {
    const auto& a = img.ModeTable.Records[0].Points[i];
    const auto& b = img.ModeTable.Records[1].Points[i];
    EXPECT_FLOAT_EQ(half.Points[i].Outreach, (a.Outreach + b.Outreach) / 2);
    EXPECT_FLOAT_EQ(half.Points[i].Load, (a.Load + b.Load) / 2);
  }
  EXPECT_EQ(half.ModeNo, 1);
  EXPECT_EQ(half.AdjustIndex, 3);
  EXPECT_EQ(half.BoomLength, 20.0f);

  const TModeRecord beyond = BlendModeRecord(img, 1, 25);  // extrapolated past the longer boom
  EXPECT_FLOAT_EQ(beyond.Points[0].Outreach, 6.0f);
  EXPECT_FLOAT_EQ(beyond.Points[0].Load, 5.5f);

  // Record 0 and a fixed boom take the record as it stands.
  EXPECT_EQ(BlendModeRecord(img, 0, 15).Points[0].Load, 25.0f);
  EXPECT_EQ(BlendModeRecord(TelescopicImage(false), 1, 15).Points[0].Load, 12.0f);
}

TEST(BlendAdjustment, InterpolatesAllTwentyFieldsBetweenTheTwoRecords) {
  TDeviceImage img = TelescopicImage();
  const TAdjustmentRecord half = BlendAdjustment(img, 1, 15);
  const auto& a = img.AdjustmentTable.Records[0];
  const auto& b = img.AdjustmentTable.Records[3];
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(half.Points[i].SensorVolts, a.Points[i].SensorVolts);
    EXPECT_FLOAT_EQ(half.Points[i].Outreach, (a.Points[i].Outreach + b.Points[i].Outreach) / 2);
    EXPECT_FLOAT_EQ(half.Points[i].ForceZero, (a.Points[i].ForceZero + b.Points[i].ForceZero) / 2);
    EXPECT_FLOAT_EQ(half.Points[i].Deflection, a.Points[i].Deflection);
  }
  // Not telescopic, or the first record: the applied record's own adjustment.
  EXPECT_EQ(BlendAdjustment(TelescopicImage(false), 1, 15).Points[0].Outreach, b.Points[0].Outreach);
  EXPECT_EQ(BlendAdjustment(img, 0, 15).Points[0].Outreach, a.Points[0].Outreach);
  // Lengths closer than 0.01 yield the previous record's adjustment.
  img.ModeTable.Records[1].BoomLength = 10.005f;
  EXPECT_EQ(BlendAdjustment(img, 1, 15).Points[2].Outreach, a.Points[2].Outreach);
  // Indices outside the tables give an empty record instead of reading outside them.
  img.ModeTable.Records[1].AdjustIndex = 0xFF;
  EXPECT_EQ(BlendAdjustment(img, 1, 15).Points[2].Outreach, 0.0f);
  EXPECT_EQ(BlendAdjustment(img, 24, 15).Points[2].Outreach, 0.0f);
  EXPECT_EQ(BlendModeRecord(img, -1, 15).ModeNo, 0xFF);
}

TEST(CapacityAt, ChartValueWithTheTwoCaps) {
  TDeviceImage img;
  TModeRecord r;
  r.Points = {{{3, 10}, {5, 6}, {8, 3.5f}, {12, 2}}};
  img.FastLiftCapacity = 5;
  img.TelescopingCapacity = 4;
  struct {
    uint8_t status;
    float outreach, expected;
  } const cases[] = {
      {0, 4, 8},
      {live::StatusFastLift, 4, 5},
      {live::StatusTelescoping, 4, 4},
      {live::StatusFastLift | live::StatusTelescoping, 4, 4},
      {live::StatusFastLift | live::StatusTelescoping, 8, 3.5f},  // chart below both caps
      {live::StatusLoggerEnabled, 4, 8},                          // other bits do not cap
  };
  for (const auto& c : cases) {
    img.Live.SetU8(live::StatusBits, c.status);
    EXPECT_NEAR(CapacityAt(img, r, c.outreach), c.expected, 1e-5f) << int(c.status) << " at " << c.outreach;
  }
  // Both caps set with the smaller one being FastLift.
  img.FastLiftCapacity = 3;
  img.Live.SetU8(live::StatusBits, live::StatusFastLift | live::StatusTelescoping);
  EXPECT_EQ(CapacityAt(img, r, 4), 3.0f);
}

}  // namespace
}  // namespace erm
