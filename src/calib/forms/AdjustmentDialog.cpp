/*
 * Ties a dialog's opening steps to Qt's show event and the stopping of its live timer to the close
 * event, leaving derived classes to supply FormShow and start the timer.
 */
#include "calib/forms/AdjustmentDialog.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

namespace erm {

TAdjustmentDialog::TAdjustmentDialog(TSession& session, const char* objectName, const QString& caption,
                                     int liveIntervalMs, uint16_t sensors, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      session_(session),
      sensors_(sensors) {
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(caption);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(liveIntervalMs);
}

void TAdjustmentDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // FormShow is pure virtual, so it runs from the event and not from the constructor, where no
  // derived object exists yet.
  if (!event->spontaneous()) FormShow();
}

void TAdjustmentDialog::closeEvent(QCloseEvent* event) {
  Timer1->stop();
  QWidget::closeEvent(event);
}

}  // namespace erm
