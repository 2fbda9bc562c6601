#include "instrument/Profiles.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "instrument/CraneGeometry.h"
#include "instrument/LoggerRecorder.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "logger/LoggerRecords.h"
#include "simulator/CraneModel.h"

namespace erm::vi {

namespace {

// ---- memory helpers --------------------------------------------------------------------------------------
Bytes Span(Memory& mem, uint32_t addr, uint32_t len) { return Bytes(mem.data() + addr, len); }
Bytes Span(Memory& mem, const MemRange& r) { return Span(mem, r.addr, r.len); }
void Fill(Memory& mem, const MemRange& r, uint8_t v) { std::fill_n(mem.begin() + r.addr, r.len, v); }

// Flash erases to FF; the processor's RAM (the live block, the logger's pending counts) and the
// mailbox registers start at 0.
constexpr MemRange kRam{0x000000, 0x1000, "RAM"};

// Values as an engineer types them into the dialogs: a few decimals, then stored as floats.
float Round(double v, int decimals) {
  const double k = std::pow(10.0, decimals);
  return float(std::round(v * k) / k);
}

uint32_t Packed(int y, int mo, int d, int h, int mi, int s = 0) {
  return PackDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// ---- the description of one crane -------------------------------------------------------------------------
struct ChartSpec {
  uint8_t modeNo;
  float boomLength;
  uint8_t adjustIndex;
  std::array<TChartPoint, 4> points;
  const char16_t* notes;
};

// One adjustment record: the boom at the four calibration positions (elevations in degrees), the
// outreach from the boom's geometry, and the force calibration measured there.
struct AdjustSpec {
  float boomLength;
  float heel;  // m from the slewing axis (or the tipping edge) to the boom foot
  std::array<double, 4> elevations;
  std::array<float, 4> forceZero;    // V, full reading with the crane unloaded
  std::array<float, 4> sensitivity;  // V per tonne
  std::array<float, 4> deflection;   // per tonne
};

struct LoggerSpec {
  std::array<const char16_t*, kIdentityItems> identity;
  const char16_t* mechanismName;
  double maxLoad;                         // t, for plausible lifted loads
  std::array<int, kMechanisms> mechanismUse;  // switchings per 100 cycles, 0 = mechanism not fitted
};

struct CraneSpec {
  uint16_t flags = 0;
  TCraneConfig config;
  const char16_t* name = u"";
  std::vector<ChartSpec> charts;      // already in table order: ModeNo, then BoomLength
  std::vector<AdjustSpec> adjustments;  // index = AdjustIndex
  TSensorCalibration length, azimuth, wind, tiltLong, tiltCross;
  std::array<uint16_t, 10> powerLineCodes{};  // warning, prohibiting per range
  uint8_t powerLineStartRange = 0;
  uint8_t tiltCutOff = 0;
  TTiltCapacityReduction tiltReduction;
  float telescopingCapacity = 0;
  float fastLiftCapacity = 0;
  TCutOffDelays delays;
  uint8_t weightIndication = 0;
  TRailwaySettings railway;  // ModeChoice 0xFF: erased, no railway block
  uint8_t lengthMethodSelector = 1;
  bool lengthPointsSetUp = false;
  uint8_t selectedMode = 1;
  LoggerSpec logger;
};

// Four calibration positions of the adjustment dialog: minimum outreach, 45 degrees, 30 degrees,
// maximum outreach.
constexpr std::array<double, 4> kCalibrationElevations{75.0, 45.0, 30.0, 10.0};

TAdjustmentRecord MakeAdjustment(const AdjustSpec& a) {
  TAdjustmentRecord r;
  for (size_t i = 0; i < 4; ++i) {
    const double el = Rad(a.elevations[i]);
    TAdjustmentPoint& p = r.Points[i];
    p.SensorVolts = Round(OutreachSensorVolts(el), 3);
    p.Outreach = Round(a.boomLength * std::cos(el) + a.heel, 2);
    p.ForceZero = a.forceZero[i];
    p.ForceSensitivity = a.sensitivity[i];
    p.Deflection = a.deflection[i];
  }
  return r;
}

// ---- the calibrations that fit the PC's crane simulator ------------------------------------------------
// The simulator draws its crane in pixels on a fixed scale and sends what its own laws give: the
// length and angle sensors' voltages (CraneGeometry.h) and a pressure from its statics
// (simulator/CraneModel). A profile's calibrations are measured on that simulator, so that the boom,
// the outreach and the load it draws are what the main window shows. A telescopic record is measured
// on the simulator's boom of the record's length; any other crane has the simulator's one fixed boom.
double PressureOnSimulator(bool telescopic, double boomPx, double elevationDeg, int tonnes) {
  TCraneModel m(telescopic);
  if (telescopic) m.DragTipTo(Polar(sim::kBoomFoot, -Rad(elevationDeg), boomPx));
  m.SetElevation(elevationDeg);
  m.SetLoadHeight(sim::kMinLoadHeight + 5 * tonnes);
  return m.Compute().PressureVolts;
}

// The simulator's telescopic boom reaches 8 to 14 m. At a given angle its pressure is a straight line
// in the boom's length (the moments of the load and of the boom are), so a longer record is measured
// on the line through the simulator's shortest and longest booms.
double SimulatorPressure(bool telescopic, double boomPx, double elevationDeg, int tonnes) {
  if (!telescopic || (boomPx >= sim::kMinBoomPx && boomPx <= sim::kMaxBoomPx))
    return PressureOnSimulator(telescopic, boomPx, elevationDeg, tonnes);
  const double shortest = PressureOnSimulator(true, sim::kMinBoomPx, elevationDeg, tonnes);
  const double longest = PressureOnSimulator(true, sim::kMaxBoomPx, elevationDeg, tonnes);
  return shortest + (longest - shortest) * (boomPx - sim::kMinBoomPx) / (sim::kMaxBoomPx - sim::kMinBoomPx);
}

// Fits the record's ForceZero and ForceSensitivity at its calibration elevations; atElevation, when
// given, measures every point there instead.
void FitSimulatorForce(AdjustSpec& a, bool telescopic, std::optional<double> atElevation = std::nullopt) {
  const double px = telescopic ? a.boomLength / sim::kMetresPerPixel : sim::kFixedBoomPx;
  for (size_t i = 0; i < 4; ++i) {
    const double el = atElevation.value_or(a.elevations[i]);
    const double zero = SimulatorPressure(telescopic, px, el, 0);
    a.forceZero[i] = Round(zero, 3);
    a.sensitivity[i] = Round(SimulatorPressure(telescopic, px, el, 1) - zero, 4);
  }
}

// The outreach as the simulator draws it: from the crane's axis, which stands left of the boom foot,
// and the same with a load on the hook (its boom does not bend).
void FitSimulatorOutreach(AdjustSpec& a, bool telescopic) {
  a.heel = float((sim::kBoomFoot.x() - TCraneModel(telescopic).CrossingX()) * sim::kMetresPerPixel);
  a.deflection = {};
}

TSensorCalibration Calibration(float r1, float v1, float r2, float v2, float limit1, float limit2,
                               float offset = 0) {
  TSensorCalibration c;
  c.Reading1 = r1;
  c.Value1 = v1;
  c.Reading2 = r2;
  c.Value2 = v2;
  c.Offset = offset;
  c.Limit1 = limit1;
  c.Limit2 = limit2;
  return c;
}

// Input pair byte: [+] input in the low nibble, [-] input in the high nibble.
constexpr uint8_t Inputs(uint8_t plus, uint8_t minus) { return uint8_t(plus | (minus << 4)); }
constexpr uint8_t kGnd = 15, kVref = 14;
constexpr uint8_t kNotWired = Inputs(kGnd, kGnd);

TCraneConfig Config(bool lengthSensor, bool rodSensor, bool azimuthSensor, float rodCoefficient) {
  TCraneConfig c;
  c.BoomLengthInputs = lengthSensor ? Inputs(0, kGnd) : kNotWired;
  c.OutreachInputs = Inputs(1, kGnd);
  c.ForceInputs = Inputs(2, kGnd);
  c.RodPressureInputs = rodSensor ? Inputs(3, kGnd) : kNotWired;
  c.AzimuthInputs = azimuthSensor ? Inputs(4, kGnd) : kNotWired;
  c.TiltLongInputs = Inputs(5, kGnd);
  c.TiltCrossInputs = Inputs(6, kGnd);
  c.Reserved = 0x00;
  c.ReferenceInputs = Inputs(kVref, kGnd);
  c.ReferenceVoltage = 5.0f;
  c.OutreachOnForceCoeff = 0.012f;
  c.ForceOnOutreachCoeff = 0.004f;
  c.ForceSensorOffset = 0.8f;  // V: the pressure sensors' reading with no pressure
  c.RodCoefficient = rodCoefficient;
  return c;
}

// Azimuth sensor: 0..5 V over a full turn. The two points are the borders of the prohibited zone over
// the driver's cab (315 to 45 degrees through 0).
TSensorCalibration AzimuthCalibration() {
  return Calibration(AzimuthSensorVolts(45), 45.0f, AzimuthSensorVolts(315), 315.0f, 45.0f, 315.0f);
}
// Tilt sensors at -5 and 5 degrees; greatest permitted tilt 3 degrees.
TSensorCalibration TiltCalibration() {
  return Calibration(TiltSensorVolts(-5), -5.0f, TiltSensorVolts(5), 5.0f, -3.0f, 3.0f);
}
// Anemometer at rest and at 15 m/s; warning at 12, prohibiting at 14 m/s.
TSensorCalibration WindCalibration() {
  return Calibration(0.0f, 0.0f, float(AnemometerRevs(15)), 15.0f, 12.0f, 14.0f);
}

// Warning and prohibiting codes of the five power-line voltage ranges.
constexpr std::array<uint16_t, 10> kPowerLineCodes{2000, 4000, 3000, 6000, 5000, 10000, 8000, 16000, 12000, 24000};

const std::array<const char16_t*, kIdentityItems> kTelescopicIdentity{
    u"ООО \"Северный монтаж\"",
    u"Кран автомобильный стреловой, 25 т, телескопическая стрела",
    u"Рег. № 12345-К",
    u"Инв. № 0417",
    u"АО \"Подъёмные машины\"",
    u"Зав. № 2381, 2019 г.",
    u"Крюк",
    u"25 т",
    u"А3",
    u"14.06.2019",
    u"10",
    u"ЭРМ-3",
    u"Зав. № 30571, 2019 г.",
    u"По грузовым характеристикам паспорта крана",
    u"ЭРМ-3, регистратор параметров",
    u"Зав. № 30571, 2019 г.",
    u"14.06.2019 10:30",
    u"ООО \"Кранналадка\"",
    u"Инженер-наладчик Петров П. П., удостоверение № 118",
    u"Поверка ограничителя 01.03.2024",
};

CraneSpec Telescopic() {
  CraneSpec c;
  using namespace CraneFlags;
  c.flags = TelescopicBoom | ForceInStay | BoomCrane | HookLimiter | AzimuthSensor | TiltSensor | AuxForceUsed |
            WindSensor | CutOffBoomOverCab | CutOffMaxOutreach | CutOffSensorFault;
  c.config = Config(true, true, true, 0.62f);
  c.name = u"Автокран 25т телескоп 21.75м";
  // The demonstration crane can also work on a track, so the railway settings can be reached.
  c.railway = {1, 15.0f, 40.0f};
  // Three boom lengths; the pressure in the luffing cylinder rises with the outreach, so the force
  // calibration depends on the boom angle (ForceInStay).
  c.adjustments = {
      {9.75f, 0, kCalibrationElevations, {}, {}, {}},
      {15.75f, 0, kCalibrationElevations, {}, {}, {}},
      {21.75f, 0, kCalibrationElevations, {}, {}, {}},
  };
  for (AdjustSpec& a : c.adjustments) {
    FitSimulatorOutreach(a, true);
    FitSimulatorForce(a, true);
  }
  c.charts = {
      {1, 9.75f, 0, {{{3.2f, 25.0f}, {4.0f, 20.0f}, {6.0f, 12.5f}, {10.0f, 6.0f}}}, u"Опоры, противовес, 360°"},
      {1, 15.75f, 1, {{{4.5f, 16.0f}, {6.0f, 12.0f}, {10.0f, 6.3f}, {16.0f, 3.2f}}}, u"Опоры, противовес, 360°"},
      {1, 21.75f, 2, {{{6.0f, 10.0f}, {8.0f, 8.0f}, {14.0f, 4.0f}, {22.0f, 1.8f}}}, u"Опоры, противовес, 360°"},
      {2, 9.75f, 0, {{{3.2f, 16.0f}, {4.0f, 13.0f}, {6.0f, 8.0f}, {10.0f, 3.8f}}}, u"Опоры, без противовеса"},
      {2, 15.75f, 1, {{{4.5f, 10.5f}, {6.0f, 8.0f}, {10.0f, 4.2f}, {16.0f, 2.0f}}}, u"Опоры, без противовеса"},
      {3, 9.75f, 0, {{{3.2f, 6.0f}, {4.0f, 5.0f}, {6.0f, 3.2f}, {10.0f, 1.5f}}}, u"Без опор"},
      {3, 15.75f, 1, {{{4.5f, 4.0f}, {6.0f, 3.0f}, {10.0f, 1.6f}, {16.0f, 0.7f}}}, u"Без опор"},
  };
  // Length sensor on the cable reel, by the simulator's law: 1.876 V fully retracted, 2 m per volt
  // (the fully extended boom lies beyond the simulator's longest, on the same line).
  c.length = Calibration(LengthSensorVolts(9.75), 9.75f, LengthSensorVolts(21.75), 21.75f, 9.75f, 21.75f);
  c.azimuth = AzimuthCalibration();
  c.wind = WindCalibration();
  c.tiltLong = TiltCalibration();
  c.tiltCross = TiltCalibration();
  c.powerLineCodes = kPowerLineCodes;
  c.tiltCutOff = 0xFF;
  c.tiltReduction = {0.06f, 0.08f};
  c.telescopingCapacity = 3.0f;
  c.fastLiftCapacity = 5.0f;
  c.delays = {5, 3};
  c.lengthMethodSelector = 0;  // length per telescoping mode
  c.lengthPointsSetUp = true;
  c.logger = {kTelescopicIdentity, u"Механизм выдвижения опор", 25.0, {200, 150, 30, 120, 4}};
  return c;
}

CraneSpec Fixed() {
  CraneSpec c;
  using namespace CraneFlags;
  c.flags = BoomCrane | PowerLineSensor | HookLimiter | AzimuthSensor | TiltSensor | CutOffMaxOutreach |
            CutOffSensorFault | AuxIsHoistForce;
  c.config = Config(false, false, true, 0.0f);
  c.name = u"Кран стреловой 10т, стрела 10м";
  // Force sensor in the hoist rope: only point 1's force calibration counts. The two modes are reeved
  // differently, so each has its own record.
  c.adjustments = {
      {10.0f, 0, kCalibrationElevations, {}, {}, {}},
      {10.0f, 0, kCalibrationElevations, {}, {}, {}},
  };
  // The simulator draws a stay on this crane too, whose pressure changes with the boom angle where a
  // rope sensor's would not: the calibration fits the simulator where it starts, at 45 degrees, with
  // mode 1's reeving. Mode 2's rope carries twice the rise per tonne.
  for (AdjustSpec& a : c.adjustments) {
    FitSimulatorOutreach(a, false);
    FitSimulatorForce(a, false, 45.0);
  }
  for (float& s : c.adjustments[1].sensitivity) s *= 2;
  c.charts = {
      {1, 10.0f, 0, {{{3.6f, 10.0f}, {4.5f, 8.0f}, {7.0f, 4.6f}, {10.5f, 2.6f}}}, u"На опорах"},
      {2, 10.0f, 1, {{{3.6f, 4.0f}, {4.5f, 3.4f}, {7.0f, 2.0f}, {10.5f, 1.1f}}}, u"Без опор"},
  };
  // No length sensor: every reading is the boom's 10 m.
  c.length = Calibration(0.0f, 10.0f, 5.0f, 10.0f, 10.0f, 10.0f);
  c.azimuth = AzimuthCalibration();
  c.wind = WindCalibration();
  c.tiltLong = TiltCalibration();
  c.tiltCross = TiltCalibration();
  c.powerLineCodes = kPowerLineCodes;
  c.tiltCutOff = 0x00;
  c.tiltReduction = {0.05f, 0.05f};
  c.telescopingCapacity = 2.5f;
  c.fastLiftCapacity = 4.0f;
  c.delays = {5, 5};
  c.logger = {{u"МУП \"Городское хозяйство\"",
               u"Кран стреловой, 10 т, стрела 10 м",
               u"Рег. № 23456-К",
               u"",
               u"АО \"Подъёмные машины\"",
               u"Зав. № 1175, 2016 г.",
               u"Крюк",
               u"10 т",
               u"А4",
               u"02.09.2016",
               u"12",
               u"ЭРМ-3",
               u"Зав. № 28840, 2021 г.",
               u"По грузовым характеристикам паспорта крана",
               u"ЭРМ-3, регистратор параметров",
               u"Зав. № 28840, 2021 г.",
               u"11.05.2021 09:00",
               u"ООО \"Кранналадка\"",
               u"Инженер-наладчик Сидоров С. С., удостоверение № 204",
               u""},
              u"Механизм передвижения крана",
              10.0,
              {200, 140, 0, 110, 20}};
  return c;
}

CraneSpec Pipelayer() {
  CraneSpec c;
  using namespace CraneFlags;
  c.flags = ForceInStay | PowerLineSensor | HookLimiter | TiltSensor | CutOffMaxOutreach | CutOffSensorFault |
            AuxIsHoistForce;
  c.config = Config(false, false, false, 0.0f);
  c.name = u"Трубоукладчик 20т";
  // Outreach counted from the tipping edge of the track; the force sensor sits in the boom hoist, so
  // its calibration depends on the boom angle.
  c.adjustments = {
      {7.3f, -0.2f, kCalibrationElevations, {}, {}, {0.0010f, 0.0015f, 0.0020f, 0.0025f}},
  };
  FitSimulatorForce(c.adjustments[0], false);
  // The modes are the counterweight positions.
  c.charts = {
      {1, 7.3f, 0, {{{1.7f, 20.0f}, {2.5f, 14.0f}, {4.0f, 8.5f}, {7.0f, 4.4f}}}, u"Противовес отведён"},
      {2, 7.3f, 0, {{{1.7f, 15.0f}, {2.5f, 10.5f}, {4.0f, 6.4f}, {7.0f, 3.3f}}}, u"Противовес в середине"},
      {3, 7.3f, 0, {{{1.7f, 10.0f}, {2.5f, 7.0f}, {4.0f, 4.3f}, {7.0f, 2.2f}}}, u"Противовес прижат"},
  };
  c.length = Calibration(0.0f, 7.3f, 5.0f, 7.3f, 7.3f, 7.3f);
  c.azimuth = Calibration(0.0f, 0.0f, 5.0f, 360.0f, 0.0f, 0.0f);  // no azimuth sensor on a pipe-layer
  c.wind = WindCalibration();
  c.tiltLong = TiltCalibration();
  c.tiltCross = Calibration(1.5f, -5.0f, 3.5f, 5.0f, -4.0f, 4.0f);
  c.powerLineCodes = kPowerLineCodes;
  c.tiltCutOff = 0xFF;
  c.tiltReduction = {0.04f, 0.10f};
  c.telescopingCapacity = 2.0f;
  c.fastLiftCapacity = 6.0f;
  c.delays = {3, 5};
  c.logger = {{u"АО \"Трубопроводстрой\"",
               u"Трубоукладчик, 20 т",
               u"Рег. № 34567-Т",
               u"Инв. № 112",
               u"Завод дорожных машин",
               u"Зав. № 0562, 2018 г.",
               u"Крюк",
               u"20 т",
               u"А3",
               u"20.04.2018",
               u"10",
               u"ЭРН-3",
               u"Зав. № 29911, 2020 г.",
               u"По грузовым характеристикам паспорта трубоукладчика",
               u"ЭРН-3, регистратор параметров",
               u"Зав. № 29911, 2020 г.",
               u"03.07.2020 14:00",
               u"ООО \"Кранналадка\"",
               u"Инженер-наладчик Петров П. П., удостоверение № 118",
               u""},
              u"Механизм выдвижения противовеса",
              20.0,
              {200, 160, 0, 0, 40}};
  return c;
}

// ---- the adjustment area ---------------------------------------------------------------------------------
void WriteAdjustmentArea(const CraneSpec& c, Memory& mem) {
  PutU32(Span(mem, mem::DataVersion), 0, kDataVersionCurrent);

  // Records no mode uses were never calibrated: the table was written whole, with zeros there.
  TAdjustmentTable adj;
  for (size_t k = 0; k < c.adjustments.size(); ++k) adj.Records[k] = MakeAdjustment(c.adjustments[k]);
  adj.ToBytes(Span(mem, mem::AdjustmentTable));

  PutU16(Span(mem, mem::CraneFlags), 0, c.flags);
  c.config.ToBytes(Span(mem, mem::CraneConfig));

  // Records behind the count hold what erased flash holds.
  const std::array<uint8_t, TModeRecord::Size> erased = [] {
    std::array<uint8_t, TModeRecord::Size> e;
    e.fill(0xFF);
    return e;
  }();
  TModeTable table;
  table.Records.fill(TModeRecord::FromBytes(erased));
  table.RecordCount = uint8_t(c.charts.size());
  for (size_t k = 0; k < c.charts.size(); ++k) {
    const ChartSpec& s = c.charts[k];
    TModeRecord& r = table.Records[k];
    r.ModeNo = s.modeNo;
    r.AdjustIndex = s.adjustIndex;
    r.BoomLength = s.boomLength;
    r.Points = s.points;
    r.Notes.fill(0);
    r.SetNotesText(QString::fromUtf16(s.notes));
    table.MaxModeNo = std::max(table.MaxModeNo, s.modeNo);
  }
  table.ToBytes(Span(mem, mem::ModeTable));

  c.length.ToBytes(Span(mem, mem::LengthCalibration));
  c.azimuth.ToBytes(Span(mem, mem::AzimuthCalibration));
  c.wind.ToBytes(Span(mem, mem::WindCalibration));
  c.tiltLong.ToBytes(Span(mem, mem::TiltLongCalibration));
  c.tiltCross.ToBytes(Span(mem, mem::TiltCrossCalibration));
  for (size_t i = 0; i < c.powerLineCodes.size(); ++i) PutU16(Span(mem, mem::PowerLineCodes), 2 * i, c.powerLineCodes[i]);
  TextToChars(QString::fromUtf16(c.name), Span(mem, mem::CraneName));
  c.delays.ToBytes(Span(mem, mem::CutOffDelays));
  c.tiltReduction.ToBytes(Span(mem, mem::TiltCapacityReduction));
  // Without a railway block the settings stay erased: first byte FF.
  if (c.railway.ModeChoice != 0xFF) WriteRecord(c.railway, Span(mem, mem::RailwaySettings));
  PutF32(Span(mem, mem::TelescopingCapacity), 0, c.telescopingCapacity);
  PutF32(Span(mem, mem::FastLiftCapacity), 0, c.fastLiftCapacity);
  mem[mem::WeightIndication.addr] = c.weightIndication;
  mem[mem::LengthMethodSelector.addr] = c.lengthMethodSelector;
  if (c.lengthPointsSetUp) {
    // The length sensor's reading at the boom length of the charts that use each adjustment record.
    for (const ChartSpec& s : c.charts)
      PutF32(Span(mem, mem::LengthPointReadings), 4 * size_t(s.adjustIndex),
             Round(CalibrationReading(c.length, s.boomLength), 3));
  }
  mem[mem::PowerLineStartRange.addr] = c.powerLineStartRange;
  mem[mem::TiltCutOff.addr] = c.tiltCutOff;
}

// ---- the data logger -------------------------------------------------------------------------------------
// The logger was initialised on 1 March 2024 and has recorded two working days in May since.
const uint32_t kLoggerInitialised = Packed(2024, 3, 1, 7, 30);
constexpr int kHistoryCycles = 26;
// Load of each recorded cycle, per cent of the capacity.
constexpr std::array<uint8_t, kHistoryCycles> kCyclePercent{42, 67, 85, 33, 91, 58, 76, 24, 64, 88, 47, 71, 96,
                                                            38, 55, 80, 29, 62, 87, 45, 73, 52, 94, 36, 68, 81};

struct HistoryCycle {
  QDateTime start;
  int duration;  // s
  uint8_t percent;
  float boomLength;
  float outreach;
};

std::vector<HistoryCycle> History(const CraneSpec& c) {
  std::vector<HistoryCycle> h;
  QDateTime t(QDate(2024, 5, 13), QTime(8, 5, 0));
  for (int i = 0; i < kHistoryCycles; ++i) {
    const ChartSpec& chart = c.charts[size_t(i) % c.charts.size()];
    const float rMin = chart.points[0].Outreach, rMax = chart.points[3].Outreach;
    const double f = std::fmod(0.37 * i + 0.15, 1.0);
    h.push_back({t, 180 + (i * 37) % 240, kCyclePercent[size_t(i)], chart.boomLength,
                 Round(rMin + (rMax - rMin) * f, 1)});
    t = t.addSecs(97 * 60 + (i % 3) * 7 * 60);
    if (t.time().hour() >= 17) t = QDateTime(t.date().addDays(1), QTime(8, 10, 0));  // the next shift
  }
  return h;
}

void WriteLogger(const CraneSpec& c, Memory& mem) {
  const std::vector<HistoryCycle> history = History(c);
  const uint32_t lastTime = PackDateTime(history.back().start.addSecs(history.back().duration + 15 * 60));

  TLoggerTag::Make(kLoggerAreaMarker).ToBytes(Span(mem, mem::LoggerAreaMarker));
  TLoggerTag::Make(kLoggerLayoutMarker).ToBytes(Span(mem, mem::LoggerLayoutMarker));
  TLoggerTag::Make(kLoggerAreaMarker).ToBytes(Span(mem, mem::LoggerEndMarker));
  TLoggerTag::Make(0).ToBytes(Span(mem, mem::LoggerTag));
  TLoggerTag::Make(0).ToBytes(Span(mem, mem::LoggerTag2));

  for (int r = 0; r < kIdentityItems; ++r)
    TextToChars(QString::fromUtf16(c.logger.identity[size_t(r)]),
                Span(mem, mem::LoggerIdentity.addr + uint32_t(kIdentityFieldSize * r), kIdentityFieldSize));
  TextToChars(QString::fromUtf16(c.logger.mechanismName), Span(mem, mem::MechanismName));

  // Statistics since the initialisation: many more cycles than the protocols keep.
  constexpr std::array<uint16_t, kLoadBands> counts{412, 268, 153, 61, 7, 2, 0, 0};
  constexpr std::array<int, kLoadBands> secondsPerCycle{95, 120, 140, 160, 170, 150, 0, 0};
  TCycleStatistics cycles;
  cycles.StartTime = kLoggerInitialised;
  cycles.EndTime = lastTime;
  for (size_t b = 0; b < kLoadBands; ++b) {
    cycles.CycleCounts[b] = counts[b];
    cycles.LoadTimes[b] = uint32_t(counts[b] * secondsPerCycle[b]);
    // Lifted loads as a share of the rated load at the typical outreach of the cycles.
    cycles.LiftedLoads[b] = Round(counts[b] * c.logger.maxLoad * 0.45 * kBandTypicalPercent[b] / 100.0, 1);
  }
  cycles.CharacteristicNumber = Round(LoadSpectrumFactor(cycles.CycleCounts), 4);
  cycles.SealCrc();
  cycles.ToBytes(Span(mem, mem::CycleStatistics));
  cycles.ToBytes(Span(mem, mem::CycleStatistics2));

  TMechanismStatistics mech;
  mech.StartTime = kLoggerInitialised;
  mech.EndTime = lastTime;
  for (size_t b = 0; b < kLoadBands; ++b)
    for (size_t m = 0; m < kMechanisms; ++m) {
      const int use = c.logger.mechanismUse[m];
      const uint32_t switches = uint32_t(counts[b] * use / 100);
      mech.Bands[b].SwitchCounts[m] = uint16_t(switches);
      mech.Bands[b].RunTimes[m] = switches * uint32_t(12 + 7 * m + 3 * b);
    }
  mech.SealCrc();
  mech.ToBytes(Span(mem, mem::MechanismStatistics));
  mech.ToBytes(Span(mem, mem::MechanismStatistics2));

  // Counts of the present shift that the instrument has not folded into the statistics yet.
  TMechanismIncrements inc;
  for (size_t m = 0; m < kMechanisms; ++m) {
    if (c.logger.mechanismUse[m] == 0) continue;
    inc.Bands[0].Counts[m] = uint16_t(2 + m % 2);
    inc.Bands[0].Seconds[m] = uint16_t(40 + 9 * m);
    inc.Bands[1].Counts[m] = 1;
    inc.Bands[1].Seconds[m] = uint16_t(25 + 4 * m);
  }
  inc.ToBytes(Span(mem, mem::MechanismIncrements));

  TProtocolIndex index;
  index.FirstTime = kLoggerInitialised;
  index.Word1 = 0;
  index.LastTime = lastTime;
  index.Word3 = kLoggerInitialised;
  index.Word4 = kLoggerInitialised;
  index.SealCrc();
  index.ToBytes(Span(mem, mem::ProtocolIndexStored));
  index.ToBytes(Span(mem, mem::ProtocolIndexWorking));

  // The cycle protocol is a ring of 20 slots: the newest cycles have overwritten the oldest ones, so
  // in memory the records are not in time order.
  for (int i = 0; i < kHistoryCycles; ++i) {
    const HistoryCycle& h = history[size_t(i)];
    TCycleRecord rec;
    rec.SetTime(PackDateTime(h.start));
    rec.SetLoadPercent(h.percent);
    rec.SetOutreach(FloatToCompact(h.outreach));
    rec.SetDuration(uint16_t(h.duration));
    rec.SealCrc();
    const size_t slot = size_t(i % TCycleRecord::kSlots);
    std::copy(rec.raw.begin(), rec.raw.end(), mem.begin() + mem::CycleProtocol.addr + slot * TCycleRecord::Size);
  }

  // The state protocol: the start, a state during the lift and the end of every cycle.
  size_t slot = 0;
  for (const HistoryCycle& h : history) {
    const struct {
      int at;
      uint8_t percent;
      uint8_t event;
    } states[] = {{0, h.percent, TStateRecord::kEventCycleStart},
                  {h.duration / 2, h.percent, 0},
                  {h.duration, 0, TStateRecord::kEventCycleEnd}};
    for (const auto& s : states) {
      TStateRecord rec;
      rec.SetTime(PackDateTime(h.start.addSecs(s.at)));
      rec.SetLoadPercent(s.percent);
      rec.SetBoomLength(FloatToCompact(h.boomLength));
      rec.SetOutreach(FloatToCompact(s.event == 0 ? Round(h.outreach * 1.1, 1) : h.outreach));
      rec.SetEvent(s.event);
      rec.SealCrc();
      std::copy(rec.raw.begin(), rec.raw.end(), mem.begin() + mem::StateProtocol.addr + slot * TStateRecord::Size);
      ++slot;
    }
  }

  // The live state the firmware starts with: logging on, its counter at the records written.
  PutU24(Span(mem, mem::LiveBlock), live::LoggerCounter, uint32_t(slot));
  mem[mem::LiveBlock.addr + live::StatusBits] |= live::StatusLoggerEnabled;
}

void BuildCrane(const CraneSpec& c, Memory& mem) {
  mem.assign(mem::kMemorySize, 0xFF);
  Fill(mem, kRam, 0x00);
  Fill(mem, mem::CommandMailbox, 0x00);
  mem[mem::TelescopingSupport.addr] = 1;
  WriteAdjustmentArea(c, mem);
  WriteLogger(c, mem);
  mem[mem::LiveBlock.addr + live::ModeBits] = c.selectedMode;
  PutU16(Span(mem, mem::LiveBlock), live::Flags, c.flags);
}

// ---- damaged variants ------------------------------------------------------------------------------------
void EraseCapacities(Memory& mem) {
  Fill(mem, mem::TelescopingCapacity, 0xFF);
  Fill(mem, mem::FastLiftCapacity, 0xFF);
  mem[mem::CutOffDelays.addr] = 0x0A;
  mem[mem::CutOffDelays.addr + 1] = 0x00;
}

// The older data layout: ForceZero relative to the unloaded sensors, so without ForceSensorOffset.
void OldLayout(Memory& mem) {
  PutU32(Span(mem, mem::DataVersion), 0, kDataVersionOld);
  const float offset = TCraneConfig::FromBytes(Span(mem, mem::CraneConfig)).ForceSensorOffset;
  TAdjustmentTable t = TAdjustmentTable::FromBytes(Span(mem, mem::AdjustmentTable));
  for (auto& r : t.Records)
    for (auto& p : r.Points)
      if (p.ForceZero != 0.0f) p.ForceZero = Round(p.ForceZero - offset, 3);
  t.ToBytes(Span(mem, mem::AdjustmentTable));
}

void NoTelescopingSupport(Memory& mem) {
  mem[mem::TelescopingSupport.addr] = 0;
  Fill(mem, mem::LengthPointReadings, 0xFF);
  mem[mem::LengthMethodSelector.addr] = 1;
}

void EraseLogger(Memory& mem) {
  Fill(mem, mem::LoggerImage, 0xFF);
  Fill(mem, mem::MechanismIncrements, 0x00);
  Fill(mem, mem::ProtocolIndexWorking, 0x00);
  mem[mem::LiveBlock.addr + live::StatusBits] &= uint8_t(~live::StatusLoggerEnabled);
  PutU24(Span(mem, mem::LiveBlock), live::LoggerCounter, 0);
}

// A fresh instrument: flash erased, nothing configured, logger never initialised.
void Blank(Memory& mem) {
  mem.assign(mem::kMemorySize, 0xFF);
  Fill(mem, kRam, 0x00);
  Fill(mem, mem::CommandMailbox, 0x00);
  mem[mem::TelescopingSupport.addr] = 1;
}

struct Profile {
  const char* name;
  std::function<void(Memory&)> build;
};

const std::vector<Profile>& Profiles() {
  static const std::vector<Profile> profiles{
      {"telescopic", [](Memory& m) { BuildCrane(Telescopic(), m); }},
      {"fixed", [](Memory& m) { BuildCrane(Fixed(), m); }},
      {"pipelayer", [](Memory& m) { BuildCrane(Pipelayer(), m); }},
      {"telescopic-erased-capacities",
       [](Memory& m) {
         BuildCrane(Telescopic(), m);
         EraseCapacities(m);
       }},
      {"telescopic-old",
       [](Memory& m) {
         BuildCrane(Telescopic(), m);
         OldLayout(m);
       }},
      {"telescopic-0406",
       [](Memory& m) {
         BuildCrane(Telescopic(), m);
         PutU32(Span(m, mem::DataVersion), 0, kDataVersionAlt);
       }},
      {"telescopic-no-telescoping",
       [](Memory& m) {
         BuildCrane(Telescopic(), m);
         NoTelescopingSupport(m);
       }},
      {"telescopic-no-logger",
       [](Memory& m) {
         BuildCrane(Telescopic(), m);
         EraseLogger(m);
       }},
      {"telescopic-bad-logger-tag",
       [](Memory& m) {
         BuildCrane(Telescopic(), m);
         m[mem::LoggerAreaMarker.addr + 4] ^= 0x5A;  // the area marker's value is right, its CRC is not
       }},
      {"blank", Blank},
  };
  return profiles;
}

}  // namespace

QStringList ProfileNames() {
  QStringList names;
  for (const Profile& p : Profiles()) names << QString::fromLatin1(p.name);
  return names;
}

bool BuildProfile(const QString& name, Memory& mem) {
  for (const Profile& p : Profiles())
    if (name == QLatin1String(p.name)) {
      p.build(mem);
      return true;
    }
  return false;
}

}  // namespace erm::vi
