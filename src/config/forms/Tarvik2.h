#pragma once
// The load weight indication dialog: which of load weight and load capacity the instrument's display
// shows while its button "ГП/ДС" is released. Modal; every change of the choice is written at once.
#include <QDialog>

#include "ui/ScreenshotSteps.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace erm {

class IPrompts;
class TSession;

class TTarvik2_Form : public QDialog, public IScreenshotSteps {
  Q_OBJECT
 public:
  TTarvik2_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);

  // ---- handlers (the form's own names) ----
  void FormShow();
  void RadioButton2Click();  // both radio buttons, once per switch
  void SpeedButton1Click();  // "ЗАКРЫТЬ"

  // The screenshot run shows the dialog without its modal loop, which would wait for a person.
  void ShowForScreenshot() override { show(); }

  QGroupBox* GroupBox1;
  QRadioButton* RadioButton1;  // the load weight while released: 0xFF
  QRadioButton* RadioButton2;  // the load capacity while released: 0
  QPushButton* SpeedButton1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TSession& session_;  // only where the writes are named for the archive: the byte is no part of the image
  bool opening_ = false;  // the choice is set from the instrument's byte, which writes it back
};

}  // namespace erm
