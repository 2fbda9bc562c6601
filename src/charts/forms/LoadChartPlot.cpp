/*
 * Builds a Qt chart inside a given frame and keeps its curves, bars, marker and label in step with
 * the session's live poll. Each LivePolled signal reaches ShowLive, which places the bars, redraws
 * the live curve if its key changed, and sets the mode label. Drawing or clearing a curve only
 * marks the axes dirty, so several curves can share one rescale; whoever calls DrawCurve or
 * ClearRowSeries must call UpdateAxes afterwards. The bars and the marker are plain widgets laid
 * over the view, so they have to be placed again whenever the axis range, the plot area or the
 * view size changes, which is the work of RefreshShapes.
 */
#include "charts/forms/LoadChartPlot.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <cmath>
#include <limits>

#include "session/Session.h"
#include "session/StateGrid.h"

namespace erm {

// ---- TChartShape ------------------------------------------------------------------------------------

TChartShape::TChartShape(const QColor& colour, Qt::BrushStyle style, QWidget* parent)
    : QWidget(parent), colour_(colour), style_(style) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // the hatched marker lets the curves behind it show through
  if (style_ != Qt::SolidPattern) setAttribute(Qt::WA_TranslucentBackground);
}

void TChartShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A one-pixel outline is drawn one pixel past the rectangle's width and height. In a widget 10
  // pixels wide, a width of 9 covers columns 0 to 9, while 10 would put the right border outside
  // and lose it.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(QPen(style_ == Qt::SolidPattern ? colour_.darker(160) : colour_, 1));
  p.setBrush(QBrush(colour_, style_));
  p.drawRect(r);
}

// ---- LoadChartPlot -----------------------------------------------------------------------------------

namespace {

QLineSeries* NewSeries(QChart* chart, QValueAxis* x, QValueAxis* y, const QString& name, const QColor& colour,
                       int width) {
  auto* s = new QLineSeries(chart);
  s->setObjectName(name);
  s->setPen(QPen(colour, width));
  s->setPointsVisible(false);
  // The series must belong to the chart before it can attach axes, and the axes must have been
  // added too, so the constructor adds both axes before it creates a series.
  chart->addSeries(s);
  s->attachAxis(x);
  s->attachAxis(y);
  return s;
}

QLabel* NewCaption(QWidget* parent, const QString& text, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: black; }"));
  l->adjustSize();
  return l;
}

}  // namespace

QChart* MakeLoadChart() {
  auto* chart = new QChart;
  chart->setObjectName("Chart");
  chart->legend()->hide();
  chart->setTitle(QString());
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(QColor(250, 250, 250));
  chart->setPlotAreaBackgroundBrush(QColor(226, 230, 236));
  chart->setPlotAreaBackgroundVisible(true);
  return chart;
}

LoadChartPlot::LoadChartPlot(TSession& session, QFrame* chartArea, QObject* parent)
    : QObject(parent), session_(session) {
  setObjectName("LoadChartPlot");
  Chart = MakeLoadChart();

  // MakeLoadChart returns a chart without a parent; the view takes ownership of it here.
  Chart1 = new QChartView(Chart, chartArea);
  Chart1->setObjectName("Chart1");
  Chart1->setFrameShape(QFrame::NoFrame);
  Chart1->setRenderHint(QPainter::Antialiasing);
  Chart1->setRubberBand(QChartView::NoRubberBand);  // no zooming, no panning
  Chart1->setInteractive(false);
  Chart1->setMinimumSize(200, 160);

  QFont axisFont = Chart1->font();
  // A font sized in pixels reports -1 points, which would give -2 here; the lower bound turns that
  // into 7. A 9 point font gives 8.
  axisFont.setPointSizeF(std::max(7.0, axisFont.pointSizeF() - 1));
  AxisX = new QValueAxis(Chart);
  AxisX->setObjectName("AxisX");
  AxisX->setLabelFormat(QStringLiteral("%.0f"));
  AxisX->setLabelsFont(axisFont);
  AxisY = new QValueAxis(Chart);
  AxisY->setObjectName("AxisY");
  // "#,##0.00": thousands grouped, two decimals, "." as the decimal point whatever the desktop says
  AxisY->setLabelFormat(QStringLiteral("%'.2f"));
  AxisY->setLabelsFont(axisFont);
  AxisX->setRange(0, 10);
  AxisY->setRange(0, 10);
  Chart->addAxis(AxisX, Qt::AlignBottom);
  Chart->addAxis(AxisY, Qt::AlignLeft);

  // the row curves lie under the live curve
  for (int k = 0; k < kDataRows; ++k)
    RowSeriesList[size_t(k)] = NewSeries(Chart, AxisX, AxisY, QStringLiteral("RowSeries%1").arg(k + kFirstDataRow),
                                         kRowCurveColour, 1);
  Series1 = NewSeries(Chart, AxisX, AxisY, QStringLiteral("Series1"), kLiveCurveColour, kLiveCurveWidth);
  // DrawCurve gives this series at most one point and points are not shown, so it draws nothing
  // visible. Its point still counts in UpdateAxes.
  Series2 = NewSeries(Chart, AxisX, AxisY, QStringLiteral("Series2"), chartArea->palette().button().color(), 1);

  // The shapes and captions are children of the viewport, so the pixels from XPix and YPix can be
  // used as their geometry without another conversion.
  QWidget* surface = Chart1->viewport();
  Shape1 = new TChartShape(QColor(255, 255, 0), Qt::SolidPattern, surface);
  Shape1->setObjectName("Shape1");
  Shape2 = new TChartShape(QColor(255, 0, 0), Qt::SolidPattern, surface);
  Shape2->setObjectName("Shape2");
  Shape3 = new TChartShape(QColor(0, 0, 0), Qt::BDiagPattern, surface);
  Shape3->setObjectName("Shape3");
  Shape1->hide();
  Shape2->hide();
  Shape3->hide();

  LoadCaption = NewCaption(surface, kLoadAxisCaption, "LoadCaption");
  OutreachCaption = NewCaption(surface, kOutreachAxisCaption, "OutreachCaption");
  // the mode label belongs on the chart, at its bottom left
  Label4 = new QLabel(surface);
  Label4->setObjectName("Label4");
  QFont modeFont = Label4->font();
  modeFont.setBold(true);
  Label4->setFont(modeFont);
  Label4->setAttribute(Qt::WA_TransparentForMouseEvents);
  const int captionHeight = LoadCaption->sizeHint().height();
  // The top and bottom margins are taken from the caption height, which leaves strips outside the
  // plot area for the texts PlaceCaptions puts there.
  Chart->setMargins(QMargins(2, captionHeight, 8, captionHeight - 2));

  // The chart takes the place kept for it in the area.
  if (auto* box = qobject_cast<QBoxLayout*>(chartArea->layout())) {
    // Runs backwards because takeAt moves the later items down by one; a forward loop would skip
    // the item after each spacer removed. A taken item belongs to the caller, hence the delete.
    for (int i = box->count() - 1; i >= 0; --i)
      if (box->itemAt(i)->spacerItem()) delete box->takeAt(i);
    box->insertWidget(0, Chart1, 1);
  } else {
    auto* layout = new QVBoxLayout(chartArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Chart1);
  }

  Chart1->installEventFilter(this);
  // The plot area can move without a resize, for example when new axis labels need more room, and
  // the shapes must follow it.
  connect(Chart, &QChart::plotAreaChanged, this, [this] { RefreshShapes(); });
  connect(&session_, &TSession::LivePolled, this, &LoadChartPlot::ShowLive);
  PlaceCaptions();
}

// The base result is returned after a match too, so Chart1 still handles the event itself. That
// happens after this filter, and a plot area changed by it comes back through plotAreaChanged.
bool LoadChartPlot::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Chart1 && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    PlaceCaptions();
    RefreshShapes();
  }
  return QObject::eventFilter(watched, event);
}

void LoadChartPlot::PlaceCaptions() {
  const int w = Chart1->width();
  const int h = Chart1->height();
  LoadCaption->adjustSize();
  OutreachCaption->adjustSize();
  LoadCaption->move(4, 1);
  OutreachCaption->move(w - OutreachCaption->width() - 6, h - OutreachCaption->height() - 1);
  if (QLabel* mode = Label4) {
    // the poll changes the text on every tick: room for the longest one, so it is never cut
    const QFontMetrics fm(mode->font());
    const int textWidth = std::max(fm.horizontalAdvance(QStringLiteral("Текуший режим № 15")),
                                   fm.horizontalAdvance(QStringLiteral("Режим не найден!"))) + 8;
    // The label starts at 4 and must end before the outreach caption. With that caption at x = 300
    // the limit is 292, so the label ends at 296; in a very narrow view the width drops to 0, not
    // below.
    const int width = std::min(textWidth, std::max(0, OutreachCaption->x() - 8));
    mode->setGeometry(4, h - fm.height() - 3, width, fm.height() + 2);
    mode->raise();
  }
  LoadCaption->raise();
  OutreachCaption->raise();
}

// The marker is tried whenever a column is remembered, even if Shape3 is hidden, since a new range
// may give it a position again. Bars that are both hidden are left for the next poll to place.
void LoadChartPlot::RefreshShapes() {
  if (markerColumn_ >= 0) PlacePointMarker(markerColumn_, markerRecord_);
  if (Shape1->isVisible() || Shape2->isVisible()) PlaceLoadBars();
}

// Turns an editor row into an array index: row 2 gives 0 and row 25 gives 23. Other rows give
// nullptr, which DrawCurve accepts by doing nothing.
QLineSeries* LoadChartPlot::RowSeries(int row) const {
  if (row < kFirstDataRow || row > kLastDataRow) return nullptr;
  return RowSeriesList[size_t(row - kFirstDataRow)];
}

void LoadChartPlot::ClearRowSeries() {
  for (QLineSeries* s : RowSeriesList)
    if (s->count() > 0) s->clear();
  axesDirty_ = true;
}

void LoadChartPlot::DrawCurve(const TModeRecord& r, QLineSeries* series, const QColor& colour, int width) {
  if (!series) return;
  axesDirty_ = true;
  const CurveDrawing d = CurvePoints(session_.Image(), r);
  // one change per series: each change makes the chart lay itself out again
  const QList<QPointF> base = d.base ? QList<QPointF>{*d.base} : QList<QPointF>{};
  // Series2 is shared by all curves and holds the base point of the record drawn last, so a record
  // without one empties it.
  if (Series2->points() != base) Series2->replace(base);
  if (d.points.isEmpty()) {
    if (series->count() > 0) series->clear();
    return;
  }
  if (series->pen().width() != width || series->pen().color() != colour) series->setPen(QPen(colour, width));
  series->replace(d.points);
}

bool LoadChartPlot::UpdateAxes() {
  if (!axesDirty_) return false;
  axesDirty_ = false;
  // The limits start inverted, minimum at +infinity and maximum at -infinity, so that any first
  // point replaces them and a chart without points is recognised by minX > maxX.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  auto take = [&](const QLineSeries* s) {
    for (const QPointF& p : s->points()) {
      minX = std::min(minX, p.x());
      maxX = std::max(maxX, p.x());
      minY = std::min(minY, p.y());
      maxY = std::max(maxY, p.y());
    }
  };
  for (const QLineSeries* s : RowSeriesList) take(s);
  take(Series1);
  take(Series2);
  if (!(minX <= maxX)) {  // nothing drawn: keep a plain frame
    minX = 0, maxX = 10, minY = 0, maxY = 10;
  }
  // Series2 keeps the load axis down to 0 while a curve is drawn; an invalid row that was just drawn
  // empties it, and the axis should not jump up for that.
  minY = std::min(minY, 0.0);
  // An axis needs some extent: if all points lie at outreach 4, the range becomes 4 to 5.
  if (maxX - minX < 1e-6) maxX = minX + 1;
  if (maxY - minY < 1e-6) maxY = minY + 1;
  const QRectF range(QPointF(minX, minY), QPointF(maxX, maxY));
  // Compares the raw data range, since applyNiceNumbers may widen the axes beyond it. The initial
  // empty range_ cannot match, because both sides have an extent by now, so the first call sets
  // the axes.
  if (range == range_) return false;
  range_ = range;
  AxisX->setRange(minX, maxX);
  AxisX->applyNiceNumbers();
  AxisY->setRange(minY, maxY);
  AxisY->applyNiceNumbers();
  // A new range can leave the plot area where it was, so plotAreaChanged alone would not be enough
  // to move the shapes.
  RefreshShapes();
  return true;
}

// Maps value to chart, chart to scene and scene to viewport. The load of 0 is just a filler, as it
// has no effect on x with these linear axes.
double LoadChartPlot::XPix(double outreach) const {
  const QPointF chartPoint = Chart->mapToPosition(QPointF(outreach, 0), Series1);
  return Chart1->viewportTransform().map(Chart->mapToScene(chartPoint)).x();
}

double LoadChartPlot::YPix(double load) const {
  const QPointF chartPoint = Chart->mapToPosition(QPointF(0, load), Series1);
  return Chart1->viewportTransform().map(Chart->mapToScene(chartPoint)).y();
}

void LoadChartPlot::PlacePointMarker(int column, const TModeRecord& work) {
  // Remembered before the position is known, so RefreshShapes can retry later. RefreshShapes
  // passes markerRecord_ itself as work, so this may be a self-assignment.
  markerColumn_ = column;
  markerRecord_ = work;
  const auto left = PointMarkerLeft(column, work, [this](double v) { return XPix(v); });
  if (!left) {
    Shape3->hide();
    return;
  }
  const QRectF area = Chart1->viewportTransform().mapRect(Chart->mapRectToScene(Chart->plotArea()));
  Shape3->setGeometry(*left, int(std::lround(area.top())), kPointMarkerWidth, int(std::lround(area.height())));
  Shape3->show();
  Shape3->raise();
}

// Hiding alone would not last: without the -1 the next RefreshShapes would show the marker again.
void LoadChartPlot::HidePointMarker() {
  markerColumn_ = -1;
  Shape3->hide();
}

void LoadChartPlot::DrawLiveCurve(bool telescoping, bool fastLift) {
  const LiveCurveKey now = LiveCurveKeyOf(session_.Image(), telescoping, fastLift);
  LiveCurveKey last = last_;
  last.boomLength = liveLastBoomLength_;  // -1 after ForceLiveRedraw
  if (!LiveCurveNeedsRedraw(last, now)) return;
  if (const std::optional<TModeRecord> r = LiveCurveRecord(session_.Image(), now)) {
    DrawCurve(*r, Series1, kLiveCurveColour, kLiveCurveWidth);
  } else {
    if (Series1->count() > 0) Series1->clear();
    if (Series2->count() > 0) Series2->clear();
    axesDirty_ = true;
  }
  // Stored even when no record was found, so an unchanged state is not looked up again on each
  // tick. If drawing throws, these lines are skipped and the next tick compares with the old key.
  last_ = now;
  liveLastBoomLength_ = now.boomLength;
  UpdateAxes();
}

void LoadChartPlot::PlaceLoadBars() {
  const TLiveBlock& live = session_.Image().Live;
  const auto g = PlaceLoadBarsGeometry(
      live.LoadWeight(), live.Capacity(), live.Outreach(), [this](double v) { return XPix(v); },
      [this](double v) { return YPix(v); }, Chart1->width());
  if (!g) return;  // no number to place them by: they stay where they were
  Shape1->setGeometry(g->yellow.left, g->yellow.top, g->yellow.width, g->yellow.height);
  // A red height of zero or less is clamped for the geometry, and the same value keeps Shape2
  // hidden below.
  Shape2->setGeometry(g->red.left, g->red.top, g->red.width, std::max(0, g->red.height));
  const bool visible = LoadBarsVisible(live.BlinkLimit(), session_.PollTicks());
  Shape1->setVisible(visible);
  Shape2->setVisible(visible && g->red.height > 0);
  Shape1->raise();
  Shape2->raise();
}

void LoadChartPlot::ShowLive(const TLiveBlock& live) {
  try {
    PlaceLoadBars();
  } catch (...) {
    // a fault in the chart arithmetic must not stop the poll
  }
  // A separate try block, so that a fault in the bars does not cost the curve, nor either of them
  // the label. When the new curve changes the range, UpdateAxes places visible bars a second time.
  try {
    DrawLiveCurve(live.Telescoping(), live.FastLift());
  } catch (...) {
  }
  Label4->setText(ModeLabelText(live));
}

}  // namespace erm
