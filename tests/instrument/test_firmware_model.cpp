#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "charts/Curves.h"
#include "instrument/CraneGeometry.h"
#include "instrument/FirmwareModel.h"
#include "instrument/Profiles.h"
#include "simulator/CraneModel.h"
#include "link/Clock.h"
#include "link/Crc8.h"
#include "calib/SensorCalibration.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "logger/LoggerRecords.h"

namespace erm::vi {
namespace {

// Points into mem without a bounds check, so the range has to lie inside the memory and the memory
// has to outlive the use of the bytes.
ConstBytes At(const Memory& mem, const MemRange& r) { return ConstBytes(mem.data() + r.addr, r.len); }
ConstBytes At(const Memory& mem, uint32_t addr, uint32_t len) { return ConstBytes(mem.data() + addr, len); }

// A failed build is reported with the profile's name but does not stop the caller, which then goes
// on with whatever the memory holds.
Memory Build(const char* name) {
  Memory mem;
  EXPECT_TRUE(BuildProfile(QString::fromLatin1(name), mem)) << name;
  return mem;
}

// The image as the PC would read it from this memory, with the live block the instrument reports.
TDeviceImage ImageOf(const Memory& mem) {
  // Fields not assigned here keep their defaults. The live block is decoded as it is at the time
  // of the call, so a test that needs the model's output must call this after Tick.
  TDeviceImage img;
  img.DataVersion = GetU32(At(mem, mem::DataVersion), 0);
  img.Flags = GetU16(At(mem, mem::CraneFlags), 0);
  img.CraneConfig = TCraneConfig::FromBytes(At(mem, mem::CraneConfig));
  img.ModeTable = TModeTable::FromBytes(At(mem, mem::ModeTable));
  img.AdjustmentTable = TAdjustmentTable::FromBytes(At(mem, mem::AdjustmentTable));
  img.TelescopingCapacity = GetF32(At(mem, mem::TelescopingCapacity), 0);
  img.FastLiftCapacity = GetF32(At(mem, mem::FastLiftCapacity), 0);
  img.Live = TLiveBlock::FromBytes(At(mem, mem::LiveBlock));
  return img;
}

TSensorCalibration CalibrationAt(const Memory& mem, const MemRange& r) {
  return TSensorCalibration::FromBytes(At(mem, r));
}

// The fourth byte decides. Four bytes of erased flash (0xFF) and four zero bytes both fail, so a
// stored 0.0 does not count as valid either.
bool FloatValid(ConstBytes b) { return b[3] != 0x00 && b[3] != 0xFF; }  // as the connection judges it

// ---- profiles -------------------------------------------------------------------------------------------

TEST(Profiles, MainProfilesComeFirstAndVariantsFollow) {
  const QStringList names = ProfileNames();
  // Stops here if the list is too short for the three main names and the three variants looked up
  // next.
  ASSERT_GE(names.size(), 6);
  EXPECT_EQ(names.mid(0, 3), (QStringList{"telescopic", "fixed", "pipelayer"}));
  for (const char* v : {"telescopic-erased-capacities", "telescopic-old", "blank"}) EXPECT_TRUE(names.contains(v)) << v;
  for (const QString& n : names) {
    // A fresh memory for each name, so that nothing left by the previous profile can stand in for
    // what this one fails to fill.
    Memory mem;
    EXPECT_TRUE(BuildProfile(n, mem)) << n.toStdString();
    EXPECT_EQ(mem.size(), size_t(mem::kMemorySize));
  }
  Memory mem;
  // An unknown name must be refused, not answered with some default crane.
  EXPECT_FALSE(BuildProfile("crawler", mem));
}

// The shape each main profile must have. Lengths are in metres and both bounds are inclusive, so
// the fixed boom with 10 and 10 must be exactly 10 m.
struct CraneCase {
  const char* profile;
  uint16_t typeFlags;  // TelescopicBoom, ForceInStay, BoomCrane as they must be
  int modes;
  int minLengths, maxLengths;  // records per mode
  float minBoom, maxBoom;
};

// The telescopic crane has 3 modes with 2 or 3 lengths each, so 6 to 9 records; the other two have
// one record per mode.
const CraneCase kCranes[] = {
    {"telescopic", CraneFlags::TelescopicBoom | CraneFlags::ForceInStay | CraneFlags::BoomCrane, 3, 2, 3, 9.0f, 25.0f},
    {"fixed", CraneFlags::BoomCrane, 2, 1, 1, 10.0f, 10.0f},
    {"pipelayer", CraneFlags::ForceInStay, 3, 1, 1, 5.0f, 9.0f},
};

TEST(Profiles, AdjustmentAreaIsAConfiguredCrane) {
  for (const CraneCase& c : kCranes) {
    SCOPED_TRACE(c.profile);
    const Memory mem = Build(c.profile);
    const TDeviceImage img = ImageOf(mem);
    EXPECT_EQ(img.DataVersion, kDataVersionCurrent);
    EXPECT_EQ(img.Flags & (CraneFlags::TelescopicBoom | CraneFlags::ForceInStay | CraneFlags::BoomCrane), c.typeFlags);

    // Mode records: valid, sorted by mode number then boom length, the right number per mode.
    const TModeTable& t = img.ModeTable;
    ASSERT_GE(t.RecordCount, 1);
    ASSERT_LE(t.RecordCount, 24);
    std::map<int, int> perMode;
    for (int k = 0; k < t.RecordCount; ++k) {
      const TModeRecord& r = t.Records[size_t(k)];
      EXPECT_TRUE(r.IsValid()) << "record " << k;
      EXPECT_GE(r.BoomLength, c.minBoom);
      EXPECT_LE(r.BoomLength, c.maxBoom);
      EXPECT_FALSE(r.NotesText().isEmpty());
      ++perMode[r.ModeNo];
      if (k > 0) {
        const TModeRecord& p = t.Records[size_t(k - 1)];
        EXPECT_TRUE(p.ModeNo < r.ModeNo || (p.ModeNo == r.ModeNo && p.BoomLength < r.BoomLength)) << k;
      }
      // Its adjustment record is usable and its outreaches cover the chart.
      ASSERT_LE(r.AdjustIndex, 23);
      const TAdjustmentRecord& a = img.AdjustmentTable.Records[r.AdjustIndex];
      EXPECT_TRUE(a.IsUsable()) << "adjustment " << int(r.AdjustIndex);
      // (The outreaches are the simulator's, whose crane axis stands 1.56 m from the boom foot.)
      EXPECT_NEAR(a.Points[0].Outreach, r.Points[0].Outreach, 1.2f);
      EXPECT_NEAR(a.Points[3].Outreach, r.Points[3].Outreach, 1.2f);
      for (const auto& p : a.Points) {
        EXPECT_GT(p.ForceZero, img.CraneConfig.ForceSensorOffset);  // full readings, above the unloaded sensors
        EXPECT_GT(p.ForceSensitivity, 0.0f);
        EXPECT_LT(p.ForceSensitivity, 4.0f);
      }
      // The chart is a plausible load curve over the whole outreach range: positive, never rising.
      float previous = 1e9f;
      for (float x = a.Points[0].Outreach; x <= a.Points[3].Outreach; x += 0.1f) {
        const float cap = ChartCurve(ChartPoints(r), x);
        EXPECT_GT(cap, 0.0f) << "at " << x;
        EXPECT_LE(cap, previous + 1e-4f) << "at " << x;
        previous = cap;
      }
    }
    // Behind the count the table holds erased flash.
    for (uint32_t a = mem::ModeTable.addr + 2 + TModeRecord::Size * t.RecordCount; a < mem::ModeTable.end(); ++a)
      ASSERT_EQ(mem[a], 0xFF) << a;
    EXPECT_EQ(t.MaxModeNo, perMode.rbegin()->first);
    EXPECT_EQ(int(perMode.size()), c.modes);
    for (const auto& [mode, n] : perMode) {
      EXPECT_GE(n, c.minLengths) << "mode " << mode;
      EXPECT_LE(n, c.maxLengths) << "mode " << mode;
    }

    // Settings the connection would otherwise replace by defaults are valid.
    EXPECT_TRUE(FloatValid(At(mem, mem::TelescopingCapacity)));
    EXPECT_TRUE(FloatValid(At(mem, mem::FastLiftCapacity)));
    for (uint8_t d : At(mem, mem::CutOffDelays)) EXPECT_TRUE(d != 0x00 && d != 0xFF);
    EXPECT_GT(img.TelescopingCapacity, 0.0f);
    EXPECT_LT(img.TelescopingCapacity, 25.0f);

    // The crane name is cp1251 text, zero-filled.
    EXPECT_FALSE(TextFromChars(At(mem, mem::CraneName)).isEmpty());
    EXPECT_EQ(mem[mem::CraneName.end() - 1], 0);

    // Calibrations: the length line gives the boom length range of the charts.
    const TSensorCalibration len = CalibrationAt(mem, mem::LengthCalibration);
    EXPECT_EQ(len.Value1, t.Records[0].BoomLength);
    EXPECT_EQ(mem[mem::TelescopingSupport.addr], 1);
  }
}

TEST(Profiles, TelescopicLengthPointsMatchTheLengthCalibration) {
  const Memory mem = Build("telescopic");
  const TModeTable t = TModeTable::FromBytes(At(mem, mem::ModeTable));
  const TSensorCalibration len = CalibrationAt(mem, mem::LengthCalibration);
  // Selector 0 takes the length from the points, which is why their agreement with the two-point
  // line matters for this profile.
  EXPECT_EQ(mem[mem::LengthMethodSelector.addr], 0);
  // An erased reading would make the comparisons below meaningless, so the test stops here.
  ASSERT_NE(mem[mem::LengthPointReadings.addr], 0xFF);
  for (int k = 0; k < t.RecordCount; ++k) {
    const TModeRecord& r = t.Records[size_t(k)];
    // Readings are four-byte floats placed by adjustment index, not by record number: index 2 is
    // at offset 8. Records of different modes with the same index share one reading.
    const float reading = GetF32(At(mem, mem::LengthPointReadings), 4 * size_t(r.AdjustIndex));
    EXPECT_NEAR(InterpLinear(len.Reading1, len.Value1, len.Reading2, len.Value2, reading), r.BoomLength, 0.01f);
  }
}

TEST(Profiles, LoggerIsValidWithAHistory) {
  for (const CraneCase& c : kCranes) {
    SCOPED_TRACE(c.profile);
    const Memory mem = Build(c.profile);
    // Copies a range into a vector, so that a mismatch prints both byte rows.
    const auto bytes = [&](const MemRange& r) { return std::vector<uint8_t>(mem.begin() + r.addr, mem.begin() + r.end()); };
    EXPECT_EQ(bytes(mem::LoggerAreaMarker), (std::vector<uint8_t>{0x02, 0x05, 0xAA, 0x55, 0xDF}));
    EXPECT_EQ(bytes(mem::LoggerEndMarker), (std::vector<uint8_t>{0x02, 0x05, 0xAA, 0x55, 0xDF}));
    EXPECT_EQ(bytes(mem::LoggerLayoutMarker), (std::vector<uint8_t>{0x7B, 0x00, 0x00, 0x00, 0x3C}));
    EXPECT_TRUE(TLoggerTag::FromBytes(At(mem, mem::LoggerTag)).CrcOk());

    EXPECT_FALSE(TextFromChars(At(mem, mem::LoggerIdentity.addr, kIdentityFieldSize)).isEmpty());
    EXPECT_FALSE(TextFromChars(At(mem, mem::MechanismName)).isEmpty());

    const TProtocolIndex index = TProtocolIndex::FromBytes(At(mem, mem::ProtocolIndexWorking));
    // The checksum covers the first 20 bytes of the index.
    EXPECT_EQ(index.Crc, Crc8(mem.data() + mem::ProtocolIndexWorking.addr, 20));
    // Both times must be real dates before their order means anything; packed times compare as
    // plain integers.
    ASSERT_TRUE(IsValidPackedDateTime(index.FirstTime));
    ASSERT_TRUE(IsValidPackedDateTime(index.LastTime));
    EXPECT_LT(index.FirstTime, index.LastTime);

    const TCycleStatistics cs = TCycleStatistics::FromBytes(At(mem, mem::CycleStatistics));
    EXPECT_TRUE(cs.CrcOk());
    EXPECT_GT(cs.CycleCounts[0], 0);
    const TMechanismStatistics ms = TMechanismStatistics::FromBytes(At(mem, mem::MechanismStatistics));
    EXPECT_TRUE(ms.CrcOk());
    EXPECT_GT(ms.Bands[0].SwitchCounts[0], 0);
    EXPECT_LE(ms.StartTime, ms.EndTime);

    // Every record in use has its checksum and a time inside the index; the cycle ring has wrapped.
    int cycles = 0, states = 0, descents = 0;
    // Starts at 0 so that the first record cannot count as a step back in time.
    uint32_t previous = 0;
    for (int s = 0; s < TCycleRecord::kSlots; ++s) {
      TCycleRecord r;
      std::copy_n(mem.begin() + mem::CycleProtocol.addr + s * TCycleRecord::Size, TCycleRecord::Size, r.raw.begin());
      // A time of all ones marks a slot that has not been written.
      if (r.Time() == 0xFFFFFFFF) continue;
      ++cycles;
      EXPECT_TRUE(r.CrcOk()) << "cycle slot " << s;
      EXPECT_TRUE(IsValidPackedDateTime(r.Time()));
      EXPECT_GE(r.Time(), index.FirstTime);
      EXPECT_GT(r.Duration(), 0);
      EXPECT_GT(CompactToFloat(r.Outreach()), 1.0f);
      // A ring that has wrapped holds its newest records in front of its oldest. Times such as 7,
      // 8, 3, 4, 5 fall once, from 8 to 3.
      if (r.Time() < previous) ++descents;
      previous = r.Time();
    }
    // With every slot used and exactly one fall in time the ring is full and has wrapped; a ring
    // that was filled just once would show no fall.
    EXPECT_EQ(cycles, TCycleRecord::kSlots);
    EXPECT_EQ(descents, 1);
    std::set<uint8_t> events;
    for (int s = 0; s < 100; ++s) {
      TStateRecord r;
      std::copy_n(mem.begin() + mem::StateProtocol.addr + s * TStateRecord::Size, TStateRecord::Size, r.raw.begin());
      if (r.Time() == 0xFFFFFFFF) continue;
      ++states;
      EXPECT_TRUE(r.CrcOk()) << "state slot " << s;
      EXPECT_TRUE(IsValidPackedDateTime(r.Time()));
      EXPECT_GE(r.Time(), index.FirstTime);
      EXPECT_LE(r.Time(), index.LastTime);
      EXPECT_GT(CompactToFloat(r.BoomLength()), 1.0f);
      // Collects the kinds of event met, so that the history can be required to hold both the
      // start and the end of a cycle.
      events.insert(r.Event());
    }
    EXPECT_GE(states, 30);
    EXPECT_TRUE(events.count(TStateRecord::kEventCycleStart) && events.count(TStateRecord::kEventCycleEnd));
    EXPECT_TRUE(TLiveBlock::FromBytes(At(mem, mem::LiveBlock)).LoggerEnabled());
  }
}

TEST(Profiles, DamagedVariantsDifferWhereTheyShould) {
  const Memory good = Build("telescopic");
  const auto bytes = [](const Memory& m, const MemRange& r) {
    return std::vector<uint8_t>(m.begin() + r.addr, m.begin() + r.end());
  };

  // The capacities are erased and fail FloatValid, and one of the two delays is 0x00. The
  // unchanged mode table shows that the damage is confined to the settings.
  const Memory erased = Build("telescopic-erased-capacities");
  EXPECT_EQ(bytes(erased, mem::TelescopingCapacity), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bytes(erased, mem::FastLiftCapacity), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bytes(erased, mem::CutOffDelays), (std::vector<uint8_t>{0x0A, 0x00}));
  EXPECT_EQ(bytes(erased, mem::ModeTable), bytes(good, mem::ModeTable));

  // The older layout holds the force readings without the sensors' offset.
  const Memory old = Build("telescopic-old");
  EXPECT_EQ(GetU32(At(old, mem::DataVersion), 0), kDataVersionOld);
  // The offset comes from the current layout's configuration; adding it to an old reading must
  // give the new one. One point of one record is taken as a sample.
  const float offset = TCraneConfig::FromBytes(At(good, mem::CraneConfig)).ForceSensorOffset;
  const auto oldAdj = TAdjustmentTable::FromBytes(At(old, mem::AdjustmentTable));
  const auto newAdj = TAdjustmentTable::FromBytes(At(good, mem::AdjustmentTable));
  EXPECT_NEAR(oldAdj.Records[1].Points[2].ForceZero + offset, newAdj.Records[1].Points[2].ForceZero, 1e-4f);

  EXPECT_EQ(GetU32(At(Build("telescopic-0406"), mem::DataVersion), 0), kDataVersionAlt);
  const Memory noTele = Build("telescopic-no-telescoping");
  EXPECT_EQ(noTele[mem::TelescopingSupport.addr], 0);
  // Without telescoping support the length readings stay erased as well.
  EXPECT_EQ(noTele[mem::LengthPointReadings.addr], 0xFF);

  const Memory noLogger = Build("telescopic-no-logger");
  // Two different ways of having no usable logger: here the marker value itself is wrong, while
  // the next variant has the right value with a checksum that does not match.
  EXPECT_NE(TLoggerTag::FromBytes(At(noLogger, mem::LoggerAreaMarker)).Value, kLoggerAreaMarker);
  const TLoggerTag badTag = TLoggerTag::FromBytes(At(Build("telescopic-bad-logger-tag"), mem::LoggerAreaMarker));
  EXPECT_EQ(badTag.Value, kLoggerAreaMarker);
  EXPECT_FALSE(badTag.CrcOk());

  // A fresh instrument: the adjustment area is erased flash, the RAM is cleared.
  const Memory blank = Build("blank");
  // Stops at the first wrong byte instead of reporting each one in the area.
  for (uint32_t a = mem::AdjustmentImageSave.addr; a < mem::AdjustmentImageSave.end(); ++a) ASSERT_EQ(blank[a], 0xFF) << a;
  EXPECT_EQ(blank[mem::LiveBlock.addr], 0x00);
}

// ---- the firmware model in simulation mode ----------------------------------------------------------------

class SimulatedInputs : public ::testing::Test {
 protected:
  // The instrument's clock follows the PC's, so a fixed time makes the clock checks exact.
  void SetUp() override { SetFixedClock(QDateTime(QDate(2024, 6, 3), QTime(9, 15, 20))); }
  // The fixed clock is shared by the whole program and has to be released, or later tests would
  // run with frozen time.
  void TearDown() override { SetFixedClock(std::nullopt); }

  void Load(const char* profile) {
    mem = Build(profile);
    // The model remembers things between ticks, such as the last boom length and the clock
    // setting, so a new profile needs a new model.
    model = FirmwareModel();
    mem[mem::SimulatorSwitch.addr] = 1;
    // The byte is stored first and then announced, as after a write from the PC: OnWrite is told
    // the place and length and takes the data from the memory.
    model.OnWrite(mem, mem::SimulatorSwitch.addr, 1);
  }
  // The input is stored as a 16-bit compact float, so what the model reads back is rounded. This
  // is one reason for the tolerances in the tests.
  void SetInput(size_t off, float volts) { PutU16(Live(), off, FloatToCompact(volts)); }
  // Replaces the mode number in the low four bits and keeps the upper four, which hold bits such
  // as the work permission.
  void SetMode(int mode) { mem[mem::LiveBlock.addr + live::ModeBits] = uint8_t((Block().ModeBits() & 0xF0) | mode); }
  Bytes Live() { return Bytes(mem.data() + mem::LiveBlock.addr, mem::LiveBlock.len); }
  TLiveBlock Block() const { return TLiveBlock::FromBytes(At(mem, mem::LiveBlock)); }
  void Tick() { model.Tick(mem, 100); }

  Memory mem;
  FirmwareModel model;
};

TEST_F(SimulatedInputs, LoadOutreachAndCapacityFollowTheCalibrationPoints) {
  // The boom at 9.75 m standing at the 45 degree calibration point with 10 t on the hook: the
  // instrument must read back exactly the calibrated outreach, 10 t, and the chart at that outreach.
  Load("telescopic");
  const TDeviceImage img = ImageOf(mem);
  const TAdjustmentPoint& p = img.AdjustmentTable.Records[0].Points[1];
  SetMode(1);
  SetInput(live::BoomLengthInput, LengthSensorVolts(9.75));
  SetInput(live::OutreachInput, p.SensorVolts);
  const float volts = p.ForceZero + 10.0f * p.ForceSensitivity;
  SetInput(live::LoadInput, volts);
  Tick();
  const TLiveBlock b = Block();
  EXPECT_EQ(b.ModeRecordIndex(), 1);  // blended from record 0 and 1, at the shorter length
  EXPECT_EQ(b.PrevAdjustIndex(), 0);
  EXPECT_EQ(b.AdjustIndex(), 1);
  EXPECT_NEAR(b.BoomLength(), 9.75f, 0.02f);
  const float load = b.LoadWeight();
  EXPECT_NEAR(load, 10.0f, 0.05f);
  const float outreach = p.Outreach * (1 + 10.0f * p.Deflection);
  EXPECT_NEAR(b.Outreach(), outreach, 0.03f);
  const float cap = ChartCurve(ChartPoints(img.ModeTable.Records[0]), outreach);
  EXPECT_NEAR(b.Capacity(), cap, 0.03f);
  EXPECT_NEAR(b.LoadPercent(), std::lround(10.0f / cap * 100), 1);
}

// The PC's crane simulator sends what its own laws give; the profiles are calibrated on it, so the
// boom, the outreach and the load the simulator draws are what the instrument reports, at any angle
// the simulator can set and (on the telescopic boom) any length. The pipe-layer's boom is not the
// simulator's: only its load is.
TEST_F(SimulatedInputs, TheSimulatorsCraneReadsAsDrawn) {
  struct Case {
    const char* profile;
    double elevation;  // degrees
    double boomPx;     // telescopic only
    int tonnes;
    float tolerance;   // share of the load
    float outreachTolerance;  // m
  };
  // Between the two steepest calibration points (75 and 45 degrees) the calibration's straight line
  // reads lower than the simulator's curve, up to about 15 % near 70 degrees, as a four-point
  // calibration does on a crane; elsewhere within a few per cent. The outreach between calibration
  // points is the instrument's parabola through them.
  const Case cases[] = {
      {"telescopic", 45, sim::kFixedBoomPx, 2, 0.01f, 0.03f},  // where the simulator starts
      {"telescopic", 30, sim::kFixedBoomPx, 4, 0.03f, 0.02f},  // the demo's picture: 30 degrees, 4 t
      {"telescopic", 8.6, sim::kMaxBoomPx, 1, 0.1f, 0.06f},    {"telescopic", 20, 220, 3, 0.03f, 0.06f},
      {"telescopic", 38, 300, 10, 0.03f, 0.06f},               {"telescopic", 69.9, sim::kMinBoomPx, 8, 0.15f, 0.06f},
      {"telescopic", 60, 300, 6, 0.08f, 0.06f},                {"pipelayer", 30, 0, 4, 0.03f, -1},
      {"pipelayer", 20, 0, 10, 0.05f, -1},
      {"fixed", 45, 0, 4, 0.03f, 0.03f},  // the rope sensor fits the simulator where it starts
      {"fixed", 20, 0, 4, -1, 0.06f},     // elsewhere only its boom and outreach do
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " at " + std::to_string(c.elevation) + " degrees, " +
                 std::to_string(c.boomPx) + " px, " + std::to_string(c.tonnes) + " t");
    Load(c.profile);
    SetMode(1);
    const bool telescopic = GetU16(At(mem, mem::CraneFlags), 0) & CraneFlags::TelescopicBoom;
    TCraneModel crane(telescopic);
    if (telescopic) crane.DragTipTo(Polar(sim::kBoomFoot, -c.elevation * sim::kPi / 180, c.boomPx));
    crane.SetElevation(c.elevation);
    crane.SetLoadHeight(sim::kMinLoadHeight + 5 * c.tonnes);
    const TCraneValues drawn = crane.Compute();
    const auto sent = crane.SimulatedInputs(drawn, true, Block());
    std::copy(sent.begin(), sent.end(), mem.begin() + mem::LiveBlock.addr);
    Tick();
    if (c.tolerance >= 0) {
      EXPECT_NEAR(Block().LoadWeight(), float(c.tonnes), c.tolerance * float(c.tonnes));
    }
    if (c.outreachTolerance >= 0) {
      // a CompactFloat keeps about 0.01 m of these values
      EXPECT_NEAR(Block().BoomLength(), drawn.BoomLength, 0.02f);
      EXPECT_NEAR(Block().Outreach(), drawn.Outreach, c.outreachTolerance);
    }
    if (c.tonnes == 4 && c.elevation == 30) {  // and the empty hook reads as empty
      crane.SetLoadHeight(sim::kMinLoadHeight);
      const auto empty = crane.SimulatedInputs(crane.Compute(), true, Block());
      std::copy(empty.begin(), empty.end(), mem.begin() + mem::LiveBlock.addr);
      Tick();
      EXPECT_NEAR(Block().LoadWeight(), 0.0f, 0.05f);
    }
  }
}

struct LiveCase {
  const char* profile;
  int mode;
  float boomLength, outreachVolts, loadVolts;  // m; 0: no length sensor
  int record, prevAdjust, adjust;
};

TEST_F(SimulatedInputs, LiveBlockMatchesTheCurveFunctions) {
  const LiveCase cases[] = {
      {"telescopic", 1, 15.75f, 2.2f, 2.9f, 1, 0, 1},     // the second length exactly
      {"telescopic", 1, 18.75f, 3.1f, 3.6f, 2, 1, 2},     // between the second and third
      {"telescopic", 1, 22.95f, 1.5f, 2.6f, 2, 1, 2},     // beyond the longest chart
      {"telescopic", 2, 9.75f, 1.2f, 1.5f, 4, 0, 1},      // mode 2 fully retracted
      {"telescopic", 3, 13.75f, 2.5f, 2.6f, 6, 0, 1},     // mode 3
      {"fixed", 2, 0, 2.0f, 2.5f, 1, 0, 1},               // no length sensor
      {"pipelayer", 3, 0, 3.0f, 2.6f, 2, 0, 0},           // force in the stay
      {"telescopic", 5, 13.75f, 2.0f, 2.0f, -1, 0xFF, 0xFF},  // a mode without charts
  };
  for (const LiveCase& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " mode " + std::to_string(c.mode) + " at " + std::to_string(c.boomLength));
    Load(c.profile);
    SetMode(c.mode);
    SetInput(live::BoomLengthInput, c.boomLength > 0 ? LengthSensorVolts(c.boomLength) : -1.0f);
    SetInput(live::OutreachInput, c.outreachVolts);
    SetInput(live::LoadInput, c.loadVolts);
    const std::vector<uint8_t> inputs(Live().begin(), Live().begin() + live::SimulatedInputsSize);
    Tick();
    const TLiveBlock b = Block();
    EXPECT_EQ(std::vector<uint8_t>(Live().begin(), Live().begin() + live::SimulatedInputsSize), inputs);
    EXPECT_EQ(b.ModeRecordIndex(), c.record < 0 ? 0xFF : c.record);
    EXPECT_EQ(b.PrevAdjustIndex(), c.prevAdjust);
    EXPECT_EQ(b.AdjustIndex(), c.adjust);
    EXPECT_EQ(b.Flags(), GetU16(At(mem, mem::CraneFlags), 0));

    const TDeviceImage img = ImageOf(mem);  // with the flags and status the instrument reports
    const TSensorCalibration len = CalibrationAt(mem, mem::LengthCalibration);
    const float L = InterpLinear(len.Reading1, len.Value1, len.Reading2, len.Value2, b.BoomLengthInput());
    EXPECT_EQ(b.BoomLength(), CompactToFloat(FloatToCompact(L)));
    if (c.record < 0) {
      EXPECT_EQ(b.LoadWeight(), 0.0f);
      EXPECT_EQ(b.Capacity(), 0.0f);
      EXPECT_EQ(b.LoadPercent(), 0);
      continue;
    }
    const TAdjustmentRecord adj = BlendAdjustment(img, c.record, L);
    const OutreachAt o = AdjustmentOutreachAt(adj, b.OutreachInput());
    const ForceAt f = AdjustmentForceAt(b.Flags(), adj, b.OutreachInput());
    const float load = std::max(0.0f, (b.LoadInput() - f.zero) / (f.oneTonne - f.zero));
    const float outreach = o.outreach + load * (o.loadedOutreach - o.outreach);
    const float cap = CapacityAt(img, BlendModeRecord(img, c.record, L), outreach);
    const auto compact = [](float v) { return CompactToFloat(FloatToCompact(v)); };
    EXPECT_NEAR(b.LoadWeight(), compact(load), 1e-3f * std::max(1.0f, load));
    EXPECT_NEAR(b.Outreach(), compact(outreach), 1e-3f * outreach);
    EXPECT_NEAR(b.Capacity(), compact(cap), 1e-3f * cap);
    EXPECT_GT(load, 0.5f);
    EXPECT_GT(cap, 0.5f);
    EXPECT_NEAR(b.LoadPercent(), load / cap * 100, 1.0f);
  }
}

TEST_F(SimulatedInputs, AzimuthTiltWindClockAndTheBitsThePcOwns) {
  Load("telescopic");
  // Both bits are set by hand and have to survive every tick below, since the model shares these
  // bytes with the PC.
  mem[mem::LiveBlock.addr + live::ModeBits] |= live::ModeWorkAlwaysPermitted;
  mem[mem::LiveBlock.addr + live::LimitBits] |= uint8_t(live::LimitStop);
  struct {
    float azimuthVolts, tiltLongVolts, tiltCrossVolts;
    uint16_t anemometer10;
    float azimuth;
    bool zone;
    int tiltLong, tiltCross, wind10;
  } const cases[] = {
      {2.5f, 2.5f, 2.5f, 0, 180, false, 0, 0, 0},
      {0.625f, 2.7f, 2.1f, 40, 45, true, 1, -2, 60},   // on the zone's border; 4 rev/s = 6 m/s
      {0.2f, 3.1f, 1.5f, 95, 14.4f, true, 3, -5, 143},  // inside the zone over the cab
      {4.5f, 1.9f, 2.5f, 200, 324, true, -3, 0, 255},   // wind beyond the byte's range is capped
      {4.0f, 2.5f, 2.5f, 0, 288, false, 0, 0, 0},
  };
  // The profile gives 72 degrees of azimuth per volt, so 0.2 V is 14.4 and 4.5 V is 324. The zone
  // contains 45, 14.4 and 324 but not 288, so it runs through zero. Tilt is 5 degrees per volt
  // around 2.5 V: 2.1 V gives -2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.azimuth);
    SetInput(live::AzimuthInput, c.azimuthVolts);
    SetInput(live::TiltLongInput, c.tiltLongVolts);
    SetInput(live::TiltCrossInput, c.tiltCrossVolts);
    // The anemometer value is a plain integer in tenths of a revolution per second, not a compact
    // float. 95 means 9.5 rev/s, or 14.25 m/s, reported as 143; 200 would give 300 and is held at
    // 255.
    PutU16(Live(), live::AuxReading, c.anemometer10);
    Tick();
    const TLiveBlock b = Block();
    EXPECT_NEAR(b.Azimuth(), c.azimuth, 0.5f);
    EXPECT_EQ(b.AzimuthLimit(), c.zone);
    EXPECT_EQ(b.TiltLong(), c.tiltLong);
    EXPECT_EQ(b.TiltCross(), c.tiltCross);
    EXPECT_EQ(b.WindSpeed10(), c.wind10);
    EXPECT_EQ(b.Clock(), PackDateTime(LocalNow()));
    EXPECT_TRUE(b.WorkAlwaysPermitted());
    EXPECT_TRUE(b.Stop());
    EXPECT_TRUE(b.LoggerEnabled());
  }
}

TEST_F(SimulatedInputs, TelescopingCapsTheCapacity) {
  Load("telescopic");
  SetMode(1);
  SetInput(live::OutreachInput, 1.0f);
  SetInput(live::LoadInput, 1.2f);
  // The first tick after Load has no earlier length to compare with, so it must not count as
  // movement.
  SetInput(live::BoomLengthInput, 1.5f);
  Tick();
  EXPECT_FALSE(Block().Telescoping());
  EXPECT_GT(Block().Capacity(), 5.0f);
  SetInput(live::BoomLengthInput, 1.6f);  // 0.4 m in 100 ms
  Tick();
  EXPECT_TRUE(Block().Telescoping());
  // While the boom is telescoping, the stored telescoping capacity takes the place of the larger
  // chart value seen one tick before.
  EXPECT_NEAR(Block().Capacity(), GetF32(At(mem, mem::TelescopingCapacity), 0), 0.02f);
  // The same length again means no movement, so the state ends after a single quiet tick.
  Tick();
  EXPECT_FALSE(Block().Telescoping());
}

TEST_F(SimulatedInputs, PowerLineStopAtTheProhibitingCode) {
  Load("fixed");
  // Each range takes four bytes, the warning code first and the prohibiting code at offset 2; this
  // is the code of range 0.
  const uint16_t prohibiting = GetU16(At(mem, mem::PowerLineCodes), 2);
  // The limit is inclusive: one below it the line is merely reported as on, and at the code itself
  // the stop bit joins in.
  PutU16(Live(), live::AuxReading, uint16_t(prohibiting - 1));
  Tick();
  EXPECT_EQ(Block().PowerLineBits(), live::PowerLineOn);
  PutU16(Live(), live::AuxReading, prohibiting);
  Tick();
  EXPECT_EQ(Block().PowerLineBits(), live::PowerLineOn | live::PowerLineStop);
  // On this crane the auxiliary input carries the power line code, so the same number must not
  // also appear as wind.
  EXPECT_EQ(Block().WindSpeed10(), 0);
}

TEST_F(SimulatedInputs, ErasedTablesGiveNoModeAndNoNumbers) {
  Load("blank");
  SetMode(1);
  SetInput(live::BoomLengthInput, 2.0f);
  SetInput(live::OutreachInput, 2.0f);
  Tick();
  // The tables are erased flash, so the model has to find no mode and must report zeros instead of
  // values computed from invalid floats.
  const TLiveBlock b = Block();
  EXPECT_EQ(b.ModeRecordIndex(), 0xFF);
  EXPECT_EQ(b.BoomLength(), 0.0f);  // an erased calibration holds no number
  EXPECT_EQ(b.Outreach(), 0.0f);
  EXPECT_EQ(b.Capacity(), 0.0f);
}

// ---- the command mailbox ----------------------------------------------------------------------------------

TEST_F(SimulatedInputs, SetClockCommandMovesTheLiveClock) {
  Load("telescopic");
  const QDateTime set(QDate(2009, 3, 7), QTime(14, 5, 9));
  const auto cmd = SetClockCommand(PackDateTime(set));
  // Fixes the bytes of the command, a command byte followed by the four-byte packed time, before
  // it is put in the mailbox.
  ASSERT_EQ(std::vector<uint8_t>(cmd.begin(), cmd.end()), (std::vector<uint8_t>{0x0A, 0x49, 0xE1, 0xCE, 0x24}));
  std::copy(cmd.begin(), cmd.end(), mem.begin() + mem::CommandMailbox.addr);
  model.OnWrite(mem, mem::CommandMailbox.addr, uint32_t(cmd.size()));
  // The new time is already visible after OnWrite, without a tick in between.
  EXPECT_EQ(Block().Clock(), PackDateTime(set));

  // The model keeps the distance to the PC's clock and not a frozen time: 65 s later 14:05:09 has
  // become 14:06:14.
  SetFixedClock(LocalNow().addSecs(65));  // the clock then runs on from the time set
  Tick();
  EXPECT_EQ(Block().Clock(), PackDateTime(set.addSecs(65)));
  EXPECT_EQ(model.InstrumentTime(), set.addSecs(65));

  // A time with month 0 is no time: the instrument keeps its own.
  const std::array<uint8_t, 5> bad{0x0A, 0x00, 0x00, 0x00, 0x24};
  std::copy(bad.begin(), bad.end(), mem.begin() + mem::CommandMailbox.addr);
  // The command is refused when it arrives, and the tick then shows that the earlier setting is
  // still running.
  model.OnWrite(mem, mem::CommandMailbox.addr, 5);
  Tick();
  EXPECT_EQ(Block().Clock(), PackDateTime(set.addSecs(65)));
}

TEST_F(SimulatedInputs, PowerLineRangeCommandStoresTheCodes) {
  Load("fixed");
  // Range index 2: prohibiting 7000 (0x1B58), warning 3500 (0x0DAC).
  const std::array<uint8_t, 6> cmd{0x0F, 0x58, 0x1B, 0xAC, 0x0D, 0x02};
  std::copy(cmd.begin(), cmd.end(), mem.begin() + mem::CommandMailbox.addr);
  model.OnWrite(mem, mem::CommandMailbox.addr, 6);
  // Range 2 starts at offset 2 * 4 = 8. The command brings the prohibiting code first, while the
  // table stores the warning code first, so the two change places.
  EXPECT_EQ(GetU16(At(mem, mem::PowerLineCodes), 8), 3500);
  EXPECT_EQ(GetU16(At(mem, mem::PowerLineCodes), 10), 7000);
  EXPECT_EQ(GetU16(At(mem, mem::PowerLineCodes), 0), 2000);  // the other ranges keep theirs
  // Range index 5 is outside the table and the command must be dropped. The comparison covers the
  // whole area, so a write into a neighbouring range would show too.
  const std::array<uint8_t, 6> outOfRange{0x0F, 0x01, 0x00, 0x01, 0x00, 0x05};
  const std::vector<uint8_t> before(mem.begin() + mem::PowerLineCodes.addr, mem.begin() + mem::PowerLineCodes.end());
  std::copy(outOfRange.begin(), outOfRange.end(), mem.begin() + mem::CommandMailbox.addr);
  model.OnWrite(mem, mem::CommandMailbox.addr, 6);
  EXPECT_EQ(std::vector<uint8_t>(mem.begin() + mem::PowerLineCodes.addr, mem.begin() + mem::PowerLineCodes.end()), before);
}

// ---- the built-in crane motion ----------------------------------------------------------------------------

TEST(BuiltInMotion, MovesTheCraneAndLiftsLoadsWithinTheChart) {
  for (const char* profile : {"telescopic", "fixed", "pipelayer"}) {
    SCOPED_TRACE(profile);
    Memory mem = Build(profile);
    FirmwareModel model;
    const bool telescopic = GetU16(At(mem, mem::CraneFlags), 0) & CraneFlags::TelescopicBoom;
    // Collects the distinct raw words of each sensor. Their number shows whether the crane really
    // moved, whatever the calibration makes of the values.
    std::set<uint16_t> outreachInputs, lengthInputs, azimuthInputs;
    float maxLoad = 0, minLoad = 1e9f, minLength = 1e9f, maxLength = 0;
    int maxPercent = 0, lifting = 0, telescoping = 0, raising = 0;
    for (int i = 0; i < 4000; ++i) {  // 400 s, one whole programme
      model.Tick(mem, 100);
      const TLiveBlock b = TLiveBlock::FromBytes(At(mem, mem::LiveBlock));
      // Stops at the first tick without a chart, since every number after it would be meaningless.
      ASSERT_NE(b.ModeRecordIndex(), 0xFF);
      outreachInputs.insert(b.U16(live::OutreachInput));
      lengthInputs.insert(b.U16(live::BoomLengthInput));
      azimuthInputs.insert(b.U16(live::AzimuthInput));
      maxLoad = std::max(maxLoad, b.LoadWeight());
      minLoad = std::min(minLoad, b.LoadWeight());
      minLength = std::min(minLength, b.BoomLength());
      maxLength = std::max(maxLength, b.BoomLength());
      // Small readings around an empty hook are not counted as a lift, so the highest percentage
      // comes from real loads.
      if (b.LoadWeight() > 0.3f) {
        ++lifting;
        maxPercent = std::max<int>(maxPercent, b.LoadPercent());
      }
      telescoping += b.Telescoping();
      raising += b.BoomRaising();
      ASSERT_GT(b.Capacity(), 0.0f) << i;
      ASSERT_GT(b.Outreach(), 1.0f) << i;
    }
    // 4000 ticks of 100 ms must add up to 400 s without drift.
    EXPECT_NEAR(model.MotionTime(), 400.0, 1e-6);
    EXPECT_GT(outreachInputs.size(), 50u);
    EXPECT_LT(minLoad, 0.05f);  // the hook is empty between lifts
    EXPECT_GT(maxLoad, 1.0f);
    // 500 ticks are 50 s with a load on the hook.
    EXPECT_GT(lifting, 500);
    EXPECT_GE(maxPercent, 40);
    // The built-in programme may not overload the crane: its heaviest lift uses at least 40 per
    // cent of the chart and at most all of it.
    EXPECT_LE(maxPercent, 100);
    EXPECT_GT(raising, 500);
    if (telescopic) {
      EXPECT_GT(lengthInputs.size(), 50u);
      // The boom has to travel the full range of its charts, from 9.75 to 21.75 m.
      EXPECT_NEAR(minLength, 9.75f, 0.05f);
      EXPECT_NEAR(maxLength, 21.75f, 0.1f);
      EXPECT_GT(telescoping, 100);
      EXPECT_GT(azimuthInputs.size(), 50u);
    } else {
      // Without a telescopic boom the length input must hold one constant word for the whole run.
      EXPECT_EQ(lengthInputs.size(), 1u);
      EXPECT_EQ(telescoping, 0);
    }
  }
}

// The tilt sensors and the anemometer follow their own laws: what the PC writes as their calibration
// changes what the instrument reports, and a levelling offset is taken off the tilt.
TEST(BuiltInMotion, TiltAndWindFollowTheWrittenCalibrations) {
  Memory mem = Build("telescopic");
  FirmwareModel model;
  // Writes a calibration straight into memory without calling OnWrite, so the model has to take it
  // up on its next tick.
  const auto write = [&](const MemRange& r, const TSensorCalibration& c) { c.ToBytes(Bytes(mem.data() + r.addr, r.len)); };
  const auto tick = [&] {
    // Resetting the motion time and ticking with zero elapsed time gives the same pose at each
    // call, so two readings can differ only through the calibrations.
    model.SetMotionTime(0);  // platform tilts 0 and 0.2 degrees, 4 m/s of wind, empty hook
    model.Tick(mem, 0);
    return TLiveBlock::FromBytes(At(mem, mem::LiveBlock));
  };
  // The sensors sit 1.1 and -1.1 degrees off level: the profile's calibration shows that.
  TLiveBlock b = tick();
  // The long tilt is 0 + 1.1 and rounds to 1; the cross tilt is 0.2 - 1.1 = -0.9 and rounds to -1.
  // At 5 degrees per volt, 1.1 degrees is 0.22 V above the level reading of 2.5.
  EXPECT_EQ(b.TiltLong(), 1);
  EXPECT_EQ(b.TiltCross(), -1);
  EXPECT_NEAR(b.TiltLongInput(), 2.72f, 0.01f);
  EXPECT_EQ(b.AuxReading(), 27);  // 2.7 rev/s

  TSensorCalibration steep;  // twice the degrees per volt
  steep.Reading1 = 1.5f, steep.Value1 = -10, steep.Reading2 = 3.5f, steep.Value2 = 10;
  write(mem::TiltLongCalibration, steep);
  // Changed after the first write, so the offset applies to the cross tilt and not to the long
  // one.
  steep.Offset = -2;  // levelled at -2 degrees
  write(mem::TiltCrossCalibration, steep);
  TSensorCalibration wind;
  // The first point keeps its default, and the line ends at 20 m/s for 10 rev/s. 2.7 rev/s then
  // reads as 5.4 m/s, reported as 54.
  wind.Reading2 = 10, wind.Value2 = 20;
  write(mem::WindCalibration, wind);
  b = tick();
  EXPECT_EQ(b.TiltLong(), 2);   // 2.2 degrees
  EXPECT_EQ(b.TiltCross(), 0);  // -1.8 + 2
  EXPECT_EQ(b.WindSpeed10(), 54);
  EXPECT_NEAR(b.TiltLongInput(), 2.72f, 0.01f);  // the sensor itself did not change
  EXPECT_EQ(b.AuxReading(), 27);
}

TEST(BuiltInMotion, StandsStillInSimulationMode) {
  Memory mem = Build("telescopic");
  FirmwareModel model;
  // One tick of built-in motion first, so that the inputs hold real sensor words when they are
  // frozen.
  model.Tick(mem, 100);
  // The switch is set without OnWrite, so Tick itself must look at it.
  mem[mem::SimulatorSwitch.addr] = 1;
  const std::vector<uint8_t> inputs(mem.begin() + mem::LiveBlock.addr,
                                    mem.begin() + mem::LiveBlock.addr + live::SimulatedInputsSize);
  const double t = model.MotionTime();
  for (int i = 0; i < 50; ++i) model.Tick(mem, 100);
  EXPECT_EQ(std::vector<uint8_t>(mem.begin() + mem::LiveBlock.addr,
                                 mem.begin() + mem::LiveBlock.addr + live::SimulatedInputsSize),
            inputs);
  // The motion time stops too. After the switch is cleared the programme goes on from where it
  // stood.
  EXPECT_EQ(model.MotionTime(), t);
  mem[mem::SimulatorSwitch.addr] = 0;
  for (int i = 0; i < 50; ++i) model.Tick(mem, 100);
  EXPECT_NE(std::vector<uint8_t>(mem.begin() + mem::LiveBlock.addr,
                                 mem.begin() + mem::LiveBlock.addr + live::SimulatedInputsSize),
            inputs);
}

TEST(BuiltInMotion, SwitchingSimulationOnEndsTheBoomRaising) {
  Memory mem = Build("telescopic");
  FirmwareModel model;
  // Sets the raising bit, 0x40, together with another bit, so that clearing the whole byte would
  // be noticed.
  mem[mem::LiveBlock.addr + live::MotionBits] = 0x41;
  mem[mem::SimulatorSwitch.addr] = 1;
  // The raising bit is cleared at the moment of switching. Otherwise the last state of the
  // built-in motion would stay, because later ticks leave this byte alone, as the next step shows.
  model.OnWrite(mem, mem::SimulatorSwitch.addr, 1);
  EXPECT_EQ(mem[mem::LiveBlock.addr + live::MotionBits], 0x01);  // the other bits stay
  // while simulating, what the PC sends there stands
  mem[mem::LiveBlock.addr + live::MotionBits] = 0x40;
  model.Tick(mem, 100);
  EXPECT_EQ(mem[mem::LiveBlock.addr + live::MotionBits], 0x40);
}

// The simulator closed: the instrument works on its own sensors again at once, and the hook stop the
// simulator set (the whole live block written with bit 7 of byte 38) is gone.
TEST(BuiltInMotion, SwitchingSimulationOffReturnsToItsOwnInputsAndClearsTheStop) {
  Memory mem = Build("telescopic");
  Memory twin = mem;
  FirmwareModel model, twinModel;
  model.Tick(mem, 100);
  twinModel.Tick(twin, 100);
  const auto inputs = [](const Memory& m) {
    return std::vector<uint8_t>(m.begin() + mem::LiveBlock.addr, m.begin() + mem::LiveBlock.addr + live::SimulatedInputsSize);
  };

  mem[mem::SimulatorSwitch.addr] = 1;
  model.OnWrite(mem, mem::SimulatorSwitch.addr, 1);
  // the simulator's inputs; bytes 14-15 it sends back as it polled them
  std::fill_n(mem.begin() + mem::LiveBlock.addr, live::MotionBits, uint8_t(0x3C));
  std::fill_n(mem.begin() + mem::LiveBlock.addr + live::LoadInput, 4, uint8_t(0x3C));
  mem[mem::LiveBlock.addr + live::LimitBits] |= uint8_t(live::LimitStop);
  model.Tick(mem, 100);
  ASSERT_TRUE(TLiveBlock::FromBytes(At(mem, mem::LiveBlock)).Stop());  // the simulator's, kept while it runs

  mem[mem::SimulatorSwitch.addr] = 0;
  model.OnWrite(mem, mem::SimulatorSwitch.addr, 1);
  EXPECT_FALSE(TLiveBlock::FromBytes(At(mem, mem::LiveBlock)).Stop());
  EXPECT_EQ(inputs(mem), inputs(twin)) << "the motion's inputs where it stopped";
  model.Tick(mem, 100);
  twinModel.Tick(twin, 100);
  EXPECT_FALSE(TLiveBlock::FromBytes(At(mem, mem::LiveBlock)).Stop());
  EXPECT_EQ(inputs(mem), inputs(twin));
}

}  // namespace
}  // namespace erm::vi
