#pragma once
// "Юстировка длины стрелы" for a telescopic boom: the charts of one mode side by side, each with its
// adjustment record number and boom length, and the length sensor's reading at that length, written
// to the instrument as soon as it is typed or captured. Which mode is shown is decided from outside
// (ShowMode): the menu entry and the load chart editor's current row.
#include <array>

#include "calib/forms/CalibrationForms.h"
#include "controls/ExtEdit.h"
#include "session/Session.h"
#include "ui/Prompts.h"
#include "ui/ScreenshotSteps.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace erm {

inline const QString kTelescopingNotSupported = QStringLiteral(
    "Эта версия прибора не поддерживает такой режим телескопирования. Обратитесь к производителю для "
    "обновления прошивки.");
inline constexpr uint8_t kShownModeNotSupported = 255;
inline constexpr int kLengthColumns = 4;

class TDlinaJust2_Form : public TCalibrationWindow, public IScreenshotSteps {
  Q_OBJECT
 public:
  TDlinaJust2_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // Shows the charts of mode n (1..7) with 2 to 4 charts; anything else hides the points. May be
  // called at any time, also while the dialog is hidden; does nothing while the instrument does not
  // support the method.
  void ShowMode(uint8_t n);

  // handlers, named as in the form
  void FormShow() override;
  void FormClose() override;
  void Timer1Timer();
  void SpinExtEdit6Init(QObject* Sender, Extended& Value);
  void SpinExtEdit6ChangeValue(QObject* Sender, Extended OldValue, Extended NewValue);
  void SpeedButtonClick(int column);  // SpeedButton1Click .. SpeedButton4Click
  void Button1Click();

  uint8_t ShownMode() const { return state_; }
  int PointCount() const { return count_; }

  // Its menu entry opens it only on a crane with a telescopic boom.
  void ShowForScreenshot() override;
  uint16_t ScreenshotSensors() const override { return CraneFlags::TelescopicBoom; }

  QLabel* StaticText5;
  TExtText* ExtText1;
  TExtText* ExtText2;
  QGroupBox* GroupBox1;
  std::array<QLabel*, kLengthColumns> Headings{};       // StaticText7, 8, 10, 12: "Точка 1".."Точка 4"
  std::array<QLabel*, kLengthColumns> PointNumbers{};   // StaticText1, 2, 11, 13: "Юст. № k+1"
  std::array<TSpinExtEdit*, kLengthColumns> Readings{}; // SpinExtEdit6, 1, 2, 3 (Tag 0..3)
  std::array<TExtText*, kLengthColumns> Lengths{};      // ExtText3..ExtText6
  std::array<QPushButton*, kLengthColumns> Captures{};  // SpeedButton1..SpeedButton4
  QPushButton* Button1;
  QTimer* Timer1;

 private:
  int ColumnOf(QObject* edit) const;
  bool NamesEntry(int column) const;  // a shown column whose record index names an entry
  void ShowColumns();
  void EnableCaptures();

  TSession& session_;
  IPrompts& prompts_;
  uint8_t state_ = 0;  // 255: not supported, 0: no mode shown, else the mode shown
  int count_ = 0;
  bool centrePending_ = false;  // centred again once the opening's mode has sized it
  std::array<uint8_t, kLengthColumns> k_{};
  std::array<float, kLengthColumns> L_{};
  float buffer_ = 0;  // the reading being read or written
};

}  // namespace erm
