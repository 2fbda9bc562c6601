#pragma once
// Pieces the configuration dialogs share: the fixed dialog border, value controls with their settings,
// captioned controls named as in the forms.
#include <QString>

#include "controls/ExtEdit.h"
#include "controls/FieldControls.h"

class QDialog;
class QPushButton;
class QWidget;

namespace erm::config_detail {

// A window with a fixed dialog border: title and close box only, sized by its layout.
void SetDialogBorder(QDialog* dialog);

TSpinExtEdit* MakeSpin(QWidget* parent, const char* name, const QString& format, Extended min, Extended max,
                       Extended step);
// A spin edit for field at address, limited to the window's range within the field's (BindField).
TSpinExtEdit* MakeSpin(QWidget* parent, const char* name, const QString& format, const TFieldDesc& field,
                       uint32_t address, TValueRange window, Extended step);
TExtText* MakeText(QWidget* parent, const char* name, const QString& format);
// The dialogs' buttons: never the default button, so Enter in a value control stays the control's.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace erm::config_detail
