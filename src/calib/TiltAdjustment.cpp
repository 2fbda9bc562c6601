/*
 * Keeps the dialog's copies of both tilt blocks and the cut-off switch, and moves them to and from
 * the instrument. The setters change only these copies; nothing reaches the instrument until
 * Store. Levelling depends on that order: ClearOffsets, Store, fresh live tilts,
 * SetOffsetsFromLive, Store again.
 */
#include "calib/TiltAdjustment.h"

#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

namespace {
const MemRange& BlockRange(int axis) {
  // Anything but kTiltCross means longitudinal, the same rule as Block(), so a block's address and
  // its copy always belong to the same axis.
  return axis == kTiltCross ? mem::TiltCrossCalibration : mem::TiltLongCalibration;
}
}  // namespace

void TTiltAdjustment::Load() {
  for (int axis : {kTiltLong, kTiltCross}) LoadCalibration(BlockRange(axis), Block(axis));
  uint8_t cutOff = 0;
  // Any nonzero byte counts as on: 0x01 loads as true, and Store would write it back as 0xFF.
  if (ReadMemory(mem::TiltCutOff.addr, &cutOff, mem::TiltCutOff.len)) CutOff = cutOff != kTiltCutOffOff;
}

void TTiltAdjustment::Store(const TTiltCapacityReduction& reduction) const {
  for (int axis : {kTiltLong, kTiltCross}) StoreCalibration(BlockRange(axis), Block(axis));
  std::array<uint8_t, TTiltCapacityReduction::Size> r{};
  reduction.ToBytes(r);
  WriteMemory(mem::TiltCapacityReduction.addr, r.data(), mem::TiltCapacityReduction.len);
  const uint8_t cutOff = CutOff ? kTiltCutOffOn : kTiltCutOffOff;
  WriteMemory(mem::TiltCutOff.addr, &cutOff, mem::TiltCutOff.len);
}

void TTiltAdjustment::SetPoint(int axis, float TSensorCalibration::*field, long double value) {
  TSensorCalibration& c = Block(axis);
  c.*field = float(value);
  c.Offset = 0;
}

void TTiltAdjustment::SetGreatestTilt(int axis, long double degrees) {
  TSensorCalibration& c = Block(axis);
  c.Limit2 = float(degrees);
  // Negates the stored float, not the argument, so the limits are exactly symmetrical: 3 degrees
  // gives -3 and 3.
  c.Limit1 = -c.Limit2;
}

void TTiltAdjustment::ClearOffsets() {
  for (TSensorCalibration& c : Blocks) c.Offset = 0;
}

void TTiltAdjustment::SetOffsetsFromLive(const TLiveBlock& live) {
  // The tilts must have been measured with zero offsets in the instrument, or the old offset would
  // be mixed into the new one.
  Block(kTiltLong).Offset = live.TiltLong();
  Block(kTiltCross).Offset = live.TiltCross();
}

float& TiltReductionOf(TTiltCapacityReduction& r, int axis) {
  return axis == kTiltCross ? r.PerDegreeCross : r.PerDegreeLong;
}

float TiltReductionOf(const TTiltCapacityReduction& r, int axis) {
  return axis == kTiltCross ? r.PerDegreeCross : r.PerDegreeLong;
}

}  // namespace erm
