/*
 * Shows a captioned number in a label and can poll for it with a timer. Each tick hands the query
 * handler a copy of the value, and the result goes through setValue, which redraws the text and
 * reports a visible change. Caption, pattern and value meet in DisplayText, which sizeHint also
 * uses for measuring. InitAll and PassAll switch an owner's displays on and off together.
 */
#include <QEvent>
#include <QTimer>

#include "controls/ControlRules.h"
#include "controls/ExtEdit.h"

namespace erm {

using controls_detail::ExactlyOfClass;
using controls_detail::IsShowingAndEnabled;

TExtText::TExtText(QWidget* parent) : QLabel(parent), creationOrder_(controls_detail::NextCreationOrder()) {
  setTextFormat(Qt::PlainText);  // a caption is shown as it is, never as markup
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  resize(kExtTextWidth, kValueControlHeight);
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("QueryTimer"));
  timer_->setInterval(queryInterval_);
  connect(timer_, &QTimer::timeout, this, &TExtText::QueryTick);
  ApplyFontRule();
  UpdateText();
}

QString TExtText::DisplayText(Extended v) const {
  return u' ' + valueCaption_ + u' ' + FormatValue(valueFormat_, v) + u' ';
}

void TExtText::UpdateText() {
  setText(DisplayText(value_));
  update();
}

void TExtText::setValue(Extended v) {
  const QString oldText = DisplayText(value_);
  const Extended old = value_;
  value_ = v;
  UpdateText();
  if (IsShowingAndEnabled(this) && oldText != text() && onChangeValue_) onChangeValue_(this, old, v);
}

void TExtText::setValueFormat(const QString& pattern) {
  valueFormat_ = pattern.left(kMaxPatternLength);
  UpdateText();
}

void TExtText::setValueCaption(const QString& caption) {
  valueCaption_ = caption.left(kMaxPatternLength);
  UpdateText();
}

void TExtText::RestartTimer() {
  // A zero or negative interval keeps the timer still rather than firing without pause.
  if (autoQuery_ && queryInterval_ > 0) timer_->start(queryInterval_);
  else timer_->stop();
}

void TExtText::setAutoQuery(bool on) {
  autoQuery_ = on;
  RestartTimer();
}

void TExtText::setQueryInterval(int32_t ms) {
  queryInterval_ = ms;
  timer_->setInterval(std::max(0, ms));
  // An active timer given interval 0 would fire on every event loop pass; RestartTimer stops it.
  if (timer_->isActive() || autoQuery_) RestartTimer();
}

QColor TExtText::color() const { return palette().color(QPalette::Window); }

void TExtText::setColor(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::Window, c);
  setPalette(p);
  setAutoFillBackground(true);
}

void TExtText::QueryTick() {
  if (!(IsShowingAndEnabled(this) && onQuery_)) return;
  Extended v = value_;
  // Stopped during the handler, so a handler that runs an event loop is not re-entered by the next
  // tick. The interval then counts from its return.
  timer_->stop();
  onQuery_(this, queryCod_, valueAdr_, v);
  if (autoQuery_) RestartTimer();
  setValue(v);
}

void TExtText::InitValue() {
  // Must precede setValue, which reports changes only while enabled. Unlike a tick, the query here
  // runs even when hidden.
  setEnabled(true);
  Extended v = value_;
  if (onQuery_) onQuery_(this, queryCod_, valueAdr_, v);
  setValue(v);
}

void TExtText::PassValue() {
  // Assigned directly, bypassing setValue, so the reset to zero is not reported as a change.
  value_ = 0;
  UpdateText();
  setEnabled(false);
}

void TExtText::InitAll(QObject* Owner) {
  for (TExtText* c : ExactlyOfClass<TExtText>(Owner)) c->InitValue();
}

void TExtText::PassAll(QObject* Owner) {
  for (TExtText* c : ExactlyOfClass<TExtText>(Owner)) c->PassValue();
}

void TExtText::ApplyFontRule() {
  // setFont raises a FontChange event, which leads back here through changeEvent; the flag ends
  // that recursion.
  if (applyingFont_) return;
  applyingFont_ = true;
  setFont(controls_detail::HeightFont(this, contentsRect().height() - 2 * margin()));
  applyingFont_ = false;
}

void TExtText::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  ApplyFontRule();
}

void TExtText::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) ApplyFontRule();
}

QSize TExtText::sizeHint() const {
  // Wide enough for the bounds' texts as well, so a live display does not change its width as its
  // value changes.
  const QFontMetrics fm = fontMetrics();
  int textWidth = fm.horizontalAdvance(text());
  for (Extended bound : {valueMin_, valueMax_})
    textWidth = std::max(textWidth, fm.horizontalAdvance(DisplayText(bound)));
  const QMargins cm = contentsMargins();
  const int w = textWidth + cm.left() + cm.right() + 2 * margin() + 2 * frameWidth();
  return QSize(std::max(kExtTextWidth, w), kValueControlHeight);
}

QSize TExtText::minimumSizeHint() const { return TExtText::sizeHint(); }

}  // namespace erm
