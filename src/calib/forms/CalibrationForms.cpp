/*
 * Gives the calibration windows their show and close hooks, and builds and checks the controls
 * they have in common. The Make functions create the controls and lay out the two groups. When a
 * window opens, ColourPointEdits sets the starting colours, and MarkChanged later recolours what
 * was edited. CaptureReading and CheckSensitivity report yes or no to the calling window, which
 * does the storing itself.
 */
#include "calib/forms/CalibrationForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QPalette>
#include <QVariant>

namespace erm {

TCalibrationWindow::TCalibrationWindow(QWidget* parent, const char* objectName, const QString& caption)
    : QWidget(parent, Qt::Window) {
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(caption);
}

void TCalibrationWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TCalibrationWindow::closeEvent(QCloseEvent* event) {
  // hide() alone sends no close event, so a window whose closing steps have to run, such as
  // stopping a timer, must be left through close().
  FormClose();
  QWidget::closeEvent(event);
}

QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

void ShowSensorInput(TExtText* display, float volts) {
  // 0 V counts as a present input; -0.5 shows the dashes, and so does NaN, for which the
  // comparison is false.
  if (InputPresent(volts)) display->setValue(volts);
  else display->setText(kAbsentInputText);
}

void ColourPointEdits(const TPointEdits& edits) {
  // Null entries are skipped, so a dialog may leave out edits it does not have.
  for (TExtEdit* e : {edits.reading1, edits.reading2})
    if (e) e->setColor(kReadingEditColor);
  for (TExtEdit* e : {edits.value1, edits.value2})
    if (e) e->setColor(WindowColor());
}

void MarkChanged(QObject* edit, const QColor& colour) {
  // The cast gives null for a sender that is not a TExtEdit, and then nothing happens.
  if (auto* e = qobject_cast<TExtEdit*>(edit)) e->setColor(colour);
}

bool CaptureReading(IPrompts& prompts, const QString& caption, const QString& literal, float reading) {
  return prompts.AskYesNo(caption, CaptureQuestion(literal, reading), PromptIcon::Warning);
}

bool CheckSensitivity(const TPointEdits& edits, float threshold, const QString& message, IPrompts& prompts,
                      ZeroValues zeros) {
  // With Keep the test stops before the value edits are touched, while the reading edits are used
  // on every path and must not be null.
  if (zeros == ZeroValues::Substitute && edits.value1->value() == 0 && edits.value2->value() == 0) {
    edits.reading1->setValue(0);
    edits.reading2->setValue(1);
  }
  // The readings are taken from the edits only now, so substituted ones are judged as their range
  // left them.
  if (SensitivityAccepted(edits.reading1->value(), edits.reading2->value(), threshold)) return true;
  prompts.Message(AppCaption(), message, PromptIcon::None);
  return false;
}

TSpinExtEdit* MakeSpinEdit(QWidget* parent, const char* name, const QString& pattern, Extended min, Extended max,
                           Extended step) {
  auto* e = new TSpinExtEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setValueFormat(pattern);
  // The maximum first: a minimum above the old maximum would otherwise be pulled back down.
  e->setValueMax(max);
  e->setValueMin(min);
  e->setValueStep(step);
  e->setToolTip(kEnterHint);
  return e;
}

TExtText* MakeExtText(QWidget* parent, const char* name, const QString& pattern) {
  auto* t = new TExtText(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setValueFormat(pattern);
  return t;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QPushButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& caption) {
  QPushButton* b = MakeButton(parent, name, caption);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QGroupBox* MakeCurrentGroup(QWidget* parent, const QList<QPair<QString, TExtText*>>& rows) {
  auto* group = new QGroupBox(QStringLiteral("Текущие значения"), parent);
  auto* grid = new QGridLayout(group);
  for (int r = 0; r < rows.size(); ++r) {
    grid->addWidget(new QLabel(rows[r].first, group), r, 0);
    // Adding the display to the group's grid makes it a child of the group, whatever parent it was
    // made with.
    grid->addWidget(rows[r].second, r, 1, Qt::AlignLeft);
  }
  return group;
}

QGroupBox* MakePointsGroup(QWidget* parent, const TPointEdits& edits, QPushButton* capture1, QPushButton* capture2,
                           const QString& valueCaption) {
  auto* group = new QGroupBox(QStringLiteral("Юстировка"), parent);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("Точка 1"), group), 0, 1, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Точка 2"), group), 0, 3, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Показания датчика:"), group), 1, 0);
  // Columns 1 and 3 hold the two points and columns 2 and 4 their capture buttons, so each value
  // edit stands under its own reading.
  grid->addWidget(edits.reading1, 1, 1);
  grid->addWidget(capture1, 1, 2);
  grid->addWidget(edits.reading2, 1, 3);
  grid->addWidget(capture2, 1, 4);
  grid->addWidget(new QLabel(valueCaption, group), 2, 0);
  grid->addWidget(edits.value1, 2, 1);
  grid->addWidget(edits.value2, 2, 3);
  return group;
}

}  // namespace erm
