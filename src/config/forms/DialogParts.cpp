/*
 * Makes the controls the configuration dialogs are assembled from and gives a dialog its fixed
 * frame; every control is created with the parent passed in, so Qt deletes it together with that
 * parent.
 */
#include "config/forms/DialogParts.h"

#include <QDialog>
#include <QLayout>
#include <QPushButton>

namespace erm::config_detail {

void SetDialogBorder(QDialog* dialog) {
  // Changing the flags hides a window that is already visible, so this belongs in a dialog's
  // construction, before it is shown.
  dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
  // The size constraint belongs to the layout, so a dialog that has none yet gets the flags only.
  if (dialog->layout()) dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TSpinExtEdit* MakeSpin(QWidget* parent, const char* name, const QString& format, Extended min, Extended max,
                       Extended step) {
  auto* e = Named(new TSpinExtEdit(parent), name);
  e->setValueFormat(format);
  e->setValueMin(min);
  e->setValueMax(max);
  e->setValueStep(step);
  e->setToolTip(kEnterHint);
  return e;
}

TSpinExtEdit* MakeSpin(QWidget* parent, const char* name, const QString& format, const TFieldDesc& field,
                       uint32_t address, TValueRange window, Extended step) {
  auto* e = Named(new TSpinExtEdit(parent), name);
  e->setValueFormat(format);
  // BindField stands in for the explicit minimum and maximum of the overload above.
  BindField(e, field, address, window);
  e->setValueStep(step);
  e->setToolTip(kEnterHint);
  return e;
}

TExtText* MakeText(QWidget* parent, const char* name, const QString& format) {
  auto* t = Named(new TExtText(parent), name);
  t->setValueFormat(format);
  return t;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = Named(new QPushButton(caption, parent), name);
  b->setAutoDefault(false);
  b->setMinimumWidth(110);
  return b;
}

}  // namespace erm::config_detail
