#pragma once
// The load chart plot Chart1 in the chart area it is handed (the main window's upper panel): the curve
// of every valid editor row in blue, the chart the instrument applies right now as a thick yellow line,
// the load bars at the present outreach, the hatched marker of the point being edited and the mode
// label Label4. It follows the session's live poll. The pixel positions of the bars and the marker
// come from the chart's own value-to-pixel mapping.
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QWidget>
#include <array>

#include "charts/LoadChartRules.h"
#include "link/DeviceImage.h"

class QChart;
class QChartView;
class QFrame;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace erm {

// A chart with the look both load charts share (the main window's and the outreach dialog's): no
// legend, title or animation, a paper background and a soft grey plot area, so that the yellow live
// or applied curves stand out.
QChart* MakeLoadChart();

class TSession;

// A TShape of the chart: a filled bar, optionally hatched, drawn over the plot.
class TChartShape : public QWidget {
  Q_OBJECT
 public:
  TChartShape(const QColor& colour, Qt::BrushStyle style, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  Qt::BrushStyle style_;
};

inline const QColor kRowCurveColour = QColor(0, 0, 255);
inline const QColor kLiveCurveColour = QColor(255, 255, 0);
inline constexpr int kLiveCurveWidth = 5;

class LoadChartPlot : public QObject {
  Q_OBJECT
 public:
  // Builds Chart1 with its 24 row series and the mode label into chartArea (whose layout, when it
  // has one, gets the chart in place of its spacers).
  LoadChartPlot(TSession& session, QFrame* chartArea, QObject* parent);

  // Draws the load chart of a record into a series (empty when the record is not valid); Series2
  // gets the record's (Outreach1, 0). The axes follow at the next UpdateAxes.
  void DrawCurve(const TModeRecord& r, QLineSeries* series, const QColor& colour, int width);
  QLineSeries* RowSeries(int row) const;  // editor data row 2..25
  void ClearRowSeries();
  // Both axes scaled to the data of every series; true when a range changed (the shapes then move).
  bool UpdateAxes();

  void PlacePointMarker(int column, const TModeRecord& work);
  void HidePointMarker();
  void DrawLiveCurve(bool telescoping, bool fastLift);
  void PlaceLoadBars();
  // One tick of the poll: the load bars, the live curve and the mode label.
  void ShowLive(const TLiveBlock& live);
  // The next tick draws the live curve whatever it shows now (after the table was read or written).
  void ForceLiveRedraw() { liveLastBoomLength_ = -1; }
  // The boom length the live curve was drawn for; -1 until the next tick draws it.
  float LiveLastBoomLength() const { return liveLastBoomLength_; }

  // Pixel column of an outreach and pixel row of a load on the axes of Series1, in Chart1's
  // coordinates (the shapes' parent).
  double XPix(double outreach) const;
  double YPix(double load) const;

  QChartView* Chart1 = nullptr;
  QChart* Chart = nullptr;
  QValueAxis* AxisX = nullptr;  // outreach, bottom
  QValueAxis* AxisY = nullptr;  // load, left
  QLineSeries* Series1 = nullptr;
  QLineSeries* Series2 = nullptr;
  std::array<QLineSeries*, kDataRows> RowSeriesList{};
  TChartShape* Shape1 = nullptr;
  TChartShape* Shape2 = nullptr;
  TChartShape* Shape3 = nullptr;
  QLabel* LoadCaption = nullptr;
  QLabel* OutreachCaption = nullptr;
  QLabel* Label4 = nullptr;  // the mode label, at the chart's bottom left

  const LiveCurveKey& LastLiveCurve() const { return last_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceCaptions();
  void RefreshShapes();

  TSession& session_;
  LiveCurveKey last_;
  float liveLastBoomLength_ = -1;
  bool axesDirty_ = true;
  QRectF range_;
  // the marker's column and point, so it moves with the axes
  int markerColumn_ = -1;
  TModeRecord markerRecord_;
};

}  // namespace erm
