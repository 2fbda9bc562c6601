#include "ui/ProgressBarSink.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace erm {

ProgressBarSink::ProgressBarSink(QProgressBar* bar, QLabel* remaining) : bar_(bar) {
  clock_.start();
  nowMs_ = [this] { return int64_t(clock_.elapsed()); };
  SetRemainingLabel(remaining);
}

void ProgressBarSink::SetRemainingLabel(QLabel* label) {
  remaining_ = label;
  ShowRemaining();
}

void ProgressBarSink::SetPosition(int position) {
  if (bar_) bar_->setValue(position);
  if (position == 0) {
    estimate_.End();
    ShowRemaining();
  } else if (!estimate_.Active()) {
    estimate_.Begin(nowMs_());
  }
}

void ProgressBarSink::SetBytes(uint32_t done, uint32_t total) {
  estimate_.Update(done, total, nowMs_());
  ShowRemaining();
}

void ProgressBarSink::ProcessEvents() { QCoreApplication::processEvents(); }

void ProgressBarSink::SetVisible(bool visible) {
  if (bar_) bar_->setVisible(visible);
  ShowRemaining();
}

// A lost link ends whatever transfer was running: its bar empties with its estimate, so no half-full
// bar stays beside "Нет связи с прибором!".
void ProgressBarSink::LinkLost() {
  if (bar_) bar_->setValue(0);
  estimate_.End();
  ShowRemaining();
}

void ProgressBarSink::ShowRemaining() {
  if (!remaining_) return;
  const QString& text = estimate_.Text();
  if (remaining_->text() != text) remaining_->setText(text);
  remaining_->setVisible(!text.isEmpty() && (!bar_ || !bar_->isHidden()));
}

}  // namespace erm
