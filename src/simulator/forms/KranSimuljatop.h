#pragma once
// "Имитатор крана": a side view of a jib crane that the engineer drives with the mouse while the
// instrument is in simulation mode. The tip of the boom, the hook and the load are dragged, the angle
// buttons and the track bars set the rest; every 300 ms after a change the window sends the simulated
// sensor inputs (CraneModel.h). Opening the window switches the instrument into simulation mode,
// closing it switches it back.
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <array>

#include "simulator/CraneModel.h"
#include "ui/ScreenshotSteps.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace erm {

class IPrompts;
class TSession;

// The status line after a connection switched off a simulation mode that the instrument kept.
inline const QString kStatusSimulationEnded = QStringLiteral("Режим имитации крана в приборе выключен");

// A TShape of the drawing: a filled circle or bar.
class TSimMark : public QWidget {
  Q_OBJECT
 public:
  enum class Look { Circle, Bar };
  TSimMark(Look look, const QColor& colour, QSize size, QWidget* parent);
  QPoint Centre() const { return pos() + QPoint(width() / 2, height() / 2); }
  void CentreOn(QPoint p) { move(p - QPoint(width() / 2, height() / 2)); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Look look_;
  QColor colour_;
};

class TKranSimuljtor_Form : public QWidget, public IScreenshotSteps {
  Q_OBJECT
 public:
  TKranSimuljtor_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // ---- handlers ----
  void FormShow();
  void FormClose();
  void Timer1Timer();
  void AngleButtonClick(int index);  // 0 "Max °", 1 "45 °", 2 "30 °", 3 "Min °"
  void TrackBar1Change();
  void TrackBar2Change();
  // After a connection: a simulation mode left on by a failed switch-off is ended.
  void SessionImageRead();

  // The model and the last computation, for the drawing and for tests.
  const TCraneModel& Model() const { return model_; }
  const TCraneValues& Values() const { return values_; }
  bool SwitchOffPending() const { return switchOffPending_; }
  const QPixmap& Bitmap() const { return bitmap_; }

  // ---- IScreenshotSteps ----
  void ShowForScreenshot() override;
  QList<Step> MoreScreenshots() override;

  // Controls, named as in the form. The drawing's marks and labels stand on Canvas, in the model's
  // pixel coordinates.
  QWidget* Canvas = nullptr;
  TSimMark* ShapeFoot = nullptr;
  TSimMark* ShapeAnchor = nullptr;
  TSimMark* ShapeHead = nullptr;  // end of the cylinder's rod or of the stay
  TSimMark* ShapeTip = nullptr;
  TSimMark* ShapeHook = nullptr;
  TSimMark* ShapeLoad = nullptr;
  QLabel* LabelOutreach = nullptr;
  QLabel* LabelBoomLength = nullptr;
  QLabel* LabelLoad = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // "Установить угол стрелы"
  std::array<QPushButton*, 4> AngleButtons{};  // Button1..Button4
  QGroupBox* GroupBox2 = nullptr;  // "Датчики крана"
  QLabel* ValueLength = nullptr;
  QLabel* ValueAngle = nullptr;
  QLabel* ValuePressure = nullptr;
  QWidget* RowAzimuth = nullptr;
  QLabel* ValueAzimuth = nullptr;
  QWidget* RowAux = nullptr;
  QLabel* LabelAux = nullptr;  // takes the track bar group's caption
  QLabel* ValueAux = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // the power-line or wind track bar
  QSlider* TrackBar2 = nullptr;
  std::array<QLabel*, 5> TickLabels{};
  QGroupBox* GroupBox4 = nullptr;  // "Азимут"
  QSlider* TrackBar1 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void Redraw();
  void DrawCrane(QPainter& p);
  void PlaceMarks();
  void SetBoldButton(int index);  // -1: none bold
  void ShowVoltages();
  void PlaceTickLabels();
  bool TipMouse(QEvent* event);
  bool HookMouse(QEvent* event);
  bool LoadMouse(QEvent* event);

  TSession& session_;
  TCraneModel model_;
  TCraneValues values_;
  QPixmap bitmap_;
  AuxSignal aux_ = AuxSignal::None;
  bool switchOffPending_ = false;
  enum class Drag { None, Tip, Hook, Load } drag_ = Drag::None;
  QPoint pressPos_;  // where the button went down, inside the mark
};

}  // namespace erm
