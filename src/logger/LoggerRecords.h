#pragma once
// Record layouts of the data logger area (0x30000..0x3FFFF) and its two low-memory blocks.
// The bytes the instrument keeps for itself are carried in each record's raw array and covered by
// its checksum, so a record read and written back is unchanged.
#include <array>
#include <cstdint>

#include "link/Bytes.h"
#include "link/Fields.h"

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
  static constexpr auto Fields() {
    using R = TCycleStatistics;
    return std::tuple{Field("StartTime", 0, &R::StartTime),
                      Array("CycleCounts", 4, &R::CycleCounts),
                      Array("LoadTimes", 20, &R::LoadTimes, FieldType::U24),  // a sum past 24 bits stays at the largest time
                      Array("LiftedLoads", 44, &R::LiftedLoads),
                      Field("CharacteristicNumber", 76, &R::CharacteristicNumber),
                      Field("EndTime", 80, &R::EndTime),
                      Field("Crc", 84, &R::Crc)};
  }
  static TCycleStatistics FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;  // writes Crc as stored; call SealCrc first to make it right
  void SealCrc();
  bool CrcOk() const;
};

struct TMechanismBand {  // 25 bytes
  std::array<uint16_t, kMechanisms> SwitchCounts{};
  std::array<uint32_t, kMechanisms> RunTimes{};  // 24-bit seconds
  static constexpr size_t Size = 25;
  static constexpr auto Fields() {
    using R = TMechanismBand;
    return std::tuple{Array("SwitchCounts", 0, &R::SwitchCounts), Array("RunTimes", 10, &R::RunTimes, FieldType::U24)};
  }
};

struct TMechanismStatistics {  // 209 bytes
  uint32_t StartTime = 0;
  std::array<TMechanismBand, kLoadBands> Bands{};
  uint32_t EndTime = 0;
  uint8_t Crc = 0;
  static constexpr size_t Size = 209;
  static constexpr auto Fields() {
    using R = TMechanismStatistics;
    return std::tuple{Field("StartTime", 0, &R::StartTime), Records("Bands", 4, &R::Bands),
                      Field("EndTime", 204, &R::EndTime), Field("Crc", 208, &R::Crc)};
  }
  static TMechanismStatistics FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;
  void SealCrc();
  bool CrcOk() const;
};

struct TMechanismIncrements {  // 161 bytes at 0x200
  struct Band {
    std::array<uint16_t, kMechanisms> Counts{};
    std::array<uint16_t, kMechanisms> Seconds{};
    static constexpr size_t Size = 20;
    static constexpr auto Fields() {
      return std::tuple{Array("Counts", 0, &Band::Counts), Array("Seconds", 10, &Band::Seconds)};
    }
  };
  std::array<Band, kLoadBands> Bands{};
  uint8_t Trailing = 0;  // not interpreted
  static constexpr size_t Size = 161;
  static constexpr auto Fields() {
    using R = TMechanismIncrements;
    return std::tuple{Records("Bands", 0, &R::Bands), Field("Trailing", 160, &R::Trailing)};
  }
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
  static constexpr auto Fields() {
    using R = TProtocolIndex;
    return std::tuple{Field("FirstTime", 0, &R::FirstTime), Field("Word1", 4, &R::Word1),
                      Field("LastTime", 8, &R::LastTime),   Field("Word3", 12, &R::Word3),
                      Field("Word4", 16, &R::Word4),         Field("Crc", 20, &R::Crc)};
  }
  static TProtocolIndex FromBytes(ConstBytes b);
  void ToBytes(Bytes b) const;
  void SealCrc();
};

// The protocol records keep all their bytes, as the instrument's own are covered by the checksum;
// the fields the PC reads are described once and read from and written to the raw bytes.
template <size_t N>
struct TRawRecord : TRawBytes<N> {
  static constexpr TFieldDesc kCrc{"Crc", uint32_t(N - 1), FieldType::U8, 1};
  uint8_t Crc() const { return this->raw[N - 1]; }
  void SealCrc();
  bool CrcOk() const;
};

struct TCycleRecord : TRawRecord<33> {
  static constexpr int kSlots = 20;
  static constexpr TFieldDesc kTime{"Time", 0, FieldType::U32, 4};
  static constexpr TFieldDesc kLoadPercent{"LoadPercent", 14, FieldType::U8, 1};
  static constexpr TFieldDesc kOutreach{"Outreach", 22, FieldType::U16, 2};  // CompactFloat, m
  static constexpr TFieldDesc kDuration{"Duration", 28, FieldType::U16, 2};  // s
  uint32_t Time() const { return Get<uint32_t>(kTime); }
  void SetTime(uint32_t t) { Put(kTime, t); }
  uint8_t LoadPercent() const { return Get<uint8_t>(kLoadPercent); }
  void SetLoadPercent(uint8_t v) { Put(kLoadPercent, v); }
  uint16_t Outreach() const { return Get<uint16_t>(kOutreach); }
  void SetOutreach(uint16_t compact) { Put(kOutreach, compact); }
  uint16_t Duration() const { return Get<uint16_t>(kDuration); }
  void SetDuration(uint16_t s) { Put(kDuration, s); }
};

struct TStateRecord : TRawRecord<30> {
  static constexpr int kSlots = 1900;
  static constexpr uint8_t kEventCycleStart = 4;
  static constexpr uint8_t kEventCycleEnd = 5;
  static constexpr TFieldDesc kTime{"Time", 0, FieldType::U32, 4};
  static constexpr TFieldDesc kLoadPercent{"LoadPercent", 14, FieldType::U8, 1};
  static constexpr TFieldDesc kBoomLength{"BoomLength", 20, FieldType::U16, 2};  // CompactFloat, m
  static constexpr TFieldDesc kOutreach{"Outreach", 22, FieldType::U16, 2};      // CompactFloat, m
  static constexpr TFieldDesc kEvent{"Event", 28, FieldType::U8, 1};
  uint32_t Time() const { return Get<uint32_t>(kTime); }
  void SetTime(uint32_t t) { Put(kTime, t); }
  uint8_t LoadPercent() const { return Get<uint8_t>(kLoadPercent); }
  void SetLoadPercent(uint8_t v) { Put(kLoadPercent, v); }
  uint16_t BoomLength() const { return Get<uint16_t>(kBoomLength); }
  void SetBoomLength(uint16_t compact) { Put(kBoomLength, compact); }
  uint16_t Outreach() const { return Get<uint16_t>(kOutreach); }
  void SetOutreach(uint16_t compact) { Put(kOutreach, compact); }
  uint8_t Event() const { return Get<uint8_t>(kEvent); }
  void SetEvent(uint8_t e) { Put(kEvent, e); }
};

inline constexpr int kIdentityItems = 20;
inline constexpr int kIdentityFieldSize = 64;

}  // namespace erm
