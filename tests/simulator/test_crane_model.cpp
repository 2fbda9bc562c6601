// The simulator's crane model: the pixel geometry, the computation with its single-precision values,
// the limits of dragging, the track bar rules, the 20 bytes it sends and the sending rule on the wire.
#include <gtest/gtest.h>

#include <cmath>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "simulator/CraneModel.h"

namespace erm::test {
namespace {

using namespace sim;

// Screen y grows downwards, so a raised boom has a negative angle. An elevation in degrees becomes
// an angle through -el * kDeg: 45 degrees gives -kPi / 4.
constexpr double kDeg = kPi / 180.0;

TEST(SimulatorGeometry, PolarRoundsToPixelsAndItsInverseGivesAngleAndLength) {
  EXPECT_EQ(Polar(kBoomFoot, kStartTheta, kFixedBoomPx), QPoint(211, 171));
  // The offset is rounded to whole pixels: 39 + 10.4 = 49.4 gives x = 49. A point therefore holds
  // slightly less than the angle and length it was made from, which matters wherever a result is
  // computed back from the tip.
  EXPECT_EQ(Polar(kBoomFoot, 0, 10.4), QPoint(49, 343));
  EXPECT_EQ(Polar(kBoomFoot, -kPi / 2, 100), QPoint(39, 243));

  const TPolar diagonal = PolarOf(kBoomFoot, QPoint(211, 171));
  EXPECT_NEAR(diagonal.angle, -kPi / 4, 1e-12);
  EXPECT_NEAR(diagonal.length, 172 * std::sqrt(2.0), 1e-9);
  // straight above the foot: no division, the angle is a quarter turn up
  const TPolar vertical = PolarOf(kBoomFoot, QPoint(39, 100));
  EXPECT_DOUBLE_EQ(vertical.angle, -kPi / 2);
  EXPECT_DOUBLE_EQ(vertical.length, 243);
}

// Values worked out by hand from the model's nine steps (single precision where the model stores).
struct Expected {
  // The pressure voltages in the cases follow 0.8 plus a share of the force, and the boom type
  // picks the share: 0.17 for the fixed boom (0.8 + 0.17 * 9.742899 = 2.4562929) and 0.088 for the
  // telescopic one (0.8 + 0.088 * 19.927355 = 2.5536). The attachment point moves too, from about
  // 199 pixels from the foot to about 120.
  bool telescopic;
  QPoint drag;  // where the tip is dragged first; none: the start position
  int loadHeight;
  QPoint tip, attachment;
  float boomLength, elevation, force, lengthVolts, angleVolts, pressureVolts, outreach;
};

class ModelComputation : public ::testing::TestWithParam<Expected> {};

TEST_P(ModelComputation, FollowsTheStepsInOrder) {
  const Expected& e = GetParam();
  TCraneModel m(e.telescopic);
  m.SetLoadHeight(e.loadHeight);
  // QPoint counts (0, 0) as null, which is what {} in a case gives, so no case can ask for a drag
  // to that very pixel.
  if (!e.drag.isNull()) m.DragTipTo(e.drag);
  // Asserted before the rest because the results come from the rounded tip, not from the stored
  // angle and length. Dragged to the limits of 1.22 rad and 340 pixels, the tip lands on (156,
  // 24), which is 117 and 319 pixels from the foot: 339.78 pixels long, so 13.990754 m, at
  // 1.2192594 rad.
  ASSERT_EQ(m.Tip(), e.tip);
  const TCraneValues v = m.Compute();
  EXPECT_EQ(v.Attachment, e.attachment);
  EXPECT_FLOAT_EQ(v.BoomLength, e.boomLength);
  EXPECT_FLOAT_EQ(v.Elevation, e.elevation);
  // The tolerance is relative, as the force ranges from about 4 to 32 over the cases. It grows
  // with the load by about 2.78 per tonne: 4.179306 empty, 9.742899 with 2 t, 31.997269 with 10 t.
  EXPECT_NEAR(v.Force, e.force, 2e-5 * e.force);
  EXPECT_FLOAT_EQ(v.LengthVolts, e.lengthVolts);
  EXPECT_FLOAT_EQ(v.AngleVolts, e.angleVolts);
  EXPECT_NEAR(v.PressureVolts, e.pressureVolts, 2e-6f * e.pressureVolts);
  EXPECT_NEAR(v.Outreach, e.outreach, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    StartAndLimits, ModelComputation,
    ::testing::Values(
        // a fixed boom at the start position, empty, 2 t, 10 t
        Expected{false, {}, 3, {211, 171}, {180, 202}, 10.015845f, 0.78539819f, 4.179306f,
                 0.0f, 2.2212310f, 1.5104821f, 7.864616f},
        Expected{false, {}, 13, {211, 171}, {180, 202}, 10.015845f, 0.78539819f, 9.742899f,
                 0.0f, 2.2212310f, 2.4562929f, 7.864616f},
        Expected{false, {}, 53, {211, 171}, {180, 202}, 10.015845f, 0.78539819f, 31.997269f,
                 0.0f, 2.2212310f, 6.2395358f, 7.864616f},
        // telescopic: the cylinder, the length voltage, the outreach from x = 1; then dragged beyond
        // the steepest angle and the longest boom, and below the flattest angle and the shortest
        Expected{true, {}, 13, {211, 171}, {124, 258}, 10.015845f, 0.78539819f, 19.927355f,
                 2.0089226f, 2.2212310f, 2.5536072f, 8.64696f},
        Expected{true, {40, -657}, 3, {156, 24}, {80, 230}, 13.990754f, 1.2192594f, 6.2874894f, 3.9963770f,
                 1.0020812f, 1.3532990f, 6.38228f},
        Expected{true, {69, 343}, 3, {231, 314}, {158, 325}, 7.9954634f, 0.14990869f, 20.525076f, 0.99873167f,
                 4.0069566f, 2.6062067f, 9.47048f}));

TEST(SimulatorModel, FixedBoomStartsAt45DegreesAndTenMetres) {
  TCraneModel m(false);
  m.ResetForShowing(0);
  const TCraneValues v = m.Compute();
  EXPECT_EQ(FormatFixed("#0.0", v.BoomLength) + "м", "10.0м");
  EXPECT_EQ(v.LengthVolts, 0.0f);
  // The fixed boom's outreach counts from x = 20, not from the foot at x = 39: 191 pixels at
  // 0.041176 m each make 7.864616 m. The telescopic boom counts from x = 1, hence 8.64696 m for
  // the same tip.
  EXPECT_FLOAT_EQ(v.Outreach, float((211 - 20) * kMetresPerPixel));
}

struct Drag {
  const char* what;
  bool telescopic;
  QPoint wanted;
  double theta, boomPx;
};

class TipDrag : public ::testing::TestWithParam<Drag> {};

TEST_P(TipDrag, KeepsAngleAndLengthWithinTheirLimits) {
  const Drag& d = GetParam();
  TCraneModel m(d.telescopic);
  // Cleared first, so that the check after the drag proves that DragTipTo itself raised the flag.
  // SendSimulatedInputs depends on it to know that there is something to send.
  m.Changed = false;
  m.DragTipTo(d.wanted);
  EXPECT_TRUE(m.Changed);
  EXPECT_NEAR(m.Theta(), d.theta, 1e-9) << d.what;
  EXPECT_NEAR(m.BoomPx(), d.boomPx, 1e-9) << d.what;
  // The tip follows from the limited angle and length, not from the mouse position. A telescopic
  // drag to (439, -57) asks for 400 pixels each way, about 566 along the boom; the length is cut
  // to 340 and the tip is placed from that.
  EXPECT_EQ(m.Tip(), Polar(kBoomFoot, m.Theta(), m.BoomPx())) << d.what;
  EXPECT_GE(m.Tip().x(), kBoomFoot.x()) << d.what;
  EXPECT_LE(m.Tip().y(), kBoomFoot.y()) << d.what;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TipDrag,
    ::testing::Values(Drag{"fixed: below the horizontal stops at 0.15 rad", false, {300, 400}, -0.15, kFixedBoomPx},
                      Drag{"fixed: left of the foot keeps x at the foot", false, {-50, 100}, -1.22, kFixedBoomPx},
                      Drag{"fixed: the length never changes", false, {100, 282}, -kPi / 4, kFixedBoomPx},
                      Drag{"telescopic: far out is 340 pixels", true, {439, -57}, -kPi / 4, 340},
                      Drag{"telescopic: close in is 194 pixels", true, {69, 313}, -kPi / 4, 194},
                      Drag{"telescopic: in between follows the mouse", true, {180, 202}, -kPi / 4,
                           141 * std::sqrt(2.0)}));

TEST(SimulatorModel, AngleButtonsSetTheElevationAndKeepTheLength) {
  TCraneModel m(true);
  // This point is about 370 pixels from the foot, so the length stops at 340. That differs from
  // the start length, so a button that reset the boom would show up in the loop below.
  m.DragTipTo({300, 80});
  const double length = m.BoomPx();
  for (double el : kPresetElevations) {
    m.SetElevation(el);
    EXPECT_DOUBLE_EQ(m.Theta(), -el * kDeg);
    EXPECT_DOUBLE_EQ(m.BoomPx(), length);
  }
  // the two extreme buttons give the ends of the angle sensor's range
  m.SetElevation(kPresetElevations[0]);
  // The angle voltage falls as the boom rises, by about 2.81 V per radian, so the first preset is
  // the steepest and the last the flattest. Reordering kPresetElevations would break both checks.
  EXPECT_NEAR(m.Compute().AngleVolts, 1.0, 0.01);
  m.SetElevation(kPresetElevations[3]);
  EXPECT_NEAR(m.Compute().AngleVolts, 4.0, 0.02);
}

TEST(SimulatorModel, HookRopeKeepsItsMinimumAndStopsAtTheGround) {
  // MoveHook takes a change in pixels, not a position, and a positive value lowers the hook. A
  // request past a limit ends at the limit: -100 leaves the 25 pixel minimum, 1.0294 m.
  TCraneModel m(false);
  m.MoveHook(-100);
  EXPECT_EQ(m.RopePx(), kMinRopePx);
  EXPECT_FLOAT_EQ(m.Compute().RopeLength, float(25 * kMetresPerPixel));

  m.MoveHook(1000);  // far below the ground
  const TCraneValues v = m.Compute();
  EXPECT_EQ(v.Hook, QPoint(211, kHookFloorY));
  EXPECT_EQ(m.RopePx(), kHookFloorY - 171);
  EXPECT_FLOAT_EQ(v.RopeLength, float((kHookFloorY - 171) * kMetresPerPixel));
}

TEST(SimulatorModel, LoadFollowsTheMarkHeightWithinItsLimits) {
  TCraneModel m;
  EXPECT_FLOAT_EQ(m.Load(), 2.0f);  // the mark's height at start, 13
  // Each pixel above the lowest height of 3 adds 0.2 t: 28 gives 25 * 0.2 = 5 t. Heights outside 3
  // to 53 are clamped before the load is taken, so 90 still gives 10 t and 0 gives none.
  const std::pair<int, float> cases[] = {{3, 0.0f}, {28, 5.0f}, {53, 10.0f}, {90, 10.0f}, {0, 0.0f}, {4, 0.2f}};
  for (auto [height, load] : cases) {
    m.SetLoadHeight(height);
    EXPECT_FLOAT_EQ(m.Load(), load) << height;
    EXPECT_EQ(m.LoadHeight(), std::clamp(height, kMinLoadHeight, kMaxLoadHeight));
  }
}

TEST(SimulatorTrackBars, AzimuthPowerLineAndWindRules) {
  EXPECT_FLOAT_EQ(AzimuthVoltsAt(kAzimuthTrackStart), 2.5f);
  EXPECT_FLOAT_EQ(AzimuthVoltsAt(kAzimuthTrackMax), 5.0f);
  EXPECT_FLOAT_EQ(AzimuthVoltsAt(kAzimuthTrackMin), 0.0f);

  // the tick labels are the values at the ticks
  const std::pair<int, uint16_t> powerLine[] = {{91, 149}, {119, 696}, {147, 3248}, {175, 15153}, {200, 59940}};
  for (auto [pos, value] : powerLine) {
    EXPECT_EQ(PowerLineValueAt(pos), value) << pos;
    EXPECT_EQ(AuxValueText(AuxSignal::PowerLine, pos), QString::number(value));
  }
  EXPECT_DOUBLE_EQ(WindValueAt(91), 0.0);
  EXPECT_NEAR(WindValueAt(200), 200.0, 0.1);
  EXPECT_EQ(AuxValueText(AuxSignal::Wind, 91), "   0.0");
  // The wind value counts tenths and rises evenly from 0 at position 91 to 200 at 200. Position
  // 119 gives 28 * 200 / 109 = 51.4, shown as 5.1 and padded to six characters.
  EXPECT_EQ(AuxValueText(AuxSignal::Wind, 119), "   5.1");
  EXPECT_EQ(AuxValueText(AuxSignal::Wind, 200), "  20.0");

  using namespace CraneFlags;
  EXPECT_EQ(AuxSignalOf(0), AuxSignal::None);
  EXPECT_EQ(AuxSignalOf(PowerLineSensor), AuxSignal::PowerLine);
  EXPECT_EQ(AuxSignalOf(WindSensor | PowerLineSensor), AuxSignal::Wind);  // the wind rule wins
  EXPECT_EQ(AuxTickLabels(AuxSignal::PowerLine), QStringList({"150", "700", "3250", "15000", "60000"}));
  EXPECT_EQ(AuxTickLabels(AuxSignal::Wind), QStringList({" 0", " 5", "  10", "   15", "    20"}));
}

TEST(SimulatorModel, ShowingResetsAngleLengthAzimuthAndTheAuxValueOfItsSensor) {
  TCraneModel m(true);
  m.DragTipTo({350, 50});
  m.MoveHook(20);
  m.SetAzimuthVolts(4.0f);
  m.SetAuxValue(777);
  m.Changed = false;
  m.ResetForShowing(CraneFlags::TelescopicBoom);  // neither aux sensor: the value is kept
  EXPECT_TRUE(m.Changed);
  EXPECT_DOUBLE_EQ(m.Theta(), kStartTheta);
  EXPECT_DOUBLE_EQ(m.BoomPx(), kFixedBoomPx);
  EXPECT_EQ(m.RopePx(), 70);  // the rope persists
  EXPECT_FLOAT_EQ(m.AzimuthVolts(), 2.5f);
  EXPECT_EQ(m.AuxValue(), 777);
  m.ResetForShowing(CraneFlags::PowerLineSensor);
  EXPECT_FALSE(m.Telescopic());
  // The reset stores 150, the label of the lowest tick, while PowerLineValueAt(91) computes 149.
  // With both sensors set the wind rule applies and the value starts at 0.
  EXPECT_EQ(m.AuxValue(), 150);
  m.ResetForShowing(CraneFlags::PowerLineSensor | CraneFlags::WindSensor);
  EXPECT_EQ(m.AuxValue(), 0);
}

TEST(SimulatorInputs, TwentyBytesByDataLayout) {
  TCraneModel m(true);
  m.SetAzimuthVolts(1.25f);
  m.SetAuxValue(0x1234);
  const TCraneValues v = m.Compute();
  TLiveBlock last;
  last.raw[14] = 0x40;
  last.raw[15] = 0x7E;
  last.raw[20] = 0x99;  // beyond the 20 bytes: not sent

  for (bool current : {true, false}) {
    const auto b = m.SimulatedInputs(v, current, last);
    TLiveBlock sent;
    std::copy(b.begin(), b.end(), sent.raw.begin());
    EXPECT_EQ(sent.U16(0), FloatToCompact(v.LengthVolts));
    EXPECT_EQ(sent.U16(2), FloatToCompact(v.AngleVolts));
    EXPECT_EQ(sent.U16(4), FloatToCompact(v.PressureVolts));
    EXPECT_EQ(sent.U16(6), FloatToCompact(current ? 0.8f : 0.0f)) << current;
    EXPECT_EQ(sent.U16(8), FloatToCompact(1.25f));
    EXPECT_EQ(sent.U16(10), FloatToCompact(2.5f));
    EXPECT_EQ(sent.U16(12), FloatToCompact(2.5f));
    EXPECT_EQ(sent.raw[14], 0x40);
    EXPECT_EQ(sent.raw[15], 0x7E);
    // Only two inputs depend on the layout. The current one sends 0.8 V at offset 6 and the full
    // pressure voltage at 16; the other sends 0 at offset 6 and takes the 0.8 V off the voltage at
    // 16. Bytes 14 and 15 are passed through from the last live block.
    EXPECT_EQ(sent.U16(16), FloatToCompact(current ? v.PressureVolts : float(double(v.PressureVolts) - 0.8)))
        << current;
    EXPECT_EQ(sent.U16(18), 0x1234);
  }
  EXPECT_TRUE(SimulatorCurrentLayout(kDataVersionCurrent));
  EXPECT_FALSE(SimulatorCurrentLayout(kDataVersionOld));
  EXPECT_TRUE(SimulatorCurrentLayout(kDataVersionAlt));  // the same family as the restore takes it
}

// ---- the sending rule against the virtual instrument ------------------------------------------------

class SimulatorSending : public InstrumentTest {
 protected:
  // Builds the frames for the current layout only, from the model as it stands. Call it after
  // changing the model; the old layout test decodes its bytes itself.
  QList<QByteArray> Expected20() {
    const auto b = model.SimulatedInputs(model.Compute(), true, image.Live);
    QList<QByteArray> frames;
    ExpectWrite(frames, mem::SimulatedInputs.addr, QByteArray(reinterpret_cast<const char*>(b.data()), 20));
    return frames;
  }
  TCraneModel model{false};
  TDeviceImage image;
};

TEST_F(SimulatorSending, SwitchFramesAreTheOneByteWritesAt0x81) {
  ASSERT_TRUE(WriteSimulationSwitch(true));
  EXPECT_EQ(vi.Peek(mem::SimulatorSwitch.addr, 1), Hex("01"));
  ASSERT_TRUE(WriteSimulationSwitch(false));
  EXPECT_EQ(vi.Peek(mem::SimulatorSwitch.addr, 1), Hex("00"));
  EXPECT_EQ(vi.ReceivedFrames(), QList<QByteArray>({Hex("c181000001e7"), Hex("c181000000b9")}));
}

TEST_F(SimulatorSending, SendsOnlyAfterAChangeAndTheStopBitOnceEachWay) {
  image.DataVersion = kDataVersionCurrent;
  model.Changed = false;
  EXPECT_FALSE(SendSimulatedInputs(model, image));
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());

  model.SetLoadHeight(23);
  QList<QByteArray> expected = Expected20();
  EXPECT_TRUE(SendSimulatedInputs(model, image));
  EXPECT_FALSE(model.Changed);
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(expected));
  // In a write frame the data follows four leading bytes, so mid(4, 20) cuts out exactly the
  // inputs.
  EXPECT_EQ(vi.Peek(mem::SimulatedInputs.addr, 20), expected[0].mid(4, 20));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.Live.raw.data()), 20), expected[0].mid(4, 20));

  // a rope of 1.276 m: the 20 bytes, then the whole block with the stop bit
  vi.ClearWireLog();
  image.Live.raw[40] = 0x5A;  // as last polled: goes back unchanged
  // The difference brings the rope to exactly 31 pixels, wherever it stood: 31 * 0.041176 = 1.276
  // m. One pixel more gives 1.318 m, so the two steps of this test lie on either side of the stop
  // limit.
  model.MoveHook(31 - model.RopePx());
  expected = Expected20();
  EXPECT_TRUE(SendSimulatedInputs(model, image));
  EXPECT_TRUE(image.Live.Stop());
  // Added only after sending, because the block must hold the stop bit that SendSimulatedInputs
  // has just set in image.Live.
  ExpectWrite(expected, mem::LiveBlock.addr,
              QByteArray(reinterpret_cast<const char*>(image.Live.raw.data()), int(live::Size)));
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(expected));
  EXPECT_EQ(uint8_t(vi.Peek(mem::LiveBlock.addr + live::LimitBits, 1)[0]) & 0x80, 0x80);
  EXPECT_EQ(vi.Peek(mem::LiveBlock.addr + 40, 1), Hex("5a"));

  // still short: the 20 bytes only
  vi.ClearWireLog();
  // 28 pixels, 1.153 m, is above the rope's minimum and still within the stop range. The bit is
  // already set in image.Live, so the live block is not written again.
  model.MoveHook(-3);
  EXPECT_TRUE(SendSimulatedInputs(model, image));
  EXPECT_EQ(vi.ReceivedFrames().size(), 1);

  // 1.318 m: the bit is cleared once
  vi.ClearWireLog();
  model.MoveHook(32 - model.RopePx());
  EXPECT_TRUE(SendSimulatedInputs(model, image));
  EXPECT_FALSE(image.Live.Stop());
  const QList<QByteArray> frames = vi.ReceivedFrames();
  ASSERT_EQ(frames.size(), 3);  // 20 bytes, then 56 + 2 of the live block
  EXPECT_EQ(uint8_t(vi.Peek(mem::LiveBlock.addr + live::LimitBits, 1)[0]) & 0x80, 0);
}

TEST_F(SimulatorSending, OldLayoutSendsTheLoadInputWithoutTheSensorOffset) {
  image.DataVersion = kDataVersionOld;
  model.Changed = true;
  ASSERT_TRUE(SendSimulatedInputs(model, image));
  const QByteArray sent = vi.Peek(mem::SimulatedInputs.addr, 20);
  const float vp = model.Compute().PressureVolts;
  EXPECT_EQ(GetU16(ConstBytes(reinterpret_cast<const uint8_t*>(sent.constData()), 20), 6), FloatToCompact(0.0f));
  EXPECT_EQ(GetU16(ConstBytes(reinterpret_cast<const uint8_t*>(sent.constData()), 20), 16),
            FloatToCompact(float(double(vp) - 0.8)));
}

TEST_F(SimulatorSending, WithTheLinkLostNothingReachesTheInstrumentAndNothingIsLeftPending) {
  SetLinkLost(true);
  model.Changed = true;
  // The result tells that a change was taken up, not that it arrived: it is true here with no
  // frame received. Changed is cleared as well, so these inputs go out again only after the model
  // changes once more. WriteSimulationSwitch, in contrast, does report the lost link.
  EXPECT_TRUE(SendSimulatedInputs(model, image));
  EXPECT_FALSE(model.Changed);
  EXPECT_FALSE(WriteSimulationSwitch(false));
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

}  // namespace
}  // namespace erm::test
