#pragma once
// The configuration blocks as the configuration dialogs see them: the crane setup held in the flag
// word, the cut-off delays in tenths of a second, the input codes behind the sensor wiring lists, the
// railway crane sectors and the load weight indication byte, with the transfers each dialog makes.
// Qt Core only; the dialogs call these and keep no record logic of their own.
#include <array>
#include <cstdint>

#include "link/DeviceImage.h"

namespace erm {

// ---- the crane half of the configuration --------------------------------------------------------------

enum class AuxForceSensor { None, HoistForce, RodPressure };

// What the crane configuration dialog shows of CraneFlags.
struct TCraneSetup {
  CraneType type = CraneType::PipeLayer;
  bool forceInStay = false;
  bool azimuthSensor = false;
  bool tiltSensor = false;
  bool powerLineSensor = false;
  bool windSensor = false;
  bool hookLimiter = false;
  bool cutOffBoomOverCab = false;
  bool cutOffMinOutreach = false;
  bool cutOffMaxOutreach = false;
  bool cutOffSensorFault = false;
  AuxForceSensor aux = AuxForceSensor::None;
};

// TelescopicBoom alone counts as a telescopic crane; AuxIsHoistForce counts only with AuxForceUsed.
TCraneSetup CraneSetupOf(uint16_t flags);
// flags with the setup's bits. A telescopic crane gets BoomCrane as well; AuxIsHoistForce is set
// whenever the rod pressure sensor is not chosen, also with no auxiliary sensor (what the instrument
// has always been given). HighModeNumbers and PowerLineAutoRangeOff keep their values.
uint16_t WithCraneSetup(uint16_t flags, const TCraneSetup& setup);

// Cut-off delays are entered in seconds and stored in tenths (their range is the fields' own:
// kCutOffDelayRule).
// Tenths of a second, halves away from zero like the shown text ("0.3 c" for 0.25 s stores 3);
// noise below a millionth of a tenth is dropped first, so 0.35 typed stores 4 as it shows "0.4".
uint8_t DelayTenths(long double seconds);

// The five writes of the crane configuration, in this order: TCraneConfig, CraneFlags, CutOffDelays,
// TelescopingCapacity, FastLiftCapacity, each whole and without a progress bar. Every write is made
// even after one failed (a failure sets LinkLost, which the session tells as a lost link); false when one failed.
bool WriteCraneConfiguration(const TDeviceImage& image);

// ---- the sensor wiring half -----------------------------------------------------------------------------

// Items of the input lists: "An 0".."An 7" (0-7), "Vref" (8), "GND" (9).
inline constexpr int kInputItemCount = 10;
inline constexpr int kInputItemVref = 8;
inline constexpr int kInputItemGnd = 9;
inline constexpr uint8_t kInputCodeVref = 14;
inline constexpr uint8_t kInputCodeGnd = 15;

// 14 shows "Vref", 0-8 the same item (so an 8 shows "Vref" too), any other code "GND".
int InputItemOfCode(uint8_t code);
// "Vref" is 14, "GND" 15, "An n" is n; an item outside the list counts as "GND".
uint8_t InputCodeOfItem(int item);
inline int PlusItemOf(uint8_t pair) { return InputItemOfCode(pair & 0x0F); }
inline int MinusItemOf(uint8_t pair) { return InputItemOfCode(uint8_t(pair >> 4)); }
// The input-pair byte: [+] code in bits 0-3, [-] code in bits 4-7.
inline uint8_t InputPairByte(int plusItem, int minusItem) {
  return uint8_t(InputCodeOfItem(plusItem) | (InputCodeOfItem(minusItem) << 4));
}

// The eight input-pair bytes of TCraneConfig in the order of the wiring rows: boom length, outreach,
// force, rod pressure, azimuth, longitudinal tilt, transverse tilt, reference voltage.
inline constexpr int kInputPairCount = 8;
std::array<uint8_t, kInputPairCount> InputPairsOf(const TCraneConfig& config);
void SetInputPairs(TCraneConfig& config, const std::array<uint8_t, kInputPairCount>& pairs);

// TCraneConfig (29 bytes at 0x7786) from the instrument into the image, without a progress bar; the
// image keeps what it held when the read fails.
bool ReadCraneConfig(TDeviceImage& image);
bool WriteCraneConfig(const TDeviceImage& image);

// ---- railway crane --------------------------------------------------------------------------------------

inline constexpr uint8_t kModeChoiceOn = 1;
inline constexpr uint8_t kModeChoiceOff = 0;
inline constexpr uint8_t kNoRailwayBlock = 0xFF;

// The other three boundaries of a sector whose upper right boundary is at angle (degrees, clockwise
// from the track): upper left 360 - angle, lower left angle + 180, lower right 180 - angle.
struct TSectorBoundaries {
  double upperLeft = 0;
  double lowerLeft = 0;
  double lowerRight = 0;
};
TSectorBoundaries SectorBoundaries(double angle);

// TRailwaySettings (9 bytes at 0x7ead) into the image (the azimuth dialog reads it when it opens)
// and back, without a progress bar.
bool ReadRailwaySettings(TDeviceImage& image);
bool WriteRailwaySettings(const TDeviceImage& image);

// ---- load weight indication -----------------------------------------------------------------------------

// The byte at 0x7ebe: 0 shows the load capacity while the instrument's button is released, any other
// value the load weight; the program writes 0xFF for the latter.
inline constexpr uint8_t kCapacityWhileReleased = 0x00;
inline constexpr uint8_t kWeightWhileReleased = 0xFF;
// The byte as the instrument holds it; 0xFF when the read fails.
uint8_t ReadWeightIndication();
bool WriteWeightIndication(bool weightWhileReleased);

}  // namespace erm
