#include "instrument/FirmwareModel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "charts/Curves.h"
#include "instrument/CraneGeometry.h"
#include "link/Clock.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"

namespace erm::vi {

namespace {

ConstBytes Span(const Memory& mem, const MemRange& r) { return ConstBytes(mem.data() + r.addr, r.len); }
Bytes Span(Memory& mem, const MemRange& r) { return Bytes(mem.data() + r.addr, r.len); }

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }
bool IndexOk(int i) { return i >= 0 && i < TModeTable::kMaxRecords; }

// What the firmware reads from its memory for one refresh. The curve functions take a TDeviceImage,
// so the tables and the live state go into one, as the PC keeps them.
struct Tables {
  TDeviceImage img;
  uint16_t flags = 0;
  uint32_t dataVersion = 0;
  TCraneConfig config;
  TSensorCalibration length, azimuth, wind, tiltLong, tiltCross;
};

Tables ReadTables(const Memory& mem, const TLiveBlock& live) {
  Tables t;
  t.flags = GetU16(Span(mem, mem::CraneFlags), 0);
  t.dataVersion = GetU32(Span(mem, mem::DataVersion), 0);
  t.config = TCraneConfig::FromBytes(Span(mem, mem::CraneConfig));
  t.img.Flags = t.flags;
  t.img.ModeTable = TModeTable::FromBytes(Span(mem, mem::ModeTable));
  t.img.AdjustmentTable = TAdjustmentTable::FromBytes(Span(mem, mem::AdjustmentTable));
  t.img.TelescopingCapacity = GetF32(Span(mem, mem::TelescopingCapacity), 0);
  t.img.FastLiftCapacity = GetF32(Span(mem, mem::FastLiftCapacity), 0);
  t.img.Live = live;
  t.img.Live.SetU16(live::Flags, t.flags);
  t.length = TSensorCalibration::FromBytes(Span(mem, mem::LengthCalibration));
  t.azimuth = TSensorCalibration::FromBytes(Span(mem, mem::AzimuthCalibration));
  t.wind = TSensorCalibration::FromBytes(Span(mem, mem::WindCalibration));
  t.tiltLong = TSensorCalibration::FromBytes(Span(mem, mem::TiltLongCalibration));
  t.tiltCross = TSensorCalibration::FromBytes(Span(mem, mem::TiltCrossCalibration));
  return t;
}

// The mode record the instrument applies for the selected mode and boom length. On a telescopic boom
// the chart between two lengths is blended from record m - 1 and record m, so m is the first record
// of the mode above the shortest whose length reaches the boom's (the last one beyond it); a fully
// retracted boom then gets exactly the shortest chart. A fixed boom has one record per mode.
struct Applied {
  int record = -1;
  uint8_t prevAdjust = 0xFF;
  uint8_t adjust = 0xFF;
};

Applied SelectRecord(const TModeTable& table, int mode, float boomLength, bool telescopic) {
  Applied a;
  if (table.RecordCount > TModeTable::kMaxRecords) return a;  // erased or damaged: no records
  int first = -1, last = -1;
  for (int k = 0; k < table.RecordCount; ++k) {
    if (table.Records[size_t(k)].ModeNo != mode || !IsValidModeNo(mode)) continue;
    if (first < 0) first = k;
    last = k;
  }
  if (first < 0) return a;
  int m = first;
  if (telescopic && last > first) {
    m = last;
    for (int k = first + 1; k <= last; ++k)
      if (table.Records[size_t(k)].ModeNo == mode && table.Records[size_t(k)].BoomLength >= boomLength) {
        m = k;
        break;
      }
  }
  a.record = m;
  a.adjust = table.Records[size_t(m)].AdjustIndex;
  if (m > 0) a.prevAdjust = table.Records[size_t(m - 1)].AdjustIndex;
  return a;
}

// Everything that follows from the selected mode, the boom length and the boom angle sensor.
struct Evaluation {
  Applied applied;
  bool calibrated = false;  // the applied record names an adjustment record
  TAdjustmentRecord adjustment;
  OutreachAt outreach;
  ForceAt force;
};

Evaluation Evaluate(const Tables& t, int mode, float boomLength, float outreachVolts) {
  Evaluation e;
  const bool telescopic = t.flags & CraneFlags::TelescopicBoom;
  e.applied = SelectRecord(t.img.ModeTable, mode, boomLength, telescopic);
  if (e.applied.record < 0 || !IndexOk(e.applied.adjust)) return e;
  if (telescopic && e.applied.record > 0 && !IndexOk(e.applied.prevAdjust)) return e;
  e.calibrated = true;
  e.adjustment = BlendAdjustment(t.img, e.applied.record, boomLength);
  e.outreach = AdjustmentOutreachAt(e.adjustment, outreachVolts);
  e.force = AdjustmentForceAt(t.flags, e.adjustment, outreachVolts);
  return e;
}

// Outreach with the boom's deflection: the loaded outreach curve is the outreach with one tonne.
float OutreachWithLoad(const OutreachAt& o, float load) {
  return float(Finite(double(o.outreach) + double(load) * (double(o.loadedOutreach) - o.outreach)));
}

float LoadFromForce(const ForceAt& f, float volts) {
  const double perTonne = double(f.oneTonne) - f.zero;
  if (std::fabs(perTonne) < 1e-6) return 0.0f;
  return float(std::max(0.0, Finite((double(volts) - f.zero) / perTonne)));
}

float CapacityFor(const Tables& t, const Evaluation& e, float boomLength, float outreach) {
  if (!e.calibrated) return 0.0f;
  const TModeRecord chart = BlendModeRecord(t.img, e.applied.record, boomLength);
  return float(std::max(0.0, Finite(CapacityAt(t.img, chart, outreach))));
}

// ---- the boom length from its sensor ---------------------------------------------------------------------
// With the telescoping method (selector 0) the instrument takes the length from the readings stored
// for the selected mode's charts: straight lines through the charts' (reading, length) pairs in
// reading order, continued beyond the first and the last. A mode with fewer than two usable pairs,
// and the two-point method, use the two-point length block.
double BoomLengthAt(const Memory& mem, const Tables& t, int mode, double reading) {
  if (mem[mem::LengthMethodSelector.addr] != 0) return CalibrationValue(t.length, reading);
  std::vector<std::pair<double, double>> points;  // reading, length
  const TModeTable& table = t.img.ModeTable;
  for (int k = 0; k < std::min<int>(table.RecordCount, TModeTable::kMaxRecords); ++k) {
    const TModeRecord& r = table.Records[size_t(k)];
    if (r.ModeNo != mode || !IsLengthPointIndex(r.AdjustIndex) || !std::isfinite(r.BoomLength)) continue;
    const float v = GetF32(Span(mem, mem::LengthPointReadings), sizeof(float) * r.AdjustIndex);
    if (std::isfinite(v)) points.emplace_back(v, r.BoomLength);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end(),
                           [](const auto& a, const auto& b) { return std::fabs(a.first - b.first) < 1e-6; }),
               points.end());
  if (points.size() < 2) return CalibrationValue(t.length, reading);
  size_t i = 1;
  while (i + 1 < points.size() && reading > points[i].first) ++i;
  const auto& [r0, l0] = points[i - 1];
  const auto& [r1, l1] = points[i];
  return l0 + (l1 - l0) / (r1 - r0) * (reading - r0);
}

double Wrap360(double deg) {
  const double w = std::fmod(deg, 360.0);
  return w < 0 ? w + 360.0 : w;
}

// The prohibited slewing zone runs clockwise from the second border to the first (the azimuth dialog
// shows it as "315° - 45°").
bool InAzimuthZone(const TSensorCalibration& c, double az) {
  if (!std::isfinite(c.Limit1) || !std::isfinite(c.Limit2) || c.Limit1 == c.Limit2) return false;
  const double from = Wrap360(c.Limit2), width = Wrap360(double(c.Limit1) - c.Limit2);
  return Wrap360(az - from) <= width;
}

int8_t WholeDegrees(double v) { return int8_t(std::clamp(std::lround(Finite(v)), -127L, 127L)); }

QDateTime UnpackDateTime(uint32_t v) {
  if (!IsValidPackedDateTime(v)) return {};
  const QDate d(2000 + int(v >> 26), int((v >> 22) & 0xF), int((v >> 17) & 0x1F));
  const QTime t(int((v >> 12) & 0x1F), int((v >> 6) & 0x3F), int(v & 0x3F));
  return QDateTime(d, t);  // invalid for a 31st of February: such a command is ignored
}

// ---- the built-in crane motion -------------------------------------------------------------------------
// A 400 s programme that an operator might run: the boom luffs between 20 and 65 degrees and slews
// over most of a turn all the time; a telescopic boom stays retracted, extends, stays extended and
// retracts; twice in the programme, while the boom length stands, a load is picked up and set down.
constexpr double kProgramme = 400.0;
// How far the tilt sensors sit off level on the platform, in degrees.
constexpr double kTiltLongMounting = 1.1, kTiltCrossMounting = -1.1;
constexpr double kMinElevation = 20.0, kMaxElevation = 65.0;

double Smooth(double x) {  // 0..1 with zero slope at both ends
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(kPi * x);
}

double ElevationDeg(double t) {
  return (kMinElevation + kMaxElevation) / 2 + (kMaxElevation - kMinElevation) / 2 * std::sin(2 * kPi * t / 150.0);
}

// 0 retracted .. 1 extended.
double Extension(double t) {
  const double p = std::fmod(t, kProgramme);
  if (p < 150) return 0;
  if (p < 200) return Smooth((p - 150) / 50);
  if (p < 350) return 1;
  return 1 - Smooth((p - 350) / 50);
}

// 0 hook empty .. 1 load hanging; the lifts lie inside the stands of the boom length.
double LoadEnvelope(double t) {
  const double p = std::fmod(t, kProgramme / 2);
  if (p < 20 || p > 120) return 0;
  return std::min(Smooth((p - 20) / 5), Smooth((120 - p) / 5));
}

// How heavy the lift is, as a share of the capacity at the boom's longest outreach: 45 to 95 %.
double LoadShare(double t) {
  const double lift = std::floor(t / (kProgramme / 2));
  const double h = std::sin(lift * 12.9898 + 1.0) * 43758.5453;
  return 0.45 + 0.5 * (h - std::floor(h));
}

}  // namespace

FirmwareModel::FirmwareModel() = default;

QDateTime FirmwareModel::InstrumentTime() const { return LocalNow().addMSecs(clockOffsetMs_); }

bool FirmwareModel::SimulationOn(const Memory& mem) const {
  return mem.size() > mem::SimulatorSwitch.addr && mem[mem::SimulatorSwitch.addr] == 1;
}

void FirmwareModel::Tick(Memory& mem, int elapsedMs) {
  if (mem.size() < mem::kMemorySize) return;
  if (!SimulationOn(mem)) {
    motionTime_ += std::max(0, elapsedMs) / 1000.0;
    WriteMotionInputs(mem);
  }
  Refresh(mem, elapsedMs);
  logger_.Tick(mem, elapsedMs);
}

void FirmwareModel::WriteMotionInputs(Memory& mem) const {
  TLiveBlock live = TLiveBlock::FromBytes(Span(mem, mem::LiveBlock));
  const Tables t = ReadTables(mem, live);
  const double time = motionTime_;
  const int mode = live.SelectedMode();
  const bool telescopic = t.flags & CraneFlags::TelescopicBoom;

  // Boom length: over the lengths of the selected mode's charts on a telescopic boom.
  float boomLength = float(Finite(CalibrationValue(t.length, 0.0)));
  if (telescopic) {
    float shortest = 0, longest = 0;
    bool any = false;
    const TModeTable& table = t.img.ModeTable;
    for (int k = 0; k < std::min<int>(table.RecordCount, TModeTable::kMaxRecords); ++k) {
      const TModeRecord& r = table.Records[size_t(k)];
      if (r.ModeNo != mode || !std::isfinite(r.BoomLength)) continue;
      shortest = any ? std::min(shortest, r.BoomLength) : r.BoomLength;
      longest = any ? std::max(longest, r.BoomLength) : r.BoomLength;
      any = true;
    }
    if (any) boomLength = float(shortest + (longest - shortest) * Extension(time));
  }

  const double elevation = Rad(ElevationDeg(time));
  const float outreachVolts = OutreachSensorVolts(elevation);

  // The load: a share of the capacity at the longest outreach of the luffing range, so that the lift
  // stays within the chart as the boom luffs out.
  const Evaluation atLongest = Evaluate(t, mode, boomLength, OutreachSensorVolts(Rad(kMinElevation)));
  const float reserve = CapacityFor(t, atLongest, boomLength, atLongest.outreach.outreach);
  const float load = float(reserve * LoadShare(time) * LoadEnvelope(time));

  const Evaluation now = Evaluate(t, mode, boomLength, outreachVolts);
  const double offset = Finite(t.config.ForceSensorOffset);
  // The load sensor input holds what the force calibration expects: the full reading with the current
  // data layout, the reading above the unloaded sensors with the older one.
  const bool relative = t.dataVersion == kDataVersionOld;
  const double loadVolts = now.calibrated ? now.force.zero + double(load) * (double(now.force.oneTonne) - now.force.zero)
                                          : (relative ? 0.0 : offset);

  // The length and azimuth sensors follow their own laws too: a calibration the PC writes changes
  // what the instrument reports from them, as on a crane.
  live.SetCompact(live::BoomLengthInput, telescopic ? LengthSensorVolts(boomLength) : -1.0f);
  live.SetCompact(live::OutreachInput, outreachVolts);
  live.SetCompact(live::ForceInput, float(loadVolts + (relative ? offset : 0.0)));
  live.SetCompact(live::Force2Input, (t.flags & CraneFlags::AuxForceUsed) ? float(offset + 0.02 * load) : -1.0f);
  const double azimuth = 180.0 + 150.0 * std::sin(2 * kPi * time / 240.0);
  live.SetCompact(live::AzimuthInput,
                  (t.flags & CraneFlags::AzimuthSensor) ? AzimuthSensorVolts(azimuth) : -1.0f);
  // The tilt and wind sensors follow their own laws, so a calibration written by the PC changes what
  // the instrument reports from them, and levelling has the sensors' mounting errors to take out.
  const double tiltLong = 0.25 * std::sin(2 * kPi * time / 53.0);
  const double tiltCross = 0.2 * std::cos(2 * kPi * time / 71.0) + 0.04 * load;
  live.SetCompact(live::TiltLongInput, TiltSensorVolts(tiltLong + kTiltLongMounting));
  live.SetCompact(live::TiltCrossInput, TiltSensorVolts(tiltCross + kTiltCrossMounting));
  const bool raising = std::cos(2 * kPi * time / 150.0) > 0;
  live.SetU8(live::MotionBits, uint8_t((live.U8(live::MotionBits) & ~live::MotionBoomRaising) |
                                       (raising ? live::MotionBoomRaising : 0)));
  live.SetCompact(live::LoadInput, float(loadVolts));

  uint16_t aux = 0;
  if (t.flags & CraneFlags::WindSensor) {
    const double wind = 4.0 + 1.5 * std::sin(2 * kPi * time / 37.0) + std::sin(2 * kPi * time / 11.0);
    aux = uint16_t(std::clamp(std::lround(AnemometerRevs(wind) * 10.0), 0L, 65535L));
  } else if (t.flags & CraneFlags::PowerLineSensor) {
    aux = uint16_t(std::lround(300.0 + 200.0 * std::sin(2 * kPi * time / 90.0)));  // far from any line
  }
  live.SetU16(live::AuxReading, aux);

  // Only the sensor inputs are written: the rest of the block belongs to the refresh and to the PC.
  std::copy_n(live.raw.begin(), live::SimulatedInputsSize, mem.begin() + mem::LiveBlock.addr);
}

void FirmwareModel::Refresh(Memory& mem, int elapsedMs) {
  TLiveBlock live = TLiveBlock::FromBytes(Span(mem, mem::LiveBlock));
  Tables t = ReadTables(mem, live);
  live.SetU16(live::Flags, t.flags);

  const float boomLength = float(Finite(BoomLengthAt(mem, t, live.SelectedMode(), live.BoomLengthInput())));
  // Telescoping: the boom length changes faster than 0.1 m/s.
  uint8_t status = live.StatusBits();
  if ((t.flags & CraneFlags::TelescopicBoom) && haveLastBoomLength_ && elapsedMs > 0) {
    const bool moving = std::fabs(double(boomLength) - lastBoomLength_) * 1000.0 / elapsedMs > 0.1;
    status = uint8_t((status & ~live::StatusTelescoping) | (moving ? live::StatusTelescoping : 0));
  } else if (!(t.flags & CraneFlags::TelescopicBoom)) {
    status &= uint8_t(~live::StatusTelescoping);
  }
  lastBoomLength_ = boomLength;
  haveLastBoomLength_ = true;
  live.SetU8(live::StatusBits, status);
  t.img.Live.SetU8(live::StatusBits, status);  // the capacity caps read it

  const Evaluation e = Evaluate(t, live.SelectedMode(), boomLength, live.OutreachInput());
  float load = 0, outreach = 0, capacity = 0;
  int percent = 0;
  if (e.calibrated) {
    load = LoadFromForce(e.force, live.LoadInput());
    outreach = OutreachWithLoad(e.outreach, load);
    capacity = CapacityFor(t, e, boomLength, outreach);
    percent = capacity > 0 ? int(std::lround(Finite(load / capacity * 100.0))) : (load > 0 ? 255 : 0);
    percent = std::clamp(percent, 0, 255);
  }
  live.SetU8(live::ModeRecordIndex, e.applied.record < 0 ? 0xFF : uint8_t(e.applied.record));
  live.SetU8(live::PrevAdjustIndex, e.applied.prevAdjust);
  live.SetU8(live::AdjustIndex, e.applied.adjust);
  live.SetU8(live::LoadPercent, uint8_t(percent));
  live.SetCompact(live::LoadWeight, load);
  live.SetCompact(live::BoomLength, boomLength);
  live.SetCompact(live::Outreach, outreach);
  live.SetCompact(live::Capacity, capacity);

  // Azimuth and the prohibited zone.
  uint16_t limits = live.LimitBits() & uint16_t(~(live::LimitBlinkA | live::LimitBlinkB | live::LimitAzimuth));
  float azimuth = 0;
  if (t.flags & CraneFlags::AzimuthSensor) {
    azimuth = float(Wrap360(Finite(CalibrationValue(t.azimuth, live.AzimuthInput()))));
    if (InAzimuthZone(t.azimuth, azimuth)) limits |= live::LimitAzimuth;
  }
  live.SetCompact(live::Azimuth, azimuth);
  // Near the limit the load marker blinks: from 90 % of the capacity, and more so above it.
  if (e.calibrated && percent >= 90) limits |= live::LimitBlinkA;
  if (e.calibrated && percent > 100) limits |= live::LimitBlinkB;
  live.SetU16(live::LimitBits, limits);

  const bool tilt = t.flags & CraneFlags::TiltSensor;
  live.SetU8(live::TiltLong, tilt ? uint8_t(WholeDegrees(CalibrationValue(t.tiltLong, live.TiltLongInput()) -
                                                         t.tiltLong.Offset))
                                  : 0);
  live.SetU8(live::TiltCross, tilt ? uint8_t(WholeDegrees(CalibrationValue(t.tiltCross, live.TiltCrossInput()) -
                                                          t.tiltCross.Offset))
                                   : 0);

  // The auxiliary reading is the anemometer when a wind sensor is fitted, else the power-line code.
  uint8_t wind10 = 0, powerLine = 0;
  if (t.flags & CraneFlags::WindSensor) {
    const double wind = Finite(CalibrationValue(t.wind, live.AuxReading() / 10.0));
    wind10 = uint8_t(std::clamp(std::lround(wind * 10.0), 0L, 255L));
  } else if (t.flags & CraneFlags::PowerLineSensor) {
    const ConstBytes codes = Span(mem, mem::PowerLineCodes);
    const uint16_t prohibiting = GetU16(codes, 4 * size_t(powerLineRange_) + 2);
    powerLine = uint8_t(live::PowerLineOn | (powerLineRange_ & live::PowerLineRangeMask));
    if (live.AuxReading() >= prohibiting) powerLine |= live::PowerLineStop;
  }
  live.SetU8(live::WindSpeed10, wind10);
  live.SetU8(live::PowerLineBits, powerLine);

  PutU32(live.raw, live::Clock, PackDateTime(InstrumentTime()));

  // In simulation mode the first 20 bytes are the PC's; the refresh never changes them anyway.
  std::copy(live.raw.begin() + live::SimulatedInputsSize, live.raw.end(),
            mem.begin() + mem::LiveBlock.addr + live::SimulatedInputsSize);
}

void FirmwareModel::OnWrite(Memory& mem, uint32_t addr, uint32_t len) {
  if (mem.size() < mem::kMemorySize || len == 0) return;
  if (addr <= mem::SimulatorSwitch.addr && mem::SimulatorSwitch.addr < addr + len) {
    if (SimulationOn(mem)) {
      // The built-in motion stops in simulation mode: its boom is no longer being raised.
      mem[mem::LiveBlock.addr + live::MotionBits] &= uint8_t(~live::MotionBoomRaising);
    } else {
      // Back to its own sensors at once: the simulator's inputs go, and so does the hook stop it
      // set, which none of the instrument's own inputs would ever set.
      mem[mem::LiveBlock.addr + live::LimitBits] &= uint8_t(~live::LimitStop);
      WriteMotionInputs(mem);
    }
    return;
  }
  if (addr != mem::CommandMailbox.addr) return;
  const ConstBytes box = Span(mem, mem::CommandMailbox);
  switch (box[0]) {
    case kCmdSetClock: {
      if (len < 5) return;
      const QDateTime t = UnpackDateTime(GetU32(box, 1));
      if (!t.isValid()) return;  // the instrument keeps its time
      clockOffsetMs_ = LocalNow().msecsTo(t);
      PutU32(Span(mem, mem::LiveBlock), live::Clock, PackDateTime(InstrumentTime()));
      break;
    }
    case kCmdPowerLineRange: {
      if (len < 6) return;
      const uint16_t prohibiting = GetU16(box, 1), warning = GetU16(box, 3);
      const uint8_t range = box[5];
      if (range > 4) return;
      // The instrument keeps the range's codes where the power-line dialog reads them.
      PutU16(Span(mem, mem::PowerLineCodes), 4 * size_t(range), warning);
      PutU16(Span(mem, mem::PowerLineCodes), 4 * size_t(range) + 2, prohibiting);
      break;
    }
    default:
      break;
  }
}

}  // namespace erm::vi
