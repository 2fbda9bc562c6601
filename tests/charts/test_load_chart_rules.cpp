// The editor's and the plot's rules without widgets: cells to records and back, tidying a cell, the
// sort and the check, the points of a drawn curve, when the live curve is redrawn, tilt derating and
// the geometry of the bars and the point marker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "charts/Curves.h"
#include "charts/LoadChartRules.h"

namespace erm {
namespace {

// Fills the cells from column 0 in the order given. A shorter list leaves the remaining cells
// empty, so Row({"  3"}) is a row with a mode number only. The index is not checked against the
// width of the row, so a list must not be longer than the row has columns. The texts go through
// fromUtf8 because the notes hold Cyrillic.
RowCells Row(std::initializer_list<const char*> texts) {
  RowCells cells;
  size_t c = 0;
  for (const char* t : texts) cells[c++] = QString::fromUtf8(t);
  return cells;
}

// The example chart (3, 10), (5, 6), (8, 3.5), (12, 2) of mode 1 on a 10 m boom.
TModeRecord ExampleRecord() {
  TModeRecord r;
  r.ModeNo = 1;
  r.AdjustIndex = 0;
  r.BoomLength = 10;
  r.Points = {{{3, 10}, {5, 6}, {8, 3.5f}, {12, 2}}};
  return r;
}

// Both parsers skip leading spaces but refuse trailing ones, and a decimal point needs digits on
// both sides. An empty optional means the text is refused. The last two cases separate the two
// limits: 99999999999 is too large for an int but is still a float, while 1e99 is beyond float and
// gives neither.
TEST(CellParsing, NumbersAndIntegersOfTheGrid) {
  struct Case {
    const char* text;
    std::optional<int> integer;
    std::optional<float> number;
  } cases[] = {
      {"12", 12, 12.0f},       {"  7", 7, 7.0f},         {"+3", 3, 3.0f},       {"-2", -2, -2.0f},
      {"12.5", {}, 12.5f},     {"  1.25e1", {}, 12.5f},  {"5E-1", {}, 0.5f},    {".5", {}, {}},
      {"5.", {}, {}},          {"", {}, {}},             {"   ", {}, {}},        {"12,5", {}, {}},
      {"1 ", {}, {}},          {"1e", {}, {}},           {"e5", {}, {}},        {".", {}, {}},
      {"-", {}, {}},           {"abc", {}, {}},          {"1e99", {}, {}},      {"99999999999", {}, 99999999999.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseIntegerCell(QString::fromUtf8(c.text)), c.integer);
    EXPECT_EQ(ParseNumberCell(QString::fromUtf8(c.text)), c.number);
  }
}

// Numeric cells are padded on the left to a width set by their column: three places for mode and
// adjustment, six for the boom length, five for a point value. Text is trimmed before parsing,
// which is why " 7 " passes here although the parsers refuse a trailing space. A half rounds away
// from zero, so 0.125 becomes 0.13. Notes are only trimmed.
TEST(NormalizeCell, EachColumnKeepsItsTidyFormOrBecomesEmpty) {
  struct Case {
    int column;
    const char* text;
    const char* expected;
  } cases[] = {
      {0, "11", " 11"},      {0, "1", "  1"},      {0, " 7 ", "  7"},     {0, "9", ""},        {0, "18", ""},
      {0, "8", ""},          {0, "0", ""},         {0, "1.0", ""},        {1, "0", ""},        {1, "25", ""},
      {1, "24", " 24"},      {1, "1", "  1"},      {2, "12.5", " 12.50"}, {2, "0", "  0.00"},  {2, "-1", ""},
      {2, "12.", ""},        {2, "1e1", " 10.00"}, {3, "5", " 5.00"},     {4, "0.125", " 0.13"}, {10, "x", ""},
      {3, "", ""},           {11, "  Контр-груз  ", "Контр-груз"},       {11, "", ""},
      // a number the picture has no room for keeps its places instead of becoming stars
      {4, "1500", "1500"},   {2, "1234.5", "1234.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " [" + c.text + "]");
    EXPECT_EQ(NormalizeCellText(c.column, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
  }
}

TEST(ParseRow, FilledRowGivesTheRecordAndMissingCellsTheirMarkers) {
  const TModeRecord full = ParseRowCells(
      Row({" 11", "  3", " 12.50", " 3.00", "10.00", " 5.00", " 6.00", " 8.00", " 3.50", "12.00", " 2.00", "Основной"}));
  EXPECT_EQ(full.ModeNo, 11);
  // The cell counts adjustments from 1 and the record from 0, so "  3" is stored as 2.
  EXPECT_EQ(full.AdjustIndex, 2);
  EXPECT_FLOAT_EQ(full.BoomLength, 12.5f);
  EXPECT_FLOAT_EQ(full.Points[0].Outreach, 3);
  EXPECT_FLOAT_EQ(full.Points[3].Load, 2);
  EXPECT_EQ(full.NotesText(), QStringLiteral("Основной"));
  EXPECT_TRUE(full.IsValid());

  // Index 0 is a real adjustment, so an empty cell needs the marker 0xFF instead of 0. The points
  // need no marker of their own: an outreach or load of 0 already stands for a value not entered.
  const TModeRecord empty = ParseRowCells(RowCells{});
  EXPECT_EQ(empty.ModeNo, 0xFF);
  EXPECT_EQ(empty.AdjustIndex, 0xFF);
  EXPECT_EQ(empty.BoomLength, kNoBoomLength);
  for (const TChartPoint& p : empty.Points) {
    EXPECT_EQ(p.Outreach, 0);
    EXPECT_EQ(p.Load, 0);
  }
  EXPECT_FALSE(empty.IsValid());

  // a mode that is no mode, an adjustment number that does not fit the byte, notes that are too long
  const TModeRecord odd = ParseRowCells(Row({"9", "300", "x", "", "", "", "", "", "", "", "",
                                             "123456789012345678901234567890"}));
  // The range has to be tested before narrowing to a byte. "300" less one is 299, which a plain
  // cast would turn into 43, a number that looks real. The notes text of 30 characters is cut to
  // 24, and adjustment "0" has no index below it, so it gives the marker as well.
  EXPECT_EQ(odd.ModeNo, 0xFF);
  EXPECT_EQ(odd.AdjustIndex, 0xFF);
  EXPECT_EQ(odd.NotesText(), QStringLiteral("123456789012345678901234"));
  EXPECT_EQ(ParseRowCells(Row({"1", "0"})).AdjustIndex, 0xFF);
}

// Display and parsing have to be inverse to each other, since a record shown in the grid is later
// rebuilt from its cells. The first half checks a plain record there and back, the rest the values
// at the edges of the format.
TEST(ShowRow, RecordBecomesTidyCellsAndNoPositiveValueVanishes) {
  TModeRecord r = ExampleRecord();
  r.SetNotesText(QStringLiteral("Контр-груз снят"));
  const RowCells cells = ShowRowCells(r);
  EXPECT_EQ(cells, Row({"  1", "  1", " 10.00", " 3.00", "10.00", " 5.00", " 6.00", " 8.00", " 3.50", "12.00",
                        " 2.00", "Контр-груз снят"}));
  // what is shown parses back to the same record
  const TModeRecord back = ParseRowCells(cells);
  EXPECT_EQ(back.ModeNo, r.ModeNo);
  EXPECT_EQ(back.BoomLength, r.BoomLength);
  EXPECT_EQ(back.Points[2].Load, r.Points[2].Load);

  TModeRecord odd = r;
  odd.ModeNo = 8;
  odd.AdjustIndex = 24;  // shown as 25, as the instrument stores it
  odd.BoomLength = 99.99f;
  odd.Points[0].Outreach = 0.009f;
  odd.Points[0].Load = 999.99f;
  odd.Points[1].Outreach = std::numeric_limits<float>::quiet_NaN();
  odd.Points[1].Load = 0.01f;
  const RowCells oddCells = ShowRowCells(odd);
  EXPECT_EQ(oddCells[kColMode], QString());
  EXPECT_EQ(oddCells[kColAdjust], QStringLiteral(" 25"));
  EXPECT_EQ(oddCells[5], QString());  // no number
  EXPECT_EQ(oddCells[6], QStringLiteral(" 0.01"));
  // 24 is the last index that still gets a text; from 25 on the cell stays empty.
  odd.AdjustIndex = 25;
  EXPECT_EQ(ShowRowCells(odd)[kColAdjust], QString());

  // A value from the instrument beyond what the picture was made for is shown with the places it
  // needs, reads back as itself and stays as it is when the cell is left; it used to be emptied
  // without a word (or turned into stars), and the row then lost it.
  struct Case {
    int column;
    float value;
    const char* shown;
  } const cases[] = {
      {kColBoom, 99.99f, "100.0"},  {kColBoom, 120.0f, "120.0"},    {kColBoom, 1500.0f, "1500"},
      {3, 0.009f, "0.01"},          {4, 999.99f, "999.99"},         {4, 1500.0f, "1500"},
      {10, 0.004f, "0.004"},        {3, 99.5f, "99.50"},            {4, 150.25f, "150.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + ": " + std::to_string(c.value));
    TModeRecord rec = r;
    // The boom column is tested first because its number, 2, is even and would otherwise be taken
    // for a load. From column 3 on, odd columns are outreaches and even ones loads, and (column -
    // 3) / 2 gives the point: columns 3 and 4 give point 0, column 10 gives point 3.
    if (c.column == kColBoom) rec.BoomLength = c.value;
    else if (c.column % 2 == 1) rec.Points[size_t((c.column - kColFirstPoint) / 2)].Outreach = c.value;
    else rec.Points[size_t((c.column - kColFirstPoint) / 2)].Load = c.value;
    const QString shown = ShowRowCells(rec)[size_t(c.column)];
    EXPECT_EQ(shown.trimmed(), QString::fromLatin1(c.shown));
    const float back = ParseNumberCell(shown).value_or(-1);
    // The tolerance covers display with one decimal: 150.25 is shown as 150.3 and so reads back
    // 0.05 off.
    EXPECT_NEAR(back, c.value, 0.051f);
    // Smaller values have to be shown, but are not required to survive the tidying done when the
    // cell is left.
    if (c.value >= 0.01f) {
      EXPECT_EQ(NormalizeCellText(c.column, shown), shown) << "left, the cell keeps it";
    }
  }
  // zero is a point not entered, a negative or erased value no number the grid takes: empty
  for (float v : {0.0f, -2.5f, std::numeric_limits<float>::quiet_NaN()}) {
    TModeRecord rec = r;
    rec.Points[0].Load = v;
    EXPECT_EQ(ShowRowCells(rec)[4], QString()) << v;
  }
  // and a row without a length, as the sort moves it, keeps its empty length cell
  EXPECT_EQ(ShowRowCells(ParseRowCells(Row({"  1", "  1", ""})))[kColBoom], QString());
}

// A missing mode or length ranks above every real one. The five rows end up as mode 1 with 10, 30
// and no length, then mode 2 with 20, then the row without a mode. The return value tells whether
// the order changed, so a second call on the sorted rows gives false.
TEST(SortRows, ByModeThenBoomLengthWithRowsWithoutModeOrLengthLast) {
  GridRows rows{};
  rows[0] = Row({"  2", "  1", " 20.00"});
  rows[1] = Row({"  1", "  1", " 30.00"});
  rows[2] = Row({"", "  1", "  5.00", "junk"});  // no mode: sinks below every mode
  rows[3] = Row({"  1", "  1", " 10.00"});
  rows[4] = Row({"  1", "  1", ""});  // no length: last of its mode
  EXPECT_TRUE(SortGridRows(rows));
  EXPECT_EQ(rows[0][kColBoom], QStringLiteral(" 10.00"));
  EXPECT_EQ(rows[1][kColBoom], QStringLiteral(" 30.00"));
  EXPECT_EQ(rows[2][kColBoom], QString());
  EXPECT_EQ(rows[2][kColMode], QStringLiteral("  1"));
  EXPECT_EQ(rows[3][kColMode], QStringLiteral("  2"));
  // the row that moved was rewritten tidily: its unparsable cell is gone
  EXPECT_EQ(rows[4][kColBoom], QStringLiteral("  5.00"));
  EXPECT_EQ(rows[4][kColFirstPoint], QString());
  EXPECT_FALSE(SortGridRows(rows));
}

// Rows are checked from the top until an empty row or the first failure. The counters describe the
// table only if it passed; on a failure validCount is 0, even with good rows above the bad one.
TEST(CheckRows, IncompleteOrInvalidRowFailsEmptyRowEndsTheTable) {
  const RowCells mode1 = ShowRowCells(ExampleRecord());
  TModeRecord r11 = ExampleRecord();
  r11.ModeNo = 11;
  const RowCells mode11 = ShowRowCells(r11);
  GridRows rows{};

  TableCheck c = CheckGridRows(rows);
  EXPECT_TRUE(c.passed);
  EXPECT_EQ(c.validCount, 0);
  EXPECT_EQ(c.maxMode, 0);

  rows[0] = mode1;
  rows[1] = mode11;
  c = CheckGridRows(rows);
  EXPECT_TRUE(c.passed) << "an empty row ends the table";
  EXPECT_EQ(c.validCount, 2);
  EXPECT_EQ(c.maxMode, 11);
  // The empty row that ends the table is counted too: two valid rows plus that one make 3. The
  // full table at the end of this test has no such row, so there the count equals kDataRows.
  EXPECT_EQ(c.scannedComplete, 3);

  // the third row, complete or not, each way it can be wrong
  RowCells oneMissing = mode1;
  oneMissing[kColLastPoint] = QString();
  struct Case {
    const char* what;
    RowCells row;
    QString reason;
  };
  // Each row breaks one rule, so the reason reported can only come from that rule. A row with
  // nothing but a mode number is incomplete, not empty, and must not end the table quietly. In the
  // rising load case the loads are 10, 6, 7, 2, where the third exceeds the second.
  const Case cases[] = {
      {"one value missing", oneMissing, kCheckIncomplete},
      {"only a mode number", Row({"  3"}), kCheckIncomplete},
      {"outreaches fall",
       Row({"  2", "  1", " 10.00", " 9.00", "10.00", " 5.00", " 6.00", " 8.00", " 3.50", "12.00", " 2.00"}),
       QStringLiteral("вылеты точек не возрастают")},
      {"mode 8", Row({"  8", "  1", " 10.00", " 3.00", "10.00", " 5.00", " 6.00", " 8.00", " 3.50", "12.00", " 2.00"}),
       QStringLiteral("номер режима не 1..7 и не 11..17")},
      {"adjustment 25",
       Row({"  2", " 25", " 10.00", " 3.00", "10.00", " 5.00", " 6.00", " 8.00", " 3.50", "12.00", " 2.00"}),
       QStringLiteral("номер юстировки не 1..24")},
      {"short boom", Row({"  2", "  1", "  0.50", " 3.00", "10.00", " 5.00", " 6.00", " 8.00", " 3.50", "12.00", " 2.00"}),
       QStringLiteral("длина стрелы меньше 1 м")},
      {"zero load", Row({"  2", "  1", " 10.00", " 3.00", "10.00", " 5.00", " 6.00", " 8.00", " 0.00", "12.00", " 2.00"}),
       QStringLiteral("груз точки равен 0")},
      {"rising load", Row({"  2", "  1", " 10.00", " 3.00", "10.00", " 5.00", " 6.00", " 8.00", " 7.00", "12.00", " 2.00"}),
       QStringLiteral("грузы точек 2..4 не убывают")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GridRows g = rows;
    g[2] = k.row;
    g[3] = mode1;  // a valid row below must not be what the table ends with
    c = CheckGridRows(g);
    EXPECT_FALSE(c.passed);
    EXPECT_EQ(c.failedRow, 2);
    EXPECT_EQ(c.reason, k.reason);
    EXPECT_EQ(c.validCount, 0) << "nothing of a failed table is written";
  }
  EXPECT_EQ(CheckFailureText(kCheckIncomplete), QStringLiteral("В выделенной строке введены не все данные!"));

  GridRows full{};
  full.fill(mode1);
  c = CheckGridRows(full);
  EXPECT_TRUE(c.passed);
  EXPECT_EQ(c.validCount, kDataRows);
  EXPECT_EQ(c.scannedComplete, kDataRows);
}

// In number columns a comma becomes a point, because ParseNumberCell refuses a comma; the sign,
// spaces and letters are dropped. Notes keep everything, including their comma.
TEST(CellText, PastedTextKeepsWhatTheKeyRuleLetsIn) {
  EXPECT_EQ(SanitizeCellText(kColBoom, QStringLiteral("-12,5 м")), QStringLiteral("12.5"));
  EXPECT_EQ(SanitizeCellText(kColMode, QStringLiteral("abc")), QString());
  EXPECT_EQ(SanitizeCellText(kColFirstPoint, QStringLiteral("3.25")), QStringLiteral("3.25"));
  EXPECT_EQ(SanitizeCellText(kColNotes, QStringLiteral("Контр-груз, 5 т")), QStringLiteral("Контр-груз, 5 т"));
}

TEST(DrawCurve, PointsFollowCapacityAtFromTheFirstOutreachPastTheLast) {
  TDeviceImage image;
  const TModeRecord r = ExampleRecord();
  const CurveDrawing d = CurvePoints(image, r);
  ASSERT_TRUE(d.valid);
  ASSERT_TRUE(d.base);
  EXPECT_EQ(*d.base, QPointF(3, 0));
  // Here the step is 0.09 and 100 steps span 3 to 12. Adding it up in float may end just below or
  // just above 12, so one more point may follow; the limits on the last x below allow for both.
  ASSERT_GE(d.points.size(), 101);
  ASSERT_LE(d.points.size(), 102);
  const float step = (12.0f - 3.0f) / 100.0f;
  EXPECT_FLOAT_EQ(float(d.points[0].x()), 3.0f);
  EXPECT_FLOAT_EQ(float(d.points[0].y()), 10.0f);
  for (qsizetype i = 1; i < d.points.size(); ++i) {
    EXPECT_NEAR(d.points[i].x() - d.points[i - 1].x(), step, 1e-5);
    EXPECT_FLOAT_EQ(float(d.points[i].y()), CapacityAt(image, r, float(d.points[i].x())));
  }
  EXPECT_LE(d.points.back().x(), 12.0 + step + 1e-5);
  EXPECT_GE(d.points.back().x(), 12.0 - 1e-4);
  EXPECT_NEAR(d.points[22].y(), 6.0, 0.05);  // x = 4.98: the line from 10 t down to 6 t at 5 m

  // the telescoping cap reaches the row curves as well
  image.Live.SetU8(live::StatusBits, live::StatusTelescoping);
  // 1.5 is below the chart's lowest entered load of 2, so the cap has to show at every point of
  // the curve, not just at its start.
  image.TelescopingCapacity = 1.5f;
  for (const QPointF& p : CurvePoints(image, r).points) EXPECT_LE(p.y(), 1.5);
}

// A valid record and a drawn curve are separate results. The narrow chart keeps valid and its base
// point but gets no points, while equal outreaches make the record invalid and leave not even a
// base.
TEST(DrawCurve, NarrowChartHasOnlyItsBasePointAndInvalidRecordNothing) {
  TDeviceImage image;
  TModeRecord narrow = ExampleRecord();
  narrow.Points = {{{3, 10}, {3.3f, 6}, {3.6f, 3.5f}, {3.9f, 2}}};  // step 0.009
  const CurveDrawing d = CurvePoints(image, narrow);
  EXPECT_TRUE(d.valid);
  ASSERT_TRUE(d.base);
  EXPECT_EQ(*d.base, QPointF(3, 0));
  EXPECT_TRUE(d.points.isEmpty());

  TModeRecord invalid = ExampleRecord();
  invalid.Points[1].Outreach = invalid.Points[0].Outreach;
  const CurveDrawing none = CurvePoints(image, invalid);
  EXPECT_FALSE(none.valid);
  EXPECT_FALSE(none.base);
  EXPECT_TRUE(none.points.isEmpty());

  // outreaches so large that a step does not move the float end the curve instead of hanging
  TModeRecord huge = ExampleRecord();
  // Floats near 1e10 are 1024 apart, so these outreaches span about 3072 and a step is about 31.
  // Adding it rounds back to the same x, and a loop that only waits for x to pass the last
  // outreach would never end.
  huge.Points = {{{1e10f, 10}, {1.0000001e10f, 6}, {1.0000002e10f, 3.5f}, {1.0000003e10f, 2}}};
  EXPECT_LE(CurvePoints(image, huge).points.size(), kCurveSteps + 3);
}

// Each factor is 1 minus the coefficient times the size of the tilt: 1 - 0.05 * 2 = 0.9. The two
// directions do not affect each other.
TEST(TiltDerating, FactorsPerDirectionWhateverTheSign) {
  const TTiltCapacityReduction c{0.05f, 0.05f};
  struct Case {
    int tiltLong, tiltCross;
    float kLong, kCross;
  } cases[] = {{2, 0, 0.9f, 1.0f}, {-2, 0, 0.9f, 1.0f}, {2, -2, 0.9f, 0.9f}, {0, 0, 1.0f, 1.0f}};
  for (const Case& k : cases) {
    const TiltFactors f = TiltDerating(k.tiltLong, k.tiltCross, c);
    EXPECT_FLOAT_EQ(f.longitudinal, k.kLong);
    EXPECT_FLOAT_EQ(f.cross, k.kCross);
  }
}

TEST(LiveCurve, RecordIsBlendedAndDeratedAndNoneBeyondTheTable) {
  TDeviceImage image;
  image.ModeTable.RecordCount = 1;
  image.ModeTable.Records[0] = ExampleRecord();
  image.TiltCapacityReduction = {0.05f, 0.05f};
  image.Live.SetU8(live::ModeRecordIndex, 0);
  image.Live.SetCompact(live::BoomLength, 10);
  // Tilt is held as a signed number in one byte, hence the double cast; -2 is stored as 0xFE.
  image.Live.SetU8(live::TiltLong, uint8_t(int8_t(2)));
  LiveCurveKey key = LiveCurveKeyOf(image, false, false);
  std::optional<TModeRecord> r = LiveCurveRecord(image, key);
  ASSERT_TRUE(r);
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r->Points[i].Load, ExampleRecord().Points[i].Load * 0.9f);

  image.Live.SetU8(live::TiltCross, uint8_t(int8_t(-2)));
  key = LiveCurveKeyOf(image, false, false);
  r = LiveCurveRecord(image, key);
  ASSERT_TRUE(r);
  // Both factors multiply the load, 0.9 * 0.9 = 0.81, so 10 t becomes 8.1 t. Outreaches are not
  // derated.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(r->Points[i].Load, ExampleRecord().Points[i].Load * 0.81f, 1e-5);
  EXPECT_EQ(r->Points[2].Outreach, 8.0f);

  image.Live.SetU8(live::ModeRecordIndex, 0xFF);
  EXPECT_FALSE(LiveCurveRecord(image, LiveCurveKeyOf(image, false, false)));
  image.Live.SetU8(live::ModeRecordIndex, 24);
  EXPECT_FALSE(LiveCurveRecord(image, LiveCurveKeyOf(image, false, false)));
}

// The boom may differ by 0.1 m inclusive, and the comparison must leave room for rounding: as
// floats, 20.1 - 20 is slightly more than 0.1. The factors have a tolerance of 0.005, and the
// record and the two flags have none.
TEST(LiveCurve, RedrawnOnlyForAChangeBeyondItsTolerances) {
  const LiveCurveKey last{3, 20.0f, 0.9f, 1.0f, false, false};
  struct Case {
    const char* what;
    LiveCurveKey now;
    bool redraw;
  } cases[] = {
      {"nothing changed", last, false},
      {"boom 0.1 m longer", {3, 20.1f, 0.9f, 1.0f, false, false}, false},
      {"boom 0.1 m shorter", {3, 19.9f, 0.9f, 1.0f, false, false}, false},
      {"boom 0.11 m longer", {3, 20.11f, 0.9f, 1.0f, false, false}, true},
      {"another record", {4, 20.0f, 0.9f, 1.0f, false, false}, true},
      {"longitudinal factor by 0.005", {3, 20.0f, 0.895f, 1.0f, false, false}, false},
      {"longitudinal factor by 0.006", {3, 20.0f, 0.894f, 1.0f, false, false}, true},
      {"transverse factor by 0.01", {3, 20.0f, 0.9f, 0.99f, false, false}, true},
      {"telescoping began", {3, 20.0f, 0.9f, 1.0f, true, false}, true},
      {"fast lift began", {3, 20.0f, 0.9f, 1.0f, false, true}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(LiveCurveNeedsRedraw(last, c.now), c.redraw) << c.what;
  LiveCurveKey forced = last;
  // No real length lies within 0.1 of -1, so this key forces a redraw whatever the live values
  // are.
  forced.boomLength = -1;  // set after a table write
  EXPECT_TRUE(LiveCurveNeedsRedraw(forced, last));
  LiveCurveKey noNumber = last;
  // Every ordered comparison with NaN is false, so a test of the form "difference > tolerance"
  // would never redraw. NaN has to count as a change, even against the same key.
  noNumber.kLong = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(LiveCurveNeedsRedraw(noNumber, noNumber));
}

// Rectangles are left, top, width, height, with y growing downwards. A bar is 8 pixels wide and
// starts 3 left of its outreach: 50 + 10 * 5 - 3 = 97. For load 12 over capacity 10, yellow runs
// from y = 300 up to 200 and red from there up to 180. Without an overload red has height 0 but
// still a position.
TEST(LoadBars, YellowUpToTheCapacityRedAboveItClampedToTheChart) {
  // 10 pixels per unit on both axes; outreach 0 at x = 50, load 0 at y = 300; the chart 400 wide
  const PixelMap x = [](double v) { return 50 + 10 * v; };
  const PixelMap y = [](double v) { return 300 - 10 * v; };
  struct Case {
    const char* what;
    float load, capacity, outreach;
    BarRect yellow, red;
  } cases[] = {
      {"no load: 7 pixels of yellow, no red", 0, 10, 5, {97, 293, 8, 7}, {97, 293, 8, 0}},
      {"a negative load reads as none", -3, 10, 5, {97, 293, 8, 7}, {97, 293, 8, 0}},
      {"load below the capacity", 5, 10, 5, {97, 250, 8, 50}, {97, 250, 8, 0}},
      {"load above the capacity: red from the capacity up", 12, 10, 5, {97, 200, 8, 100}, {97, 180, 8, 20}},
      {"load equal to the capacity", 10, 10, 5, {97, 200, 8, 100}, {97, 200, 8, 0}},
      {"far beyond the chart: 13 pixels left of its right edge", 5, 10, 100, {387, 250, 8, 50}, {387, 250, 8, 0}},
      {"left of the chart", 5, 10, -20, {2, 250, 8, 50}, {2, 250, 8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto g = PlaceLoadBarsGeometry(c.load, c.capacity, c.outreach, x, y, 400);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->yellow, c.yellow);
    EXPECT_EQ(g->red, c.red);
  }
  // NaN has no pixel position, and converting it to an integer is undefined in C++, so no geometry
  // is returned at all.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(PlaceLoadBarsGeometry(5, 10, nan, x, y, 400));
  EXPECT_FALSE(PlaceLoadBarsGeometry(nan, nan, 5, x, y, 400));
}

TEST(LoadBars, BlinkOnOddTicksOnly) {
  EXPECT_TRUE(LoadBarsVisible(false, 2));
  EXPECT_TRUE(LoadBarsVisible(false, 3));
  EXPECT_TRUE(LoadBarsVisible(true, 3));
  EXPECT_FALSE(LoadBarsVisible(true, 4));
}

// The marker uses the same offset of 3 pixels as the load bars. Both columns of a point lead to
// its outreach, while the boom and notes columns belong to no point and give nothing.
TEST(PointMarker, StandsAtTheOutreachOfTheEditedPoint) {
  const PixelMap x = [](double v) { return 50 + 10 * v; };
  TModeRecord r = ExampleRecord();
  EXPECT_EQ(PointMarkerLeft(3, r, x), 50 + 30 - 3);
  EXPECT_EQ(PointMarkerLeft(4, r, x), 50 + 30 - 3);   // the load column of point 1
  EXPECT_EQ(PointMarkerLeft(10, r, x), 50 + 120 - 3);  // point 4
  EXPECT_FALSE(PointMarkerLeft(2, r, x));
  EXPECT_FALSE(PointMarkerLeft(11, r, x));
  // An outreach of 0 means the point is not entered yet, so there is no place to mark.
  r.Points[1].Outreach = 0;
  EXPECT_FALSE(PointMarkerLeft(5, r, x));
}

}  // namespace
}  // namespace erm
