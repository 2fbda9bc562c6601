// What the virtual instrument reports after the PC wrote a length or azimuth calibration: the sensors
// keep sending what their laws give, the instrument converts with what it was written.
#include <gtest/gtest.h>

#include <limits>

#include "calib/SensorCalibration.h"
#include "instrument/FirmwareModel.h"
#include "instrument/Profiles.h"
#include "link/DeviceImage.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"

namespace erm::vi {
namespace {

// Holds one instrument memory and the model that runs over it. A test calls Load first, writes
// calibrations and inputs as bytes, calls Tick and then reads the live block.
class CalibrationModel : public ::testing::Test {
 protected:
  void Load(const char* profile) {
    ASSERT_TRUE(BuildProfile(QString::fromLatin1(profile), mem));
    // Selects mode 1 in the low four bits and keeps the upper four, so 0xA5 would become 0xA1.
    mem[mem::LiveBlock.addr + live::ModeBits] = uint8_t((mem[mem::LiveBlock.addr + live::ModeBits] & 0xF0) | 1);
  }
  // The PC's simulator holds the sensor inputs where the test puts them.
  void Simulate() { mem[mem::SimulatorSwitch.addr] = 1; }
  void SetInput(size_t off, float v) { PutU16(Live(), off, FloatToCompact(v)); }
  void Write(const MemRange& block, const TSensorCalibration& c) { c.ToBytes(Bytes(mem.data() + block.addr, block.len)); }
  void WritePoint(int k, float reading) { PutF32(Bytes(mem.data() + LengthPointAddress(k), 4), 0, reading); }
  Bytes Live() { return Bytes(mem.data() + mem::LiveBlock.addr, mem::LiveBlock.len); }
  TLiveBlock Block() const {
    return TLiveBlock::FromBytes(ConstBytes(mem.data() + mem::LiveBlock.addr, mem::LiveBlock.len));
  }
  // Rounds an expected value the way the live block stores it, which allows exact comparison.
  float Compact(float v) { return CompactToFloat(FloatToCompact(v)); }
  void Tick() { model.Tick(mem, 100); }

  Memory mem;
  FirmwareModel model;
};

TEST_F(CalibrationModel, TheSensorsDoNotFollowAWrittenCalibration) {
  Load("telescopic");
  Memory other = mem;
  // Method 1 makes the length come from the two-point block. Under method 0 the usable length
  // points would decide and the changed block would not show.
  mem[mem::LengthMethodSelector.addr] = 1;
  other[mem::LengthMethodSelector.addr] = 1;
  FirmwareModel twin;
  TSensorCalibration wrong{1.0f, 5.0f, 4.0f, 30.0f, 0, 0, 0};
  wrong.ToBytes(Bytes(other.data() + mem::LengthCalibration.addr, 28));
  TSensorCalibration turned{0.625f, 90.0f, 4.375f, 350.0f, 0, 90.0f, 350.0f};
  turned.ToBytes(Bytes(other.data() + mem::AzimuthCalibration.addr, 28));
  // 1700 ticks of 100 ms are 170 s of motion for both models, which must stay in step for the
  // comparison.
  for (int i = 0; i < 1700; ++i) {  // into the extension of the boom
    Tick();
    twin.Tick(other, 100);
  }
  const TLiveBlock a = Block();
  const TLiveBlock b = TLiveBlock::FromBytes(ConstBytes(other.data() + mem::LiveBlock.addr, mem::LiveBlock.len));
  // The raw words must agree while the converted length and azimuth differ: the calibration acts
  // on the reading, not on the sensor.
  EXPECT_EQ(a.U16(live::BoomLengthInput), b.U16(live::BoomLengthInput));
  EXPECT_EQ(a.U16(live::AzimuthInput), b.U16(live::AzimuthInput));
  EXPECT_NE(a.BoomLength(), b.BoomLength());
  EXPECT_NE(a.Azimuth(), b.Azimuth());
}

TEST_F(CalibrationModel, TheTwoPointLengthAndTheAzimuthFollowTheirBlocks) {
  Load("telescopic");
  Simulate();
  mem[mem::LengthMethodSelector.addr] = 1;
  SetInput(live::BoomLengthInput, 4.876f);  // 15.75 m by the profile's sensor law
  SetInput(live::AzimuthInput, 2.5f);
  Tick();
  EXPECT_NEAR(Block().BoomLength(), 15.75f, 0.02f);
  EXPECT_EQ(Block().Azimuth(), Compact(180.0f));
  EXPECT_FALSE(Block().AzimuthLimit());

  Write(mem::LengthCalibration, {1.0f, 10.0f, 4.0f, 25.0f, 0, 9.75f, 21.75f});
  Write(mem::AzimuthCalibration, {0.5f, 200.0f, 4.5f, 160.0f, 0, 200.0f, 160.0f});  // the zone 160..200 over 180
  SetInput(live::BoomLengthInput, 2.5f);
  Tick();
  EXPECT_EQ(Block().BoomLength(), Compact(17.5f));
  EXPECT_EQ(Block().Azimuth(), Compact(180.0f));
  EXPECT_TRUE(Block().AzimuthLimit());
  Write(mem::AzimuthCalibration, {0.5f, 0.0f, 4.5f, 160.0f, 0, 0.0f, 160.0f});
  Tick();
  EXPECT_EQ(Block().Azimuth(), Compact(80.0f));
  EXPECT_FALSE(Block().AzimuthLimit());
}

TEST_F(CalibrationModel, TheTelescopingLengthFollowsTheModesLengthPoints) {
  // selector 0; mode 1 has charts at 9.75, 15.75 and 21.75 m (records 0, 1, 2), whose points are the
  // readings 1.876, 4.876 and 7.876 V
  Load("telescopic");
  Simulate();
  struct {
    const char* what;
    int point;
    float reading, input, length;
  } const cases[] = {
      {"the profile's points", -1, 0, 4.876f, 15.75f},
      {"beyond the last point", -1, 0, 8.876f, 23.75f},
      {"below the first", -1, 0, 0.876f, 7.75f},
      {"point 2 moved: between points 1 and 2", 1, 5.876f, 4.876f, 14.25f},
      {"an erased point is left out", 1, std::numeric_limits<float>::quiet_NaN(), 4.876f, 15.75f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.point >= 0) WritePoint(c.point, c.reading);
    SetInput(live::BoomLengthInput, c.input);
    Tick();
    EXPECT_NEAR(Block().BoomLength(), c.length, 0.04f);  // as a CompactFloat keeps the input and the length
  }
  // a mode with fewer than two usable points takes the two-point block
  for (int k = 0; k < 3; ++k) WritePoint(k, std::numeric_limits<float>::quiet_NaN());
  SetInput(live::BoomLengthInput, 4.876f);
  Tick();
  EXPECT_NEAR(Block().BoomLength(), 15.75f, 0.02f);
}

}  // namespace
}  // namespace erm::vi
