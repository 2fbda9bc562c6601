#pragma once
// The instrument's data logger as its firmware keeps it while the crane works: each tick, after the
// live block was refreshed, it looks at the load, the boom and the slewing and writes what a logger
// keeps into the logger area and the two low-memory blocks:
// - a lift cycle runs from the tick the load reaches the lowest load band to the tick it falls below
//   it again; its end writes a cycle record into the 20-slot cycle ring and adds the cycle to the
//   statistics of its band (the band of the cycle's highest load);
// - state records: one at the start of a cycle, one at its end, and between them one every
//   kStatePeriodS seconds or when the load has changed markedly;
// - running times and switch-ons of the mechanisms (winch, luffing, telescoping, slewing) by load band,
//   as pending increments at 0x200, folded into the mechanism statistics before they would overflow;
// - the working protocol index's LastTime follows the newest record, so the PC keeps what was written.
// Nothing is recorded while the logger is not valid (its tags) or not enabled (the live status bit
// the PC clears while it initialises the area); a record that does not pass its checksum stays as it
// is. A new period (the index's FirstTime changed: the PC initialised the logger) starts afresh.
#include <array>
#include <cstdint>
#include <optional>

#include "instrument/Profiles.h"
#include "logger/LoggerRecords.h"

namespace erm::vi {

// A cycle begins when the load reaches this share of the capacity: the lowest load band.
inline constexpr int kCycleThresholdPercent = 10;
// State records between the start and the end of a cycle: periodically, and on a marked change of
// the load (but not closer together than kStateMinSpacingS).
inline constexpr int kStatePeriodS = 20;
inline constexpr int kStateMarkedChangePercent = 15;
inline constexpr int kStateMinSpacingS = 5;
// Mechanism motion is judged over windows of this length.
inline constexpr int kMotionWindowMs = 1000;

// Typical load of each band in per cent of the capacity: the weights of the characteristic number.
inline constexpr std::array<double, kLoadBands> kBandTypicalPercent{18, 38, 63, 88, 105, 115, 125, 135};

// The load band of a load in per cent of the capacity; -1 below the lowest band.
int LoadBandOf(int percent);
// The characteristic number of the crane's load spectrum: over the bands, the share of the cycles
// times the cube of the band's typical load as a fraction of the capacity.
double LoadSpectrumFactor(const std::array<uint16_t, kLoadBands>& counts);

class LoggerRecorder {
 public:
  // One tick of the firmware, after the live block was refreshed; elapsedMs since the previous tick.
  void Tick(Memory& mem, int elapsedMs);

  // What the firmware reads from the refreshed live block for its logger.
  struct Sample {
    uint32_t time = 0;  // PackedDateTime, the instrument's clock
    int percent = 0;
    float load = 0;          // t
    uint16_t boomLength = 0;  // CompactFloat words, as the records keep them
    uint16_t outreach = 0;
    float length = 0;       // m
    float angleVolts = 0;   // the boom angle sensor
    float azimuth = 0;      // degrees
  };

 private:
  struct Cycle {
    uint32_t start = 0;
    int64_t ms = 0;
    int peakPercent = 0;
    uint16_t peakOutreach = 0;
    float maxLoad = 0;
    int64_t sinceStateMs = 0;
    int lastStatePercent = 0;
  };
  struct Window {
    int64_t ms = 0;
    Sample first;
  };

  void Restart();
  void TrackCycle(Memory& mem, const Sample& s, int elapsedMs);
  void TrackMechanisms(Memory& mem, const Sample& s, int elapsedMs);
  void WriteState(Memory& mem, const Sample& s, uint8_t event);
  void EndCycle(Memory& mem, const Sample& s);

  std::optional<uint32_t> period_;  // FirstTime of the working index when last seen
  std::optional<Cycle> cycle_;
  std::optional<Window> window_;
  std::array<bool, kMechanisms> running_{};
  std::array<int64_t, kMechanisms> runMs_{};  // running time not yet counted in whole seconds
};

}  // namespace erm::vi
