/*
 * Centres a window on its screen and brings modeless windows forward, opening them first if
 * hidden.
 */
#include "mainwin/FormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace erm {

void CenterForm(QWidget* form) {
  QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect work = screen->availableGeometry();
  const QRect frame = form->frameGeometry();
  // A work area 1000 high starting at 40 and a frame 600 high give 240.
  int top = (work.height() - frame.height()) / 2 + work.top();
  int left = (work.width() - frame.width()) / 2 + work.left();
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  form->move(left, top);
}

void ShowOrRaise(QWidget* form) {
  // Null is accepted, so a form lookup's result can be passed unchecked.
  if (!form) return;
  if (!form->isVisible()) form->show();
  form->raise();
  form->activateWindow();
}

}  // namespace erm
