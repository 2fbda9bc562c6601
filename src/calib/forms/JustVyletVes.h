#pragma once
// "Юстировка вылета и веса груза": the outreach and force calibration of the adjustment record that a
// load chart row names, point by point (four boom positions), with the record's curves, the curves the
// instrument applies now and a live marker; every changed value is written to the instrument at once.
// The force sensitivity from a test load ("Калибровать кривую", "Калибровать точку") is run by
// calib/ForceCalibration; the dialog asks the question, shows the points it calibrates and says why
// it refused.
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QVBoxLayout;

#include "calib/AdjustmentCurves.h"
#include "calib/ForceCalibration.h"
#include "controls/ValueText.h"
#include "link/DeviceImage.h"
#include "link/Fields.h"
#include "ui/ScreenshotSteps.h"

class QChart;
class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTabBar;
class QTimer;
class QValueAxis;

namespace erm {

class IPrompts;
class TSession;
class TSpinExtEdit;
class TExtText;

inline const QString kJustVyletCaption = QStringLiteral("Юстировка вылета и веса груза");
inline const QString kModeMismatch = QStringLiteral("Юстировка не соответствует режиму работы крана");
inline const QString kCaptureCaption = QStringLiteral("Юстировка вылета");
inline const QString kCaptureQuestion = QStringLiteral("Вы уверены в правильном положении стрелы?");
inline const QString kPermissionCaption = QStringLiteral("Ограничения");
inline const QString kPermissionQuestion =
    QStringLiteral("ВНИМАНИЕ! В режиме \"юстировка\" разрешен подъем ЛЮБОГО груза. Продолжить?");
// The status line after a connection found the permission still set with the dialog closed (a close
// whose write was lost with the link).
inline const QString kPermissionCleared = QStringLiteral("Снято \"ВСЕГДА разрешать работу!\"");

inline constexpr int kJustVyletTimerMs = 240;

// A TShape of the dialog's chart: a filled circle or rectangle, or a hatched bar, over the plot.
class TAdjustShape : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { Rectangle, Circle };
  TAdjustShape(const QColor& colour, Qt::BrushStyle style, QWidget* parent);
  void SetKind(Kind k);
  Kind ShapeKind() const { return kind_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  Qt::BrushStyle style_;
  Kind kind_ = Kind::Circle;
};

class TJustVylet_Form : public QWidget, public IScreenshotSteps {
  Q_OBJECT
 public:
  TJustVylet_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);
  ~TJustVylet_Form() override;

  // Opens the dialog for a load chart row (reading the table first while it is hidden) or re-targets
  // the open dialog to another row.
  void ShowForRecord(const TModeRecord& record);

  // ---- handlers ----
  void FormShow();
  void FormClose();
  void Timer1Timer();
  void TabControl1Change();  // point tabs
  void TabControl3Change();  // view tabs
  void FieldChangeValue(QObject* sender, Extended newValue);
  void GruzMetricChangeValue();
  void SpeedButton2Click();  // "Записать показания датчиков"
  void CheckBox1Click();
  void BitBtn1Click();  // "Калибровать кривую"
  void BitBtn2Click();  // "Калибровать точку"
  void SpeedButton1Click() { close(); }

  // ---- drawing ----
  void ResetCharts();
  void UpdateStatus();
  void DrawRecordCurves();
  void DrawAppliedCurves();
  void PlaceShape7();
  // Pixel column of a sensor voltage and row of a value on the axes of Series1, in Chart1's viewport.
  double XPix(double x) const;
  double YPix(double y) const;

  // ---- state ----
  const TModeRecord& Record() const { return record_; }
  int Point() const;  // selected point tab 0..3
  int View() const;   // 0 outreach, 1 force
  const AppliedCurvesKey& LastApplied() const { return last_; }
  TForceCalibration& ForceCalibration() { return *calibration_; }

  // ---- IScreenshotSteps ----
  void ShowForScreenshot() override;
  QList<Step> MoreScreenshots() override;

  QLabel* StaticText3 = nullptr;
  QLabel* StaticText4 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLabel* StaticText5 = nullptr;
  QLabel* StaticText6 = nullptr;
  QTabBar* TabControl3 = nullptr;
  QChartView* Chart1 = nullptr;
  QChart* Chart = nullptr;
  QValueAxis* AxisX = nullptr;
  QValueAxis* AxisY = nullptr;
  QLineSeries* Series1 = nullptr;
  QLineSeries* Series2 = nullptr;
  QLineSeries* Series3 = nullptr;
  QLineSeries* Series4 = nullptr;
  QScatterSeries* Series5 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  TAdjustShape* Shape3 = nullptr;
  TAdjustShape* Shape7 = nullptr;
  QTabBar* TabControl1 = nullptr;
  QWidget* Shape1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // "Кран НЕ нагружен"
  QGroupBox* GroupBox2 = nullptr;  // "Кран НАГРУЖЕН"
  TSpinExtEdit* Vyl_Zero = nullptr;
  TSpinExtEdit* Vyl_Sen = nullptr;
  TSpinExtEdit* Press_Sen_Zero = nullptr;
  TSpinExtEdit* GruzSensibility = nullptr;
  TSpinExtEdit* Vyletsensibility = nullptr;
  TSpinExtEdit* GruzMetric = nullptr;
  TExtText* ExtText1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // construction, in this order
  QGridLayout* BuildStatusLine();
  void BuildChart(QVBoxLayout* layout);
  QWidget* BuildPointPanel();
  void ConnectEvents();
  bool HasRecord() const;
  TAdjustmentRecord* AdjustmentRecord();
  void InitEdit(QObject* sender, int32_t valueAdr, Extended& value);
  void RefreshPoint();
  void PlaceShape1();
  void PutAxisPoints();
  void UpdateAxes();
  void DrawLiveMarker();
  void CurrentRecordChanged(const TModeRecord& record, int row);
  void LivePolled();
  void Calibrate(ForceCalibrationMode mode);
  void CalibrationPointShown(int tab);
  void CalibrationFieldStored();
  void CalibrationFinished(ForceCalibrationEnd end, const QString& message);

  TSession& session_;
  IPrompts& prompts_;
  TModeRecord record_;
  AppliedCurvesKey last_;
  int row_ = -1;                  // the editor row the dialog works on
  QPointer<QWidget> owner_;       // the main window
  bool haveStatusTarget_ = false; // the status was shown for statusTarget_ since the dialog opened
  TModeRecord statusTarget_;
  bool checkPermission_ = false;  // the first poll after a connection looks for a permission left set
  TForceCalibration* calibration_ = nullptr;
  QString calibrationOrigin_;  // the button that started the run, named on its writes
};

}  // namespace erm
