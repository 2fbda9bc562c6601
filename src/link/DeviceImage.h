#pragma once
// The records of instrument memory and the PC-side image of the configuration blocks.
// Every record is read from and written to a byte span explicitly (little-endian, see Bytes.h);
// bytes the program does not interpret are kept and written back unchanged.
#include <QString>
#include <array>
#include <cstdint>

#include "link/Bytes.h"
#include "link/Fields.h"
#include "link/MemoryMap.h"

namespace erm {

// ---- TLiveBlock: the instrument's present state, 58 bytes at 0x82 ----------------------------------
// Kept as its raw bytes, because the program writes it back as last polled with only a few bits changed.
// Each field is described once below; where bytes are handled by hand (the instrument model, the
// simulated inputs) a field stands for its offset.
namespace live {
struct TLiveField : TFieldDesc {
  constexpr operator size_t() const { return offset; }
};
constexpr TLiveField LiveField(const char* name, uint32_t offset, FieldType type, TFieldRule rule = {}) {
  return {{name, offset, type, FieldTypeSize(type), rule}};
}
inline constexpr TFieldRule kVolts{.unit = "V"};  // a negative input: the channel is not present
inline constexpr TFieldRule kMetres{.unit = "м"};
inline constexpr TFieldRule kTonnes{.unit = "т"};
inline constexpr TFieldRule kDegrees{.unit = "°"};

inline constexpr TLiveField BoomLengthInput = LiveField("BoomLengthInput", 0, FieldType::Compact, kVolts);
inline constexpr TLiveField OutreachInput = LiveField("OutreachInput", 2, FieldType::Compact, kVolts);
inline constexpr TLiveField ForceInput = LiveField("ForceInput", 4, FieldType::Compact, kVolts);
inline constexpr TLiveField Force2Input = LiveField("Force2Input", 6, FieldType::Compact, kVolts);
inline constexpr TLiveField AzimuthInput = LiveField("AzimuthInput", 8, FieldType::Compact, kVolts);
inline constexpr TLiveField TiltLongInput = LiveField("TiltLongInput", 10, FieldType::Compact, kVolts);
inline constexpr TLiveField TiltCrossInput = LiveField("TiltCrossInput", 12, FieldType::Compact, kVolts);
inline constexpr TLiveField MotionBits = LiveField("MotionBits", 14, FieldType::U8);  // bit 6: boom being raised
inline constexpr TLiveField LoadInput = LiveField("LoadInput", 16, FieldType::Compact, kVolts);
// anemometer rev/s x10 or the present power-line code
inline constexpr TLiveField AuxReading = LiveField("AuxReading", 18, FieldType::U16);
inline constexpr TLiveField ModeRecordIndex = LiveField("ModeRecordIndex", 24, FieldType::U8);  // 0..23, 0xFF none
inline constexpr TLiveField PrevAdjustIndex = LiveField("PrevAdjustIndex", 25, FieldType::U8);
inline constexpr TLiveField AdjustIndex = LiveField("AdjustIndex", 26, FieldType::U8);
inline constexpr TLiveField Flags = LiveField("Flags", 28, FieldType::U16);  // working copy of CraneFlags
inline constexpr TLiveField Clock = LiveField("Clock", 30, FieldType::U32);  // PackedDateTime
inline constexpr TLiveField LoggerCounter = LiveField("LoggerCounter", 34, FieldType::U24);
// bits 0-3 selected mode, bit 4 work always permitted, bit 6 aux hoist
inline constexpr TLiveField ModeBits = LiveField("ModeBits", 37, FieldType::U8);
// bit1, bit3 blink; bit6 azimuth limit; bit7 stop
inline constexpr TLiveField LimitBits = LiveField("LimitBits", 38, FieldType::U16);
// bit4 telescoping, bit5 accelerated lifting, bit6 logger enabled
inline constexpr TLiveField StatusBits = LiveField("StatusBits", 40, FieldType::U8);
// bits0-3 range index, bit4 stop, bit5 protection on
inline constexpr TLiveField PowerLineBits = LiveField("PowerLineBits", 43, FieldType::U8);
inline constexpr TLiveField LoadPercent = LiveField("LoadPercent", 44, FieldType::U8, {.unit = "%"});
inline constexpr TLiveField WindSpeed10 =
    LiveField("WindSpeed10", 45, FieldType::U8, {.unit = "м/сек", .decimals = 1, .scale = 10});
inline constexpr TLiveField TiltLong = LiveField("TiltLong", 46, FieldType::I8, kDegrees);  // whole degrees
inline constexpr TLiveField TiltCross = LiveField("TiltCross", 47, FieldType::I8, kDegrees);
inline constexpr TLiveField LoadWeight = LiveField("LoadWeight", 48, FieldType::Compact, kTonnes);
inline constexpr TLiveField BoomLength = LiveField("BoomLength", 50, FieldType::Compact, kMetres);
inline constexpr TLiveField Outreach = LiveField("Outreach", 52, FieldType::Compact, kMetres);
inline constexpr TLiveField Azimuth = LiveField("Azimuth", 54, FieldType::Compact, kDegrees);
inline constexpr TLiveField Capacity = LiveField("Capacity", 56, FieldType::Compact, kTonnes);
inline constexpr size_t Size = 58;
inline constexpr size_t SimulatedInputsSize = 20;

inline constexpr uint8_t MotionBoomRaising = 0x40;
inline constexpr uint8_t ModeSelectedMask = 0x0F;
inline constexpr uint8_t ModeWorkAlwaysPermitted = 0x10;
inline constexpr uint8_t ModeAuxHoist = 0x40;
inline constexpr uint16_t LimitBlinkA = 0x0002;
inline constexpr uint16_t LimitBlinkB = 0x0008;
inline constexpr uint16_t LimitAzimuth = 0x0040;
inline constexpr uint16_t LimitStop = 0x0080;
inline constexpr uint8_t StatusTelescoping = 0x10;
inline constexpr uint8_t StatusFastLift = 0x20;
inline constexpr uint8_t StatusLoggerEnabled = 0x40;
inline constexpr uint8_t PowerLineRangeMask = 0x0F;
inline constexpr uint8_t PowerLineStop = 0x10;
inline constexpr uint8_t PowerLineOn = 0x20;
}  // namespace live

struct TLiveBlock : TRawBytes<live::Size> {
  // The interpreted fields in offset order; bytes 15, 20-23, 27, 41 and 42 are kept uninterpreted.
  static constexpr auto Fields() {
    // the member readers share the fields' names, hence live:: throughout
    return std::tuple{TRawField{live::BoomLengthInput}, TRawField{live::OutreachInput},
                      TRawField{live::ForceInput}, TRawField{live::Force2Input}, TRawField{live::AzimuthInput},
                      TRawField{live::TiltLongInput}, TRawField{live::TiltCrossInput},
                      TRawField{live::MotionBits}, TRawField{live::LoadInput}, TRawField{live::AuxReading},
                      TRawField{live::ModeRecordIndex}, TRawField{live::PrevAdjustIndex},
                      TRawField{live::AdjustIndex}, TRawField{live::Flags}, TRawField{live::Clock},
                      TRawField{live::LoggerCounter}, TRawField{live::ModeBits}, TRawField{live::LimitBits},
                      TRawField{live::StatusBits}, TRawField{live::PowerLineBits}, TRawField{live::LoadPercent},
                      TRawField{live::WindSpeed10}, TRawField{live::TiltLong}, TRawField{live::TiltCross},
                      TRawField{live::LoadWeight}, TRawField{live::BoomLength}, TRawField{live::Outreach},
                      TRawField{live::Azimuth}, TRawField{live::Capacity}};
  }

  static TLiveBlock FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;

  // A field read and written as its description says (a Compact field decodes with CompactToFloat).
  float Compact(const TFieldDesc& f) const { return Get<float>(f); }
  void SetCompact(const TFieldDesc& f, float v) { Put<float>(f, v); }
  // Raw bytes and bit words, by offset (a field stands for its own).
  uint8_t U8(size_t off) const { return raw[off]; }
  void SetU8(size_t off, uint8_t v) { raw[off] = v; }
  uint16_t U16(size_t off) const { return GetU16(raw, off); }
  void SetU16(size_t off, uint16_t v) { PutU16(raw, off, v); }

  float BoomLengthInput() const { return Compact(live::BoomLengthInput); }
  float OutreachInput() const { return Compact(live::OutreachInput); }
  float ForceInput() const { return Compact(live::ForceInput); }
  float Force2Input() const { return Compact(live::Force2Input); }
  float AzimuthInput() const { return Compact(live::AzimuthInput); }
  float TiltLongInput() const { return Compact(live::TiltLongInput); }
  float TiltCrossInput() const { return Compact(live::TiltCrossInput); }
  bool BoomRaising() const { return Get<uint8_t>(live::MotionBits) & live::MotionBoomRaising; }
  float LoadInput() const { return Compact(live::LoadInput); }
  uint16_t AuxReading() const { return Get<uint16_t>(live::AuxReading); }
  uint8_t ModeRecordIndex() const { return Get<uint8_t>(live::ModeRecordIndex); }
  uint8_t PrevAdjustIndex() const { return Get<uint8_t>(live::PrevAdjustIndex); }
  uint8_t AdjustIndex() const { return Get<uint8_t>(live::AdjustIndex); }
  uint16_t Flags() const { return Get<uint16_t>(live::Flags); }
  uint32_t Clock() const { return Get<uint32_t>(live::Clock); }
  uint32_t LoggerCounter() const { return Get<uint32_t>(live::LoggerCounter); }
  void SetLoggerCounter(uint32_t v) { Put(live::LoggerCounter, v); }
  uint8_t ModeBits() const { return Get<uint8_t>(live::ModeBits); }
  int SelectedMode() const { return ModeBits() & live::ModeSelectedMask; }
  bool WorkAlwaysPermitted() const { return ModeBits() & live::ModeWorkAlwaysPermitted; }
  void SetWorkAlwaysPermitted(bool on) { SetBit8(live::ModeBits, live::ModeWorkAlwaysPermitted, on); }
  bool AuxHoistInUse() const { return ModeBits() & live::ModeAuxHoist; }
  uint16_t LimitBits() const { return Get<uint16_t>(live::LimitBits); }
  bool BlinkLimit() const { return LimitBits() & (live::LimitBlinkA | live::LimitBlinkB); }
  bool AzimuthLimit() const { return LimitBits() & live::LimitAzimuth; }
  bool Stop() const { return LimitBits() & live::LimitStop; }
  void SetStop(bool on) { SetBit8(live::LimitBits, uint8_t(live::LimitStop), on); }
  uint8_t StatusBits() const { return Get<uint8_t>(live::StatusBits); }
  bool Telescoping() const { return StatusBits() & live::StatusTelescoping; }
  bool FastLift() const { return StatusBits() & live::StatusFastLift; }
  bool LoggerEnabled() const { return StatusBits() & live::StatusLoggerEnabled; }
  void SetLoggerEnabled(bool on) { SetBit8(live::StatusBits, live::StatusLoggerEnabled, on); }
  uint8_t PowerLineBits() const { return Get<uint8_t>(live::PowerLineBits); }
  uint8_t LoadPercent() const { return Get<uint8_t>(live::LoadPercent); }
  uint8_t WindSpeed10() const { return Get<uint8_t>(live::WindSpeed10); }
  int8_t TiltLong() const { return Get<int8_t>(live::TiltLong); }
  int8_t TiltCross() const { return Get<int8_t>(live::TiltCross); }
  float LoadWeight() const { return Compact(live::LoadWeight); }
  float BoomLength() const { return Compact(live::BoomLength); }
  float Outreach() const { return Compact(live::Outreach); }
  float Azimuth() const { return Compact(live::Azimuth); }
  float Capacity() const { return Compact(live::Capacity); }

 private:
  void SetBit8(size_t off, uint8_t mask, bool on) { raw[off] = on ? (raw[off] | mask) : (raw[off] & ~mask); }
};

// ---- CraneFlags: the configuration flag word at 0x7784 ---------------------------------------------
namespace CraneFlags {
enum : uint16_t {
  TelescopicBoom = 0x0001,
  ForceInStay = 0x0002,
  BoomCrane = 0x0004,
  PowerLineSensor = 0x0008,
  HookLimiter = 0x0010,
  AzimuthSensor = 0x0020,
  TiltSensor = 0x0040,
  AuxForceUsed = 0x0080,
  WindSensor = 0x0100,
  CutOffBoomOverCab = 0x0200,
  CutOffMinOutreach = 0x0400,
  CutOffMaxOutreach = 0x0800,
  CutOffSensorFault = 0x1000,
  HighModeNumbers = 0x2000,
  PowerLineAutoRangeOff = 0x4000,
  AuxIsHoistForce = 0x8000,
};
}  // namespace CraneFlags

enum class CraneType { TelescopicJib, FixedJib, PipeLayer };
// TelescopicBoom wins over BoomCrane: a word with TelescopicBoom alone is a telescopic crane.
CraneType CraneTypeOf(uint16_t flags);

// ---- TCraneConfig: 29 bytes at 0x7786 ------------------------------------------------------------------
struct TCraneConfig {
  uint8_t BoomLengthInputs = 0;
  uint8_t OutreachInputs = 0;
  uint8_t ForceInputs = 0;
  uint8_t RodPressureInputs = 0;
  uint8_t AzimuthInputs = 0;
  uint8_t TiltLongInputs = 0;
  uint8_t TiltCrossInputs = 0;
  uint8_t Reserved = 0;  // never interpreted; written back as read
  uint8_t ReferenceInputs = 0;
  float ReferenceVoltage = 0;
  float OutreachOnForceCoeff = 0;
  float ForceOnOutreachCoeff = 0;
  float ForceSensorOffset = 0;
  float RodCoefficient = 0;

  static constexpr size_t Size = 29;
  static constexpr auto Fields() {
    using C = TCraneConfig;
    return std::tuple{Field("BoomLengthInputs", 0, &C::BoomLengthInputs), Field("OutreachInputs", 1, &C::OutreachInputs),
                      Field("ForceInputs", 2, &C::ForceInputs), Field("RodPressureInputs", 3, &C::RodPressureInputs),
                      Field("AzimuthInputs", 4, &C::AzimuthInputs), Field("TiltLongInputs", 5, &C::TiltLongInputs),
                      Field("TiltCrossInputs", 6, &C::TiltCrossInputs), Field("Reserved", 7, &C::Reserved),
                      Field("ReferenceInputs", 8, &C::ReferenceInputs),
                      Field("ReferenceVoltage", 9, &C::ReferenceVoltage).With({.unit = "V"}),
                      Field("OutreachOnForceCoeff", 13, &C::OutreachOnForceCoeff),
                      Field("ForceOnOutreachCoeff", 17, &C::ForceOnOutreachCoeff),
                      Field("ForceSensorOffset", 21, &C::ForceSensorOffset).With({.unit = "V"}),
                      Field("RodCoefficient", 25, &C::RodCoefficient)};
  }
  static TCraneConfig FromBytes(ConstBytes b) { return ReadRecord<TCraneConfig>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
};

// ---- CutOffDelays: 2 bytes at 0x7e3d, tenths of a second ---------------------------------------------
// A byte 00 or FF is what every connection takes for an unset delay and replaces by the default, so
// the instrument keeps 0.1 .. 25.4 s.
inline constexpr TFieldRule kCutOffDelayRule{.unit = "с", .decimals = 1, .min = 0.1, .max = 25.4, .scale = 10};

struct TCutOffDelays {
  uint8_t OverloadDelay = 0;
  uint8_t CoordinateDelay = 0;
  static constexpr size_t Size = 2;
  static constexpr auto Fields() {
    return std::tuple{Field("OverloadDelay", 0, &TCutOffDelays::OverloadDelay).With(kCutOffDelayRule),
                      Field("CoordinateDelay", 1, &TCutOffDelays::CoordinateDelay).With(kCutOffDelayRule)};
  }
  static TCutOffDelays FromBytes(ConstBytes b) { return ReadRecord<TCutOffDelays>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
};

// ---- TModeTable / TModeRecord: load charts, 1490 bytes at 0x77a3 -------------------------------------
struct TChartPoint {
  float Outreach = 0;  // m
  float Load = 0;      // t
  static constexpr size_t Size = 8;
  static constexpr auto Fields() {
    return std::tuple{Field("Outreach", 0, &TChartPoint::Outreach), Field("Load", 4, &TChartPoint::Load)};
  }
};

struct TModeRecord {
  uint8_t ModeNo = 0xFF;       // 1..7 or 11..17
  uint8_t AdjustIndex = 0xFF;  // 0..23
  float BoomLength = 0;        // m
  std::array<TChartPoint, 4> Points{};
  std::array<uint8_t, 24> Notes{};  // cp1251, zero-filled; 24 characters leave no zero byte

  static constexpr size_t Size = 62;
  static constexpr auto Fields() {
    using M = TModeRecord;
    return std::tuple{Field("ModeNo", 0, &M::ModeNo), Field("AdjustIndex", 1, &M::AdjustIndex),
                      Field("BoomLength", 2, &M::BoomLength), Records("Points", 6, &M::Points),
                      Field("Notes", 38, &M::Notes)};
  }
  static TModeRecord FromBytes(ConstBytes b) { return ReadRecord<TModeRecord>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
  bool IsValid() const;  // the six rules of a valid record
  QString NotesText() const;
  void SetNotesText(const QString& text);  // cut to 24 characters
};

bool IsValidModeNo(int modeNo);  // 1..7 or 11..17

struct TModeTable {
  uint8_t RecordCount = 0;  // 0..24; more means the table cannot be read as records
  uint8_t MaxModeNo = 0;
  std::array<TModeRecord, 24> Records{};

  static constexpr size_t Size = 1490;
  static constexpr int kMaxRecords = 24;
  static constexpr auto Fields() {
    return std::tuple{Field("RecordCount", 0, &TModeTable::RecordCount), Field("MaxModeNo", 1, &TModeTable::MaxModeNo),
                      erm::Records("Records", 2, &TModeTable::Records)};
  }
  static TModeTable FromBytes(ConstBytes b) { return ReadRecord<TModeTable>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
};

// ---- TAdjustmentTable: outreach and force calibration, 1920 bytes at 0x7004 ---------------------------
struct TAdjustmentPoint {
  float SensorVolts = 0;
  float Outreach = 0;
  float ForceZero = 0;
  float ForceSensitivity = 0;
  float Deflection = 0;
  float& Field(int f);  // 0..4 in the order above
  float Field(int f) const;
  static constexpr size_t Size = 20;
  static constexpr auto Fields() {
    using P = TAdjustmentPoint;  // erm:: because the member Field(int) hides the describing one here
    return std::tuple{erm::Field("SensorVolts", 0, &P::SensorVolts), erm::Field("Outreach", 4, &P::Outreach),
                      erm::Field("ForceZero", 8, &P::ForceZero), erm::Field("ForceSensitivity", 12, &P::ForceSensitivity),
                      erm::Field("Deflection", 16, &P::Deflection)};
  }
};

struct TAdjustmentRecord {
  std::array<TAdjustmentPoint, 4> Points{};
  static constexpr size_t Size = 80;
  static constexpr auto Fields() { return std::tuple{Records("Points", 0, &TAdjustmentRecord::Points)}; }
  static TAdjustmentRecord FromBytes(ConstBytes b) { return ReadRecord<TAdjustmentRecord>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
  bool IsUsable() const;  // sensor voltages rise enough from the first point to draw curves
};

struct TAdjustmentTable {
  std::array<TAdjustmentRecord, 24> Records{};
  static constexpr size_t Size = 1920;
  static constexpr auto Fields() { return std::tuple{erm::Records("Records", 0, &TAdjustmentTable::Records)}; }
  static TAdjustmentTable FromBytes(ConstBytes b) { return ReadRecord<TAdjustmentTable>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
  // device address of field f (0..4) of point n (1..4) of record k (0..23)
  static uint32_t FieldAddress(int k, int n, int f);
};

// TSensorCalibration (the five 28-byte blocks from 0x7d75) lives in calib/SensorCalibration.h.

struct TTiltCapacityReduction {
  float PerDegreeLong = 0;   // capacity fraction lost per degree of longitudinal tilt
  float PerDegreeCross = 0;  // ... of transverse tilt
  static constexpr size_t Size = 8;
  static constexpr auto Fields() {
    return std::tuple{Field("PerDegreeLong", 0, &TTiltCapacityReduction::PerDegreeLong),
                      Field("PerDegreeCross", 4, &TTiltCapacityReduction::PerDegreeCross)};
  }
  static TTiltCapacityReduction FromBytes(ConstBytes b) { return ReadRecord<TTiltCapacityReduction>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
};

// ---- TRailwaySettings: 9 bytes at 0x7ead, the mode chosen by azimuth on a railway crane -------------
struct TRailwaySettings {
  uint8_t ModeChoice = 0xFF;  // 1: the mode follows the azimuth; 0: it does not; 0xFF: no railway block
  float Mode1Angle = 0;       // degrees each side of the track: the mode 1 sector
  float Mode2Angle = 0;       // degrees each side of the track: the outer boundary of mode 2
  static constexpr size_t Size = 9;
  static constexpr auto Fields() {
    return std::tuple{Field("ModeChoice", 0, &TRailwaySettings::ModeChoice),
                      Field("Mode1Angle", 1, &TRailwaySettings::Mode1Angle),
                      Field("Mode2Angle", 5, &TRailwaySettings::Mode2Angle)};
  }
};

// ---- TLoggerTag: 4-byte value and its Crc8 ------------------------------------------------------------
struct TLoggerTag {
  uint32_t Value = 0;
  uint8_t Crc = 0;
  static constexpr size_t Size = 5;
  static constexpr auto Fields() {
    return std::tuple{Field("Value", 0, &TLoggerTag::Value), Field("Crc", 4, &TLoggerTag::Crc)};
  }
  static TLoggerTag FromBytes(ConstBytes b) { return ReadRecord<TLoggerTag>(b); }
  void ToBytes(Bytes b) const { WriteRecord(*this, b); }
  static TLoggerTag Make(uint32_t value);  // with the right Crc
  bool CrcOk() const;
};
inline constexpr uint32_t kLoggerAreaMarker = 0x55AA0502;
inline constexpr uint32_t kLoggerLayoutMarker = 123;

// TelescopingCapacity and FastLiftCapacity stand alone in memory, one float each, in tonnes.
inline constexpr TFieldDesc kTelescopingCapacityField{"TelescopingCapacity", 0, FieldType::F32, 4, {.unit = "т"}};
inline constexpr TFieldDesc kFastLiftCapacityField{"FastLiftCapacity", 0, FieldType::F32, 4, {.unit = "т"}};

// ---- TDeviceImage: the PC-side copy, one for the program -----------------------------------------------
struct TDeviceImage {
  uint32_t DataVersion = 0;  // as read when connecting
  TCraneConfig CraneConfig;
  uint16_t Flags = 0;  // CraneFlags word as stored at 0x7784
  TAdjustmentTable AdjustmentTable;
  TLiveBlock Live;
  TModeTable ModeTable;
  std::array<uint8_t, 32> CraneName{};
  TTiltCapacityReduction TiltCapacityReduction;
  TRailwaySettings RailwaySettings;
  float TelescopingCapacity = 0;
  float FastLiftCapacity = 0;
  TCutOffDelays CutOffDelays;
  uint8_t LengthMethodSelector = 0;
  TLoggerTag LoggerTag;

  QString CraneNameText() const;
  void SetCraneNameText(const QString& text);
};

// The 5-byte set-clock command for a packed time: 0A and the time, little-endian.
std::array<uint8_t, 5> SetClockCommand(uint32_t packedTime);
// Writes the set-clock command with the PC's present time to the mailbox; the result is not looked at.
void SetInstrumentClock();

}  // namespace erm
