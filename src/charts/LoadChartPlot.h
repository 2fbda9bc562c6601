#pragma once
// The load chart plot Chart1 in the upper panel of the main window: the curve of every valid editor
// row in blue, the chart the instrument applies right now as a thick yellow line, the load bars at the
// present outreach and the hatched marker of the point being edited. The pixel positions of the bars
// and the marker come from the chart's own value-to-pixel mapping.
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QWidget>
#include <array>

#include "charts/LoadChartRules.h"
#include "link/DeviceImage.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace erm {

class TMaxVes_Form;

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

inline const QString kLoadAxisCaption = QStringLiteral("Грузоподъёмность [Т]");
inline const QString kOutreachAxisCaption = QStringLiteral("Вылет [М]");
inline const QColor kRowCurveColour = QColor(0, 0, 255);
inline const QColor kLiveCurveColour = QColor(255, 255, 0);
inline constexpr int kLiveCurveWidth = 5;

class LoadChartPlot : public QObject {
  Q_OBJECT
 public:
  // Builds Chart1 into the main window's chart area, with its 24 row series.
  explicit LoadChartPlot(TMaxVes_Form& form);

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

  const LiveCurveKey& LastLiveCurve() const { return last_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceCaptions();
  void RefreshShapes();

  TMaxVes_Form& form_;
  LiveCurveKey last_;
  bool axesDirty_ = true;
  QRectF range_;
  // the marker's column and point, so it moves with the axes
  int markerColumn_ = -1;
  TModeRecord markerRecord_;
};

}  // namespace erm
