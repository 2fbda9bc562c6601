#pragma once
// "Юстировка силы ветра": point 2 of the anemometer's calibration and the warning and prohibiting
// wind speeds, with the present anemometer speed and wind.

#include "calib/SensorCalibration.h"
#include "calib/forms/AdjustmentDialog.h"

class QPushButton;

namespace erm {

class IPrompts;
class TExtText;
class TSpinExtEdit;

inline const QString kJustWindCaption = QStringLiteral("Юстировка силы ветра");

class TJustWind_Form : public TAdjustmentDialog {
  Q_OBJECT
 public:
  TJustWind_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  void FormShow() override;
  void SpinExtEdit6ChangeValue(QObject* Sender);
  void SpeedButton2Click();
  void Timer1Timer();
  void Button1Click();

  // The block copy as last read or applied.
  const TSensorCalibration& Block() const { return block_; }

  TExtText* ExtText1 = nullptr;          // anemometer, rev/s
  TExtText* ExtText2 = nullptr;          // wind, m/s
  TSpinExtEdit* SpinExtEdit6 = nullptr;  // Reading2
  TSpinExtEdit* SpinExtEdit8 = nullptr;  // Value2
  TSpinExtEdit* SpinExtEdit1 = nullptr;  // Limit1, warning
  TSpinExtEdit* SpinExtEdit2 = nullptr;  // Limit2, prohibiting
  QPushButton* SpeedButton2 = nullptr;   // "ПРИМЕНИТЬ"
  QPushButton* Button1 = nullptr;        // "ЗАКРЫТЬ"


 private:
  TSensorCalibration block_;
};

}  // namespace erm
