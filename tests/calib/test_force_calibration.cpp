// The force calibration's arithmetic and its refusals, from an image as the live poll and the
// adjustment dialog leave it.
#include <gtest/gtest.h>

#include <cmath>

#include "calib/AdjustmentTable.h"
#include "calib/ForceCalibration.h"

namespace erm {
namespace {

// The live record 0 applies adjustment 2 (z at every boom angle 1.0 V unless a test says otherwise);
// the dialog works on adjustment 4, whose points read 0.8, 0.9, 1.0, 1.1 V unloaded.
struct Calibration : ::testing::Test {
  TDeviceImage img;
  void SetUp() override {
    img.DataVersion = kDataVersionOld;
    img.CraneConfig.ForceSensorOffset = 0.5f;
    SetLive(/*m*/ 0, /*prev*/ 0xFF, /*adjust*/ 2, /*flags*/ 0);
    img.Live.SetCompact(live::OutreachInput, 2.0f);
    img.Live.SetCompact(live::LoadInput, 1.5f);
    img.Live.SetCompact(live::BoomLength, 10.0f);
    for (size_t n = 0; n < 4; ++n) {
      TAdjustmentPoint& p = img.AdjustmentTable.Records[2].Points[n];
      p.SensorVolts = 1.0f + float(n);
      p.ForceZero = 1.0f;
      img.AdjustmentTable.Records[4].Points[n].ForceZero = 0.8f + 0.1f * float(n);
    }
  }
  void SetLive(uint8_t m, uint8_t prev, uint8_t adjust, uint16_t flags) {
    img.Live.SetU8(live::ModeRecordIndex, m);
    img.Live.SetU8(live::PrevAdjustIndex, prev);
    img.Live.SetU8(live::AdjustIndex, adjust);
    img.Live.SetU16(live::Flags, flags);
  }
  TForceCalibrationPlan Plan(ForceCalibrationMode mode, int tab = 0, float load = 2.0f) {
    return PlanForceCalibration(img, 4, load, mode, tab);
  }
};

TEST_F(Calibration, OldLayoutTakesTheReadingsAsTheyAre) {
  const TForceCalibrationPlan p = Plan(ForceCalibrationMode::Point);
  ASSERT_TRUE(p.ok);
  EXPECT_FLOAT_EQ(p.factor.z, 1.0f);
  EXPECT_FLOAT_EQ(p.factor.F, 1.5f);
  EXPECT_FLOAT_EQ(p.factor.k, 0.25f);
  ASSERT_EQ(p.steps.size(), 1u);
  EXPECT_FLOAT_EQ(p.steps[0].sensitivity, 0.2f);  // 0.8 V unloaded
}

TEST_F(Calibration, TheCurrentLayoutFamilyTakesTheSensorOffsetOff) {
  for (uint32_t version : {kDataVersionCurrent, kDataVersionAlt}) {
    img.DataVersion = version;
    const TForceCalibrationPlan p = Plan(ForceCalibrationMode::Point);
    ASSERT_TRUE(p.ok) << std::hex << version;
    EXPECT_FLOAT_EQ(p.factor.z, 0.5f);
    EXPECT_FLOAT_EQ(p.factor.F, 1.0f);
    EXPECT_FLOAT_EQ(p.factor.k, 0.5f);
    EXPECT_FLOAT_EQ(p.steps[0].sensitivity, 0.15f);  // (0.8 - 0.5) * 0.5
  }
}

TEST_F(Calibration, PointModeCalibratesTheSelectedTabCurveModeAllFour) {
  img.Flags = CraneFlags::ForceInStay;
  const TForceCalibrationPlan point = Plan(ForceCalibrationMode::Point, 2);
  ASSERT_EQ(point.steps.size(), 1u);
  EXPECT_EQ(point.steps[0].tab, 2);
  EXPECT_FLOAT_EQ(point.steps[0].sensitivity, 0.25f);  // 1.0 V unloaded at point 3

  const TForceCalibrationPlan curve = Plan(ForceCalibrationMode::Curve, 2);
  ASSERT_EQ(curve.steps.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(curve.steps[size_t(i)].tab, i);
    EXPECT_FLOAT_EQ(curve.steps[size_t(i)].sensitivity, (0.8f + 0.1f * float(i)) * 0.25f);
  }
  // without the sensors in the stay every tab shows point 1's reading
  img.Flags = 0;
  for (const TForceCalibrationStep& s : Plan(ForceCalibrationMode::Curve).steps) EXPECT_FLOAT_EQ(s.sensitivity, 0.2f);
}

TEST_F(Calibration, TheExpectedReadingFollowsTheBoomAngleOnlyWithTheSensorsInTheStay) {
  // stale readings at points 2-4 of a crane whose force sensor hangs in the rope
  TAdjustmentRecord& a = img.AdjustmentTable.Records[2];
  a.Points[1].ForceZero = 3.0f;
  a.Points[2].ForceZero = 3.0f;
  a.Points[3].ForceZero = 3.0f;
  EXPECT_FLOAT_EQ(ComputeForceFactor(img, 2.0f).z, 1.0f);
  // in the stay: the force curve at s = 2.0 V, which is point 2
  SetLive(0, 0xFF, 2, CraneFlags::ForceInStay);
  EXPECT_FLOAT_EQ(ComputeForceFactor(img, 2.0f).z, 3.0f);
}

TEST_F(Calibration, ATelescopicBoomBlendsTheTwoLiveAdjustmentsByBoomLength) {
  img.ModeTable.Records[2].BoomLength = 8.0f;
  img.ModeTable.Records[3].BoomLength = 12.0f;
  for (TAdjustmentPoint& p : img.AdjustmentTable.Records[5].Points) p.ForceZero = 2.0f;
  SetLive(3, /*prev*/ 5, /*adjust*/ 2, CraneFlags::TelescopicBoom);  // 10 m: halfway, z = 1.5
  img.Live.SetCompact(live::LoadInput, 2.25f);
  const TForceFactor f = ComputeForceFactor(img, 2.0f);
  ASSERT_EQ(f.status, TForceFactor::Status::Ok);
  EXPECT_FLOAT_EQ(f.z, 1.5f);
  EXPECT_FLOAT_EQ(f.k, 0.25f);
  // the shortest record has no previous one to blend with; it calibrates alone
  SetLive(0, 0xFF, 2, CraneFlags::TelescopicBoom);
  EXPECT_EQ(ComputeForceFactor(img, 2.0f).status, TForceFactor::Status::Ok);
}

TEST_F(Calibration, NoRecordToWorkOnStopsWithoutAWord) {
  struct Case {
    uint8_t m, prev, adjust;
    uint16_t flags;
    int dialogIndex;
  };
  const Case cases[] = {
      {0xFF, 0xFF, 2, 0, 4},                        // no mode found
      {0, 0xFF, 24, 0, 4},                          // applied record has no adjustment
      {3, 0xFF, 2, CraneFlags::TelescopicBoom, 4},  // the previous record has none
      {0, 0xFF, 2, 0, 0xFF},                        // the dialog's row has none
  };
  for (const Case& c : cases) {
    SetLive(c.m, c.prev, c.adjust, c.flags);
    const TForceCalibrationPlan p = PlanForceCalibration(img, c.dialogIndex, 2.0f, ForceCalibrationMode::Curve, 0);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.silent) << int(c.m) << " " << int(c.adjust);
    EXPECT_TRUE(p.steps.empty());
  }
}

TEST_F(Calibration, RefusesWhatItCannotCalibrateWithAMessageAndNoSteps) {
  struct Case {
    const char* why;
    float zeroPoint1;  // unloaded reading of the live adjustment
    float load;        // reduced force reading
    QString message;
  };
  const Case cases[] = {
      {"no unloaded reading", 0.0f, 1.5f, kForceCalibrationNoZero},
      {"negative unloaded reading", -0.2f, 1.5f, kForceCalibrationNoZero},
      {"erased record", std::nanf(""), 1.5f, kForceCalibrationNoZero},
      // z = 0.001 V: k about 750 would give every point the 4 V/t of the clamp
      {"tiny unloaded reading", 0.001f, 1.5f, kForceCalibrationOutOfRange.arg("599.600").arg(1)},
      {"reading fell under load", 1.0f, 0.5f, kForceCalibrationOutOfRange.arg("-0.200").arg(1)},
  };
  for (const Case& c : cases) {
    img.AdjustmentTable.Records[2].Points[0].ForceZero = c.zeroPoint1;
    img.Live.SetCompact(live::LoadInput, c.load);
    const TForceCalibrationPlan p = Plan(ForceCalibrationMode::Curve);
    EXPECT_FALSE(p.ok) << c.why;
    EXPECT_FALSE(p.silent) << c.why;
    EXPECT_TRUE(p.steps.empty()) << c.why;
    EXPECT_EQ(p.message.toStdString(), c.message.toStdString()) << c.why;
  }
}

TEST_F(Calibration, OneTabOutOfRangeRefusesTheWholeCurve) {
  img.Flags = CraneFlags::ForceInStay;
  img.AdjustmentTable.Records[4].Points[3].ForceZero = 20.0f;  // 5 V/t at point 4
  const TForceCalibrationPlan p = Plan(ForceCalibrationMode::Curve);
  EXPECT_FALSE(p.ok);
  EXPECT_TRUE(p.steps.empty());
  EXPECT_EQ(p.message, kForceCalibrationOutOfRange.arg("5.000").arg(4));
  // the bounds themselves pass: 4 V/t exactly
  img.AdjustmentTable.Records[4].Points[3].ForceZero = 16.0f;
  EXPECT_TRUE(Plan(ForceCalibrationMode::Curve).ok);
}

}  // namespace
}  // namespace erm
