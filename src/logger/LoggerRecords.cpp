#include "logger/LoggerRecords.h"

#include <QtGlobal>

#include "link/Crc8.h"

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
}  // namespace

// The statistics records and the index are read and written from their field descriptions; a
// record written back is byte-equal to the one read, its checksum byte included.
TCycleStatistics TCycleStatistics::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  return ReadRecord<TCycleStatistics>(b);
}
void TCycleStatistics::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  WriteRecord(*this, b);
}
void TCycleStatistics::SealCrc() { Crc = CrcOfRecord(*this); }
bool TCycleStatistics::CrcOk() const { return Crc == CrcOfRecord(*this); }

TMechanismStatistics TMechanismStatistics::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  return ReadRecord<TMechanismStatistics>(b);
}
void TMechanismStatistics::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  WriteRecord(*this, b);
}
void TMechanismStatistics::SealCrc() { Crc = CrcOfRecord(*this); }
bool TMechanismStatistics::CrcOk() const { return Crc == CrcOfRecord(*this); }

TMechanismIncrements TMechanismIncrements::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  return ReadRecord<TMechanismIncrements>(b);
}
void TMechanismIncrements::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  WriteRecord(*this, b);
}

TProtocolIndex TProtocolIndex::FromBytes(ConstBytes b) {
  CheckSize(b.size(), Size);
  return ReadRecord<TProtocolIndex>(b);
}
void TProtocolIndex::ToBytes(Bytes b) const {
  CheckSize(b.size(), Size);
  WriteRecord(*this, b);
}
void TProtocolIndex::SealCrc() { Crc = CrcOfRecord(*this); }

// ---- protocol records: the instrument's own bytes are covered by the checksum too ----------------------
template <size_t N>
void TRawRecord<N>::SealCrc() { this->raw[N - 1] = Crc8(this->raw.data(), N - 1); }
template <size_t N>
bool TRawRecord<N>::CrcOk() const { return this->raw[N - 1] == Crc8(this->raw.data(), N - 1); }
template struct TRawRecord<TCycleRecord::Size>;
template struct TRawRecord<TStateRecord::Size>;

}  // namespace erm
