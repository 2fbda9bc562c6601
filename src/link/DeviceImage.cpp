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


// ---- CraneFlags -----------------------------------------------------------------------------------------
CraneType CraneTypeOf(uint16_t flags) {
  if (flags & CraneFlags::TelescopicBoom) return CraneType::TelescopicJib;
  if (flags & CraneFlags::BoomCrane) return CraneType::FixedJib;
  return CraneType::PipeLayer;
}

// ---- TModeRecord / TModeTable ---------------------------------------------------------------------------
bool IsValidModeNo(int modeNo) { return (modeNo >= 1 && modeNo <= 7) || (modeNo >= 11 && modeNo <= 17); }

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

// ---- TAdjustmentTable -----------------------------------------------------------------------------------
namespace {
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

uint32_t TAdjustmentTable::FieldAddress(int k, int n, int f) {
  Q_ASSERT(k >= 0 && k < 24 && n >= 1 && n <= 4 && f >= 0 && f < kPointFields);
  static constexpr auto point = FieldDescs<TAdjustmentPoint>();
  return erm::FieldAddress(mem::AdjustmentTable, point[size_t(f)],
                      uint32_t(k) * uint32_t(TAdjustmentRecord::Size / TAdjustmentPoint::Size) + uint32_t(n - 1),
                      uint32_t(TAdjustmentPoint::Size));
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
