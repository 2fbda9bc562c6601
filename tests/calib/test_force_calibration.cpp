// The force calibration's arithmetic and its refusals, from an image as the live poll and the
// adjustment dialog leave it; and its run on the virtual instrument over the pty, driven by the
// session: the waits, the writes in their order, the refusals, a stop and a lost link half-way.
#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <cstring>

#include "InstrumentFixture.h"
#include "WaitUntil.h"
#include "WireFrames.h"
#include "calib/AdjustmentTable.h"
#include "calib/ForceCalibration.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "session/Session.h"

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

// ---- the run on the instrument ----------------------------------------------------------------------

QByteArray RecordBytes(const TAdjustmentRecord& r) {
  QByteArray b(TAdjustmentRecord::Size, 0);
  r.ToBytes(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
  return b;
}

QByteArray F32(float v) {
  QByteArray b(4, 0);
  PutF32(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), 4), 0, v);
  return b;
}

// The crane with its force sensors in the stay, the old layout (readings as they are); the live record
// 0 applies adjustment 2 (1.0 V unloaded everywhere) and the run works on adjustment 5, whose points
// read 0.8, 0.9, 1.0, 1.1 V unloaded and have a little deflection. M = 2 t and F = 1.5 V give k = 0.25.
class CalibrationRun : public test::VirtualInstrumentTest {
 protected:
  static constexpr int kRecord = 5;

  void SetUp() override {
    VirtualInstrumentTest::SetUp();
    if (HasFatalFailure()) return;
    vi.Poke(mem::DataVersion.addr, test::Le32(kDataVersionOld));
    vi.Poke(mem::CraneFlags.addr, test::Le16(CraneFlags::ForceInStay));
    TAdjustmentRecord live, target;
    for (size_t n = 0; n < 4; ++n) {
      live.Points[n].SensorVolts = target.Points[n].SensorVolts = 1.0f + float(n);
      live.Points[n].ForceZero = 1.0f;
      target.Points[n].ForceZero = 0.8f + 0.1f * float(n);
      target.Points[n].ForceSensitivity = 0.1f;
      target.Points[n].Deflection = 0.01f;
    }
    vi.Poke(mem::AdjustmentTable.addr + 80 * 2, RecordBytes(live));
    vi.Poke(mem::AdjustmentTable.addr + 80 * kRecord, RecordBytes(target));
    vi.Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {0, 0xFF, 2});
    vi.Poke(mem::LiveBlock.addr + live::Flags, test::Le16(CraneFlags::ForceInStay));
    SetCompact(live::OutreachInput, 2.0f);
    SetCompact(live::LoadInput, 1.5f);

    ASSERT_EQ(session.Open(test::OnlyPortOf(vi)).status, ConnectStatus::Connected);
    ASSERT_TRUE(session.ReadImage(ImageRepairs::ImageOnly).linkUp);
    ASSERT_TRUE(ReadAdjustmentTable(session.Image(), nullptr));
    ASSERT_TRUE(session.PollOnce());

    // as the dialog wires it: the session's lost link ends a run
    QObject::connect(&session, &TSession::LinkWasLost, &calibration, &TForceCalibration::Stop);
    QObject::connect(&calibration, &TForceCalibration::PointShown, [this](int tab) { Log("shown " + std::to_string(tab)); });
    QObject::connect(&calibration, &TForceCalibration::FieldStored, [this](const TFieldDesc& f) {
      Log(std::string("stored ") + f.name);
      if (onStored) onStored();
    });
    QObject::connect(&calibration, &TForceCalibration::Finished, [this](ForceCalibrationEnd e, const QString& m) {
      end = e;
      message = m;
      Log("finished");
    });
    vi.ClearWireLog();
  }
  void TearDown() override {
    session.Close();
    VirtualInstrumentTest::TearDown();
  }

  void SetCompact(size_t offset, float v) {
    vi.Poke(mem::LiveBlock.addr + uint32_t(offset), test::Le16(FloatToCompact(v)));
  }
  void Log(const std::string& s) { log.push_back(s); }
  bool Run(ForceCalibrationMode mode, int tab = 0, float load = 2.0f) {
    if (!calibration.Start(kRecord, load, mode, tab)) return false;
    return test::WaitUntil([&] { return !calibration.Running(); }, 5000);
  }
  // the sensitivity of a point, formed as the plan forms it
  static float Sensitivity(int n, float k) { return float(double(0.8f + 0.1f * float(n - 1)) * k); }
  static void ExpectField(QList<QByteArray>& frames, int n, const TFieldDesc& field, float v) {
    test::ExpectWrite(frames, AdjustmentFieldAddress(kRecord, n, field), F32(v));
  }
  float Stored(int n, const TFieldDesc& field) {
    const QByteArray b = vi.Peek(AdjustmentFieldAddress(kRecord, n, field), 4);
    float v;
    std::memcpy(&v, b.constData(), 4);
    return v;
  }

  TSession session;
  TForceCalibration calibration{session.Image()};
  std::vector<std::string> log;
  std::function<void()> onStored;
  ForceCalibrationEnd end = ForceCalibrationEnd::Done;
  QString message = QStringLiteral("unset");
};

// The run's writes go on its timer ticks, long after the click: each is sent inside the scope the
// window gives, where it names them for the archive.
TEST_F(CalibrationRun, EachWriteIsSentWithinTheScopeTheWindowGives) {
  QList<qsizetype> framesWithin;
  calibration.SetSendScope([&](const std::function<bool()>& send) {
    const qsizetype before = vi.ReceivedFrames().size();
    const bool sent = send();
    framesWithin << vi.ReceivedFrames().size() - before;
    return sent;
  });
  ASSERT_TRUE(Run(ForceCalibrationMode::Point, 1));
  EXPECT_EQ(end, ForceCalibrationEnd::Done);
  EXPECT_EQ(framesWithin, (QList<qsizetype>{1, 1}));  // the deflection's frame, then the sensitivity's
  EXPECT_FLOAT_EQ(Stored(2, kForceSensitivityField), Sensitivity(2, 0.25f));
}

TEST_F(CalibrationRun, CurveModeWritesEachPointsDeflectionThenSensitivityAfterTheWaits) {
  // point 3 holds its result already (to the five decimals shown): nothing is written for it
  vi.Poke(AdjustmentFieldAddress(kRecord, 3, kForceSensitivityField), F32(0.250001f));
  vi.Poke(AdjustmentFieldAddress(kRecord, 3, kDeflectionField), F32(0.0004f));
  ASSERT_TRUE(ReadAdjustmentTable(session.Image(), nullptr));
  vi.ClearWireLog();
  ASSERT_TRUE(session.PollOnce());  // marks the start on the instrument's clock

  ASSERT_TRUE(Run(ForceCalibrationMode::Curve, 2));
  EXPECT_EQ(end, ForceCalibrationEnd::Done);
  EXPECT_TRUE(message.isEmpty());
  QList<QByteArray> expected;
  test::ExpectRead(expected, mem::LiveBlock.addr, mem::LiveBlock.len);
  for (int n : {1, 2, 4}) {
    ExpectField(expected, n, kDeflectionField, 0.0f);
    ExpectField(expected, n, kForceSensitivityField, Sensitivity(n, 0.25f));
  }
  EXPECT_EQ(test::FramesText(vi.ReceivedFrames()), test::FramesText(expected));
  EXPECT_FLOAT_EQ(Stored(4, kForceSensitivityField), 0.275f);
  EXPECT_EQ(log, (std::vector<std::string>{"shown 0", "stored Deflection", "stored ForceSensitivity", "shown 1",
                                           "stored Deflection", "stored ForceSensitivity", "shown 2", "shown 3",
                                           "stored Deflection", "stored ForceSensitivity", "shown 0", "finished"}));

  // 200 ms before the first write, 100 ms after each point
  QList<qint64> at;
  for (const test::Frame& f : test::DecodeFrames(vi)) at << f.timeUs / 1000;
  ASSERT_EQ(at.size(), 8);  // the poll's two frames, then the six writes
  EXPECT_GE(at[2] - at[1], kCalibrationSettleMs);
  EXPECT_GE(at[4] - at[3], kCalibrationPointMs);
  EXPECT_GE(at[6] - at[5], 2 * kCalibrationPointMs);  // point 3 waited too
}

TEST_F(CalibrationRun, PointModeTakesTheLiveValuesAsTheyAreAfterTheSettlingWait) {
  // the poll brings the loaded crane's reading while the run waits: F = 2.0 V, k = 0.5
  QTimer::singleShot(kCalibrationSettleMs / 2, [&] { session.Image().Live.SetCompact(live::LoadInput, 2.0f); });
  ASSERT_TRUE(Run(ForceCalibrationMode::Point, 1));
  EXPECT_EQ(end, ForceCalibrationEnd::Done);
  EXPECT_FLOAT_EQ(calibration.Plan().factor.k, 0.5f);
  QList<QByteArray> expected;
  ExpectField(expected, 2, kDeflectionField, 0.0f);
  ExpectField(expected, 2, kForceSensitivityField, Sensitivity(2, 0.5f));
  EXPECT_EQ(test::FramesText(vi.ReceivedFrames()), test::FramesText(expected));
  EXPECT_EQ(log, (std::vector<std::string>{"shown 1", "stored Deflection", "stored ForceSensitivity", "finished"}));
  EXPECT_FLOAT_EQ(Stored(2, kDeflectionField), 0.0f);
  EXPECT_FLOAT_EQ(Stored(1, kDeflectionField), 0.01f);
  // one run at a time; the next starts afresh in its own mode
  ASSERT_TRUE(calibration.Start(kRecord, 2.0f, ForceCalibrationMode::Curve, 1));
  EXPECT_FALSE(calibration.Start(kRecord, 2.0f, ForceCalibrationMode::Point, 1));
  ASSERT_TRUE(test::WaitUntil([&] { return !calibration.Running(); }, 5000));
  EXPECT_EQ(calibration.Plan().steps.size(), 4u);
}

TEST_F(CalibrationRun, ARefusedRunWritesNothingAndSaysWhy) {
  struct Case {
    const char* why;
    uint8_t liveAdjust;
    float load;  // reduced force reading
    QString message;
  } const cases[] = {
      {"no record applied", 30, 1.5f, QString()},
      {"reading fell under load", 2, 0.5f, kForceCalibrationOutOfRange.arg("-0.200").arg(1)},
  };
  for (const Case& c : cases) {
    session.Image().Live.SetU8(live::AdjustIndex, c.liveAdjust);
    session.Image().Live.SetCompact(live::LoadInput, c.load);
    log.clear();
    ASSERT_TRUE(Run(ForceCalibrationMode::Curve)) << c.why;
    EXPECT_EQ(end, ForceCalibrationEnd::Refused) << c.why;
    EXPECT_EQ(message.toStdString(), c.message.toStdString()) << c.why;
    EXPECT_EQ(log, std::vector<std::string>{"finished"}) << c.why;
  }
  // an unloaded reading of 0 V at this boom angle
  TAdjustmentRecord& live = session.Image().AdjustmentTable.Records[2];
  for (TAdjustmentPoint& p : live.Points) p.ForceZero = 0.0f;
  session.Image().Live.SetU8(live::AdjustIndex, 2);
  ASSERT_TRUE(Run(ForceCalibrationMode::Point));
  EXPECT_EQ(message, kForceCalibrationNoZero);
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

TEST_F(CalibrationRun, AStopDuringARedrawSendsTheValueTakenAndNothingAfter) {
  // the dialog turns to another record while it redraws point 2's deflection
  int stored = 0;
  onStored = [&] {
    if (++stored == 3) calibration.Stop();
  };
  ASSERT_TRUE(Run(ForceCalibrationMode::Curve));
  EXPECT_EQ(end, ForceCalibrationEnd::Stopped);
  QList<QByteArray> expected;
  ExpectField(expected, 1, kDeflectionField, 0.0f);
  ExpectField(expected, 1, kForceSensitivityField, Sensitivity(1, 0.25f));
  ExpectField(expected, 2, kDeflectionField, 0.0f);
  EXPECT_EQ(test::FramesText(vi.ReceivedFrames()), test::FramesText(expected));
  EXPECT_EQ(log.back(), "finished");
  EXPECT_FLOAT_EQ(Stored(2, kForceSensitivityField), 0.1f);
}

TEST_F(CalibrationRun, ALostLinkEndsTheRun) {
  // the instrument stops answering at point 2's sensitivity: two attempts, then nothing more
  vi::FaultRule dead;
  dead.kind = vi::FaultKind::NoReply;
  dead.skip = 3;
  vi.AddFault(dead);
  ASSERT_TRUE(Run(ForceCalibrationMode::Curve));
  EXPECT_EQ(end, ForceCalibrationEnd::LinkLost);
  QList<QByteArray> expected;
  ExpectField(expected, 1, kDeflectionField, 0.0f);
  ExpectField(expected, 1, kForceSensitivityField, Sensitivity(1, 0.25f));
  ExpectField(expected, 2, kDeflectionField, 0.0f);
  ExpectField(expected, 2, kForceSensitivityField, Sensitivity(2, 0.25f));
  ExpectField(expected, 2, kForceSensitivityField, Sensitivity(2, 0.25f));
  EXPECT_EQ(test::FramesText(vi.ReceivedFrames()), test::FramesText(expected));
  EXPECT_TRUE(LinkLost());
  // the session tells it once the run has returned to the event loop
  int told = 0;
  QObject::connect(&session, &TSession::LinkWasLost, [&] { ++told; });
  EXPECT_TRUE(test::WaitUntil([&] { return told == 1; }, 1000));

  // lost while the run waits: the session's signal ends it before a single write
  vi.ClearFaults();
  ASSERT_EQ(session.Open(test::OnlyPortOf(vi)).status, ConnectStatus::Connected);
  dead.skip = 0;
  vi.AddFault(dead);
  vi.ClearWireLog();
  ASSERT_TRUE(calibration.Start(kRecord, 2.0f, ForceCalibrationMode::Curve, 0));
  EXPECT_FALSE(session.PollOnce());
  EXPECT_FALSE(calibration.Running());
  EXPECT_EQ(end, ForceCalibrationEnd::Stopped);
  for (const QByteArray& f : vi.ReceivedFrames()) EXPECT_EQ(uint8_t(f[0]) & 0xC0, 0x80) << "a write";
}

}  // namespace
}  // namespace erm
