#pragma once
// What the modeless adjustment dialogs have in common as windows: created once and hidden, their
// opening steps run each time they are shown (not when they come back from being minimised),
// closing stops their live timer, and their live values come from the session's image of the live
// block.
#include <QWidget>

class QTimer;

namespace erm {

class TSession;

class TAdjustmentDialog : public QWidget {
  Q_OBJECT
 public:
  // objectName: the form's name; the live timer Timer1 has the interval and is off until opened.
  TAdjustmentDialog(TSession& session, const char* objectName, const QString& caption, int liveIntervalMs,
                    QWidget* parent);

  virtual void FormShow() = 0;

  QTimer* Timer1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  TSession& session_;
};

}  // namespace erm
