#pragma once
// What made a window's writes, as the archive's journal names them: what the engineer pressed and the
// window it was pressed in, "Применить (Юстировка азимута)". A handler that writes holds
//   const TSession::WriteOrigin origin(session_, OriginIn(this, Button3));
// over its transfers.
#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace erm {

// pressed: the caption of the button, menu command or key, or what the engineer did ("закрытие").
inline QString OriginIn(const QWidget* window, const QString& pressed) {
  QString what = pressed;
  what.remove(QChar('&'));  // a mnemonic's marker is no part of the caption the engineer reads
  return QStringLiteral("%1 (%2)").arg(what.simplified(), window->window()->windowTitle());
}

inline QString OriginIn(const QWidget* window, const QAbstractButton* pressed) {
  return OriginIn(window, pressed->text());
}

}  // namespace erm
