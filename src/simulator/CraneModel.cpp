/*
 * Computes what a crane's sensors would report for a boom drawn in pixels and sends it to the
 * instrument. The setters change the stored angle, length, rope, load and signals and set Changed;
 * those that touch the angle or length must also place the tip again, because Compute measures
 * from the tip. On a tick, SendSimulatedInputs runs Compute, packs the voltages with
 * SimulatedInputs, writes them and clears Changed. Compute is not purely a reader: it stores a
 * shortened rope when the hook would go below the floor.
 */
#include "simulator/CraneModel.h"

#include <algorithm>
#include <cmath>

#include "calib/AdjustmentTable.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

using namespace sim;

// Screen y grows downwards, so a raised boom has a negative angle. The start position, -45 degrees
// and 242.86 pixels from the foot (39, 343), rounds to a tip at (211, 171).
QPoint Polar(QPoint p, double phi, double r) {
  return {p.x() + int(std::lround(r * std::cos(phi))), p.y() + int(std::lround(r * std::sin(phi)))};
}

TPolar PolarOf(QPoint p, QPoint q) {
  const double dx = q.x() - p.x(), dy = q.y() - p.y();
  TPolar out;
  out.length = std::sqrt(dx * dx + dy * dy);
  // With no horizontal distance the result is straight up, even for a point below p or on it. atan
  // covers half a turn only, so the angle is right just for points to the right of p; DragTipTo
  // sees to that before it uses the angle.
  out.angle = std::fabs(dx) < 0.0001 ? -kPi / 2 : std::atan(dy / dx);
  return out;
}

AuxSignal AuxSignalOf(uint16_t flags) {
  if (flags & CraneFlags::WindSensor) return AuxSignal::Wind;
  if (flags & CraneFlags::PowerLineSensor) return AuxSignal::PowerLine;
  return AuxSignal::None;
}

// Positions 0 to 360 give 0 to 5 V; the middle, 180, gives the 2.5 V that ResetForShowing sets.
float AzimuthVoltsAt(int position) { return float(position / 72.0); }

uint16_t PowerLineValueAt(int position) {
  // The track's ends, 91 and 200, give 149 and about 59940. From position 202 on the exponential
  // exceeds 16 bits, and the clamp keeps the conversion from wrapping.
  return uint16_t(std::clamp(std::lround(std::exp(position / 18.18)), 0L, 65535L));
}

double WindValueAt(int position) { return (position - kAuxTrackMin) * 1.835; }

QString AuxValueText(AuxSignal signal, int position) {
  switch (signal) {
    case AuxSignal::PowerLine: return QString::number(PowerLineValueAt(position));
    case AuxSignal::Wind: return FormatFixed(QStringLiteral("###0.0"), float(WindValueAt(position) / 10));
    case AuxSignal::None: break;
  }
  return {};
}

QString AuxCaption(AuxSignal signal) {
  switch (signal) {
    case AuxSignal::PowerLine: return QStringLiteral("Наводка от ЛЭП");
    case AuxSignal::Wind: return QStringLiteral("Анемометр [об/с]");
    case AuxSignal::None: break;
  }
  return {};
}

QStringList AuxTickLabels(AuxSignal signal) {
  switch (signal) {
    // The power-line labels grow about four- to fivefold from one to the next because the value is
    // exponential in the position; the wind labels rise evenly by 5.
    case AuxSignal::PowerLine: return {"150", "700", "3250", "15000", "60000"};
    case AuxSignal::Wind: return {" 0", " 5", "  10", "   15", "    20"};
    case AuxSignal::None: break;
  }
  return {};
}

// ---- TCraneModel ------------------------------------------------------------------------------------

void TCraneModel::SetTelescopic(bool telescopic) {
  telescopic_ = telescopic;
  // Only the change to a fixed boom alters the length; a boom that becomes telescopic keeps the
  // one it has, since 242.86 lies within 194 to 340.
  if (!telescopic_ && boomPx_ != kFixedBoomPx) {
    boomPx_ = kFixedBoomPx;
    PlaceTip();
  }
}

// The rope and the load are not reset and carry over from the last showing.
void TCraneModel::ResetForShowing(uint16_t flags) {
  SetTelescopic(flags & CraneFlags::TelescopicBoom);
  theta_ = kStartTheta;
  boomPx_ = kFixedBoomPx;
  PlaceTip();
  azimuthVolts_ = kStartAzimuthVolts;
  // With neither signal the value stays as it was (0 until a crane with one of them was shown).
  switch (AuxSignalOf(flags)) {
    case AuxSignal::PowerLine: auxValue_ = kStartPowerLineValue; break;
    case AuxSignal::Wind: auxValue_ = 0; break;
    case AuxSignal::None: break;
  }
  Changed = true;
}

void TCraneModel::DragTipTo(QPoint wanted) {
  // Moves the point into the quadrant right of and above the foot, where PolarOf gives a usable
  // angle. A point straight above the foot yields -1.57, which the clamp below turns into -1.22.
  const QPoint kept(std::max(wanted.x(), kBoomFoot.x()), std::min(wanted.y(), kBoomFoot.y()));
  const TPolar p = PolarOf(kBoomFoot, kept);
  boomPx_ = telescopic_ ? std::clamp(p.length, kMinBoomPx, kMaxBoomPx) : kFixedBoomPx;
  theta_ = std::clamp(p.angle, kMinTheta, kMaxTheta);
  PlaceTip();
  Changed = true;
}

// Nothing is clamped here, unlike in DragTipTo: the caller has to pass an elevation within the
// limits, as the values in kPresetElevations are.
void TCraneModel::SetElevation(double degrees) {
  theta_ = -degrees * kPi / 180.0;
  PlaceTip();
  Changed = true;
}

void TCraneModel::MoveHook(int dy) {
  // Only the shortest rope is enforced here; the floor depends on the tip and is left to Compute.
  ropePx_ = std::max(ropePx_ + dy, kMinRopePx);
  Changed = true;
}

void TCraneModel::SetLoadHeight(int height) {
  loadHeight_ = std::clamp(height, kMinLoadHeight, kMaxLoadHeight);
  // Height 3 is no load, 13 gives 2 t and 53 gives 10 t.
  load_ = float(loadHeight_ - kMinLoadHeight) / 5.0f;
  Changed = true;
}

void TCraneModel::SetAzimuthVolts(float volts) {
  azimuthVolts_ = volts;
  Changed = true;
}

void TCraneModel::SetAuxValue(uint16_t value) {
  auxValue_ = value;
  Changed = true;
}

TCraneValues TCraneModel::Compute() {
  TCraneValues v;
  // Measured to the rounded tip, so it differs slightly from boomPx_: at the start 243.24 against
  // 242.86 pixels, or 10.02 m instead of 10.
  const double boomPx = PolarOf(kBoomFoot, tip_).length;  // |F T|
  // 1. boom length; 2. its elevation
  v.BoomLength = float(boomPx * kMetresPerPixel);
  const double c = (tip_.x() - kBoomFoot.x()) * kMetresPerPixel / double(v.BoomLength);
  // acos gives NaN outside -1 to 1, and the mix of float and double can push the ratio slightly
  // over.
  v.Elevation = float(std::acos(std::clamp(c, -1.0, 1.0)));
  const double alpha = v.Elevation;
  // 3. where the cylinder or the stay holds the boom; 4. the angle between it and the boom
  v.Attachment = Polar(kBoomFoot, theta_, telescopic_ ? kCylinderAttachPx : kStayAttachPx);
  const QPoint n = Anchor();
  const double anchorToAttach = PolarOf(n, v.Attachment).length;
  const double beta = std::asin((n.y() - v.Attachment.y()) / anchorToAttach);
  const double s = std::sin(std::fabs(beta - alpha));
  // 5. the moment about the foot; 6. the force in the cylinder or stay
  const double z = telescopic_ ? double(load_) * boomPx_ + 255 + (boomPx_ - 85) * 1.5
                               : double(load_) * boomPx_ + 1.5 * boomPx;
  const double footToAttach = PolarOf(kBoomFoot, v.Attachment).length;
  // The force rises as the holding member gets closer to parallel with the boom, since s then
  // nears zero. A telescopic boom at the start position with 2 t has z of about 977.5, attachment
  // 120.2 pixels from the foot and s of 0.289, giving a force of about 19.9 and 2.55 V.
  v.Force = float(std::cos(alpha) * (z / footToAttach) / s);
  // 7. the sensor voltages
  v.LengthVolts = telescopic_ ? float(LengthSensorLaw(double(v.BoomLength))) : 0.0f;
  v.AngleVolts = float(AngleSensorLaw(alpha));
  v.PressureVolts = float(double(v.Force) * (telescopic_ ? 0.088 : 0.17) + 0.8);
  // 8. the hook, no lower than the ground
  v.Hook = QPoint(tip_.x(), tip_.y() + ropePx_);
  // The shortened rope is stored, so raising the boom afterwards lifts the hook off the ground.
  // Within the angle and length limits the tip is at y = 314 at the lowest, which leaves 51 pixels
  // of rope, above the minimum of 25.
  if (v.Hook.y() > kHookFloorY) {
    v.Hook.setY(kHookFloorY);
    ropePx_ = kHookFloorY - tip_.y();
  }
  v.RopeLength = float(ropePx_ * kMetresPerPixel);
  // 9. the outreach shown in the drawing
  v.Outreach = float((tip_.x() - CrossingX()) * kMetresPerPixel);
  return v;
}

std::array<uint8_t, live::SimulatedInputsSize> TCraneModel::SimulatedInputs(const TCraneValues& v,
                                                                             bool currentLayout,
                                                                             const TLiveBlock& last) const {
  TLiveBlock b;
  b.SetCompact(live::BoomLengthInput, v.LengthVolts);
  b.SetCompact(live::OutreachInput, v.AngleVolts);
  b.SetCompact(live::ForceInput, v.PressureVolts);
  b.SetCompact(live::Force2Input, currentLayout ? kUnloadedSensorVolts : 0.0f);
  b.SetCompact(live::AzimuthInput, azimuthVolts_);
  b.SetCompact(live::TiltLongInput, kLevelTiltVolts);
  b.SetCompact(live::TiltCrossInput, kLevelTiltVolts);
  // Bytes 14-15 have no simulated value: they go back as the instrument reported them.
  b.SetU8(live::MotionBits, last.U8(live::MotionBits));
  b.SetU8(live::MotionBits + 1, last.U8(live::MotionBits + 1));
  // PressureVolts includes the 0.8 V of an unloaded sensor. The other layout gets it without that
  // part, so 2.55 V is sent as 1.75 V.
  b.SetCompact(live::LoadInput,
               currentLayout ? v.PressureVolts : float(double(v.PressureVolts) - kUnloadedSensorVolts));
  b.SetU16(live::AuxReading, auxValue_);
  std::array<uint8_t, live::SimulatedInputsSize> out{};
  std::copy_n(b.raw.begin(), out.size(), out.begin());
  return out;
}

// 0x55AA0406 belongs to the current layout family as the restore and the force calibration take it.
bool SimulatorCurrentLayout(uint32_t dataVersion) { return IsCurrentLayout(dataVersion); }

// Hands back the result of the write, so the caller can tell whether the switch was set.
bool WriteSimulationSwitch(bool on) {
  const uint8_t value = on ? 1 : 0;
  return WriteMemory(mem::SimulatorSwitch.addr, &value, mem::SimulatorSwitch.len);
}

bool SendSimulatedInputs(TCraneModel& model, TDeviceImage& image) {
  if (!model.Changed) return false;
  const TCraneValues v = model.Compute();
  const auto inputs = model.SimulatedInputs(v, SimulatorCurrentLayout(image.DataVersion), image.Live);
  WriteMemory(mem::SimulatedInputs.addr, inputs.data(), mem::SimulatedInputs.len);
  // Copied before the stop is handled, because the whole live block may be written next and would
  // otherwise put the old inputs back.
  std::copy(inputs.begin(), inputs.end(), image.Live.raw.begin());
  // 31 pixels of rope are 1.28 m and set the stop; 32 pixels are 1.32 m and clear it. The block is
  // written only when this differs from the image.
  const bool stop = double(v.RopeLength) < kStopRopeMetres;
  if (stop != image.Live.Stop()) {
    image.Live.SetStop(stop);
    WriteMemory(mem::LiveBlock.addr, image.Live.raw.data(), mem::LiveBlock.len);
  }
  model.Changed = false;
  return true;
}

}  // namespace erm
