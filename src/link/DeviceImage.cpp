#include "link/DeviceImage.h"

#include <QtGlobal>
#include <algorithm>

#include "link/Crc8.h"
#include "link/Encodings.h"

namespace erm {

namespace {
// Records are copied field by field at their documented offsets; a span shorter than the record is a
// programming error of the caller, caught in debug builds.
void CheckSize(size_t have, size_t need) {
  Q_ASSERT(have >= need);
  Q_UNUSED(have);
  Q_UNUSED(need);
}
}  // namespace

// ---- TLiveBlock -----------------------------------------------------------------------------------------
TLiveBlock TLiveBlock::FromBytes(ConstBytes b) {
  CheckSize(b.size(), live::Size);
  TLiveBlock block;
  std::copy_n(b.begin(), live::Size, block.raw.begin());
  return block;
}

void TLiveBlock::ToBytes(Bytes b) const {
  CheckSize(b.size(), live::Size);
  std::copy(raw.begin(), raw.end(), b.begin());
}

float TLiveBlock::Compact(size_t off) const { return CompactToFloat(GetU16(raw, off)); }
void TLiveBlock::SetCompact(size_t off, float v) { PutU16(raw, off, FloatToCompact(v)); }

// ---- CraneFlags -----------------------------------------------------------------------------------------
CraneType CraneTypeOf(uint16_t flags) {
  if (flags & CraneFlags::TelescopicBoom) return CraneType::TelescopicJib;
  if (flags & CraneFlags::BoomCrane) return CraneType::FixedJib;
  return CraneType::PipeLayer;
}

// ---- TCraneConfig ---------------------------------------------------------------------------------------
TCraneConfig TCraneConfig::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TCraneConfig c;
  c.BoomLengthInputs = b[0];
  c.OutreachInputs = b[1];
  c.ForceInputs = b[2];
  c.RodPressureInputs = b[3];
  c.AzimuthInputs = b[4];
  c.TiltLongInputs = b[5];
  c.TiltCrossInputs = b[6];
  c.Reserved = b[7];
  c.ReferenceInputs = b[8];
  c.ReferenceVoltage = GetF32(b, 9);
  c.OutreachOnForceCoeff = GetF32(b, 13);
  c.ForceOnOutreachCoeff = GetF32(b, 17);
  c.ForceSensorOffset = GetF32(b, 21);
  c.RodCoefficient = GetF32(b, 25);
  return c;
}

void TCraneConfig::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  b[0] = BoomLengthInputs;
  b[1] = OutreachInputs;
  b[2] = ForceInputs;
  b[3] = RodPressureInputs;
  b[4] = AzimuthInputs;
  b[5] = TiltLongInputs;
  b[6] = TiltCrossInputs;
  b[7] = Reserved;
  b[8] = ReferenceInputs;
  PutF32(b, 9, ReferenceVoltage);
  PutF32(b, 13, OutreachOnForceCoeff);
  PutF32(b, 17, ForceOnOutreachCoeff);
  PutF32(b, 21, ForceSensorOffset);
  PutF32(b, 25, RodCoefficient);
}

// ---- TCutOffDelays --------------------------------------------------------------------------------------
TCutOffDelays TCutOffDelays::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  return {b[0], b[1]};
}

void TCutOffDelays::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  b[0] = OverloadDelay;
  b[1] = CoordinateDelay;
}

// ---- TModeRecord / TModeTable ---------------------------------------------------------------------------
bool IsValidModeNo(int modeNo) { return (modeNo >= 1 && modeNo <= 7) || (modeNo >= 11 && modeNo <= 17); }

TModeRecord TModeRecord::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TModeRecord r;
  r.ModeNo = b[0];
  r.AdjustIndex = b[1];
  r.BoomLength = GetF32(b, 2);
  for (size_t i = 0; i < r.Points.size(); ++i) {
    r.Points[i].Outreach = GetF32(b, 6 + 8 * i);
    r.Points[i].Load = GetF32(b, 10 + 8 * i);
  }
  std::copy_n(b.begin() + 38, r.Notes.size(), r.Notes.begin());
  return r;
}

void TModeRecord::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  b[0] = ModeNo;
  b[1] = AdjustIndex;
  PutF32(b, 2, BoomLength);
  for (size_t i = 0; i < Points.size(); ++i) {
    PutF32(b, 6 + 8 * i, Points[i].Outreach);
    PutF32(b, 10 + 8 * i, Points[i].Load);
  }
  std::copy(Notes.begin(), Notes.end(), b.begin() + 38);
}

bool TModeRecord::IsValid() const {
  if (!IsValidModeNo(ModeNo)) return false;
  if (AdjustIndex > 23) return false;
  if (!(BoomLength >= 1.0f)) return false;  // written so that NaN fails
  for (size_t i = 1; i < Points.size(); ++i)
    if (!(Points[i - 1].Outreach < Points[i].Outreach)) return false;
  for (const auto& p : Points)
    if (!(p.Load > 0.0f)) return false;
  // Point 1's load is deliberately not compared with point 2's.
  for (size_t i = 2; i < Points.size(); ++i)
    if (!(Points[i - 1].Load > Points[i].Load)) return false;
  return true;
}

QString TModeRecord::NotesText() const { return TextFromChars(Notes); }
void TModeRecord::SetNotesText(const QString& text) { TextToChars(text, Notes); }

TModeTable TModeTable::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TModeTable t;
  t.RecordCount = b[0];
  t.MaxModeNo = b[1];
  for (size_t k = 0; k < t.Records.size(); ++k)
    t.Records[k] = TModeRecord::FromBytes(b.subspan(2 + TModeRecord::Size * k, TModeRecord::Size));
  return t;
}

void TModeTable::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  b[0] = RecordCount;
  b[1] = MaxModeNo;
  for (size_t k = 0; k < Records.size(); ++k)
    Records[k].ToBytes(b.subspan(2 + TModeRecord::Size * k, TModeRecord::Size));
}

// ---- TAdjustmentTable -----------------------------------------------------------------------------------
namespace {
constexpr size_t kPointSize = 20;
constexpr int kPointFields = 5;
}  // namespace

float& TAdjustmentPoint::Field(int f) {
  Q_ASSERT(f >= 0 && f < kPointFields);
  switch (f) {
    case 0: return SensorVolts;
    case 1: return Outreach;
    case 2: return ForceZero;
    case 3: return ForceSensitivity;
    default: return Deflection;
  }
}

float TAdjustmentPoint::Field(int f) const { return const_cast<TAdjustmentPoint*>(this)->Field(f); }

TAdjustmentRecord TAdjustmentRecord::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TAdjustmentRecord r;
  for (size_t n = 0; n < r.Points.size(); ++n)
    for (int f = 0; f < kPointFields; ++f) r.Points[n].Field(f) = GetF32(b, kPointSize * n + 4 * size_t(f));
  return r;
}

void TAdjustmentRecord::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  for (size_t n = 0; n < Points.size(); ++n)
    for (int f = 0; f < kPointFields; ++f) PutF32(b, kPointSize * n + 4 * size_t(f), Points[n].Field(f));
}

bool TAdjustmentRecord::IsUsable() const {
  // The voltages come from edits with a few decimals and are stored as floats, so 1.05 - 1.00 is
  // 0.0499999... in single precision. A margin far below the sensors' resolution keeps a step typed
  // as exactly the threshold usable.
  constexpr double kMargin = 1e-5;
  const double s1 = Points[0].SensorVolts;
  return double(Points[1].SensorVolts) - s1 >= 0.05 - kMargin &&
         double(Points[2].SensorVolts) - s1 >= 0.10 - kMargin &&
         double(Points[3].SensorVolts) - s1 >= 0.15 - kMargin;
}

TAdjustmentTable TAdjustmentTable::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TAdjustmentTable t;
  for (size_t k = 0; k < t.Records.size(); ++k)
    t.Records[k] = TAdjustmentRecord::FromBytes(b.subspan(TAdjustmentRecord::Size * k, TAdjustmentRecord::Size));
  return t;
}

void TAdjustmentTable::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  for (size_t k = 0; k < Records.size(); ++k)
    Records[k].ToBytes(b.subspan(TAdjustmentRecord::Size * k, TAdjustmentRecord::Size));
}

uint32_t TAdjustmentTable::FieldAddress(int k, int n, int f) {
  Q_ASSERT(k >= 0 && k < 24 && n >= 1 && n <= 4 && f >= 0 && f < kPointFields);
  return mem::AdjustmentTable.addr + uint32_t(TAdjustmentRecord::Size) * uint32_t(k) +
         uint32_t(kPointSize) * uint32_t(n - 1) + 4u * uint32_t(f);
}

// ---- TTiltCapacityReduction ----------------------------------------------------------------------------
TTiltCapacityReduction TTiltCapacityReduction::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  return {GetF32(b, 0), GetF32(b, 4)};
}

void TTiltCapacityReduction::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  PutF32(b, 0, PerDegreeLong);
  PutF32(b, 4, PerDegreeCross);
}

// ---- TLoggerTag -----------------------------------------------------------------------------------------
TLoggerTag TLoggerTag::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  return {GetU32(b, 0), b[4]};
}

void TLoggerTag::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  PutU32(b, 0, Value);
  b[4] = Crc;
}

namespace {
uint8_t TagCrc(uint32_t value) {
  std::array<uint8_t, 4> v{};
  PutU32(v, 0, value);
  return Crc8(v.data(), v.size());
}
}  // namespace

TLoggerTag TLoggerTag::Make(uint32_t value) { return {value, TagCrc(value)}; }
bool TLoggerTag::CrcOk() const { return Crc == TagCrc(Value); }

// ---- TDeviceImage ---------------------------------------------------------------------------------------
QString TDeviceImage::CraneNameText() const { return TextFromChars(CraneName); }
void TDeviceImage::SetCraneNameText(const QString& text) { TextToChars(text, CraneName); }

// ---- command mailbox ------------------------------------------------------------------------------------
std::array<uint8_t, 5> SetClockCommand(uint32_t packedTime) {
  std::array<uint8_t, 5> cmd{kCmdSetClock};
  PutU32(cmd, 1, packedTime);
  return cmd;
}

// SetInstrumentClock lives in InstrumentClock.cpp: it is the only piece here that needs the link, and
// keeping it apart lets programs use the records without linking the protocol.

}  // namespace erm
