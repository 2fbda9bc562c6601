/*
 * Lays out the instrument's address space as constants of start, length and label, so that a
 * transfer can take both its address and its size from one entry. Many ranges begin exactly where
 * another ends, so a changed length or address has to be checked against the neighbours. Others
 * overlap: the image ranges span whole areas, and some entries name a part of a larger range. The
 * table itself checks none of this.
 */
#pragma once
// Every range of instrument memory the program touches, in one table. Code names the range, never
// the address, so no address literal appears twice.
#include <cstdint>

namespace erm {

struct MemRange {
  uint32_t addr;
  uint32_t len;
  const char* name;
  // For AdjustmentTable this is 0x7004 + 1920 (0x780) = 0x7784, the address of CraneFlags. The end
  // is exclusive, so a byte belongs to the range while its address is below it.
  constexpr uint32_t end() const { return addr + len; }  // one past the last byte
};

namespace mem {
// low memory
inline constexpr MemRange Probe{0x000000, 1, "probe byte"};
inline constexpr MemRange SimulatorSwitch{0x000081, 1, "simulator switch"};
inline constexpr MemRange LiveBlock{0x000082, 58, "TLiveBlock"};
// The first 20 bytes of LiveBlock, 0x82 to 0x95, so a write here changes what a read of the live
// block covers.
inline constexpr MemRange SimulatedInputs{0x000082, 20, "simulated sensor inputs"};
inline constexpr MemRange MechanismIncrements{0x000200, 161, "TMechanismIncrements"};
// Same length as ProtocolIndexStored in the logger area; the two must change together.
inline constexpr MemRange ProtocolIndexWorking{0x0002A1, 21, "TProtocolIndex (working copy)"};
inline constexpr MemRange TelescopingSupport{0x006FF0, 1, "TelescopingSupport"};

// adjustment area
inline constexpr MemRange DataVersion{0x007000, 4, "data-version signature"};
inline constexpr MemRange AdjustmentTable{0x007004, 1920, "TAdjustmentTable"};
inline constexpr MemRange CraneFlags{0x007784, 2, "CraneFlags"};
inline constexpr MemRange CraneConfig{0x007786, 29, "TCraneConfig"};
inline constexpr MemRange ModeTable{0x0077A3, 1490, "TModeTable"};
// The first byte of ModeTable under a name of its own, so that the count can be written apart from
// the records.
inline constexpr MemRange ModeRecordCount{0x0077A3, 1, "RecordCount"};
inline constexpr MemRange LengthCalibration{0x007D75, 28, "TSensorCalibration boom length"};
inline constexpr MemRange AzimuthCalibration{0x007D91, 28, "TSensorCalibration azimuth"};
inline constexpr MemRange WindCalibration{0x007DAD, 28, "TSensorCalibration wind"};
inline constexpr MemRange TiltLongCalibration{0x007DC9, 28, "TSensorCalibration longitudinal tilt"};
inline constexpr MemRange TiltCrossCalibration{0x007DE5, 28, "TSensorCalibration transverse tilt"};
inline constexpr MemRange PowerLineCodes{0x007E01, 20, "PowerLineCodes"};
inline constexpr MemRange CraneName{0x007E15, 32, "crane name"};
// Not adjacent to the crane name, which ends at 0x7E35: the 8 bytes between belong to no named
// field but still travel with both adjustment images.
inline constexpr MemRange CutOffDelays{0x007E3D, 2, "CutOffDelays"};
inline constexpr MemRange TiltCapacityReduction{0x007E45, 8, "TiltCapacityReduction"};
inline constexpr MemRange RailwaySettings{0x007EAD, 9, "TRailwaySettings"};
inline constexpr MemRange TelescopingCapacity{0x007EB6, 4, "TelescopingCapacity"};
inline constexpr MemRange FastLiftCapacity{0x007EBA, 4, "FastLiftCapacity"};
inline constexpr MemRange WeightIndication{0x007EBE, 1, "WeightIndication"};
inline constexpr MemRange LengthMethodSelector{0x007EBF, 1, "LengthMethodSelector"};
inline constexpr MemRange LengthPointReadings{0x007EC0, 96, "LengthPointReadings"};  // 24 floats
inline constexpr MemRange PowerLineStartRange{0x007F22, 1, "PowerLineStartRange"};
inline constexpr MemRange TiltCutOff{0x007F23, 1, "TiltCutOff"};
// The last byte covered is 0x7FFE, since 0x7000 + 4095 = 0x7FFF is the exclusive end.
inline constexpr MemRange AdjustmentImageSave{0x007000, 4095, "adjustment image (save)"};
// Ends at 0x7F40, 191 bytes before the saved image does, yet past the last named field, TiltCutOff
// at 0x7F23. A file of 4095 bytes therefore passes the length check of a 3904-byte restore, while
// one cut below 3904 is refused.
inline constexpr MemRange AdjustmentImageRestore{0x007000, 3904, "adjustment image (restore)"};

// data logger area
inline constexpr MemRange LoggerAreaMarker{0x030000, 5, "TLoggerTag AreaMarker"};
inline constexpr MemRange LoggerLayoutMarker{0x030005, 5, "TLoggerTag LayoutMarker"};
inline constexpr MemRange LoggerIdentity{0x03000A, 1280, "TLoggerIdentity"};
inline constexpr MemRange MechanismName{0x030542, 32, "MechanismName"};
inline constexpr MemRange LoggerTag{0x030562, 5, "TLoggerTag"};
inline constexpr MemRange LoggerTag2{0x030567, 5, "TLoggerTag (second)"};
inline constexpr MemRange CycleStatistics{0x03056C, 85, "TCycleStatistics"};
inline constexpr MemRange CycleStatistics2{0x0305C1, 85, "TCycleStatistics (second slot)"};
inline constexpr MemRange MechanismStatistics{0x030616, 209, "TMechanismStatistics"};
inline constexpr MemRange MechanismStatistics2{0x0306E7, 209, "TMechanismStatistics (second slot)"};
inline constexpr MemRange ProtocolIndexStored{0x0307B8, 21, "TProtocolIndex (stored copy)"};
inline constexpr MemRange CycleProtocol{0x0307D2, 660, "CycleProtocol"};
// 57000 bytes are 0xDEA8, so the range ends at 0x3EBA2, exactly where LoggerEndMarker starts; a
// different length would run into the marker or leave a gap before it.
inline constexpr MemRange StateProtocol{0x030CFA, 57000, "StateProtocol"};
inline constexpr MemRange LoggerEndMarker{0x03EBA2, 5, "TLoggerTag AreaMarker (end)"};
// Covers 0x30000 to 0x3FFFF, thus every logger range above and the unnamed bytes after the end
// marker.
inline constexpr MemRange LoggerImage{0x030000, 65536, "logger image"};

// command mailbox
inline constexpr MemRange CommandMailbox{0x1F00A0, 6, "command mailbox"};

// whole address space of the instrument
inline constexpr uint32_t kMemorySize = 0x200000;
}  // namespace mem

// Data-version signatures at 0x7000.
inline constexpr uint32_t kDataVersionCurrent = 0x55AA0405;  // what this program writes
// Numerically greater than the current signature although its layout is older, so signatures can
// be compared for equality only, not by order.
inline constexpr uint32_t kDataVersionOld = 0x55AA0504;      // older layout of the force readings
inline constexpr uint32_t kDataVersionAlt = 0x55AA0406;      // accepted when connecting

// Mailbox command codes.
inline constexpr uint8_t kCmdSetClock = 0x0A;
inline constexpr uint8_t kCmdPowerLineRange = 0x0F;

}  // namespace erm
