#include "controls/ExtEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <cmath>

#include "controls/ControlRules.h"

namespace erm {

using controls_detail::ExactlyOfClass;
using controls_detail::IsShowingAndEnabled;

// ---- TExtEdit ------------------------------------------------------------------------------------

TExtEdit::TExtEdit(QWidget* parent) : QLineEdit(parent), creationOrder_(controls_detail::NextCreationOrder()) {
  resize(width(), kValueControlHeight);
  ApplyFontRule();
  UpdateText();
}

QString TExtEdit::DisplayText(Extended v) const { return u' ' + FormatValue(valueFormat_, v); }

void TExtEdit::UpdateText() {
  setText(DisplayText(value_));
  update();
  RefreshHint();
}

void TExtEdit::RefreshHint() {
  const int w = sizeHint().width();
  if (w != hintWidth_) {
    hintWidth_ = w;
    updateGeometry();
  }
}

void TExtEdit::setValue(Extended v) {
  const Extended old = value_;
  if (v > valueMax_) v = valueMax_;
  if (v < valueMin_) v = valueMin_;
  if (std::fabs(v) < 1e-10L) v = 0;
  // A NaN set again is no change; committing an untouched field or a number that clamps to the
  // value shown keeps the value as read.
  const bool same = v == old || (std::isnan(v) && std::isnan(old));
  if (!same && !loading_) holdsRead_ = false;
  value_ = v;
  UpdateText();
  if (DisplayText(old) != text() && onChangeValue_ && IsShowingAndEnabled(this))
    onChangeValue_(this, old, v);
}

void TExtEdit::setValueMin(Extended v) {
  valueMin_ = v;
  if (v > value_) setValue(v);
  else RefreshHint();  // the width hint follows the bounds; typed text stays
}

void TExtEdit::setValueMax(Extended v) {
  valueMax_ = v;
  if (v < value_) setValue(v);
  else RefreshHint();
}

void TExtEdit::setValueFormat(const QString& pattern) {
  valueFormat_ = pattern.left(kMaxPatternLength);
  UpdateText();
}

QColor TExtEdit::color() const { return palette().color(QPalette::Base); }

void TExtEdit::setColor(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::Base, c);
  setPalette(p);
}

void TExtEdit::CommitText() {
  // A number the engineer typed is his, also when it clamps to the value shown.
  if (isModified()) holdsRead_ = false;
  const std::optional<Extended> typed = ScanValueText(text());
  setValue(typed ? *typed : value_);
  setModified(false);
}

void TExtEdit::InitValue() {
  setEnabled(true);
  if (onInit_) {
    Extended v = value_;
    onInit_(this, queryCod_, valueAdr_, v);
    value_ = v;
    holdsRead_ = true;
    UpdateText();
  }
}

void TExtEdit::LoadValue(Extended v) {
  // Marked before the value is set, so a change handler run by it already sees the value as read.
  holdsRead_ = true;
  loading_ = true;
  setValue(v);
  loading_ = false;
}

void TExtEdit::PassValue() {
  setEnabled(false);
  setValue(0);
}

void TExtEdit::InitAll(QObject* Owner) {
  for (TExtEdit* c : ExactlyOfClass<TExtEdit>(Owner)) c->InitValue();
}

void TExtEdit::PassAll(QObject* Owner) {
  for (TExtEdit* c : ExactlyOfClass<TExtEdit>(Owner)) c->PassValue();
}

void TExtEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Consumed here: a dialog's default button must not fire on the Enter that commits a number.
    CommitText();
    e->accept();
    return;
  }
  if (e->text() == QStringLiteral(",")) {
    QKeyEvent point(e->type(), Qt::Key_Period, e->modifiers(), QStringLiteral("."), e->isAutoRepeat(),
                    ushort(e->count()));
    QLineEdit::keyPressEvent(&point);
    e->setAccepted(point.isAccepted());
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void TExtEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  update();
}

void TExtEdit::focusOutEvent(QFocusEvent* e) {
  // Only a move of the focus to another control of the window leaves the field; switching to
  // another window, opening the context menu or the menu bar does not.
  // Nor does tabbing through a field nobody typed in: committing its text would clamp or round a
  // value loaded from the instrument (7.5 in a 0..4 field, 1.234 shown as 1.23) and report that as a
  // change, which the dialogs write back.
  const Qt::FocusReason r = e->reason();
  if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::MenuBarFocusReason &&
      isModified())
    CommitText();
  QLineEdit::focusOutEvent(e);
}

void TExtEdit::ApplyFontRule() {
  if (applyingFont_) return;
  applyingFont_ = true;
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
  const QMargins m = textMargins();
  setFont(controls_detail::HeightFont(this, r.height() - m.top() - m.bottom()));
  applyingFont_ = false;
}

void TExtEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  LayoutInside();
  ApplyFontRule();
}

void TExtEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) ApplyFontRule();
}

QSize TExtEdit::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  int textWidth = fm.horizontalAdvance(text());
  for (Extended bound : {valueMin_, valueMax_})
    textWidth = std::max(textWidth, fm.horizontalAdvance(DisplayText(bound)));
  const QMargins m = textMargins();
  // 2 + 2 pixels of the line edit's own side margins and 2 for the cursor
  const QSize contents(textWidth + 6 + m.left() + m.right(), fm.height() + m.top() + m.bottom());
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const QSize s = style()->sizeFromContents(QStyle::CT_LineEdit, &opt, contents, this);
  return QSize(s.width(), kValueControlHeight);
}

QSize TExtEdit::minimumSizeHint() const { return TExtEdit::sizeHint(); }

// ---- TSpinExtEdit --------------------------------------------------------------------------------

TSpinExtEdit::TSpinExtEdit(QWidget* parent) : TExtEdit(parent) {
  spin_ = new QWidget(this);
  spin_->setObjectName(QStringLiteral("SpinButton"));
  spin_->setCursor(Qt::ArrowCursor);
  auto makeButton = [this](const char* name, Qt::ArrowType arrow) {
    auto* b = new QToolButton(spin_);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(arrow);
    b->setFocusPolicy(Qt::NoFocus);  // the typed text stays in the edit until the step commits it
    return b;
  };
  up_ = makeButton("UpButton", Qt::UpArrow);
  down_ = makeButton("DownButton", Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { StepUp(); });
  connect(down_, &QToolButton::clicked, this, [this] { StepDown(); });
  LayoutInside();
  ApplyFontRule();
  UpdateText();
}

void TSpinExtEdit::LayoutInside() {
  const int bh = std::max(0, height() - 3);
  const int bw = bh / 2;
  spin_->setGeometry(width() - bw - 3, (height() - bh) / 2, bw, bh);
  up_->setGeometry(0, 0, bw, bh / 2);
  down_->setGeometry(0, bh / 2, bw, bh - bh / 2);
  spin_->raise();
  // Keep the text out from under the buttons, with a little air between the longest value and the
  // arrows so that the unit does not seem to run into them.
  constexpr int kGapBeforeButtons = 4;
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
  const int right = std::max(0, r.right() + 1 - spin_->x() + kGapBeforeButtons);
  QMargins m = textMargins();
  if (m.right() != right) {
    m.setRight(right);
    setTextMargins(m);
  }
}

void TSpinExtEdit::StepUp() {
  if (isModified()) CommitText();
  EndReadValue();  // a step is the engineer's, also one the range stops
  setValue(value() + valueStep_);
  update();
}

void TSpinExtEdit::StepDown() {
  if (isModified()) CommitText();
  EndReadValue();
  setValue(value() - valueStep_);
  update();
}

void TSpinExtEdit::InitAll(QObject* Owner) {
  for (TSpinExtEdit* c : ExactlyOfClass<TSpinExtEdit>(Owner)) c->InitValue();
}

void TSpinExtEdit::PassAll(QObject* Owner) {
  for (TSpinExtEdit* c : ExactlyOfClass<TSpinExtEdit>(Owner)) c->PassValue();
}

void TSpinExtEdit::keyPressEvent(QKeyEvent* e) {
  TExtEdit::keyPressEvent(e);
  update();
}

void TSpinExtEdit::mousePressEvent(QMouseEvent* e) {
  TExtEdit::mousePressEvent(e);
  update();
}

}  // namespace erm
