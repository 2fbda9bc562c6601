/*
 * Gives the calibration dialogs their shared steps: colouring point edits, asking before a sensor
 * reading is captured, checking the sensitivity of two points, and building edits and texts with
 * their format set. The functions keep no state of their own and work on the widgets passed in.
 */
#include "calib/CalibrationForms.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>

namespace erm {

QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

void ColourPointEdits(const TPointEdits& edits) {
  for (TExtEdit* e : {edits.reading1, edits.reading2})
    if (e) e->setColor(kReadingEditColor);
  for (TExtEdit* e : {edits.value1, edits.value2})
    if (e) e->setColor(WindowColor());
}

// A null pointer or an object of another class fails the cast and is left alone.
void MarkChanged(QObject* edit, const QColor& colour) {
  if (auto* e = qobject_cast<TExtEdit*>(edit)) e->setColor(colour);
}

bool CaptureReading(IPrompts& prompts, const QString& caption, const QString& literal, float reading) {
  return prompts.AskYesNo(caption, CaptureQuestion(literal, reading), PromptIcon::Warning);
}

bool CheckSensitivity(const TPointEdits& edits, float threshold, const QString& message, IPrompts& prompts,
                      ZeroValues zeros) {
  // Two zero values turn the readings into 0 and 1, whose sensitivity |(0 - 1) / (0 + 1)| = 1
  // passes a threshold such as 0.3. The edits themselves are changed, before the check reads them.
  // Unlike in ColourPointEdits, the edits used here must not be null.
  if (zeros == ZeroValues::Substitute && edits.value1->value() == 0 && edits.value2->value() == 0) {
    edits.reading1->setValue(0);
    edits.reading2->setValue(1);
  }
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

}  // namespace erm
