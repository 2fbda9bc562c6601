#include "logger/LoggerRecords.h"

#include <QtGlobal>

#include "link/Crc8.h"
#include "link/Encodings.h"

namespace erm {

namespace {
void CheckSize(size_t have, size_t need) {
  Q_ASSERT(have >= need);
  Q_UNUSED(have);
  Q_UNUSED(need);
}

// Every logger checksum covers the record's bytes up to the checksum byte, which is the last one.
template <typename Record>
uint8_t CrcOfRecord(const Record& r) {
  std::array<uint8_t, Record::Size> b{};
  r.ToBytes(b);
  return Crc8(b.data(), Record::Size - 1);
}

constexpr size_t kMechanismBandSize = 25;
constexpr size_t kIncrementBandSize = 20;
}  // namespace

// ---- TCycleStatistics -----------------------------------------------------------------------------------
TCycleStatistics TCycleStatistics::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TCycleStatistics s;
  s.StartTime = GetU32(b, 0);
  for (size_t i = 0; i < kLoadBands; ++i) {
    s.CycleCounts[i] = GetU16(b, 4 + 2 * i);
    s.LoadTimes[i] = GetU24(b, 20 + 3 * i);
    s.LiftedLoads[i] = GetF32(b, 44 + 4 * i);
  }
  s.CharacteristicNumber = GetF32(b, 76);
  s.EndTime = GetU32(b, 80);
  s.Crc = b[84];
  return s;
}

void TCycleStatistics::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  PutU32(b, 0, StartTime);
  for (size_t i = 0; i < kLoadBands; ++i) {
    PutU16(b, 4 + 2 * i, CycleCounts[i]);
    Pack24(LoadTimes[i], b.subspan(20 + 3 * i, 3));  // a sum past 24 bits stays at the largest time
    PutF32(b, 44 + 4 * i, LiftedLoads[i]);
  }
  PutF32(b, 76, CharacteristicNumber);
  PutU32(b, 80, EndTime);
  b[84] = Crc;
}

void TCycleStatistics::SealCrc() { Crc = CrcOfRecord(*this); }
bool TCycleStatistics::CrcOk() const { return Crc == CrcOfRecord(*this); }

// ---- TMechanismStatistics -------------------------------------------------------------------------------
TMechanismStatistics TMechanismStatistics::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TMechanismStatistics s;
  s.StartTime = GetU32(b, 0);
  for (size_t band = 0; band < kLoadBands; ++band) {
    const size_t base = 4 + kMechanismBandSize * band;
    for (size_t m = 0; m < kMechanisms; ++m) {
      s.Bands[band].SwitchCounts[m] = GetU16(b, base + 2 * m);
      s.Bands[band].RunTimes[m] = GetU24(b, base + 10 + 3 * m);
    }
  }
  s.EndTime = GetU32(b, 204);
  s.Crc = b[208];
  return s;
}

void TMechanismStatistics::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  PutU32(b, 0, StartTime);
  for (size_t band = 0; band < kLoadBands; ++band) {
    const size_t base = 4 + kMechanismBandSize * band;
    for (size_t m = 0; m < kMechanisms; ++m) {
      PutU16(b, base + 2 * m, Bands[band].SwitchCounts[m]);
      Pack24(Bands[band].RunTimes[m], b.subspan(base + 10 + 3 * m, 3));
    }
  }
  PutU32(b, 204, EndTime);
  b[208] = Crc;
}

void TMechanismStatistics::SealCrc() { Crc = CrcOfRecord(*this); }
bool TMechanismStatistics::CrcOk() const { return Crc == CrcOfRecord(*this); }

// ---- TMechanismIncrements -------------------------------------------------------------------------------
TMechanismIncrements TMechanismIncrements::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TMechanismIncrements inc;
  for (size_t band = 0; band < kLoadBands; ++band) {
    const size_t base = kIncrementBandSize * band;
    for (size_t m = 0; m < kMechanisms; ++m) {
      inc.Bands[band].Counts[m] = GetU16(b, base + 2 * m);
      inc.Bands[band].Seconds[m] = GetU16(b, base + 10 + 2 * m);
    }
  }
  inc.Trailing = b[160];
  return inc;
}

void TMechanismIncrements::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  for (size_t band = 0; band < kLoadBands; ++band) {
    const size_t base = kIncrementBandSize * band;
    for (size_t m = 0; m < kMechanisms; ++m) {
      PutU16(b, base + 2 * m, Bands[band].Counts[m]);
      PutU16(b, base + 10 + 2 * m, Bands[band].Seconds[m]);
    }
  }
  b[160] = Trailing;
}

// ---- TProtocolIndex -------------------------------------------------------------------------------------
TProtocolIndex TProtocolIndex::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  TProtocolIndex p;
  p.FirstTime = GetU32(b, 0);
  p.Word1 = GetU32(b, 4);
  p.LastTime = GetU32(b, 8);
  p.Word3 = GetU32(b, 12);
  p.Word4 = GetU32(b, 16);
  p.Crc = b[20];
  return p;
}

void TProtocolIndex::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  PutU32(b, 0, FirstTime);
  PutU32(b, 4, Word1);
  PutU32(b, 8, LastTime);
  PutU32(b, 12, Word3);
  PutU32(b, 16, Word4);
  b[20] = Crc;
}

void TProtocolIndex::SealCrc() { Crc = CrcOfRecord(*this); }

// ---- protocol records: the instrument's own bytes are covered by the checksum too ----------------------
void TCycleRecord::SealCrc() { raw[32] = Crc8(raw.data(), 32); }
bool TCycleRecord::CrcOk() const { return raw[32] == Crc8(raw.data(), 32); }

void TStateRecord::SealCrc() { raw[29] = Crc8(raw.data(), 29); }
bool TStateRecord::CrcOk() const { return raw[29] == Crc8(raw.data(), 29); }

}  // namespace erm
