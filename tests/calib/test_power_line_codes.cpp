// Power-line codes: the record's layout, the rounding of an edit's value to a code, the range
// command.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calib/PowerLineCodes.h"

namespace erm {
namespace {

// Pins the byte layout of five warning/prohibiting pairs in both directions, how an edited value
// becomes a 16-bit code, and the command that carries one range. In the stored record the warning
// code comes first; in the command it comes second, so the two cannot share one byte order.
TEST(PowerLineCodes, RangesLieInPairsWarningFirst) {
  TPowerLineCodes c;
  c.Ranges[1] = {1200, 900};
  c.Ranges[4] = {0xFFFF, 1};
  // The 0xEE fill exposes a byte that ToBytes skips: b[0] belongs to a range left at its default
  // and must come out as 0.
  std::vector<uint8_t> b(TPowerLineCodes::Size, 0xEE);
  c.ToBytes(b);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 8), (std::vector<uint8_t>{0xB0, 0x04, 0x84, 0x03}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 16, b.end()), (std::vector<uint8_t>{0xFF, 0xFF, 0x01, 0x00}));
  EXPECT_EQ(b[0], 0);
  const TPowerLineCodes back = TPowerLineCodes::FromBytes(b);
  EXPECT_EQ(back.Ranges[1].Warning, 1200);
  EXPECT_EQ(back.Ranges[1].Prohibiting, 900);
  EXPECT_EQ(back.Ranges[4].Warning, 0xFFFF);
}

TEST(PowerLineCodes, ValuesRoundToTheNearestCodeHalvesToEven) {
  const struct {
    long double value;
    uint16_t code;
  } cases[] = {
      {1200.4L, 1200}, {1200.5L, 1200}, {1201.5L, 1202}, {1200.6L, 1201}, {0.5L, 0},   {1.5L, 2},
      {0.000001L, 0},  {65534.5L, 65534}, {65535, 65535}, {70000, 65535}, {-3, 0},
  };
  // Values outside 16 bits stop at 0 or 65535 instead of wrapping; 70000 would otherwise become
  // 4464.
  for (const auto& c : cases) EXPECT_EQ(PowerLineCode(c.value), c.code) << double(c.value);
  EXPECT_EQ(PowerLineCode(std::nanl("")), 0);
}

TEST(PowerLineCodes, RangeCommandCarriesProhibitingThenWarningThenIndex) {
  const auto cmd = PowerLineRangeCommand({1200, 900}, 1);
  EXPECT_EQ(std::vector<uint8_t>(cmd.begin(), cmd.end()), (std::vector<uint8_t>{0x0F, 0x84, 0x03, 0xB0, 0x04, 0x01}));
}

}  // namespace
}  // namespace erm
