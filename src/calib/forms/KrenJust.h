#pragma once
// "Юстировка кренов платформы": the two platform tilt sensors on one set of edits under two tabs,
// their greatest permitted tilt and capacity reduction, the cut-off at a dangerous tilt, and the
// levelling that stores the tilts of a level platform as zero offsets.
#include <QString>

#include "calib/TiltAdjustment.h"
#include "calib/forms/AdjustmentDialog.h"
#include "calib/forms/CalibrationForms.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace erm {

class IPrompts;
class TExtText;
class TSpinExtEdit;

inline const QString kKrenJustCaption = QStringLiteral("Юстировка кренов платформы");
inline const QString kTiltQuestionCaption = QStringLiteral("Юстировка крена платформы");
inline const QString kTiltSensitivityMessage = QStringLiteral("Чуствительность датчика крена слишком мала!");
inline const QString kLevelQuestion = QStringLiteral("Вы уверены, что платформа горизонтальна?");
inline constexpr int kLevellingWaitMs = 3000;

class TKrenJust_Form : public TAdjustmentDialog {
  Q_OBJECT
 public:
  TKrenJust_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  void FormCreate();
  void FormShow() override;
  void TabControl1Change();
  void CheckBox1Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void Button3Click();
  void Button2Click();
  void Timer1Timer();
  void Button1Click();

  // The picture of the notice that stands during levelling's wait.
  QList<Step> MoreScreenshots() override;

  // The block copies and the cut-off switch as the dialog holds them.
  const TTiltAdjustment& Adjustment() const { return adj_; }
  int CurrentAxis() const { return axis_; }

  QTabWidget* TabControl1 = nullptr;
  TExtText* ExtText1 = nullptr;          // sensor reading, V
  TExtText* ExtText2 = nullptr;          // tilt, whole degrees
  QLabel* StaticText4 = nullptr;         // "Продольный крен:" / "Поперечный крен:"
  QLabel* StaticText9 = nullptr;         // the same text, on the tilt row of the points
  TSpinExtEdit* SpinExtEdit6 = nullptr;  // Reading1
  TSpinExtEdit* SpinExtEdit1 = nullptr;  // Reading2
  TSpinExtEdit* SpinExtEdit8 = nullptr;  // Value1
  TSpinExtEdit* SpinExtEdit2 = nullptr;  // Value2
  TSpinExtEdit* SpinExtEdit3 = nullptr;  // greatest permitted tilt
  TSpinExtEdit* SpinExtEdit4 = nullptr;  // capacity reduction, % per degree
  QPushButton* SpeedButton1 = nullptr;   // "Датчик", point 1
  QPushButton* SpeedButton2 = nullptr;   // "Датчик", point 2
  QPushButton* Button2 = nullptr;        // "Привести к горизонту"
  QCheckBox* CheckBox1 = nullptr;        // TiltCutOff
  QPushButton* Button3 = nullptr;        // "ПРИМЕНИТЬ"
  QPushButton* Button1 = nullptr;        // "ЗАКРЫТЬ"
  QWidget* Panel1 = nullptr;             // the button panel
  QLabel* Label1 = nullptr;              // "ЖДИТЕ ЗАВЕРШЕНИЯ"

 private:
  // construction, in this order
  void BuildSensorPage();
  void BuildNoticeAndButtons();
  void ConnectEvents();
  // The sensitivity check of the selected tab's points, then the four writes; false when refused.
  bool Apply(ZeroValues zeros = ZeroValues::Substitute);
  void Capture(TSpinExtEdit* edit, float TSensorCalibration::*field, const QString& literal);
  void ShowAxisLabels();
  void ShowLevelling(bool waiting);
  void Changed();

  IPrompts& prompts_;
  TTiltAdjustment adj_;
  TPointEdits points_;
  int axis_ = kTiltLong;
  int openings_ = 0;  // a levelling goes on only in the opening it started in
  QWidget* page_ = nullptr;  // the edits, on the selected tab's page
};

}  // namespace erm
