#pragma once
// Where the program's windows appear on the screen.
class QWidget;

namespace erm {

// Places a form in the middle of the screen's work area; a negative position becomes 0.
void CenterForm(QWidget* form);
// Shows a modeless window, or only brings it to the front when it is open already (its opening
// steps do not run again).
void ShowOrRaise(QWidget* form);

}  // namespace erm
