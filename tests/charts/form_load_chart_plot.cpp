// The load chart plot in the connected main window: the live curve and its redraw rule, tilt derating
// and caps, the mode label, the load bars and the point marker placed by the chart's own mapping.
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <cmath>

#include "ChartFormFixture.h"

namespace erm::test {
namespace {

// These tests drive the plot from the instrument's side: they poke values into the live block,
// wait for polls to carry them to the form and then look at the series and shapes.
class ChartPlot : public ChartFormTest {
 protected:
  // The telescopic crane (its first record: mode 1, 9.75 m, (3.2, 25) (4, 20) (6, 12.5) (10, 6)),
  // reporting record `index` at the given boom length, with 0.05 of capacity lost per degree of tilt.
  bool ConnectLive(uint8_t index = 0, float boomLength = 9.75f) {
    if (!StartProfile()) return false;
    // Two floats in a row, one for each tilt direction, as little-endian bit patterns.
    const QByteArray tilt = Le32(std::bit_cast<uint32_t>(0.05f)) + Le32(std::bit_cast<uint32_t>(0.05f));
    vi->Poke(mem::TiltCapacityReduction.addr, tilt);
    vi->Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {index});
    PokeCompact(live::BoomLength, boomLength);
    // ConnectEditor keeps the instrument prepared here and does not start a fresh one. The tick
    // after it brings in the first live values.
    return ConnectEditor() && WaitTicks(1);
  }
  // Brings a chart position to a whole pixel, as the shapes' geometry is in integers.
  double Round(double v) { return std::lround(v); }
  QList<QPointF> Live() { return Plot().Series1->points(); }
};

TEST_F(ChartPlot, LiveCurveShowsTheAppliedRecordInWideYellowWithTheModeLabel) {
  ASSERT_TRUE(ConnectLive(0));
  const QList<QPointF> points = Live();
  ASSERT_GT(points.size(), 100);
  EXPECT_FLOAT_EQ(float(points.front().x()), 3.2f);
  EXPECT_FLOAT_EQ(float(points.front().y()), 25.0f);
  EXPECT_EQ(Plot().Series1->pen().width(), 5);
  EXPECT_EQ(Plot().Series1->pen().color(), QColor(Qt::yellow));
  EXPECT_EQ(Plot().Series2->points(), QList<QPointF>{QPointF(3.2f, 0)});
  EXPECT_LE(Plot().AxisY->min(), 0.0);  // the load axis reaches 0
  EXPECT_GE(Plot().AxisY->max(), 25.0);
  EXPECT_EQ(Plot().AxisY->labelFormat(), QStringLiteral("%'.2f"));
  EXPECT_EQ(form->Label4->text(), QStringLiteral("Текуший режим № 1"));
  EXPECT_EQ(Plot().LoadCaption->text(), QStringLiteral("Грузоподъёмность [Т]"));
  EXPECT_EQ(Plot().OutreachCaption->text(), QStringLiteral("Вылет [М]"));
  EXPECT_FALSE(Plot().Chart->legend()->isVisible());

  // An index of 0xFF means that no record applies. The old curve must go, or it would pass for the
  // limit in force.
  vi->Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {0xFF});
  ASSERT_TRUE(WaitTicks(1));
  EXPECT_TRUE(Live().isEmpty());
  EXPECT_EQ(form->Label4->text(), QStringLiteral("Режим не найден!"));
}

// Each direction takes 0.05 per degree regardless of sign, and the two factors are multiplied: 2
// degrees both ways give 0.9 * 0.9 = 0.81, so 25 t become 20.25 t, not the 20 t of a plain sum.
TEST_F(ChartPlot, TiltDeratesEveryLoadOfTheLiveCurve) {
  ASSERT_TRUE(ConnectLive(0));
  const float load1 = 25.0f;
  struct Case {
    int tiltLong, tiltCross;
    float factor;
  } cases[] = {{2, 0, 0.9f}, {-2, 0, 0.9f}, {2, 2, 0.81f}, {0, 0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tiltLong) + "/" + std::to_string(c.tiltCross));
    // The two tilts are neighbouring signed bytes and are poked together; -2 goes out as 0xFE.
    vi->Poke(mem::LiveBlock.addr + live::TiltLong, {uint8_t(int8_t(c.tiltLong)), uint8_t(int8_t(c.tiltCross))});
    ASSERT_TRUE(WaitTicks(2));
    ASSERT_FALSE(Live().isEmpty());
    EXPECT_NEAR(Live().front().y(), load1 * c.factor, 1e-4);
  }
}

TEST_F(ChartPlot, LiveCurveIsRedrawnOnlyForChangesBeyondItsTolerances) {
  ASSERT_TRUE(ConnectLive(1, 12.0f));  // record 1 blended with record 0 for a 12 m boom
  const float drawnFor = Plot().LastLiveCurve().boomLength;
  // The instrument reports the length in a compact form that rounds it, so the steps below are
  // measured between converted values and not between the literals.
  ASSERT_EQ(drawnFor, CompactToFloat(FloatToCompact(12.0f)));
  const QList<QPointF> first = Live();
  ASSERT_FALSE(first.isEmpty());

  // 0.094 m as the instrument reports it: no redraw
  PokeCompact(live::BoomLength, 12.1f);
  // Guards the premise: if the conversion rounded this step above 0.1 m, the test would prove
  // nothing about the tolerance.
  ASSERT_LE(CompactToFloat(FloatToCompact(12.1f)) - drawnFor, 0.1f);
  ASSERT_TRUE(WaitTicks(2));
  EXPECT_EQ(Plot().LastLiveCurve().boomLength, drawnFor);
  EXPECT_EQ(Live(), first);

  // 0.109 m: redrawn for the new length
  PokeCompact(live::BoomLength, 12.11f);
  ASSERT_GT(CompactToFloat(FloatToCompact(12.11f)) - drawnFor, 0.1f);
  ASSERT_TRUE(WaitTicks(2));
  // The reference moves to the new length only with a redraw, so small changes add up against the
  // last drawn length.
  EXPECT_EQ(Plot().LastLiveCurve().boomLength, CompactToFloat(FloatToCompact(12.11f)));
  EXPECT_NE(Live(), first);

  // telescoping: redrawn with the telescoping cap (3 t in this crane)
  vi->Poke(mem::LiveBlock.addr + live::StatusBits, {live::StatusTelescoping});
  // The length is still that of the step before, so the status bit alone has to cause this redraw.
  ASSERT_TRUE(WaitTicks(2));
  ASSERT_TRUE(Plot().LastLiveCurve().telescoping);
  for (const QPointF& p : Live()) EXPECT_LE(p.y(), 3.0 + 1e-6);
}

TEST_F(ChartPlot, LoadBarsStandAtTheOutreachFromTheChartsMapping) {
  ASSERT_TRUE(ConnectLive(0));
  // the mapping is the chart's: the axis ends fall on the plot area's edges
  const QRectF area = Plot().Chart->plotArea();
  // One pixel of slack allows for rounding at the edges. The vertical axis runs upwards while
  // pixels run down, so its minimum belongs to the bottom.
  EXPECT_NEAR(Plot().XPix(Plot().AxisX->min()), area.left(), 1.0);
  EXPECT_NEAR(Plot().XPix(Plot().AxisX->max()), area.right(), 1.0);
  EXPECT_NEAR(Plot().YPix(Plot().AxisY->min()), area.bottom(), 1.0);
  EXPECT_NEAR(Plot().YPix(Plot().AxisY->max()), area.top(), 1.0);

  struct Case {
    const char* what;
    float load, capacity, outreach;
  } cases[] = {
      {"load below the capacity", 4, 12, 6},
      {"no load", 0, 12, 6},
      {"overload", 16, 12, 6},
      {"far beyond the chart", 4, 12, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PokeCompact(live::LoadWeight, c.load);
    PokeCompact(live::Capacity, c.capacity);
    PokeCompact(live::Outreach, c.outreach);
    ASSERT_TRUE(WaitTicks(2));
    const int zero = int(Round(Plot().YPix(0)));
    int left = int(Round(Plot().XPix(c.outreach))) - 3;
    // An outreach of 500 m is off the chart. The bar is held at the right, where its 8 pixels end
    // 5 short of the edge.
    if (c.outreach > 100) left = Plot().Chart1->width() - 13;
    const QRect yellow = Plot().Shape1->geometry();
    EXPECT_TRUE(Plot().Shape1->isVisible());
    EXPECT_EQ(yellow.left(), left);
    EXPECT_EQ(yellow.width(), 8);
    // QRect::bottom() is the last row inside the rectangle, so one more gives the edge that rests
    // on the zero line.
    EXPECT_EQ(yellow.bottom() + 1, zero);
    // The yellow bar stops at the capacity. With 16 t on a capacity of 12 t it reaches 12, and the
    // red one stands on it from 12 to 16.
    const float shown = std::min(c.load, c.capacity);
    if (shown > 0)
      EXPECT_EQ(yellow.top(), int(Round(Plot().YPix(shown))));
    else
      EXPECT_EQ(yellow.height(), 7);
    if (c.load > c.capacity) {
      const QRect red = Plot().Shape2->geometry();
      EXPECT_TRUE(Plot().Shape2->isVisible());
      EXPECT_EQ(red.left(), left);
      EXPECT_EQ(red.top(), int(Round(Plot().YPix(c.load))));
      EXPECT_EQ(red.bottom() + 1, yellow.top());
    } else {
      EXPECT_FALSE(Plot().Shape2->isVisible());
    }
  }
}

TEST_F(ChartPlot, BarsBlinkWithThePollWhileTheInstrumentAsks) {
  ASSERT_TRUE(ConnectLive(0));
  PokeCompact(live::LoadWeight, 4);
  PokeCompact(live::Capacity, 12);
  PokeCompact(live::Outreach, 6);
  vi->Poke(mem::LiveBlock.addr + live::LimitBits, Le16(live::LimitBlinkA));
  // Four successive polls cover both phases twice; the bars show on odd tags and hide on even
  // ones.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_EQ(Plot().Shape1->isVisible(), (form->Timer2Tag() & 1) != 0) << form->Timer2Tag();
  }
  vi->Poke(mem::LiveBlock.addr + live::LimitBits, Le16(0));
  // Two polls, because a bar that still blinked would be hidden in one of them.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_TRUE(Plot().Shape1->isVisible());
  }
}

TEST_F(ChartPlot, PointMarkerStandsAtTheEditedOutreachAndGoesWhenTheGridIsLeft) {
  // With no record in force there is no live curve, so the marker has to work from the edited row
  // alone.
  ASSERT_TRUE(ConnectLive(0xFF));
  Editor().SelectCell(2, 5);  // outreach of point 2 of the first row: 4 m
  EXPECT_TRUE(Plot().Shape3->isVisible());
  EXPECT_EQ(Plot().Shape3->x(), int(Round(Plot().XPix(4.0))) - 3);
  EXPECT_EQ(Plot().Shape3->width(), 7);
  // A load cell marks the outreach of its own point, so column 10 leads to the 10 m in column 9.
  Editor().SelectCell(2, 10);  // load of point 4: 10 m
  EXPECT_EQ(Plot().Shape3->x(), int(Round(Plot().XPix(10.0))) - 3);
  Editor().SelectCell(2, 2);
  EXPECT_FALSE(Plot().Shape3->isVisible());
  Editor().SelectCell(2, 3);
  ASSERT_TRUE(Plot().Shape3->isVisible());

  // leaving the grid for a button hides the marker and tidies the cell
  form->activateWindow();
  // Keyboard focus exists only in an active window. Without the wait, the focus check and the
  // focus change below could fail by chance.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Type(2, 3, "3,5");
  ASSERT_TRUE(Grid()->isAncestorOf(QApplication::focusWidget()));
  form->Button3->setFocus();
  EXPECT_FALSE(Plot().Shape3->isVisible());
  // Losing the focus ends the edit as moving to another cell does, and the row is then drawn as no
  // longer current.
  EXPECT_EQ(Cell(2, 3), QStringLiteral(" 3.50"));
  EXPECT_EQ(Plot().RowSeries(2)->pen().width(), 1);
}

TEST_F(ChartPlot, AfterATableWriteTheNextPollDrawsTheNewChart) {
  ASSERT_TRUE(ConnectLive(0));
  ASSERT_FLOAT_EQ(float(Live().front().y()), 25.0f);
  // 24 lies between the old 25 and the second load of 20, so the loads still fall and the write
  // goes through.
  Type(2, 4, "24");  // the first load of record 0
  form->Button4->click();
  ASSERT_EQ(vi->Peek(FieldAddress(mem::ModeTable, LeafField<TModeTable>("Records[1].Points[1].Load")), 4),
            Le32(std::bit_cast<uint32_t>(24.0f)));
  // The write resets the remembered length to -1. The boom has not moved, so without this the
  // tolerance rule would keep the curve of the old table.
  EXPECT_EQ(Plot().LiveLastBoomLength(), -1);
  ASSERT_TRUE(WaitTicks(1));
  EXPECT_FLOAT_EQ(float(Live().front().y()), 24.0f);
}

}  // namespace
}  // namespace erm::test
