#pragma once
// What the modeless adjustment dialogs have in common as windows: created once and hidden, their
// opening steps run each time they are shown (not when they come back from being minimised),
// closing stops their live timer, and their live values come from the session's image of the live
// block.
#include <QWidget>
#include <cstdint>

#include "ui/ScreenshotSteps.h"

class QTimer;

namespace erm {

class TSession;

class TAdjustmentDialog : public QWidget, public IScreenshotSteps {
  Q_OBJECT
 public:
  // objectName: the form's name; the live timer Timer1 has the interval and is off until opened;
  // sensors: the CraneFlags bits of the sensors the dialog adjusts.
  TAdjustmentDialog(TSession& session, const char* objectName, const QString& caption, int liveIntervalMs,
                    uint16_t sensors, QWidget* parent);

  virtual void FormShow() = 0;

  void ShowForScreenshot() override { show(); }
  uint16_t ScreenshotSensors() const override { return sensors_; }

  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  TSession& session_;

 private:
  uint16_t sensors_;
};

}  // namespace erm
