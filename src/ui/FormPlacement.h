#pragma once
// Where the program's windows appear on the screen, and how the keyboard closes them.
class QAbstractButton;
class QWidget;

namespace erm {

// Places a form in the middle of the screen's work area; a negative position becomes 0.
void CenterForm(QWidget* form);
// Shows a modeless window, or only brings it to the front when it is open already (its opening
// steps do not run again).
void ShowOrRaise(QWidget* form);
// Escape anywhere in the form presses its close or cancel button, so that the keyboard's way out
// takes the button's own way (its questions, the stop of a running calibration, a pending apply)
// instead of bypassing it.
void CloseOnEscape(QWidget* form, QAbstractButton* closeButton);

}  // namespace erm
