#include "instrument/LoggerRecorder.h"

#include <algorithm>
#include <cmath>

#include "link/DeviceImage.h"
#include "link/MemoryMap.h"
#include "logger/LoggerReports.h"
#include "logger/Registr_Fun.h"

namespace erm::vi {

namespace {

ConstBytes Span(const Memory& mem, const MemRange& r) { return ConstBytes(mem.data() + r.addr, r.len); }
Bytes Span(Memory& mem, const MemRange& r) { return Bytes(mem.data() + r.addr, r.len); }

// Below these changes per second a mechanism stands: the sensors' own jitter stays under them.
constexpr float kWinchTonnesPerS = 0.1f;
constexpr float kLuffingVoltsPerS = 0.01f;  // about 0.2 degrees of boom angle
constexpr float kTelescopingMetresPerS = 0.1f;
constexpr float kSlewingDegreesPerS = 0.5f;
enum Mechanism { Winch = 0, Luffing = 1, Telescoping = 2, Slewing = 3 };

constexpr uint32_t kMaxCount16 = 0xFFFF;

bool Valid(const Memory& mem, const TLiveBlock& live) {
  const auto holds = [&](const MemRange& r, uint32_t value) { return TagHolds(TLoggerTag::FromBytes(Span(mem, r)), value); };
  return live.LoggerEnabled() && holds(mem::LoggerAreaMarker, kLoggerAreaMarker) &&
         holds(mem::LoggerLayoutMarker, kLoggerLayoutMarker) && holds(mem::LoggerEndMarker, kLoggerAreaMarker);
}

TProtocolIndex Index(const Memory& mem) { return TProtocolIndex::FromBytes(Span(mem, mem::ProtocolIndexWorking)); }

// The working index follows the newest record: the PC drops state records newer than LastTime.
void AdvanceLastTime(Memory& mem, uint32_t time) {
  TProtocolIndex index = Index(mem);
  if (index.LastTime >= time) return;
  index.LastTime = time;
  index.SealCrc();
  index.ToBytes(Span(mem, mem::ProtocolIndexWorking));
}

// The slot a new record goes to: the first one the PC would not show (never written, damaged or of
// an older period), else the oldest record of the ring.
template <class Record, class Kept>
size_t SlotToWrite(const Memory& mem, const MemRange& protocol, size_t count, Kept kept) {
  const TProtocolIndex index = Index(mem);
  size_t oldest = 0;
  uint32_t oldestTime = 0xFFFFFFFF;
  for (size_t k = 0; k < count; ++k) {
    Record r;
    std::copy_n(mem.begin() + protocol.addr + k * Record::Size, Record::Size, r.raw.begin());
    if (!kept(r, index)) return k;
    if (r.Time() < oldestTime) {
      oldest = k;
      oldestTime = r.Time();
    }
  }
  return oldest;
}

template <class Record>
void Store(Memory& mem, const MemRange& protocol, size_t slot, const Record& r) {
  std::copy(r.raw.begin(), r.raw.end(), mem.begin() + protocol.addr + slot * Record::Size);
}

float AngleDifference(float a, float b) {
  const float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

LoggerRecorder::Sample SampleOf(const TLiveBlock& live) {
  LoggerRecorder::Sample s;
  s.time = live.Clock();
  s.percent = live.LoadPercent();
  s.load = live.LoadWeight();
  s.boomLength = live.U16(live::BoomLength);
  s.outreach = live.U16(live::Outreach);
  s.length = live.BoomLength();
  s.angleVolts = live.OutreachInput();
  s.azimuth = live.Azimuth();
  return s;
}

}  // namespace

int LoadBandOf(int percent) {
  static constexpr std::array<int, kLoadBands> upper{25, 50, 75, 100, 110, 120, 130, 255};
  if (percent < kCycleThresholdPercent) return -1;
  for (int b = 0; b < kLoadBands; ++b)
    if (percent <= upper[size_t(b)]) return b;
  return kLoadBands - 1;
}

double LoadSpectrumFactor(const std::array<uint16_t, kLoadBands>& counts) {
  double total = 0, spectrum = 0;
  for (uint16_t c : counts) total += c;
  if (total == 0) return 0;
  for (size_t b = 0; b < kLoadBands; ++b) spectrum += counts[b] / total * std::pow(kBandTypicalPercent[b] / 100.0, 3);
  return spectrum;
}

void LoggerRecorder::Restart() {
  cycle_.reset();
  window_.reset();
  running_ = {};
  runMs_ = {};
}

void LoggerRecorder::Tick(Memory& mem, int elapsedMs) {
  if (mem.size() < mem::kMemorySize) return;
  const TLiveBlock live = TLiveBlock::FromBytes(Span(mem, mem::LiveBlock));
  if (!Valid(mem, live)) {
    // What was under way cannot be finished in an area that is being rewritten or is damaged.
    Restart();
    period_.reset();
    return;
  }
  const uint32_t first = Index(mem).FirstTime;
  if (period_ != first) {
    Restart();  // a cycle begun in the old period does not belong to the new one
    period_ = first;
  }
  const Sample s = SampleOf(live);
  elapsedMs = std::max(0, elapsedMs);
  TrackCycle(mem, s, elapsedMs);
  TrackMechanisms(mem, s, elapsedMs);
}

void LoggerRecorder::TrackCycle(Memory& mem, const Sample& s, int elapsedMs) {
  const bool loaded = s.percent >= kCycleThresholdPercent;
  if (!cycle_) {
    if (!loaded) return;
    cycle_ = Cycle{s.time, 0, s.percent, s.outreach, s.load, 0, s.percent};
    WriteState(mem, s, TStateRecord::kEventCycleStart);
    return;
  }
  Cycle& c = *cycle_;
  c.ms += elapsedMs;
  c.sinceStateMs += elapsedMs;
  if (!loaded) {
    EndCycle(mem, s);
    return;
  }
  if (s.percent > c.peakPercent) {
    c.peakPercent = s.percent;
    c.peakOutreach = s.outreach;
  }
  c.maxLoad = std::max(c.maxLoad, s.load);
  const bool due = c.sinceStateMs >= kStatePeriodS * 1000;
  const bool marked = std::abs(s.percent - c.lastStatePercent) >= kStateMarkedChangePercent &&
                      c.sinceStateMs >= kStateMinSpacingS * 1000;
  if (due || marked) WriteState(mem, s, 0);
}

void LoggerRecorder::WriteState(Memory& mem, const Sample& s, uint8_t event) {
  TStateRecord r;
  r.SetTime(s.time);
  r.SetLoadPercent(uint8_t(s.percent));
  r.SetBoomLength(s.boomLength);
  r.SetOutreach(s.outreach);
  r.SetEvent(event);
  r.SealCrc();
  Store(mem, mem::StateProtocol, SlotToWrite<TStateRecord>(mem, mem::StateProtocol, kStateSlotsReported, StateRecordKept), r);
  AdvanceLastTime(mem, s.time);
  if (cycle_) {
    cycle_->sinceStateMs = 0;
    cycle_->lastStatePercent = s.percent;
  }
}

void LoggerRecorder::EndCycle(Memory& mem, const Sample& s) {
  const Cycle c = *cycle_;
  WriteState(mem, s, TStateRecord::kEventCycleEnd);
  cycle_.reset();

  const uint32_t seconds = uint32_t(std::min<int64_t>((c.ms + 500) / 1000, 0xFFFF));
  TCycleRecord r;
  r.SetTime(c.start);
  r.SetLoadPercent(uint8_t(c.peakPercent));
  r.SetOutreach(c.peakOutreach);
  r.SetDuration(uint16_t(seconds));
  r.SealCrc();
  Store(mem, mem::CycleProtocol, SlotToWrite<TCycleRecord>(mem, mem::CycleProtocol, TCycleRecord::kSlots, CycleRecordKept), r);
  AdvanceLastTime(mem, s.time);

  TCycleStatistics stats = TCycleStatistics::FromBytes(Span(mem, mem::CycleStatistics));
  if (!stats.CrcOk()) return;  // a damaged record is not made to look valid again
  const size_t band = size_t(LoadBandOf(c.peakPercent));
  stats.CycleCounts[band] = uint16_t(std::min<uint32_t>(stats.CycleCounts[band] + 1u, kMaxCount16));
  stats.LoadTimes[band] = std::min<uint32_t>(stats.LoadTimes[band] + seconds, 0xFFFFFF);
  stats.LiftedLoads[band] += c.maxLoad;
  stats.CharacteristicNumber = float(LoadSpectrumFactor(stats.CycleCounts));
  stats.EndTime = s.time;
  stats.SealCrc();
  stats.ToBytes(Span(mem, mem::CycleStatistics));
}

void LoggerRecorder::TrackMechanisms(Memory& mem, const Sample& s, int elapsedMs) {
  if (!window_) {
    window_ = Window{0, s};
    return;
  }
  window_->ms += elapsedMs;
  if (window_->ms < kMotionWindowMs) return;
  const Window w = *window_;
  window_ = Window{0, s};

  const float perS = float(w.ms) / 1000.0f;
  std::array<bool, kMechanisms> moving{};
  moving[Winch] = std::fabs(s.load - w.first.load) >= kWinchTonnesPerS * perS;
  moving[Luffing] = std::fabs(s.angleVolts - w.first.angleVolts) >= kLuffingVoltsPerS * perS;
  moving[Telescoping] = std::fabs(s.length - w.first.length) >= kTelescopingMetresPerS * perS;
  moving[Slewing] = AngleDifference(s.azimuth, w.first.azimuth) >= kSlewingDegreesPerS * perS;

  // The band of the heavier end of the window: a load being set down was lowered in its own band.
  const int band = LoadBandOf(std::max(s.percent, w.first.percent));
  TMechanismIncrements inc = TMechanismIncrements::FromBytes(Span(mem, mem::MechanismIncrements));
  std::array<uint32_t, kMechanisms> counts{}, seconds{};
  bool any = false;
  for (size_t m = 0; m < kMechanisms; ++m) {
    // Work outside the load bands (an empty hook) is not what the statistics are kept for.
    if (band < 0 || !moving[m]) {
      running_[m] = false;
      runMs_[m] = 0;
      continue;
    }
    if (!running_[m]) counts[m] = 1;
    running_[m] = true;
    runMs_[m] += w.ms;
    seconds[m] = uint32_t(runMs_[m] / 1000);
    runMs_[m] %= 1000;
    any = any || counts[m] || seconds[m];
  }
  if (!any) return;

  TMechanismIncrements::Band& pending = inc.Bands[size_t(band)];
  bool full = false;
  for (size_t m = 0; m < kMechanisms; ++m)
    full = full || pending.Counts[m] + counts[m] > kMaxCount16 || pending.Seconds[m] + seconds[m] > kMaxCount16;
  if (full) {
    // The pending counts are folded into the statistics before they would overflow, as they are
    // when the instrument closes a shift; a damaged statistics record keeps them pending instead.
    TMechanismStatistics stats = TMechanismStatistics::FromBytes(Span(mem, mem::MechanismStatistics));
    if (stats.CrcOk()) {
      MergeIncrements(stats, inc);
      stats.EndTime = s.time;
      stats.SealCrc();
      stats.ToBytes(Span(mem, mem::MechanismStatistics));
      const uint8_t trailing = inc.Trailing;
      inc = TMechanismIncrements{};
      inc.Trailing = trailing;
    }
  }
  for (size_t m = 0; m < kMechanisms; ++m) {
    pending.Counts[m] = uint16_t(std::min(pending.Counts[m] + counts[m], kMaxCount16));
    pending.Seconds[m] = uint16_t(std::min(pending.Seconds[m] + seconds[m], kMaxCount16));
  }
  inc.ToBytes(Span(mem, mem::MechanismIncrements));
}

}  // namespace erm::vi
