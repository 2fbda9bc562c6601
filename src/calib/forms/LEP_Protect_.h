#pragma once
// "Юстировка защиты от ЛЭП": the warning and prohibiting codes of the five power-line voltage
// ranges, the automatic range search and the range the instrument starts with, and the present code.
#include <array>

#include "calib/PowerLineCodes.h"
#include "calib/forms/AdjustmentDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace erm {

class IPrompts;
class TSpinExtEdit;

inline const QString kLepProtectCaption = QStringLiteral("Юстировка защиты от ЛЭП");

class TLEP_Protect_Form : public TAdjustmentDialog {
  Q_OBJECT
 public:
  TLEP_Protect_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  void FormShow() override;
  void LEP_WRN_2ChangeValue();
  void CheckBox1Click();
  void RadioButton1Click();
  void BitBtn2Click();
  void BitBtn1Click();
  void BitBtn3Click();
  void Timer1Timer();

  // The dialog's copy of the instrument's settings as last read or applied.
  const TPowerLineSettings& Settings() const { return settings_; }

  QLabel* StaticText1 = nullptr;
  std::array<TSpinExtEdit*, kPowerLineRanges> LEP_WRN{};  // LEP_WRN_1 .. LEP_WRN_5
  std::array<TSpinExtEdit*, kPowerLineRanges> LEP_PRT{};  // LEP_PRT_1 .. LEP_PRT_5
  QCheckBox* CheckBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "OK"
  QPushButton* BitBtn2 = nullptr;  // "Применить"
  QPushButton* BitBtn3 = nullptr;  // "ОТМЕНА"


 private:
  TPowerLineSettings settings_;
  bool rememberedAutoSearch_ = false;
};

}  // namespace erm
