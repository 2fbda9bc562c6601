/*
 * Converts between the packed configuration bytes of the device image and the values the dialogs
 * edit, and moves those blocks over the link. The conversions do no transfers; the read and write
 * functions always move a whole memory range. A read into the image goes through a local buffer,
 * so a failed transfer leaves the image unchanged. Writes of records take their bytes from the
 * image, so edits must be stored there before the call.
 */
#include "config/ConfigBlocks.h"

#include <cmath>

#include "link/Protocol.h"

namespace erm {

namespace {
bool Has(uint16_t flags, uint16_t bit) { return (flags & bit) != 0; }
// The other bits stay as they were: 0x0005 with bit 0x0004 switched off becomes 0x0001. The casts
// narrow the int that the bit operators produce.
void Put(uint16_t& flags, uint16_t bit, bool on) { flags = on ? uint16_t(flags | bit) : uint16_t(flags & ~bit); }

// The length comes from the range, so data must hold at least r.len bytes.
bool WriteRange(const MemRange& r, const uint8_t* data) { return WriteMemory(r.addr, data, r.len); }

template <class R>
bool WriteFieldRecord(const MemRange& r, const R& record) {
  // R::Size has to cover r.len, since WriteRange sends that many bytes from this buffer.
  std::array<uint8_t, R::Size> b{};
  WriteRecord(record, b);
  return WriteRange(r, b.data());
}
}  // namespace

// ---- crane setup ----------------------------------------------------------------------------------------

TCraneSetup CraneSetupOf(uint16_t f) {
  using namespace CraneFlags;
  TCraneSetup s;
  s.type = CraneTypeOf(f);
  s.forceInStay = Has(f, ForceInStay);
  s.azimuthSensor = Has(f, AzimuthSensor);
  s.tiltSensor = Has(f, TiltSensor);
  s.powerLineSensor = Has(f, PowerLineSensor);
  s.windSensor = Has(f, WindSensor);
  s.hookLimiter = Has(f, HookLimiter);
  s.cutOffBoomOverCab = Has(f, CutOffBoomOverCab);
  s.cutOffMinOutreach = Has(f, CutOffMinOutreach);
  s.cutOffMaxOutreach = Has(f, CutOffMaxOutreach);
  s.cutOffSensorFault = Has(f, CutOffSensorFault);
  if (!Has(f, AuxForceUsed)) s.aux = AuxForceSensor::None;
  else s.aux = Has(f, AuxIsHoistForce) ? AuxForceSensor::HoistForce : AuxForceSensor::RodPressure;
  return s;
}

uint16_t WithCraneSetup(uint16_t f, const TCraneSetup& s) {
  using namespace CraneFlags;
  // Two bits hold the type: a pipe layer clears both, a telescopic crane sets both, any other type
  // sets BoomCrane alone. Both are written every time, so nothing of the former type remains.
  Put(f, TelescopicBoom, s.type == CraneType::TelescopicJib);
  Put(f, BoomCrane, s.type != CraneType::PipeLayer);
  Put(f, ForceInStay, s.forceInStay);
  Put(f, HookLimiter, s.hookLimiter);
  Put(f, AzimuthSensor, s.azimuthSensor);
  Put(f, TiltSensor, s.tiltSensor);
  Put(f, WindSensor, s.windSensor);
  Put(f, PowerLineSensor, s.powerLineSensor);
  Put(f, AuxForceUsed, s.aux != AuxForceSensor::None);
  // With no auxiliary sensor this bit is set while AuxForceUsed is clear; CraneSetupOf tests
  // AuxForceUsed first and so still reads None.
  Put(f, AuxIsHoistForce, s.aux != AuxForceSensor::RodPressure);
  Put(f, CutOffBoomOverCab, s.cutOffBoomOverCab);
  Put(f, CutOffMinOutreach, s.cutOffMinOutreach);
  Put(f, CutOffMaxOutreach, s.cutOffMaxOutreach);
  Put(f, CutOffSensorFault, s.cutOffSensorFault);
  return f;
}

uint8_t DelayTenths(long double seconds) {
  // A double 0.35 lies slightly below its decimal value, so in a wider long double the product is
  // 3.4999... and would round to 3. Rounding to millionths first makes it 3.5, which llround takes
  // to 4.
  const long double tenths = std::round(seconds * 10.0L * 1e6L) / 1e6L;
  const long long n = std::llround(tenths);
  // Clamping prevents wrap-around: 30 s gives 300, stored as 255 and not as 44. The 25.4 s limit
  // is not applied here, so callers must keep to it.
  return uint8_t(n < 0 ? 0 : n > 255 ? 255 : n);
}

bool WriteCraneConfiguration(const TDeviceImage& image) {
  bool ok = true;
  std::array<uint8_t, TCraneConfig::Size> config{};
  image.CraneConfig.ToBytes(config);
  // The write stands to the left of && so that it runs even when ok is already false; swapping the
  // operands would skip the writes after a failure.
  ok = WriteRange(mem::CraneConfig, config.data()) && ok;
  std::array<uint8_t, 2> flags{};
  PutU16(flags, 0, image.Flags);
  ok = WriteRange(mem::CraneFlags, flags.data()) && ok;
  std::array<uint8_t, TCutOffDelays::Size> delays{};
  image.CutOffDelays.ToBytes(delays);
  ok = WriteRange(mem::CutOffDelays, delays.data()) && ok;
  std::array<uint8_t, 4> capacity{};
  PutF32(capacity, 0, image.TelescopingCapacity);
  ok = WriteRange(mem::TelescopingCapacity, capacity.data()) && ok;
  PutF32(capacity, 0, image.FastLiftCapacity);
  ok = WriteRange(mem::FastLiftCapacity, capacity.data()) && ok;
  return ok;
}

// ---- sensor wiring --------------------------------------------------------------------------------------

int InputItemOfCode(uint8_t code) {
  // Tested first because 14 would otherwise fall through to "GND", as codes 9 to 13 and 15 do.
  if (code == kInputCodeVref) return kInputItemVref;
  if (code <= 8) return code;
  return kInputItemGnd;
}

// Not an exact inverse of InputItemOfCode: code 8 shows as item 8 and comes back as 14, so a pair
// byte 0x80 rebuilt from its items becomes 0xE0.
uint8_t InputCodeOfItem(int item) {
  if (item == kInputItemVref) return kInputCodeVref;
  if (item >= 0 && item < kInputItemVref) return uint8_t(item);
  return kInputCodeGnd;
}

namespace {
// Both functions below walk this table, so reading and writing share one order. It must match the
// wiring rows, and a new pair needs an entry here as well as a larger kInputPairCount.
constexpr std::array<uint8_t TCraneConfig::*, kInputPairCount> kInputPairFields{
    &TCraneConfig::BoomLengthInputs, &TCraneConfig::OutreachInputs, &TCraneConfig::ForceInputs,
    &TCraneConfig::RodPressureInputs, &TCraneConfig::AzimuthInputs, &TCraneConfig::TiltLongInputs,
    &TCraneConfig::TiltCrossInputs, &TCraneConfig::ReferenceInputs};
}  // namespace

std::array<uint8_t, kInputPairCount> InputPairsOf(const TCraneConfig& c) {
  std::array<uint8_t, kInputPairCount> p{};
  for (size_t i = 0; i < p.size(); ++i) p[i] = c.*kInputPairFields[i];
  return p;
}

void SetInputPairs(TCraneConfig& c, const std::array<uint8_t, kInputPairCount>& p) {
  for (size_t i = 0; i < p.size(); ++i) c.*kInputPairFields[i] = p[i];
}

bool ReadCraneConfig(TDeviceImage& image) {
  std::array<uint8_t, TCraneConfig::Size> b{};
  if (!ReadMemory(mem::CraneConfig.addr, b.data(), mem::CraneConfig.len)) return false;
  // The whole record is replaced, including any edits to image.CraneConfig not yet written.
  image.CraneConfig = TCraneConfig::FromBytes(b);
  return true;
}

// Sends the whole record, the same range WriteCraneConfiguration writes first, so fields the
// caller did not edit must already hold the values the instrument should keep.
bool WriteCraneConfig(const TDeviceImage& image) {
  std::array<uint8_t, TCraneConfig::Size> b{};
  image.CraneConfig.ToBytes(b);
  return WriteRange(mem::CraneConfig, b.data());
}

// ---- railway crane --------------------------------------------------------------------------------------

TSectorBoundaries SectorBoundaries(double angle) { return {360.0 - angle, angle + 180.0, 180.0 - angle}; }

bool ReadRailwaySettings(TDeviceImage& image) {
  std::array<uint8_t, TRailwaySettings::Size> b{};
  if (!ReadMemory(mem::RailwaySettings.addr, b.data(), mem::RailwaySettings.len)) return false;
  image.RailwaySettings = ReadRecord<TRailwaySettings>(b);
  return true;
}

bool WriteRailwaySettings(const TDeviceImage& image) {
  return WriteFieldRecord(mem::RailwaySettings, image.RailwaySettings);
}

// ---- load weight indication -----------------------------------------------------------------------------

uint8_t ReadWeightIndication() {
  uint8_t value = kWeightWhileReleased;
  // The single byte is the whole buffer, so the range must be one byte long. A failed read looks
  // the same as a stored 0xFF to the caller.
  if (!ReadMemory(mem::WeightIndication.addr, &value, mem::WeightIndication.len)) return kWeightWhileReleased;
  return value;
}

bool WriteWeightIndication(bool weightWhileReleased) {
  const uint8_t value = weightWhileReleased ? kWeightWhileReleased : kCapacityWhileReleased;
  return WriteRange(mem::WeightIndication, &value);
}

}  // namespace erm
