#pragma once
// "Юстировка длины стрелы": the boom length sensor's two points. There is no apply button: the
// dialog's timer writes every change a fraction of a second after it was made, and closing the
// dialog writes a change no tick has written yet.
#include "calib/SensorCalibration.h"
#include "calib/forms/CalibrationForms.h"
#include "controls/ExtEdit.h"
#include "session/Session.h"
#include "ui/Prompts.h"
#include "ui/ScreenshotSteps.h"

class QPushButton;
class QTimer;

namespace erm {

inline const QString kLengthCaption = QStringLiteral("Юстировка длины стрелы");
// The capture questions of the length dialogs, points 1 to 4.
QString LengthQuestion(int point);

inline constexpr int kLengthTimerMs = 250;

class TDlinaJust1_Form : public TCalibrationWindow, public IScreenshotSteps {
  Q_OBJECT
 public:
  TDlinaJust1_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // handlers, named as in the form
  void FormShow() override;
  void FormClose() override;
  void Timer1Timer();
  void SpinExtEdit6ChangeValue(QObject* Sender, Extended OldValue, Extended NewValue);
  void SpinExtEdit8ChangeValue(QObject* Sender, Extended OldValue, Extended NewValue);
  void SpeedButton1Click();
  void SpeedButton2Click();
  void Button1Click();

  const TSensorCalibration& BlockCopy() const { return copy_; }
  bool PendingWrite() const { return pending_; }
  int Timer1Tag() const { return ticks_; }

  // Its menu entry opens it only on a crane with a telescopic boom.
  void ShowForScreenshot() override { show(); }
  uint16_t ScreenshotSensors() const override { return CraneFlags::TelescopicBoom; }

  TExtText* ExtText1;
  TExtText* ExtText2;
  TSpinExtEdit* SpinExtEdit6;  // point 1 reading
  TSpinExtEdit* SpinExtEdit1;  // point 2 reading
  TSpinExtEdit* SpinExtEdit8;  // point 1 length
  TSpinExtEdit* SpinExtEdit2;  // point 2 length
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton2;
  QPushButton* Button1;
  QTimer* Timer1;

 private:
  void Capture(int point, TSpinExtEdit* edit);
  void AutomaticWrite();

  TSession& session_;
  IPrompts& prompts_;
  TSensorCalibration copy_;
  bool pending_ = false;  // a change of a point edit waits for the timer
  int ticks_ = 0;
};

}  // namespace erm
