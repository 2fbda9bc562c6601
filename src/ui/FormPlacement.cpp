#include "ui/FormPlacement.h"

#include <QAbstractButton>
#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace erm {

namespace {

QScreen* ScreenOf(const QWidget* form) {
  return form->screen() ? form->screen() : QGuiApplication::primaryScreen();
}

// The frame around the client area: as the window manager drew it once the window is shown, else
// as the style draws a title bar and borders (a window manager's are much the same).
QMargins DrawnFrame(const QWidget* form) {
  const int border = form->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, form);
  const int title = form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form);
  return QMargins(border, title + border, border, border);
}

QMargins FrameMargins(const QWidget* form) {
  const QRect frame = form->frameGeometry();
  const QRect client = form->geometry();
  if (form->isVisible() && frame != client)
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
  return DrawnFrame(form);
}

QRect WorkArea(const QWidget* form);

// The room for the window's client area with the given frame around it.
QSize RoomWithFrame(const QWidget* form, const QMargins& m) {
  const QRect work = WorkArea(form);
  if (work.isEmpty()) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return QSize(work.width() - m.left() - m.right(), work.height() - m.top() - m.bottom());
}

QRect WorkArea(const QWidget* form) {
  QScreen* screen = ScreenOf(form);
  return screen ? screen->availableGeometry() : QRect();
}

// A scroll area as large as its contents, bounded by the room of its window.
class TFittingScrollArea : public QScrollArea {
 public:
  explicit TFittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollingBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls inside, and the area scrolls to them
  }
  QSize sizeHint() const override {
    const QSize wanted = widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QSize();
    // The area is the whole of its window. Its room is taken with the larger of the drawn and the
    // measured frame, so that it stays one size before and after the window manager framed it.
    const QMargins measured = FrameMargins(window()), drawn = DrawnFrame(window());
    const QSize room = RoomWithFrame(window(), QMargins(std::max(measured.left(), drawn.left()), std::max(measured.top(), drawn.top()),
                                                        std::max(measured.right(), drawn.right()),
                                                        std::max(measured.bottom(), drawn.bottom())));
    QSize s = wanted.boundedTo(room);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (s.height() < wanted.height()) s.rwidth() = std::min(room.width(), s.width() + bar);
    if (s.width() < wanted.width()) s.rheight() = std::min(room.height(), s.height() + bar);
    return s;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // The contents' layout settles after they were put in: their new size is this area's new hint.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

}  // namespace

QSize RoomForWindow(const QWidget* form) { return RoomWithFrame(form, FrameMargins(form)); }

QRect FrameOnScreen(const QWidget* form) {
  return form->geometry().marginsAdded(FrameMargins(form));
}

void FitIntoWorkArea(QWidget* form) {
  const QSize room = RoomForWindow(form);
  const QSize size = form->size().boundedTo(room).expandedTo(form->minimumSize());
  if (size != form->size()) form->resize(size);
}

void PlaceForm(QWidget* form, const QPoint& topLeft) {
  FitIntoWorkArea(form);
  const QRect work = WorkArea(form);
  const QMargins m = FrameMargins(form);
  // topLeft is the frame's corner, as QWidget::move takes it
  QRect frame(topLeft, form->size().grownBy(m));
  if (!work.isEmpty()) {
    // pushed back inside from the right and the bottom first, so that a window larger than the area
    // keeps its title bar and its left edge on the screen
    if (frame.right() > work.right()) frame.moveRight(work.right());
    if (frame.bottom() > work.bottom()) frame.moveBottom(work.bottom());
    if (frame.left() < work.left()) frame.moveLeft(work.left());
    if (frame.top() < work.top()) frame.moveTop(work.top());
  }
  form->move(frame.topLeft());
}

void CenterForm(QWidget* form) {
  FitIntoWorkArea(form);
  const QRect work = WorkArea(form);
  if (work.isEmpty()) return;
  const QRect frame = form->frameGeometry();
  PlaceForm(form, QPoint((work.width() - frame.width()) / 2 + work.left(), (work.height() - frame.height()) / 2 + work.top()));
}

QWidget* ScrollingBody(QWidget* form) {
  auto* outer = new QVBoxLayout(form);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* area = new TFittingScrollArea(form);
  auto* body = new QWidget(area);
  body->setObjectName(QStringLiteral("Body"));
  area->setWidget(body);
  outer->addWidget(area);
  return body;
}

QStringList UnreachableParts(const QWidget* form) {
  QStringList out;
  const QRect work = WorkArea(form);
  if (!work.isEmpty() && !work.contains(FrameOnScreen(form))) {
    const QRect f = FrameOnScreen(form);
    out << QStringLiteral("the frame (%1,%2 %3x%4 in %5x%6)").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).arg(work.width()).arg(work.height());
  }
  const QRect inside = form->rect();
  for (const QWidget* w : form->findChildren<QWidget*>()) {
    if (w->window() != form || !w->isVisibleTo(form)) continue;  // another window's controls count there
    if (!qobject_cast<const QAbstractButton*>(w) && !(w->focusPolicy() & Qt::TabFocus)) continue;
    bool scrolled = false;
    for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
      if (qobject_cast<const QScrollArea*>(p)) scrolled = true;
    if (scrolled) continue;
    const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
    if (!inside.contains(r))
      out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
                 QStringLiteral(" (%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }
  return out;
}

QPoint BesidePosition(const QRect& work, const QRect& other, const QSize& size, const QPoint& overOffset) {
  const auto fitsAcross = [&](int left) { return left >= work.left() && left + size.width() - 1 <= work.right(); };
  int left = other.right() + 1;
  if (!fitsAcross(left)) left = other.left() - size.width();
  if (!fitsAcross(left)) return other.topLeft() + overOffset;
  // level with the other window, moved up or down only as far as the work area needs
  const int top = std::max(work.top(), std::min(other.top(), work.bottom() + 1 - size.height()));
  return {left, top};
}

void PlaceBeside(QWidget* form, const QWidget* other, const QPoint& overOffset) {
  if (!form || !other) return;
  FitIntoWorkArea(form);
  const QRect work = WorkArea(other);
  if (work.isEmpty()) return;
  const QPoint at = BesidePosition(work, FrameOnScreen(other), FrameOnScreen(form).size(), overOffset);
  PlaceForm(form, at);
}

void ShowOrRaise(QWidget* form) {
  if (!form) return;
  if (!form->isVisible()) form->show();
  form->raise();
  form->activateWindow();
}

namespace {

// Watches the form for an Escape that reached the form itself. A key goes to the form only after the
// widget with the focus and its parents left it unaccepted, so a combo box's list, a menu or a cell
// editor (each of which takes its own Escape) never get here. A shortcut would not do: it fires
// before any widget has seen the key, also while a list is open.
class EscapeCloser : public QObject {
 public:
  explicit EscapeCloser(QWidget* form) : QObject(form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != form_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier)) return false;
    key->accept();
    form_->close();  // the close box's way: closeEvent, and for a dialog its reject
    return true;
  }

 private:
  QPointer<QWidget> form_;
};

}  // namespace

void CloseOnEscape(QWidget* form) { form->installEventFilter(new EscapeCloser(form)); }

}  // namespace erm
