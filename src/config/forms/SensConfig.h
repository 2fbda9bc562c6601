#pragma once
// The sensor configuration dialog: which analog inputs each sensor and the reference voltage are
// measured between, five coefficients, and the present input voltages from the live poll. It reads
// TCraneConfig when it opens and writes it whole on "ПРИМЕНИТЬ".
#include <QDialog>
#include <array>

#include "controls/ExtEdit.h"
#include "link/DeviceImage.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace erm {

class IPrompts;
class TSession;

class TSens_Config_Form : public QDialog {
  Q_OBJECT
 public:
  TSens_Config_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // ---- handlers (the form's own names) ----
  void FormShow();
  void ComboBox1Change();    // every selector
  void SpeedButton2Click();  // "ПРИМЕНИТЬ"
  void SpeedButton1Click();  // "ЗАКРЫТЬ": applies what is pending, then closes
  void FormClose();
  void Timer1Timer();

  QGroupBox* GroupBox1;  // "Подключения"
  // [+] and [-] selectors of the rows: boom length, outreach, force, rod pressure, azimuth,
  // longitudinal tilt, transverse tilt, reference voltage
  QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7, *ComboBox18;
  QComboBox *ComboBox9, *ComboBox10, *ComboBox11, *ComboBox12, *ComboBox13, *ComboBox14, *ComboBox15, *ComboBox17;
  TExtText *ExtText1, *ExtText2, *ExtText3, *ExtText4, *ExtText5, *ExtText6, *ExtText7;
  QGroupBox* GroupBox2;  // "Коэффициенты"
  TSpinExtEdit *SpinExtEdit5, *SpinExtEdit4, *SpinExtEdit3, *SpinExtEdit2, *SpinExtEdit1;
  QLabel *Label12, *Label13;  // the labels of the two read-only coefficients
  QPushButton* SpeedButton2;
  QPushButton* SpeedButton1;
  QTimer* Timer1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // construction, in this order
  QWidget* BuildConnections();
  QWidget* BuildCoefficients();
  void ConnectEvents();
  std::array<QComboBox*, 8> PlusSelectors() const;
  std::array<QComboBox*, 8> MinusSelectors() const;

  TSession& session_;
  // TCraneConfig as the instrument holds it: read at opening, renewed by every apply. Closing puts it
  // back into the image, so edits that went into the image at once but were never applied cannot be
  // written later by the crane configuration dialog.
  TCraneConfig written_;
};

}  // namespace erm
