#pragma once
// Record layouts of the data logger area (0x30000..0x3FFFF) and its two low-memory blocks.
// The bytes the instrument keeps for itself are carried in each record's raw array and covered by
// its checksum, so a record read and written back is unchanged.
#include <array>
#include <cstdint>

#include "link/Bytes.h"

namespace erm {

inline constexpr int kLoadBands = 8;
inline constexpr int kMechanisms = 5;
inline constexpr uint32_t kEmptySlotTime = 0xFFFFFFFF;  // PC-side marker of an empty protocol slot

struct TCycleStatistics {  // 85 bytes
  uint32_t StartTime = 0;
  std::array<uint16_t, kLoadBands> CycleCounts{};
  std::array<uint32_t, kLoadBands> LoadTimes{};  // 24-bit seconds
  std::array<float, kLoadBands> LiftedLoads{};   // t
  float CharacteristicNumber = 0;
  uint32_t EndTime = 0;
  uint8_t Crc = 0;
  static constexpr size_t Size = 85;
  static TCycleStatistics FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;  // writes Crc as stored; call SealCrc first to make it right
  void SealCrc();
  bool CrcOk() const;
};

struct TMechanismBand {  // 25 bytes
  std::array<uint16_t, kMechanisms> SwitchCounts{};
  std::array<uint32_t, kMechanisms> RunTimes{};  // 24-bit seconds
};

struct TMechanismStatistics {  // 209 bytes
  uint32_t StartTime = 0;
  std::array<TMechanismBand, kLoadBands> Bands{};
  uint32_t EndTime = 0;
  uint8_t Crc = 0;
  static constexpr size_t Size = 209;
  static TMechanismStatistics FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;
  void SealCrc();
  bool CrcOk() const;
};

struct TMechanismIncrements {  // 161 bytes at 0x200
  struct Band {
    std::array<uint16_t, kMechanisms> Counts{};
    std::array<uint16_t, kMechanisms> Seconds{};
  };
  std::array<Band, kLoadBands> Bands{};
  uint8_t Trailing = 0;  // not interpreted
  static constexpr size_t Size = 161;
  static TMechanismIncrements FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;
};

struct TProtocolIndex {  // 21 bytes
  uint32_t FirstTime = 0;
  uint32_t Word1 = 0;
  uint32_t LastTime = 0;
  uint32_t Word3 = 0;
  uint32_t Word4 = 0;
  uint8_t Crc = 0;
  static constexpr size_t Size = 21;
  static TProtocolIndex FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;
  void SealCrc();
};

struct TCycleRecord {  // 33 bytes
  std::array<uint8_t, 33> raw{};
  static constexpr size_t Size = 33;
  static constexpr int kSlots = 20;
  uint32_t Time() const { return GetU32(raw, 0); }
  void SetTime(uint32_t t) { PutU32(raw, 0, t); }
  uint8_t LoadPercent() const { return raw[14]; }
  void SetLoadPercent(uint8_t v) { raw[14] = v; }
  uint16_t Outreach() const { return GetU16(raw, 22); }  // CompactFloat, m
  void SetOutreach(uint16_t compact) { PutU16(raw, 22, compact); }
  uint16_t Duration() const { return GetU16(raw, 28); }  // s
  void SetDuration(uint16_t s) { PutU16(raw, 28, s); }
  uint8_t Crc() const { return raw[32]; }
  void SealCrc();
  bool CrcOk() const;
};

struct TStateRecord {  // 30 bytes
  std::array<uint8_t, 30> raw{};
  static constexpr size_t Size = 30;
  static constexpr int kSlots = 1900;
  static constexpr uint8_t kEventCycleStart = 4;
  static constexpr uint8_t kEventCycleEnd = 5;
  uint32_t Time() const { return GetU32(raw, 0); }
  void SetTime(uint32_t t) { PutU32(raw, 0, t); }
  uint8_t LoadPercent() const { return raw[14]; }
  void SetLoadPercent(uint8_t v) { raw[14] = v; }
  uint16_t BoomLength() const { return GetU16(raw, 20); }  // CompactFloat, m
  void SetBoomLength(uint16_t compact) { PutU16(raw, 20, compact); }
  uint16_t Outreach() const { return GetU16(raw, 22); }  // CompactFloat, m
  void SetOutreach(uint16_t compact) { PutU16(raw, 22, compact); }
  uint8_t Event() const { return raw[28]; }
  void SetEvent(uint8_t e) { raw[28] = e; }
  uint8_t Crc() const { return raw[29]; }
  void SealCrc();
  bool CrcOk() const;
};

inline constexpr int kIdentityItems = 20;
inline constexpr int kIdentityFieldSize = 64;

}  // namespace erm
