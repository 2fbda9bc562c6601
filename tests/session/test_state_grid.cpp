// The crane state grid texts and the mode label, from hand-made live blocks.
#include <gtest/gtest.h>

#include <functional>

#include "link/Encodings.h"
#include "session/StateGrid.h"

namespace erm {
namespace {

namespace F = CraneFlags;

// A live block with plausible values in every field the grid shows.
TLiveBlock SampleLive(uint16_t liveFlags = 0) {
  // Status, motion, limit, mode and power line fields stay as constructed, so a test that expects
  // a warning row or a hook stop has to set them itself.
  TLiveBlock b;
  b.SetCompact(live::BoomLengthInput, 2.5f);
  b.SetCompact(live::BoomLength, 10.5f);
  b.SetCompact(live::OutreachInput, 1.25f);
  b.SetCompact(live::Outreach, 4.0f);
  b.SetCompact(live::Capacity, 25.0f);
  b.SetCompact(live::LoadInput, 0.75f);
  b.SetCompact(live::LoadWeight, 0.5f);
  b.SetU8(live::LoadPercent, 45);
  b.SetCompact(live::ForceInput, 3.0f);
  b.SetCompact(live::Force2Input, 1.5f);
  b.SetCompact(live::AzimuthInput, 2.0f);
  b.SetCompact(live::Azimuth, 90.0f);
  b.SetCompact(live::TiltLongInput, 2.25f);
  b.SetCompact(live::TiltCrossInput, 2.75f);
  // The tilt travels as a signed byte inside a raw one: -3 is stored as 0xFD, and the grid has to
  // turn it back into "-3 °", not 253.
  b.SetU8(live::TiltLong, uint8_t(int8_t(-3)));
  b.SetU8(live::TiltCross, 2);
  b.SetU16(live::Flags, liveFlags);
  return b;
}

TEST(StateGrid, PlainCraneShowsTheAlwaysRowsWithTheirFormats) {
  const StateGridCells g = BuildStateGrid(SampleLive(), 0);
  // Row 0 holds the headings, so data rows count from 1 and want[i] is compared with g[i + 1].
  EXPECT_EQ(g[0], (StateGridRow{"    Параметр", "датчик", "значение"}));
  // The two placeholders differ: five dashes in the sensor column, six in the value column. Sensor
  // readings carry three decimals, values two, and the percentage none.
  const std::vector<StateGridRow> want = {
      {"   Длина стрелы", " 2.500", " 10.50 м"},
      {"          Вылет", " 1.250", "  4.00 м"},
      {"  Грузоподъемн.", " ----- ", " 25.00 Т"},
      {"      Вес груза", " 0.750", "  0.50 Т"},
      {"       Загрузка", " ----- ", "    45 %"},
      {" Усилие (давл.)", " 3.000", " ------ "},
      {" Контроль крюка", "  выкл.", ""},
  };
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(g[i + 1], want[i]) << "row " << i + 1;
  // Rows past the last used one must be wholly empty, which also catches a row that appears
  // without its flag.
  for (int r = int(want.size()) + 1; r < kStateGridRows; ++r)
    EXPECT_EQ(g[r], StateGridRow{}) << "row " << r;
}

TEST(StateGrid, EveryOptionalRowInItsOrderWithHookStateBesideTheHoist) {
  // These image flags bring in the sensor rows. AuxIsHoistForce only changes the label of the
  // auxiliary force row: without it the same reading is captioned as rod pressure, as in the cases
  // below.
  const uint16_t image = F::AzimuthSensor | F::AuxForceUsed | F::AuxIsHoistForce | F::TiltSensor |
                         F::PowerLineSensor | F::WindSensor;
  // The hook state, the hoist row and the telescoping warning depend on the live flags instead, so
  // these are passed in the block and not in the image.
  TLiveBlock b = SampleLive(F::HookLimiter | F::HighModeNumbers | F::TelescopicBoom);
  b.SetU16(live::LimitBits, live::LimitStop);
  b.SetU8(live::ModeBits, live::ModeAuxHoist);
  b.SetU8(live::StatusBits, live::StatusTelescoping | live::StatusFastLift);
  b.SetU8(live::MotionBits, live::MotionBoomRaising);
  // Bit 0x20 is set and the range index in the low bits is 0, which the grid shows counted from
  // one, as "1".
  b.SetU8(live::PowerLineBits, 0x20);
  // The power line and wind rows share this word: the first shows 77 as it is, the second shows
  // tenths, so 123 reads "12.3" in the anemometer case.
  b.SetU16(live::AuxReading, 77);
  const StateGridCells g = BuildStateGrid(b, image);

  const QStringList labels = {"   Длина стрелы", "          Вылет", "  Грузоподъемн.", "      Вес груза",
                              "       Загрузка", "         Aзимут", " Усилие (давл.)", "Усил. всп. под.",
                              "     Прод. крен", "    Попер. крен", " Наводка от ЛЭП", " Ветер",
                              " Контроль крюка", " Впомог. подъем", "телескопирование",
                              "   стрела \"вира\"", "   ускор. подъем"};
  for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(g[i + 1][0], labels[i]) << "row " << i + 1;
  // The hook state shares the hoist's row, so 17 labels fill rows 1 to 17 and row 18 stays empty.
  EXPECT_EQ(g[labels.size() + 1], StateGridRow{});

  EXPECT_EQ(g[6], (StateGridRow{"         Aзимут", " 2.000", " 90.00 °"}));
  EXPECT_EQ(g[8], (StateGridRow{"Усил. всп. под.", " 1.500", " ------ "}));
  EXPECT_EQ(g[9], (StateGridRow{"     Прод. крен", " 2.250", "    -3 °"}));
  EXPECT_EQ(g[10], (StateGridRow{"    Попер. крен", " 2.750", "     2 °"}));
  EXPECT_EQ(g[11], (StateGridRow{" Наводка от ЛЭП", "     1", "      77"}));
  // With the power line sensor in the image the hook row names that sensor; with the limiter alone
  // it reads "К.В.", and without the live limiter flag "выкл.".
  EXPECT_EQ(g[13], (StateGridRow{" Контроль крюка", "   ЛЭП", ""}));
  EXPECT_EQ(g[14], (StateGridRow{" Впомог. подъем", "", "   УПОР!"}));
  EXPECT_EQ(g[15], (StateGridRow{"телескопирование", "  !!!", ""}));
  EXPECT_EQ(g[16][1], "  !!!");
  EXPECT_EQ(g[17][1], "  !!!");
}

// One cell per case: image flags, live flags, a change to the sample block, the row label, the column.
struct CellCase {
  const char* what;
  uint16_t image;
  uint16_t liveFlags;
  // May be null when the sample block already fits the case; the test checks before calling it.
  std::function<void(TLiveBlock&)> change;
  // Finds the row by its exact text, leading spaces included, so a case does not depend on which
  // optional rows precede it.
  QString label;
  int column;
  QString want;
};

class StateGridCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(StateGridCell, ShowsTheText) {
  const CellCase& c = GetParam();
  TLiveBlock b = SampleLive(c.liveFlags);
  if (c.change) c.change(b);
  const StateGridCells g = BuildStateGrid(b, c.image);
  int row = -1;
  for (int r = 1; r < kStateGridRows; ++r)
    if (g[r][0] == c.label) row = r;
  // Stops the test here, since a row of -1 would index outside the grid below.
  ASSERT_GE(row, 1) << c.what << ": no row " << c.label.toStdString();
  EXPECT_EQ(g[row][c.column], c.want) << c.what;
}

auto Set8(size_t off, uint8_t v) {
  // Captures by value because the returned function runs long after off and v have gone out of
  // scope.
  return [=](TLiveBlock& b) { b.SetU8(off, v); };
}

// In the power line byte, 0x22 is index 2 with bit 0x20 set and shows "3"; 0x12 lacks 0x20 and
// shows "OFF" although 0x10 is set; 0x30 has both and shows "STOP". A negative sensor input means
// an absent sensor and gives dashes. Cases are named by index because gtest names cannot hold the
// spaces and commas of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateGridCell,
    ::testing::Values(
        CellCase{"range index 2 shown as 3", F::PowerLineSensor, 0, Set8(live::PowerLineBits, 0x22),
                 " Наводка от ЛЭП", 1, "     3"},
        CellCase{"protection off wins over stop", F::PowerLineSensor, 0, Set8(live::PowerLineBits, 0x12),
                 " Наводка от ЛЭП", 1, "   OFF"},
        CellCase{"stop", F::PowerLineSensor, 0, Set8(live::PowerLineBits, 0x30), " Наводка от ЛЭП", 1,
                 "  STOP"},
        CellCase{"anemometer", F::WindSensor, 0, [](TLiveBlock& b) { b.SetU16(live::AuxReading, 123); },
                 " Ветер", 1, "  12.3"},
        CellCase{"wind speed", F::WindSensor, 0, Set8(live::WindSpeed10, 57), " Ветер", 2, "5.7 м/с"},
        CellCase{"absent load sensor", 0, 0, [](TLiveBlock& b) { b.SetCompact(live::LoadInput, -1.0f); },
                 "      Вес груза", 1, " ----- "},
        CellCase{"absent boom length sensor", 0, 0,
                 [](TLiveBlock& b) { b.SetCompact(live::BoomLengthInput, -0.5f); }, "   Длина стрелы", 1,
                 " ----- "},
        CellCase{"rod pressure", F::AuxForceUsed, 0, nullptr, "  Давл. в штоке", 1, " 1.500"},
        CellCase{"hook through limit switch", 0, F::HookLimiter, nullptr, " Контроль крюка", 1, "  К.В."},
        CellCase{"hook flag of the image alone is not enough", F::HookLimiter, 0, nullptr, " Контроль крюка",
                 1, "  выкл."},
        CellCase{"main hoist", 0, F::HighModeNumbers, nullptr, " Основ.  подъем", 2, ""},
        CellCase{"hook works, beside the first warning", 0, F::HookLimiter | F::TelescopicBoom,
                 Set8(live::StatusBits, live::StatusTelescoping), "телескопирование", 2, "  работа"},
        CellCase{"hook stop beside the hoist", 0, F::HookLimiter | F::HighModeNumbers,
                 [](TLiveBlock& b) { b.SetU16(live::LimitBits, live::LimitStop); }, " Основ.  подъем", 2,
                 "   УПОР!"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(StateGrid, HookStateAloneOnTheRowAfterTheHookRow) {
  const StateGridCells g = BuildStateGrid(SampleLive(F::HookLimiter), 0);
  EXPECT_EQ(g[7][0], " Контроль крюка");
  // With neither a hoist row nor a warning to share, the state still takes the row after the hook
  // row, leaving its label empty.
  EXPECT_EQ(g[8], (StateGridRow{"", "", "  работа"}));
}

TEST(StateGrid, TelescopingNeedsTheLiveTelescopicFlag) {
  TLiveBlock b = SampleLive(0);
  b.SetU8(live::StatusBits, live::StatusTelescoping);
  // The image alone claims a telescopic boom here; the status bit is set, yet the missing live
  // flag must suppress the row.
  const StateGridCells g = BuildStateGrid(b, F::TelescopicBoom | F::BoomCrane);
  for (int r = 1; r < kStateGridRows; ++r) EXPECT_NE(g[r][0], "телескопирование");
}

TEST(StateGrid, ModeLabel) {
  TLiveBlock b;
  // Index 0xFF stands for no mode record, and the label then ignores the mode bits.
  b.SetU8(live::ModeRecordIndex, 0xFF);
  b.SetU8(live::ModeBits, 0x45);
  EXPECT_EQ(ModeLabelText(b), "Режим не найден!");
  // Any real index only makes the label show a number; the number itself comes from the mode bits.
  // 0x45 gives 5, so bit 0x40 is not part of it, and 0x0B gives 11.
  b.SetU8(live::ModeRecordIndex, 3);
  EXPECT_EQ(ModeLabelText(b), "Текуший режим № 5");
  b.SetU8(live::ModeBits, 0x0B);
  EXPECT_EQ(ModeLabelText(b), "Текуший режим № 11");
}

}  // namespace
}  // namespace erm
