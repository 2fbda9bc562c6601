#include "controls/ControlRules.h"

#include <QFontMetrics>
#include <atomic>

namespace erm::controls_detail {

quint64 NextCreationOrder() {
  static std::atomic<quint64> next{0};
  return ++next;
}

QFont HeightFont(const QWidget* w, int textHeight) {
  QFont f = w->font();
  f.setPointSize(std::max(1, w->height() * 2 / 3));
  // Half a point at a time, measured on the widget's own screen resolution.
  while (f.pointSizeF() > 1.0 && QFontMetrics(f, const_cast<QWidget*>(w)).height() > textHeight)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  return f;
}

}  // namespace erm::controls_detail
