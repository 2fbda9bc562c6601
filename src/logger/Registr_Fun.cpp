/*
 * Reads the logger's records from the instrument and turns them into data a report can show. Each
 * read fetches raw bytes into a local buffer, decodes them and then applies the pure rules:
 * checksum tests, merging of pending increments, or emptying and sorting of protocol slots. The
 * two protocols also need the working index, whose times decide which records count. A false
 * result means a failed transfer or, for the statistics, a bad checksum as well; rejected protocol
 * records do not make a read fail.
 */
#include "logger/Registr_Fun.h"

#include <algorithm>

#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

// ---- identification texts -----------------------------------------------------------------------------
QString TLoggerIdentity::ItemText(int r) const { return TextFromChars(Item(r)); }
// Item does not check r, which must be 0..19; item 3, for example, occupies bytes 192..255.
void TLoggerIdentity::SetItemText(int r, const QString& text) { TextToChars(text, Item(r)); }
QString TMechanismName::Text() const { return TextFromChars(Chars); }
void TMechanismName::SetText(const QString& text) { TextToChars(text, Chars); }

// ---- pure rules ------------------------------------------------------------------------------------------
bool TagHolds(const TLoggerTag& tag, uint32_t value) { return tag.Value == value && tag.CrcOk(); }

// Changes stats in place without resealing it, so its Crc generally no longer matches afterwards.
// Merging the same increments twice would count them twice.
void MergeIncrements(TMechanismStatistics& stats, const TMechanismIncrements& increments) {
  for (size_t b = 0; b < kLoadBands; ++b) {
    TMechanismBand& band = stats.Bands[b];
    const TMechanismIncrements::Band& inc = increments.Bands[b];
    for (size_t m = 0; m < kMechanisms; ++m) {
      // The sum is formed in 32 bits so that it cannot wrap before the limit is applied: 65000 +
      // 1000 gives 66000 and is stored as 65535.
      band.SwitchCounts[m] = uint16_t(std::min<uint32_t>(uint32_t(band.SwitchCounts[m]) + inc.Counts[m], 0xFFFFu));
      // The limit is the largest value the record's three-byte time field can hold. A stored time
      // of at most 0xFFFFFF plus a 16-bit increment cannot overflow 32 bits.
      band.RunTimes[m] = std::min<uint32_t>(band.RunTimes[m] + inc.Seconds[m], 0xFFFFFFu);
    }
  }
}

namespace {
// Unsigned comparisons throughout: a time is a packed bit field, not a signed number.
bool InPeriod(uint32_t time, uint32_t first, uint32_t last) {
  // Both ends belong to the period. The date test is still needed because a number between the
  // limits may not be a possible date and time.
  return time >= first && time <= last && IsValidPackedDateTime(time);
}
}  // namespace

bool CycleRecordKept(const TCycleRecord& r, const TProtocolIndex& index) {
  // The largest 32-bit value as the upper limit means none at all: a cycle later than the index's
  // LastTime is still kept, unlike a state record.
  return r.CrcOk() && InPeriod(r.Time(), index.FirstTime, 0xFFFFFFFFu);
}

bool StateRecordKept(const TStateRecord& r, const TProtocolIndex& index) {
  return r.CrcOk() && InPeriod(r.Time(), index.FirstTime, index.LastTime);
}

// A rejected slot loses only its time; its other bytes stay and its checksum is not resealed, so
// users must recognise an empty slot by kEmptySlotTime. As the largest unsigned value, that time
// sorts behind the kept records.
void CheckCycleProtocol(std::span<TCycleRecord> records, const TProtocolIndex& index) {
  for (TCycleRecord& r : records)
    if (!CycleRecordKept(r, index)) r.SetTime(kEmptySlotTime);
  OrderByTime(records);
}

void CheckStateProtocol(std::span<TStateRecord> records, const TProtocolIndex& index) {
  for (TStateRecord& r : records)
    if (!StateRecordKept(r, index)) r.SetTime(kEmptySlotTime);
  OrderByTime(records);
}

QString LoadBandLabel(int band) {
  static const char* const labels[kLoadBands] = {"      10-25% ", "      26-50% ", "      51-75% ",
                                                 "     76-100% ", "    101-110% ", "    111-120% ",
                                                 "    121-130% ", "131 и более% "};
  // The blank label has the same width as the real ones, so the columns of a fixed-width report
  // stay aligned.
  if (band < 0 || band >= kLoadBands) return QString(13, u' ');
  return QString::fromUtf8(labels[band]);
}

QString FixedMechanismTitle(int m) {
  switch (m) {
    case 0: return QStringLiteral("Грузовая лебедка");
    case 1: return QStringLiteral("Механизм подъема/опускания стрелы");
    case 2: return QStringLiteral("Механизм телескопирования");
    case 3: return QStringLiteral("Механизм поворота стрелы");
    default: return {};
  }
}

// ---- transfers -------------------------------------------------------------------------------------------
namespace {
// A failed transfer and a wrong tag give the same false. The range must not be longer than
// TLoggerTag::Size, the size of the buffer.
bool ReadTag(const MemRange& at, uint32_t value) {
  std::array<uint8_t, TLoggerTag::Size> b{};
  return ReadMemory(at.addr, b.data(), at.len) && TagHolds(TLoggerTag::FromBytes(b), value);
}

bool ReadIndex(TProtocolIndex& index) {
  std::array<uint8_t, TProtocolIndex::Size> b{};
  if (!ReadMemory(mem::ProtocolIndexWorking.addr, b.data(), mem::ProtocolIndexWorking.len)) return false;
  index = TProtocolIndex::FromBytes(b);
  return true;
}
}  // namespace

// False can also mean that the link failed during one of the reads, not only that a marker is
// wrong.
bool IsLoggerValid() {
  return ReadTag(mem::LoggerAreaMarker, kLoggerAreaMarker) && ReadTag(mem::LoggerLayoutMarker, kLoggerLayoutMarker) &&
         ReadTag(mem::LoggerEndMarker, kLoggerAreaMarker);
}

bool ReadCycleStatistics(TCycleStatistics& dst) {
  std::array<uint8_t, TCycleStatistics::Size> b{};
  if (!ReadMemory(mem::CycleStatistics.addr, b.data(), mem::CycleStatistics.len)) return false;
  // dst is overwritten before its checksum is tested, so after false it may hold a damaged record.
  dst = TCycleStatistics::FromBytes(b);
  return dst.CrcOk();
}

bool ReadMechanismStatistics(TMechanismStatistics& dst, const TLiveBlock& live) {
  std::array<uint8_t, TMechanismStatistics::Size> b{};
  if (!ReadMemory(mem::MechanismStatistics.addr, b.data(), mem::MechanismStatistics.len)) return false;
  dst = TMechanismStatistics::FromBytes(b);
  if (!dst.CrcOk()) return false;  // the pending increments are not even read then
  std::array<uint8_t, TMechanismIncrements::Size> inc{};
  if (!ReadMemory(mem::MechanismIncrements.addr, inc.data(), mem::MechanismIncrements.len)) return false;
  // The checksum has to be tested before this merge, since the merge and the new EndTime change
  // bytes it covers. A caller must not test CrcOk on the result.
  MergeIncrements(dst, TMechanismIncrements::FromBytes(inc));
  dst.EndTime = live.Clock();
  return true;
}

bool ReadCycleProtocol(TCycleProtocol& dst, IProgress* progress) {
  // The range must cover every slot of dst, 20 records of 33 bytes or 660 bytes, because the copy
  // below does not check the buffer's length. dst is left untouched until both reads have
  // succeeded.
  std::vector<uint8_t> b(mem::CycleProtocol.len);
  if (!ReadMemory(mem::CycleProtocol.addr, b.data(), mem::CycleProtocol.len, progress)) return false;
  TProtocolIndex index;
  if (!ReadIndex(index)) return false;
  for (size_t k = 0; k < dst.size(); ++k)
    std::copy_n(b.begin() + ptrdiff_t(k * TCycleRecord::Size), TCycleRecord::Size, dst[k].raw.begin());
  CheckCycleProtocol(dst, index);
  return true;
}

bool ReadStateProtocol(TStateProtocol& dst, int count, IProgress* progress) {
  // Every slot starts out empty, so dst has its full 1900 slots even after a failed read, and
  // those beyond count stay empty through the check and sort last.
  dst.assign(TStateRecord::kSlots, TStateRecord{});
  for (TStateRecord& r : dst) r.SetTime(kEmptySlotTime);
  // A count outside 0..1900 is brought to the nearer end: -5 reads no records, though the index is
  // still fetched, and 100 reads 3000 bytes.
  const size_t n = size_t(std::clamp(count, 0, TStateRecord::kSlots));
  std::vector<uint8_t> b(n * TStateRecord::Size);
  if (n > 0 && !ReadMemory(mem::StateProtocol.addr, b.data(), uint32_t(b.size()), progress)) return false;
  TProtocolIndex index;
  if (!ReadIndex(index)) return false;
  for (size_t k = 0; k < n; ++k)
    std::copy_n(b.begin() + ptrdiff_t(k * TStateRecord::Size), TStateRecord::Size, dst[k].raw.begin());
  CheckStateProtocol(dst, index);
  return true;
}

bool ReadLoggerIdentity(TLoggerIdentity& dst, IProgress* progress) {
  std::array<uint8_t, TLoggerIdentity::Size> b{};
  if (!ReadMemory(mem::LoggerIdentity.addr, b.data(), mem::LoggerIdentity.len, progress)) return false;
  dst = ReadRecord<TLoggerIdentity>(b);
  return true;
}

bool WriteLoggerIdentity(const TLoggerIdentity& src, IProgress* progress) {
  std::array<uint8_t, TLoggerIdentity::Size> b{};
  WriteRecord(src, b);
  return WriteMemory(mem::LoggerIdentity.addr, b.data(), mem::LoggerIdentity.len, progress);
}

bool ReadMechanismName(TMechanismName& dst) {
  std::array<uint8_t, TMechanismName::Size> b{};
  if (!ReadMemory(mem::MechanismName.addr, b.data(), mem::MechanismName.len)) return false;
  dst = ReadRecord<TMechanismName>(b);
  return true;
}

bool WriteMechanismName(const TMechanismName& src) {
  std::array<uint8_t, TMechanismName::Size> b{};
  WriteRecord(src, b);
  return WriteMemory(mem::MechanismName.addr, b.data(), mem::MechanismName.len);
}

QString MechanismTitle(int m) {
  // Any index but 4 goes to the fixed names, which give an empty title outside 0..3. An empty
  // title for 4 may be a blank name or a failed read.
  if (m != kMechanisms - 1) return FixedMechanismTitle(m);
  TMechanismName name;
  return ReadMechanismName(name) ? name.Text() : QString();
}

// Costs one transfer, for the fifth title; if it fails, the other four are still filled in.
std::array<QString, kMechanisms> MechanismTitles() {
  std::array<QString, kMechanisms> titles;
  for (int m = 0; m < kMechanisms; ++m) titles[size_t(m)] = MechanismTitle(m);
  return titles;
}

}  // namespace erm
