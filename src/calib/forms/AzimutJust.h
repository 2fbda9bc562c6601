#pragma once
// "Юстировка азимута": the slewing angle sensor's two points, which are also the borders of the
// prohibited slewing zone. Written by "Применить", "OK" and by each capture, after the sensitivity
// check; the zone text and the live azimuth blink while the instrument reports the zone reached.

#include "calib/SensorCalibration.h"
#include "calib/forms/CalibrationForms.h"
#include "controls/ExtEdit.h"
#include "session/Session.h"
#include "ui/Prompts.h"

class QLabel;
class QPushButton;
class QTimer;

namespace erm {

inline const QString kAzimuthCaption = QStringLiteral("Юстировка азимута");
inline const QString kAzimuthSensitivityMessage = QStringLiteral("Чуствительность датчика азимута слишком мала!");
inline const QString kCalibrationWriteError = QStringLiteral("Ошибка записи юстировки!");
inline constexpr int kAzimuthTimerMs = 240;

class TAzimutJust_Form : public TCalibrationWindow {
  Q_OBJECT
 public:
  TAzimutJust_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // handlers, named as in the form
  void FormCreate();
  void FormShow() override;
  void FormClose() override;
  void Timer1Timer();
  void SpinExtEdit6ChangeValue(QObject* Sender, Extended OldValue, Extended NewValue);
  void SpinExtEdit1ChangeValue(QObject* Sender, Extended OldValue, Extended NewValue);
  void SpinExtEdit8ChangeValue(QObject* Sender, Extended OldValue, Extended NewValue);
  void SpinExtEdit2ChangeValue(QObject* Sender, Extended OldValue, Extended NewValue);
  void SpeedButton1Click();
  void SpeedButton2Click();
  void Button3Click();   // "Применить"
  void Button22Click();  // "OK"
  void Button1Click();   // "ОТМЕНА"
  void BitBtn1Click();   // "Дополнительно"

  const TSensorCalibration& BlockCopy() const { return copy_; }
  int Timer1Tag() const { return ticks_; }

  TExtText* ExtText1;
  TExtText* ExtText2;
  TSpinExtEdit* SpinExtEdit6;  // point 1 reading
  TSpinExtEdit* SpinExtEdit1;  // point 2 reading
  TSpinExtEdit* SpinExtEdit8;  // point 1 azimuth
  TSpinExtEdit* SpinExtEdit2;  // point 2 azimuth
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton2;
  QLabel* StaticText5;  // the prohibited zone
  QPushButton* Button3;
  QPushButton* Button22;
  QPushButton* Button1;
  QPushButton* BitBtn1;
  QTimer* Timer1;

 signals:
  // "Дополнительно": the railway crane settings are wanted.
  void RailwaySettingsRequested();

 private:
  void Capture(int point, TSpinExtEdit* edit, float& field);
  bool Apply(ZeroValues zeros);
  void ShowZone();
  void SetZoneLook(bool alarm);

  TSession& session_;
  IPrompts& prompts_;
  TSensorCalibration copy_;
  int ticks_ = 0;
};

}  // namespace erm
