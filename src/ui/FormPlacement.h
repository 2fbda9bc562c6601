#pragma once
// Where the program's windows appear on the screen, and how the keyboard closes them.
#include <QStringList>

class QPoint;
class QRect;
class QSize;
class QWidget;

namespace erm {

// The room a window has on its screen: the work area (the screen less its task bars) less the
// window's frame, measured where the window manager has framed it, else as the style draws one.
QSize RoomForWindow(const QWidget* form);
// Makes a window that can shrink no larger than its room; one that cannot keeps its size (it
// scrolls its contents, see ScrollingBody).
void FitIntoWorkArea(QWidget* form);
// Places a form in the middle of the screen's work area, fitted into it first; a window larger
// than the area keeps its top left corner inside it.
void CenterForm(QWidget* form);
// Moves a window's top left corner to `topLeft`, fitted and pushed back inside the work area where
// that would put part of its frame off the screen.
void PlaceForm(QWidget* form, const QPoint& topLeft);
// The window's frame on the screen: its geometry with the frame, measured or as the style draws it.
QRect FrameOnScreen(const QWidget* form);
// A window whose contents cannot shrink lays them out in the widget this returns: it sits in a
// scroll area that is as large as the contents where the screen has room for them and scrolls them
// where it has not, so every control stays reachable on a small screen.
QWidget* ScrollingBody(QWidget* form);
// What of a shown window the engineer could not reach: "the frame" when the window's frame leaves
// its screen's work area, and the object name of every visible control that lies outside the
// window (a control inside a scroll area is reached by scrolling). Empty when all is reachable.
QStringList UnreachableParts(const QWidget* form);
// Where a window of `size` goes beside `other` in the work area: right of it, else left of it, level
// with its top as far as the work area lets it; over it, at `overOffset` from its top left, only where
// neither side has room for the whole window.
QPoint BesidePosition(const QRect& work, const QRect& other, const QSize& size, const QPoint& overOffset);
// Moves a form there beside another window (frames included), on the other window's screen.
void PlaceBeside(QWidget* form, const QWidget* other, const QPoint& overOffset);
// Shows a modeless window, or only brings it to the front when it is open already (its opening
// steps do not run again).
void ShowOrRaise(QWidget* form);
// Escape closes the form as its title-bar close box does (its close handling, questions and stops
// included), never by a button that applies. It is the form's only when nothing in the form took
// it first: an open list, a menu or a grid's cell editor closes itself and the form stays.
void CloseOnEscape(QWidget* form);

}  // namespace erm
