#pragma once
// The crane configuration dialog: crane type, force sensor place, fitted sensors, cut-off conditions,
// the auxiliary force sensor, two special capacities and two cut-off delays. It works on the device
// image and writes the five configuration blocks on "ПРИМЕНИТЬ".
#include <QDialog>

#include "controls/ExtEdit.h"
#include "link/DeviceImage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace erm {

class IPrompts;
class TSession;

inline const QString kHookLimiterCaption = QStringLiteral("ограничитель подъема крюка");
inline const QString kHookLimiterViaPowerLineCaption =
    QStringLiteral("ограничитель подъема крюка (через датчик ЛЭП)");

class TConfig_Form : public QDialog {
  Q_OBJECT
 public:
  TConfig_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // ---- handlers (the form's own names) ----
  void FormShow();
  void RadioButton1Click();  // RadioButton1-5 and CheckBox2
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox1Click();
  void CheckBox6Click();     // CheckBox6-8 and CheckBox9_
  void RadioButton8Click();  // RadioButton6-8
  void SpeedButton2Click();  // "ПРИМЕНИТЬ"
  void SpeedButton1Click();  // "ЗАКРЫТЬ"

  QGroupBox* GroupBox1;  // "Тип крана "
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QGroupBox* GroupBox2;  // "Датчики усилия (давления) "
  QRadioButton* RadioButton4;
  QRadioButton* RadioButton5;
  QLabel* Label1;
  TSpinExtEdit* SpinExtEdit1;
  QGroupBox* GroupBox3;  // "Наличие датчиков: "
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox5;
  QGroupBox* GroupBox4;  // "Отключать, если: "
  QCheckBox* CheckBox6;
  QCheckBox* CheckBox7;
  QCheckBox* CheckBox8;
  QCheckBox* CheckBox9_;
  QGroupBox* GroupBox5;  // "Вспом. датчик усилия:"
  QRadioButton* RadioButton6;
  QRadioButton* RadioButton7;
  QRadioButton* RadioButton8;
  QLabel* Label2;
  TSpinExtEdit* SpinExtEdit2;
  QGroupBox* GroupBox6;  // "Грузоподъемность при:"
  QLabel* Label4;
  TSpinExtEdit* SpinExtEdit3;
  QLabel* Label3;
  TSpinExtEdit* SpinExtEdit4;
  QGroupBox* GroupBox7;  // "Задержка отключения при:"
  QLabel* Label5;
  TSpinExtEdit* SpinExtEdit5;
  QLabel* Label6;
  TSpinExtEdit* SpinExtEdit6;
  QPushButton* SpeedButton2;
  QPushButton* SpeedButton1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // construction, in this order
  void BuildCraneColumn(QVBoxLayout* left);
  void BuildLimitsColumn(QVBoxLayout* right);
  void ConnectEvents();
  void ApplyVisibility();
  // A change of the engineer's, not one of the filling: enables ПРИМЕНИТЬ.
  void Edited();
  void AuxSensorControls(bool enabled);

  TSession& session_;
  bool filling_ = false;
  // The capacities and delays go into the image as they are edited; these are the values the
  // instrument holds (read, or written by the last ПРИМЕНИТЬ), put back when the dialog closes
  // without applying.
  struct Limits {
    float fastLift = 0;
    float telescoping = 0;
    TCutOffDelays delays;
  };
  Limits held_;
  void HoldLimits();
};

}  // namespace erm
