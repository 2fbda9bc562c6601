#pragma once
// Reading the data logger: the validity tags, the statistics with the instrument's pending
// increments merged in, the two protocols checked against their index and put in time order, and the
// identification texts. The checks and the ordering are pure functions over records, so the reports
// and the tests use them without a link; the Read* operations add the transfers.
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "link/DeviceImage.h"
#include "link/Fields.h"
#include "link/Progress.h"
#include "logger/LoggerRecords.h"

namespace erm {

// ---- identification texts -----------------------------------------------------------------------------
// Twenty fixed-length character fields of 64 bytes at 0x3000A, one per item of the identity dialog.
struct TLoggerIdentity {
  std::array<uint8_t, kIdentityItems * kIdentityFieldSize> Items{};
  static constexpr size_t Size = kIdentityItems * kIdentityFieldSize;
  static constexpr auto Fields() { return std::tuple{Field("Items", 0, &TLoggerIdentity::Items)}; }

  Bytes Item(int r) { return Bytes(Items).subspan(size_t(r) * kIdentityFieldSize, kIdentityFieldSize); }
  ConstBytes Item(int r) const {
    return ConstBytes(Items).subspan(size_t(r) * kIdentityFieldSize, kIdentityFieldSize);
  }
  QString ItemText(int r) const;
  void SetItemText(int r, const QString& text);
};

// The name of the fifth controlled mechanism, 32 bytes at 0x30542.
struct TMechanismName {
  std::array<uint8_t, 32> Chars{};
  static constexpr size_t Size = 32;
  static constexpr auto Fields() { return std::tuple{Field("Chars", 0, &TMechanismName::Chars)}; }

  QString Text() const;
  void SetText(const QString& text);
};

using TCycleProtocol = std::array<TCycleRecord, TCycleRecord::kSlots>;
using TStateProtocol = std::vector<TStateRecord>;  // TStateRecord::kSlots slots

// ---- pure rules ------------------------------------------------------------------------------------------
// A tag is good when it holds value and its checksum matches.
bool TagHolds(const TLoggerTag& tag, uint32_t value);

// Adds the pending counts and times to the statistics: counts stop at 0xFFFF, times at 0xFFFFFF.
void MergeIncrements(TMechanismStatistics& stats, const TMechanismIncrements& increments);

// A protocol record is kept when its checksum matches, its time is a valid date not older than the
// index's FirstTime and (state records only) not newer than its LastTime; any other slot is emptied
// (Time = kEmptySlotTime). Then the slots are put in time order.
void CheckCycleProtocol(std::span<TCycleRecord> records, const TProtocolIndex& index);
void CheckStateProtocol(std::span<TStateRecord> records, const TProtocolIndex& index);
// The rule of those checks for one record (the instrument overwrites the slots the PC would empty).
bool CycleRecordKept(const TCycleRecord& r, const TProtocolIndex& index);
bool StateRecordKept(const TStateRecord& r, const TProtocolIndex& index);

// Time order as unsigned numbers, by exchanging neighbours only when the first is later: records of
// equal time keep their order and the empty slots end up last.
template <class Record>
void OrderByTime(std::span<Record> records) {
  for (size_t end = records.size(); end > 1;) {
    size_t lastSwap = 0;
    for (size_t i = 1; i < end; ++i) {
      if (records[i - 1].Time() > records[i].Time()) {
        std::swap(records[i - 1], records[i]);
        lastSwap = i;
      }
    }
    end = lastSwap;
  }
}

// Report label of a load band (13 characters), 13 spaces for any other index.
QString LoadBandLabel(int band);
// The names of mechanisms 0..3; the fifth is named by the logger itself.
QString FixedMechanismTitle(int m);

// ---- transfers -------------------------------------------------------------------------------------------
// The three tags at 0x30000, 0x30005 and 0x3EBA2, in this order, stopping at the first bad one.
bool IsLoggerValid();
// The cycle statistics; false when the read failed or the checksum does not match.
bool ReadCycleStatistics(TCycleStatistics& dst);
// The mechanism statistics with the increments at 0x200 merged in and EndTime replaced by the
// instrument's present time (live offset 30 as last polled).
bool ReadMechanismStatistics(TMechanismStatistics& dst, const TLiveBlock& live);
// The 20 cycle slots and the working protocol index (its checksum is not tested), checked and ordered.
bool ReadCycleProtocol(TCycleProtocol& dst, IProgress* progress);
// The first `count` state slots (the rest count as empty) and the working index, checked and ordered.
bool ReadStateProtocol(TStateProtocol& dst, int count, IProgress* progress);
// The twenty identification texts, with progress; false when the transfer failed.
bool ReadLoggerIdentity(TLoggerIdentity& dst, IProgress* progress);
bool WriteLoggerIdentity(const TLoggerIdentity& src, IProgress* progress);
bool ReadMechanismName(TMechanismName& dst);
bool WriteMechanismName(const TMechanismName& src);
// The mechanism's title; the fifth is read from the instrument each time, empty when that fails.
QString MechanismTitle(int m);
std::array<QString, kMechanisms> MechanismTitles();

}  // namespace erm
