// The instrument's firmware records the crane's work into its logger: a lift cycle driven with set
// sensor inputs leaves exactly these records, statistics, increments and index in memory, and nothing
// else; the rings, the folding of the increments and the validity of the area; then the program's own
// logger reads over the pty show the new cycle in the reports, also after an initialisation by the
// PC and after the demo's built-in motion has worked for a while.
#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>

#include "../logger/LoggerTestSupport.h"
#include "charts/Curves.h"
#include "instrument/CraneGeometry.h"
#include "instrument/FirmwareModel.h"
#include "instrument/LoggerRecorder.h"
#include "instrument/Profiles.h"
#include "link/Clock.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "logger/LoggerInit.h"
#include "logger/LoggerReports.h"
#include "logger/Registr_Fun.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::vi {
namespace {

const QDateTime kStart(QDate(2024, 6, 3), QTime(9, 15, 20));
constexpr int kTickMs = 100;
// The load of the test lifts, t: in the band 26-50 % at the 45 degree point of the retracted boom.
constexpr float kLift = 3.5f;

ConstBytes At(const Memory& mem, const MemRange& r) { return ConstBytes(mem.data() + r.addr, r.len); }
uint32_t Packed(int secondsAfterStart) { return PackDateTime(kStart.addSecs(secondsAfterStart)); }

template <class Record>
Record Slot(const Memory& mem, const MemRange& protocol, size_t k) {
  Record r;
  std::copy_n(mem.begin() + protocol.addr + k * Record::Size, Record::Size, r.raw.begin());
  return r;
}

TStateRecord StateRecord(uint32_t time, const TLiveBlock& live, uint8_t event) {
  TStateRecord r;
  r.SetTime(time);
  r.SetLoadPercent(live.LoadPercent());
  r.SetBoomLength(live.U16(live::BoomLength));
  r.SetOutreach(live.U16(live::Outreach));
  r.SetEvent(event);
  r.SealCrc();
  return r;
}

// The crane in simulation mode with the sensor inputs the test sets; every tick is 100 ms of the
// instrument's clock, which starts at kStart.
class Crane {
 public:
  Crane(Memory& mem, FirmwareModel& model) : mem_(mem), model_(model) {}

  // Simulation mode from now on, the instrument's clock at kStart.
  void Simulate(int mode = 1) {
    ms_ = 0;
    mem_[mem::SimulatorSwitch.addr] = 1;
    model_.OnWrite(mem_, mem::SimulatorSwitch.addr, 1);
    mem_[mem::LiveBlock.addr + live::ModeBits] = uint8_t((mem_[mem::LiveBlock.addr + live::ModeBits] & 0xF0) | mode);
    // The boom fully retracted at the 45 degree calibration point of its first adjustment record.
    const TAdjustmentTable table = TAdjustmentTable::FromBytes(At(mem_, mem::AdjustmentTable));
    point_ = table.Records[0].Points[1];
    SetInput(live::BoomLengthInput, LengthSensorVolts(9.75));
    SetInput(live::OutreachInput, point_.SensorVolts);
    SetInput(live::AzimuthInput, 2.5f);
    SetLoad(0);
  }
  void SetInput(size_t off, float volts) { PutU16(Bytes(mem_.data() + mem::LiveBlock.addr, 20), off, FloatToCompact(volts)); }
  float Input(size_t off) const { return CompactToFloat(GetU16(At(mem_, mem::LiveBlock), off)); }
  // The force sensor's reading with this load on the hook where the boom now stands (as the
  // instrument last saw it): a hanging load stays what it is while the boom moves.
  void SetLoad(float tonnes) {
    hanging_ = tonnes;
    const TLiveBlock live = Live();
    if (live.ModeRecordIndex() == 0xFF) {  // not refreshed yet: the calibration point itself
      SetInput(live::LoadInput, point_.ForceZero + tonnes * point_.ForceSensitivity);
      return;
    }
    TDeviceImage img;
    img.ModeTable = TModeTable::FromBytes(At(mem_, mem::ModeTable));
    img.AdjustmentTable = TAdjustmentTable::FromBytes(At(mem_, mem::AdjustmentTable));
    img.Live = live;
    const TAdjustmentRecord a = BlendAdjustment(img, live.ModeRecordIndex(), live.BoomLength());
    const ForceAt f = AdjustmentForceAt(live.Flags(), a, live.OutreachInput());
    SetInput(live::LoadInput, f.zero + tonnes * (f.oneTonne - f.zero));
  }

  // One tick: the clock moves on by 100 ms, then the firmware runs.
  void Tick() {
    ms_ += kTickMs;
    SetFixedClock(kStart.addMSecs(ms_));
    model_.Tick(mem_, kTickMs);
  }
  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) Tick();
  }
  // Ticks while an input changes by `perSecond` volts each second.
  void Ramp(size_t off, float perSecond, int ticks) {
    const float from = Input(off);
    for (int i = 1; i <= ticks; ++i) {
      SetInput(off, from + perSecond * float(i * kTickMs) / 1000.0f);
      if (off != live::LoadInput) SetLoad(hanging_);
      Tick();
    }
  }
  int Ticks() const { return int(ms_ / kTickMs); }
  TLiveBlock Live() const { return TLiveBlock::FromBytes(At(mem_, mem::LiveBlock)); }

 private:
  Memory& mem_;
  FirmwareModel& model_;
  TAdjustmentPoint point_;
  float hanging_ = 0;
  qint64 ms_ = 0;
};

class LoggerRecording : public ::testing::Test {
 protected:
  void TearDown() override { SetFixedClock(std::nullopt); }
  void Load(const char* profile) {
    ASSERT_TRUE(BuildProfile(QString::fromLatin1(profile), mem));
    model = FirmwareModel();
    crane.Simulate();
    before = mem;
  }
  // Byte ranges of memory that differ from `before`, outside the live block.
  std::vector<std::pair<uint32_t, uint32_t>> Changes() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t a = 0; a < mem.size(); ++a) {
      if (mem[a] == before[a] || (a >= mem::LiveBlock.addr && a < mem::LiveBlock.end())) continue;
      if (!out.empty() && out.back().second == a) ++out.back().second;
      else out.emplace_back(a, a + 1);
    }
    return out;
  }
  Memory mem;
  Memory before;
  FirmwareModel model;
  Crane crane{mem, model};
};

// The profile's history fills state slots 0..77; its cycle ring has wrapped, slot 6 holds the oldest.
constexpr size_t kFirstFreeState = 78;
constexpr size_t kOldestCycleSlot = 6;

TEST_F(LoggerRecording, ALiftCycleLeavesItsRecordsStatisticsIncrementsAndIndex) {
  Load("telescopic");
  const TCycleStatistics statsBefore = TCycleStatistics::FromBytes(At(mem, mem::CycleStatistics));
  const TMechanismIncrements incBefore = TMechanismIncrements::FromBytes(At(mem, mem::MechanismIncrements));
  const TProtocolIndex indexBefore = TProtocolIndex::FromBytes(At(mem, mem::ProtocolIndexWorking));

  crane.Run(20);  // 2 s with the hook empty: nothing
  EXPECT_TRUE(Changes().empty());

  crane.SetLoad(kLift);  // hoisted at 2.1 s, held for 25 s, set down at 27.1 s
  crane.Tick();
  const TLiveBlock lifted = crane.Live();
  ASSERT_EQ(lifted.LoadPercent(), 45);  // band 26-50 %
  crane.Run(199);
  crane.Tick();  // 22.1 s: 20 s after the start
  const TLiveBlock held = crane.Live();
  crane.Run(49);
  crane.SetLoad(0);
  crane.Tick();
  const TLiveBlock setDown = crane.Live();
  ASSERT_EQ(setDown.LoadPercent(), 0);
  crane.Run(30);

  // state records: start, periodic, end; the cycle into the oldest slot of its ring
  const TStateRecord expectedStates[] = {StateRecord(Packed(2), lifted, 4), StateRecord(Packed(22), held, 0),
                                         StateRecord(Packed(27), setDown, 5)};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(Slot<TStateRecord>(mem, mem::StateProtocol, kFirstFreeState + i).raw, expectedStates[i].raw) << i;
  EXPECT_EQ(Slot<TCycleRecord>(mem, mem::CycleProtocol, kOldestCycleSlot).raw,
            test::Cycle(Packed(2), 45, lifted.U16(live::Outreach), 25).raw);
  EXPECT_EQ(lifted.U16(live::Outreach), FloatToCompact(lifted.Outreach()));
  EXPECT_NEAR(lifted.Outreach(), 8.46f, 0.05f);  // the 45 degree point: 9.75 m x cos 45 + 1.56 m

  // the band's statistics: one cycle more, 25 s under load, the load lifted
  const TCycleStatistics stats = TCycleStatistics::FromBytes(At(mem, mem::CycleStatistics));
  EXPECT_TRUE(stats.CrcOk());
  TCycleStatistics expected = statsBefore;
  expected.CycleCounts[1] = 269;
  expected.LoadTimes[1] = 268 * 120 + 25;
  expected.LiftedLoads[1] += lifted.LoadWeight();
  expected.EndTime = Packed(27);
  EXPECT_EQ(stats.CycleCounts, expected.CycleCounts);
  EXPECT_EQ(stats.LoadTimes, expected.LoadTimes);
  EXPECT_EQ(stats.LiftedLoads, expected.LiftedLoads);
  EXPECT_NEAR(lifted.LoadWeight(), kLift, 0.05f);
  EXPECT_EQ(stats.StartTime, statsBefore.StartTime);
  EXPECT_EQ(stats.EndTime, Packed(27));
  EXPECT_NEAR(stats.CharacteristicNumber, 0.119619f, 1e-6f);  // the spectrum with the new cycle

  // the working index reaches the newest record
  const TProtocolIndex index = TProtocolIndex::FromBytes(At(mem, mem::ProtocolIndexWorking));
  EXPECT_EQ(index.FirstTime, indexBefore.FirstTime);
  EXPECT_EQ(index.LastTime, Packed(27));
  EXPECT_EQ(index.Word3, indexBefore.Word3);
  EXPECT_EQ(index.Crc, Crc8(mem.data() + mem::ProtocolIndexWorking.addr, 20));

  // the winch was switched on twice in the band, hoisting and lowering, for a second each
  TMechanismIncrements inc = TMechanismIncrements::FromBytes(At(mem, mem::MechanismIncrements));
  EXPECT_EQ(inc.Bands[1].Counts[0], incBefore.Bands[1].Counts[0] + 2);
  EXPECT_EQ(inc.Bands[1].Seconds[0], incBefore.Bands[1].Seconds[0] + 2);
  inc.Bands[1].Counts[0] = incBefore.Bands[1].Counts[0];
  inc.Bands[1].Seconds[0] = incBefore.Bands[1].Seconds[0];
  for (size_t b = 0; b < kLoadBands; ++b) {
    EXPECT_EQ(inc.Bands[b].Counts, incBefore.Bands[b].Counts) << b;
    EXPECT_EQ(inc.Bands[b].Seconds, incBefore.Bands[b].Seconds) << b;
  }

  // and nothing else in memory: the live block aside, only what was just checked
  const auto slotRange = [](const MemRange& p, size_t k, size_t n, size_t size) {
    return std::pair<uint32_t, uint32_t>(p.addr + uint32_t(k * size), p.addr + uint32_t((k + n) * size));
  };
  for (const auto& [from, to] : Changes()) {
    const bool inside = [&, from = from, to = to] {
      for (const auto& [lo, hi] : {std::pair(mem::MechanismIncrements.addr, mem::MechanismIncrements.end()),
                                   std::pair(mem::ProtocolIndexWorking.addr, mem::ProtocolIndexWorking.end()),
                                   std::pair(mem::CycleStatistics.addr, mem::CycleStatistics.end()),
                                   slotRange(mem::CycleProtocol, kOldestCycleSlot, 1, TCycleRecord::Size),
                                   slotRange(mem::StateProtocol, kFirstFreeState, 3, TStateRecord::Size)})
        if (from >= lo && to <= hi) return true;
      return false;
    }();
    EXPECT_TRUE(inside) << std::hex << "0x" << from << "..0x" << to;
  }
  EXPECT_EQ(GetU24(At(mem, mem::LiveBlock), live::LoggerCounter), GetU24(At(before, mem::LiveBlock), live::LoggerCounter));
}

struct MotionCase {
  const char* what;
  size_t input;
  float voltsPerSecond;
  float load;
  size_t band;
  int mechanism;  // -1: below what counts as motion
};

TEST_F(LoggerRecording, MechanismsCountSwitchOnsAndRunningSecondsInTheBandOfTheLoad) {
  const MotionCase cases[] = {
      {"luffing", live::OutreachInput, 0.03f, kLift, 1, 1},      // about 0.6 degrees a second
      {"telescoping", live::BoomLengthInput, 0.1f, 1.0f, 1, 2},  // 0.2 m a second
      {"slewing", live::AzimuthInput, 0.05f, kLift, 1, 3},        // 3.6 degrees a second
      {"winch", live::LoadInput, 0.07f, 3.0f, 1, 0},  // 0.2 t a second at 0.35 V per tonne
      {"creeping boom", live::OutreachInput, 0.004f, kLift, 1, -1},  // sensor jitter, not motion
  };
  for (const MotionCase& c : cases) {
    for (const bool loaded : {true, false}) {
      if (!loaded && c.mechanism == 0) continue;  // hoisting from an empty hook is the loaded case
      SCOPED_TRACE(std::string(c.what) + (loaded ? " with a load" : " with the hook empty"));
      Load("telescopic");
      crane.SetLoad(loaded ? c.load : 0.0f);
      crane.Run(51);  // the hoisting counted and done; motion windows end at ticks 11, 21, ...
      const TMechanismIncrements start = TMechanismIncrements::FromBytes(At(mem, mem::MechanismIncrements));
      crane.Ramp(c.input, c.voltsPerSecond, 50);  // 5 s of motion
      crane.Run(20);
      const TMechanismIncrements end = TMechanismIncrements::FromBytes(At(mem, mem::MechanismIncrements));
      for (size_t b = 0; b < kLoadBands; ++b)
        for (size_t m = 0; m < kMechanisms; ++m) {
          const bool counted = loaded && b == c.band && int(m) == c.mechanism;
          EXPECT_EQ(end.Bands[b].Counts[m] - start.Bands[b].Counts[m], counted ? 1 : 0) << "band " << b << " mechanism " << m;
          EXPECT_EQ(end.Bands[b].Seconds[m] - start.Bands[b].Seconds[m], counted ? 5 : 0) << "band " << b << " mechanism " << m;
        }
    }
  }
}

TEST_F(LoggerRecording, FullIncrementsAreFoldedIntoTheMechanismStatistics) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged statistics" : "valid statistics");
    Load("telescopic");
    const auto incAt = [&] { return Bytes(mem.data() + mem::MechanismIncrements.addr, mem::MechanismIncrements.len); };
    TMechanismIncrements inc = TMechanismIncrements::FromBytes(incAt());
    inc.Bands[1].Seconds[0] = 0xFFFF;
    inc.ToBytes(incAt());
    if (damaged) mem[mem::MechanismStatistics.addr + 7] ^= 0x01;
    const TMechanismStatistics statsBefore = TMechanismStatistics::FromBytes(At(mem, mem::MechanismStatistics));

    crane.Run(10);
    crane.SetLoad(kLift);
    crane.Run(1);  // the winch's first second in band 1
    const TMechanismStatistics stats = TMechanismStatistics::FromBytes(At(mem, mem::MechanismStatistics));
    const TMechanismIncrements now = TMechanismIncrements::FromBytes(incAt());
    if (damaged) {
      EXPECT_EQ(stats.Bands[1].RunTimes, statsBefore.Bands[1].RunTimes);
      EXPECT_EQ(now.Bands[1].Seconds[0], 0xFFFF);
      EXPECT_EQ(now.Bands[1].Counts[0], inc.Bands[1].Counts[0] + 1);
      continue;
    }
    TMechanismStatistics merged = statsBefore;
    MergeIncrements(merged, inc);
    EXPECT_TRUE(stats.CrcOk());
    EXPECT_EQ(stats.EndTime, Packed(1));
    for (size_t b = 0; b < kLoadBands; ++b) {
      EXPECT_EQ(stats.Bands[b].SwitchCounts, merged.Bands[b].SwitchCounts) << b;
      EXPECT_EQ(stats.Bands[b].RunTimes, merged.Bands[b].RunTimes) << b;
    }
    EXPECT_EQ(stats.Bands[1].RunTimes[0], statsBefore.Bands[1].RunTimes[0] + 0xFFFF);
    // what is pending now is this second only
    TMechanismIncrements expected;
    expected.Bands[1].Counts[0] = 1;
    expected.Bands[1].Seconds[0] = 1;
    for (size_t b = 0; b < kLoadBands; ++b) {
      EXPECT_EQ(now.Bands[b].Counts, expected.Bands[b].Counts) << b;
      EXPECT_EQ(now.Bands[b].Seconds, expected.Bands[b].Seconds) << b;
    }
  }
}

// Short lifts one after another: 2 s with the load, 1 s without.
void ShortLifts(Crane& crane, int lifts) {
  for (int i = 0; i < lifts; ++i) {
    crane.SetLoad(kLift);
    crane.Run(20);
    crane.SetLoad(0);
    crane.Run(10);
  }
}

TEST_F(LoggerRecording, RingsOverwriteTheOldestAndStatesStayInTheSlotsTheReportsRead) {
  Load("telescopic");
  ShortLifts(crane, 25);  // 25 cycles, 50 state records: both rings wrap

  const TProtocolIndex index = TProtocolIndex::FromBytes(At(mem, mem::ProtocolIndexWorking));
  TCycleProtocol cycles;
  for (size_t k = 0; k < cycles.size(); ++k) cycles[k] = Slot<TCycleRecord>(mem, mem::CycleProtocol, k);
  CheckCycleProtocol(cycles, index);
  for (size_t k = 0; k < cycles.size(); ++k)  // the 20 newest lifts, started 3 s apart from the 6th on
    EXPECT_EQ(cycles[k].Time(), PackDateTime(kStart.addMSecs(100 + 3000 * qint64(k + 5)))) << k;

  TStateProtocol states(TStateRecord::kSlots);
  for (size_t k = 0; k < states.size(); ++k) states[k] = Slot<TStateRecord>(mem, mem::StateProtocol, k);
  CheckStateProtocol(states, index);
  const auto today = [](const TStateRecord& r) { return r.Time() != kEmptySlotTime && r.Time() >= Packed(0); };
  EXPECT_EQ(std::count_if(states.begin(), states.end(), today), 50);
  EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const TStateRecord& r) { return r.Time() != kEmptySlotTime; }),
            kStateSlotsReported);
  EXPECT_EQ(states[kStateSlotsReported - 1].Time(), Packed(74));  // the newest: the end of the last lift
  EXPECT_EQ(states[kStateSlotsReported - 1].Event(), TStateRecord::kEventCycleEnd);
  for (uint32_t a = mem::StateProtocol.addr + kStateSlotsReported * TStateRecord::Size; a < mem::StateProtocol.end(); ++a)
    ASSERT_EQ(mem[a], before[a]) << std::hex << a;
}

TEST_F(LoggerRecording, NothingIsRecordedIntoALoggerThatIsNotValidOrNotEnabled) {
  const struct {
    const char* profile;
    bool disable;
  } cases[] = {{"telescopic-bad-logger-tag", false}, {"telescopic-no-logger", false}, {"telescopic", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + (c.disable ? " disabled" : ""));
    Load(c.profile);
    if (c.disable) {
      mem[mem::LiveBlock.addr + live::StatusBits] &= uint8_t(~live::StatusLoggerEnabled);
      before = mem;
    }
    ShortLifts(crane, 2);
    crane.Ramp(live::AzimuthInput, 0.05f, 30);
    EXPECT_TRUE(Changes().empty());
  }
}

TEST_F(LoggerRecording, ACycleUnderWayWhenTheLoggerIsRewrittenIsDropped) {
  Load("telescopic");
  crane.SetLoad(kLift);
  crane.Run(30);
  // the PC's initialisation: the logger disabled while the area is rewritten, a new period
  mem[mem::LiveBlock.addr + live::StatusBits] &= uint8_t(~live::StatusLoggerEnabled);
  crane.Run(5);
  TProtocolIndex index = TProtocolIndex::FromBytes(At(mem, mem::ProtocolIndexWorking));
  index.FirstTime = index.LastTime = Packed(3);
  index.SealCrc();
  index.ToBytes(Bytes(mem.data() + mem::ProtocolIndexWorking.addr, TProtocolIndex::Size));
  mem[mem::LiveBlock.addr + live::StatusBits] |= live::StatusLoggerEnabled;
  crane.SetLoad(0);
  crane.Run(5);  // the load was set down: a cycle of the new period would have begun with a start record
  EXPECT_EQ(Slot<TCycleRecord>(mem, mem::CycleProtocol, kOldestCycleSlot).raw,
            Slot<TCycleRecord>(before, mem::CycleProtocol, kOldestCycleSlot).raw);
  EXPECT_EQ(TCycleStatistics::FromBytes(At(mem, mem::CycleStatistics)).CycleCounts,
            TCycleStatistics::FromBytes(At(before, mem::CycleStatistics)).CycleCounts);
  // the one state record is the old cycle's start
  EXPECT_EQ(Slot<TStateRecord>(mem, mem::StateProtocol, kFirstFreeState).Event(), TStateRecord::kEventCycleStart);
  EXPECT_EQ(Slot<TStateRecord>(mem, mem::StateProtocol, kFirstFreeState + 1).raw,
            Slot<TStateRecord>(before, mem::StateProtocol, kFirstFreeState + 1).raw);
}

// The lowest band begins at 10 % itself, and a cycle's seconds are rounded, not cut: the recorder is
// driven tick by tick with the live block's load per cent set directly, a lift of exactly 10 % held
// for 25.6 s.
TEST_F(LoggerRecording, ALiftAtTheThresholdStartsACycleAndItsSecondsAreRoundedInRecordAndBand) {
  Load("telescopic");
  const TCycleStatistics statsBefore = TCycleStatistics::FromBytes(At(mem, mem::CycleStatistics));
  LoggerRecorder recorder;
  int ms = 0;
  const auto tick = [&](int percent) {
    ms += kTickMs;
    mem[mem::LiveBlock.addr + live::LoadPercent] = uint8_t(percent);
    PutU32(Bytes(mem.data() + mem::LiveBlock.addr, mem::LiveBlock.len), live::Clock, Packed(ms / 1000));
    recorder.Tick(mem, kTickMs);
  };
  for (int i = 0; i < 10; ++i) tick(kCycleThresholdPercent - 1);
  EXPECT_TRUE(Changes().empty()) << "9 % is no lift";

  tick(kCycleThresholdPercent);  // 1.1 s
  const TStateRecord start = Slot<TStateRecord>(mem, mem::StateProtocol, kFirstFreeState);
  EXPECT_EQ(start.Event(), TStateRecord::kEventCycleStart);
  EXPECT_EQ(start.LoadPercent(), kCycleThresholdPercent);
  for (int i = 0; i < 255; ++i) tick(kCycleThresholdPercent);
  tick(kCycleThresholdPercent - 1);  // 26.7 s: 25.6 s after the lift

  const TCycleRecord cycle = Slot<TCycleRecord>(mem, mem::CycleProtocol, kOldestCycleSlot);
  EXPECT_TRUE(cycle.CrcOk());
  EXPECT_EQ(cycle.Time(), Packed(1));
  EXPECT_EQ(cycle.LoadPercent(), kCycleThresholdPercent);
  EXPECT_EQ(cycle.Duration(), 26);
  const TCycleStatistics stats = TCycleStatistics::FromBytes(At(mem, mem::CycleStatistics));
  EXPECT_EQ(stats.CycleCounts[0], statsBefore.CycleCounts[0] + 1);
  EXPECT_EQ(stats.LoadTimes[0], statsBefore.LoadTimes[0] + 26);
  for (size_t b = 1; b < kLoadBands; ++b) EXPECT_EQ(stats.LoadTimes[b], statsBefore.LoadTimes[b]) << b;
}

TEST(LoadBands, OfTheLoadInPerCent) {
  const std::pair<int, int> cases[] = {{0, -1}, {9, -1}, {10, 0}, {25, 0}, {26, 1}, {50, 1}, {51, 2}, {75, 2},
                                       {76, 3}, {100, 3}, {101, 4}, {110, 4}, {111, 5}, {120, 5}, {121, 6},
                                       {130, 6}, {131, 7}, {255, 7}};
  for (const auto& [percent, band] : cases) EXPECT_EQ(LoadBandOf(percent), band) << percent;
}

}  // namespace
}  // namespace erm::vi

// ---- over the link: the program's own logger reads show what was recorded -------------------------------
namespace erm::test {
namespace {

class RecordedReports : public InstrumentTest {
 protected:
  void TearDown() override {
    InstrumentTest::TearDown();
    SetFixedClock(std::nullopt);
  }
  QStringList Report(LoggerReport r) {
    QStringList lines;
    TLiveBlock live;
    EXPECT_TRUE(ReadMemory(mem::LiveBlock.addr, live.raw.data(), mem::LiveBlock.len));
    EXPECT_TRUE(ReadLoggerReport(r, live, nullptr, lines));
    return lines;
  }
  // One lift with set sensor inputs, ticked by the test with the instrument's memory locked.
  void Lift(float tonnes, int ticks) {
    vi.WithModel([&](vi::FirmwareModel& model, vi::Memory& mem) {
      vi::Crane crane(mem, model);
      crane.Simulate();
      crane.Run(20);
      crane.SetLoad(tonnes);
      crane.Run(ticks);
      crane.SetLoad(0);
      crane.Run(20);
    });
  }
};

TEST_F(RecordedReports, ANewCycleShowsInTheReportsReadOverTheLink) {
  const QStringList protocolBefore = Report(LoggerReport::CycleProtocol);
  const QStringList statesBefore = Report(LoggerReport::StateProtocol);
  Lift(vi::kLift, 250);

  // the cycle protocol: the oldest cycle gave way to the new one, which comes last
  const QStringList protocol = Report(LoggerReport::CycleProtocol);
  ASSERT_EQ(protocol.size(), protocolBefore.size());
  EXPECT_EQ(protocol[1], " Протокол циклов крана за период  с: 14.05.24  9:47:00 по:  3.06.24  9:15:22");
  for (int row = 0; row < 19; ++row)
    EXPECT_EQ(protocol[5 + row].mid(6), protocolBefore[6 + row].mid(6)) << row;
  EXPECT_EQ(protocol[24], "  0019 |  3.06.24  9:15:22 |    45.0% |         25c |  8.5м |");

  const QStringList states = Report(LoggerReport::StateProtocol);
  ASSERT_EQ(states.size(), statesBefore.size() + 3);
  EXPECT_EQ(states[1], " Протокол состояния крана за период  с: 13.05.24  8:05:00 по:  3.06.24  9:15:47");
  EXPECT_EQ(states.mid(states.size() - 4, 3),
            (QStringList{"  0078 |  3.06.24  9:15:22 |    45.0% |     8.5 м |      9.7 м | начало цикла",
                         "  0079 |  3.06.24  9:15:42 |    45.0% |     8.5 м |      9.7 м | ",
                         "  0080 |  3.06.24  9:15:47 |     0.0% |     8.5 м |      9.7 м | конец цикла"}));

  const QStringList cycles = Report(LoggerReport::Cycles);
  EXPECT_EQ(cycles[1], " Cтатистика работы за период  с:  1.03.24  7:30:00      по:  3.06.24  9:15:47");
  EXPECT_EQ(cycles[8], "         26-50%     |           269    |XXXXXXXXXXXXXXXXXXXXXXXXXX");
  EXPECT_EQ(cycles[16], "      Всего циклов: |           904    | Характеристическое число:         0.1");
  EXPECT_EQ(cycles[38], "        26-50%     |         8ч56м25c  |" + QString(32, u'X'));
}

TEST_F(RecordedReports, AfterTheInitialisationByThePcRecordingStartsAfresh) {
  SetFixedClock(vi::kStart.addSecs(-60));
  TDeviceImage image;
  ASSERT_TRUE(ReadMemory(mem::LiveBlock.addr, image.Live.raw.data(), mem::LiveBlock.len));
  ASSERT_TRUE(InitialiseLogger(image, nullptr));
  Lift(vi::kLift, 100);

  EXPECT_TRUE(IsLoggerValid());
  EXPECT_EQ(Report(LoggerReport::CycleProtocol).mid(1),
            (QStringList{" Протокол циклов крана за период  с:  3.06.24  9:15:22 по:  3.06.24  9:15:22",
                         QString(80, u'='),
                         "  Код  |    Дата - время   | Загрузка |  Продолжит. | Вылет | Примечания",
                         "-------+-------------------+----------+-------------+-------+-------------------",
                         "  0000 |  3.06.24  9:15:22 |    45.0% |         10c |  8.5м |", QString(80, u'=')}));
  EXPECT_EQ(Report(LoggerReport::StateProtocol).mid(5, 2),
            (QStringList{"  0000 |  3.06.24  9:15:22 |    45.0% |     8.5 м |      9.7 м | начало цикла",
                         "  0001 |  3.06.24  9:15:32 |     0.0% |     8.5 м |      9.7 м | конец цикла"}));
  const QStringList cycles = Report(LoggerReport::Cycles);
  EXPECT_EQ(cycles[1], " Cтатистика работы за период  с:  3.06.24  9:14:20      по:  3.06.24  9:15:32");
  EXPECT_EQ(cycles[16], "      Всего циклов: |             1    | Характеристическое число:         0.1");
}

// The demo: the built-in crane motion as erm-service --virtual-instrument runs it, ticked here
// instead of waited for.
TEST_F(RecordedReports, TheDemosBuiltInMotionGrowsTheReports) {
  const QStringList cyclesBefore = Report(LoggerReport::Cycles);
  const QStringList mechanismsBefore = Report(LoggerReport::Mechanisms);
  vi.WithModel([&](vi::FirmwareModel& model, vi::Memory& mem) {
    model.SetMotionTime(0);
    for (int i = 1; i <= 4200; ++i) {  // 7 minutes: the programme of 400 s and a little more
      SetFixedClock(vi::kStart.addMSecs(100LL * i));
      model.Tick(mem, 100);
    }
  });

  EXPECT_TRUE(IsLoggerValid());
  const QStringList cycles = Report(LoggerReport::Cycles);
  EXPECT_EQ(cyclesBefore[16].left(35), "      Всего циклов: |           903");
  EXPECT_EQ(cycles[16].left(35), "      Всего циклов: |           905");
  const QStringList protocol = Report(LoggerReport::CycleProtocol);
  ASSERT_EQ(protocol.size(), 26);
  for (int row : {23, 24}) EXPECT_EQ(protocol[row].mid(6, 15), " |  3.06.24  9:") << row;
  const QStringList states = Report(LoggerReport::StateProtocol);
  const auto today = [&](const QString& note) {
    return std::count_if(states.begin(), states.end(),
                         [&](const QString& l) { return l.mid(6, 12) == " |  3.06.24 " && l.endsWith(note); });
  };
  EXPECT_EQ(today(QStringLiteral("начало цикла")), 2);
  EXPECT_EQ(today(QStringLiteral("конец цикла")), 2);
  // the winch, the luffing and the slewing worked under load; the boom was not telescoped then
  const QStringList mechanisms = Report(LoggerReport::Mechanisms);
  ASSERT_EQ(mechanisms.size(), mechanismsBefore.size());
  std::vector<int> grew;
  for (int m = 0; m < kMechanisms; ++m) {
    const int total = 3 + 32 * m + 15;  // "Всего включений" of mechanism m
    ASSERT_TRUE(mechanisms[total].contains(u"Всего включений")) << mechanisms[total].toStdString();
    if (mechanisms[total] != mechanismsBefore[total]) grew.push_back(m);
  }
  EXPECT_EQ(grew, (std::vector<int>{0, 1, 3}));
}

}  // namespace
}  // namespace erm::test
