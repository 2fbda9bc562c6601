#include "ui/FormPlacement.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

namespace erm {

void CenterForm(QWidget* form) {
  QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect work = screen->availableGeometry();
  const QRect frame = form->frameGeometry();
  int top = (work.height() - frame.height()) / 2 + work.top();
  int left = (work.width() - frame.width()) / 2 + work.left();
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  form->move(left, top);
}

void ShowOrRaise(QWidget* form) {
  if (!form) return;
  if (!form->isVisible()) form->show();
  form->raise();
  form->activateWindow();
}

void CloseOnEscape(QWidget* form, QAbstractButton* closeButton) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), form);
  escape->setObjectName(QStringLiteral("EscapeShortcut"));
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, closeButton, [closeButton] {
    if (!closeButton->isVisible() || !closeButton->isEnabled()) return;
    // As a mouse click on the button would: an edit being typed in loses the focus first (and so
    // commits its text) where the button takes the focus on a click.
    if (closeButton->focusPolicy() & Qt::ClickFocus) closeButton->setFocus(Qt::MouseFocusReason);
    closeButton->click();
  });
}

}  // namespace erm
