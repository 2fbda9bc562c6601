// Every window can be worked from the keyboard: Tab walks all of its controls in reading order and
// comes back round, and none of them keeps Tab for itself.
#include <QAbstractButton>
#include <QApplication>
#include <algorithm>

#include "FormFixture.h"
#include "ui/ScreenshotSteps.h"

namespace erm::test {
namespace {

class TabOrder : public FormTest {};

// The controls Tab should reach: shown, enabled, taking the focus by Tab.
QList<QWidget*> TabControls(QWidget* window) {
  QList<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
        !w->focusProxy()) {
      // a group of radio buttons is one stop of Tab (the arrows choose within it): its box stands for it
      auto* b = qobject_cast<QAbstractButton*>(w);
      if (b && b->autoExclusive() && b->isCheckable()) {
        if (!out.contains(w->parentWidget())) out << w->parentWidget();
        continue;
      }
      out << w;
    }
  return out;
}

TEST_F(TabOrder, TabWalksEveryControlOfEveryWindowAndComesBackRound) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectAccepted());
  for (QWidget* w : form->Forms()) {
    if (!w || w == form.get()) continue;
    SCOPED_TRACE(w->objectName().toStdString());
    if (auto* steps = dynamic_cast<IScreenshotSteps*>(w)) steps->ShowForScreenshot(); else w->show();
    QApplication::processEvents();
    w->activateWindow();
    const QList<QWidget*> controls = TabControls(w);
    if (controls.isEmpty()) {
      w->close();
      continue;
    }
    controls.first()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QWidget* first = QApplication::focusWidget();
    QList<QWidget*> walked;
    QPoint last(-1, -1);
    bool round = false;
    for (int i = 0; i < 80; ++i) {
      QWidget* f = QApplication::focusWidget();
      if (!f) break;
      if (i > 0 && f == first) {
        round = true;
        break;
      }
      const QPoint at = f->mapTo(w, QPoint(0, 0));
      EXPECT_FALSE(walked.contains(f)) << "Tab stays in " << f->objectName().toStdString();
      if (walked.contains(f)) break;
      // in one row the controls are taken from left to right
      if (i > 0 && std::abs(at.y() - last.y()) < 8) {
        EXPECT_GT(at.x(), last.x()) << f->objectName().toStdString() << " comes after the control on its right";
      }
      walked << f;
      last = at;
      QTest::keyClick(f, Qt::Key_Tab);
      QApplication::processEvents();
    }
    EXPECT_TRUE(round) << "Tab does not come back to the first control";
    for (QWidget* c : controls) {
      const bool reached = walked.contains(c) || std::any_of(walked.begin(), walked.end(), [c](QWidget* v) {
                             return v->parentWidget() == c && qobject_cast<QAbstractButton*>(v);
                           });
      EXPECT_TRUE(reached) << "not reached by Tab: " << c->objectName().toStdString();
    }
    w->close();
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace erm::test
