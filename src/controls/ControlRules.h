#pragma once
// Rules the three value controls share: their creation order, when an event may be raised, the font
// that follows the height, and the selection of InitAll / PassAll.
#include <QFont>
#include <QList>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <typeinfo>

namespace erm::controls_detail {

quint64 NextCreationOrder();

// Shown on screen (the control and all its parents visible) and its own Enabled flag set.
inline bool IsShowingAndEnabled(const QWidget* w) {
  return w->isVisible() && !w->testAttribute(Qt::WA_ForceDisabled);
}

// Two thirds of the height in points (25 pixels give 16 points), made smaller where the font's line
// would not fit into textHeight pixels, so the text is never cut at the top or the bottom.
QFont HeightFont(const QWidget* w, int textHeight);

// Controls owned by owner whose class is exactly T, in creation order. A window inside the owner (a
// dialog parented to a form) owns its own controls.
template <class T>
QList<T*> ExactlyOfClass(QObject* owner) {
  QList<T*> found;
  if (!owner) return found;
  auto* ownerWidget = qobject_cast<QWidget*>(owner);
  for (T* c : owner->template findChildren<T*>()) {
    if (typeid(*c) != typeid(T)) continue;
    if (ownerWidget && c->window() != ownerWidget->window()) continue;
    found.append(c);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const T* a, const T* b) { return a->creationOrder() < b->creationOrder(); });
  return found;
}

}  // namespace erm::controls_detail
