// The conversions behind the configuration dialogs: the crane setup in the flag word, the delays in
// tenths, the input codes of the wiring lists, the railway record and its sector boundaries.
#include <gtest/gtest.h>

#include "config/ConfigBlocks.h"
#include "session/Connection.h"

using namespace erm;

// Feeds literal values through pairs of conversions, mostly there and back, and compares the
// results with expected words and bytes. The tests share no state and can run in any order. A
// round trip need not return its input: where several stored patterns mean the same, the expected
// values fix which one is written back, as for the flag pairs and for input codes 8 to 13.
TEST(CraneSetup, EveryFlagWordComesBackAsReadExceptTheTwoNormalisedPairs) {
  using namespace CraneFlags;
  // The counter is wider than the flag word: a uint16_t would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (uint32_t w = 0; w <= 0xFFFF; ++w) {
    const uint16_t f = uint16_t(w);
    uint16_t want = f;
    if (f & TelescopicBoom) want |= BoomCrane;  // a telescopic crane is a jib crane
    // AuxIsHoistForce comes back set when no sensor is used, so the word 0 returns as
    // AuxIsHoistForce alone.
    if (!(f & AuxForceUsed)) want |= AuxIsHoistForce;
    ASSERT_EQ(WithCraneSetup(f, CraneSetupOf(f)), want) << std::hex << w;
  }
}

TEST(CraneSetup, TypesAndAuxiliarySensorSetTheirBitPairs) {
  using namespace CraneFlags;
  // Flags outside the setup: starting from 0xFFFF they must survive while stale type and sensor
  // bits are cleared, and starting from 0 they must not appear.
  const uint16_t keep = HighModeNumbers | PowerLineAutoRangeOff;
  struct Case {
    CraneType type;
    AuxForceSensor aux;
    uint16_t bits;
  };
  const Case cases[] = {
      {CraneType::TelescopicJib, AuxForceSensor::None, TelescopicBoom | BoomCrane | AuxIsHoistForce},
      {CraneType::FixedJib, AuxForceSensor::HoistForce, BoomCrane | AuxForceUsed | AuxIsHoistForce},
      {CraneType::PipeLayer, AuxForceSensor::RodPressure, AuxForceUsed},
  };
  for (const Case& c : cases) {
    TCraneSetup s;
    s.type = c.type;
    s.aux = c.aux;
    EXPECT_EQ(WithCraneSetup(0xFFFF, s), c.bits | keep);
    EXPECT_EQ(WithCraneSetup(0, s), c.bits);
  }
  EXPECT_EQ(CraneSetupOf(TelescopicBoom).type, CraneType::TelescopicJib);
  EXPECT_EQ(CraneSetupOf(AuxIsHoistForce).aux, AuxForceSensor::None);
}

TEST(CutOffDelay, TenthsRoundHalvesAwayFromZeroAsTheShownText) {
  const struct {
    long double seconds;
    int tenths;
  } cases[] = {{0.2L, 2}, {0.25L, 3}, {0.35L, 4}, {0.5L, 5}, {0.2L + 0.1L + 0.1L, 4}, {25.4L, 254}, {0.15L, 2}};
  for (const auto& c : cases) EXPECT_EQ(DelayTenths(c.seconds), c.tenths) << double(c.seconds);
}

// Both ends of the delays' range store a delay that the next connection keeps; a tenth beyond either
// end is what it takes for an unset byte.
TEST(CutOffDelay, TheFieldsRangeIsWhatAConnectionKeeps) {
  const TFieldRule rule = FieldOf(&TCutOffDelays::OverloadDelay).rule;
  EXPECT_EQ(FieldOf(&TCutOffDelays::CoordinateDelay).rule.max, rule.max);
  const struct {
    long double seconds;
    bool kept;
  } cases[] = {{rule.min, true}, {rule.max, true}, {rule.min - 0.1L, false}, {rule.max + 0.1L, false}};
  for (const auto& c : cases) {
    const uint8_t tenths = DelayTenths(c.seconds);
    EXPECT_EQ(IsValidCutOffDelays({tenths, 5}), c.kept) << double(c.seconds);
    EXPECT_EQ(IsValidCutOffDelays({5, tenths}), c.kept) << double(c.seconds);
  }
}

// What the dialog hands over is a double: a decimal it cannot hold exactly still stores the tenths
// its text shows, also after the spin box's arrows added their 0.1 steps up.
TEST(CutOffDelay, DoublesWithBinaryNoiseStoreTheTenthsTheirTextShows) {
  const double typed = 0.35;  // 0.34999999999999997...
  EXPECT_LT(static_cast<long double>(typed) * 10, 3.5L);
  EXPECT_EQ(DelayTenths(typed), 4);
  double stepped = 0.25;
  for (int i = 0; i < 22; ++i) stepped += 0.1;  // shown as 2.45
  EXPECT_NE(stepped, 2.45);
  EXPECT_EQ(DelayTenths(stepped), 25);
  double down = 2.45;
  for (int i = 0; i < 22; ++i) down -= 0.1;  // shown as 0.25
  EXPECT_EQ(DelayTenths(down), 3);
}

TEST(InputCodes, ListItemsAndBackAsTheWiringDialogShowsThem) {
  // Indexed by code. Codes 8 and 14 share item 8, and 9 to 13 share item 9 with 15; the way back
  // yields only 14 and 15 for these items.
  const int item[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 8, 9};
  for (uint8_t code = 0; code < 16; ++code) EXPECT_EQ(InputItemOfCode(code), item[code]) << int(code);
  const uint8_t code[10] = {0, 1, 2, 3, 4, 5, 6, 7, 14, 15};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(InputCodeOfItem(i), code[i]) << i;

  // Each nibble is normalised on its own: in 0x81 the 8 goes through item 8 to 0xE and the 1
  // stays, giving 0xE1.
  const struct {
    uint8_t stored, written;
  } pairs[] = {{0xE1, 0xE1}, {0xFA, 0xFF}, {0x81, 0xE1}, {0x18, 0x1E}, {0xFF, 0xFF}, {0x00, 0x00}};
  for (const auto& p : pairs)
    EXPECT_EQ(InputPairByte(PlusItemOf(p.stored), MinusItemOf(p.stored)), p.written) << std::hex << int(p.stored);
}

TEST(InputCodes, PairsFollowTheRowOrderOfTheWiringDialog) {
  TCraneConfig c;
  c.Reserved = 0x77;
  SetInputPairs(c, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(c.BoomLengthInputs, 1);
  EXPECT_EQ(c.TiltCrossInputs, 7);
  EXPECT_EQ(c.ReferenceInputs, 8);  // after the reserved byte, which stays
  EXPECT_EQ(c.Reserved, 0x77);
  const std::array<uint8_t, 8> want{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(InputPairsOf(c), want);
}

TEST(Railway, RecordFieldsSitAtTheirOffsetsAndSectorsMirrorOnTheTrack) {
  std::array<uint8_t, TRailwaySettings::Size> b{};
  b[0] = 1;
  PutF32(b, 1, 10.0f);
  PutF32(b, 5, 30.0f);
  const TRailwaySettings r = ReadRecord<TRailwaySettings>(b);
  EXPECT_EQ(r.ModeChoice, 1);
  EXPECT_EQ(r.Mode1Angle, 10.0f);
  EXPECT_EQ(r.Mode2Angle, 30.0f);
  std::array<uint8_t, TRailwaySettings::Size> out{};
  WriteRecord(r, out);
  EXPECT_EQ(out, b);
  EXPECT_EQ(FieldAddress(mem::RailwaySettings, FieldOf<TRailwaySettings>(&TRailwaySettings::Mode2Angle)), 0x7EB2u);

  // The angle is mirrored about the track line: 360 - 10 = 350, 180 + 10 = 190, 180 - 10 = 170.
  const TSectorBoundaries a = SectorBoundaries(10);
  EXPECT_EQ(a.upperLeft, 350);
  EXPECT_EQ(a.lowerLeft, 190);
  EXPECT_EQ(a.lowerRight, 170);
}
