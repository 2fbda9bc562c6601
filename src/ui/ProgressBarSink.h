#pragma once
// The main window's progress bar as the link's progress sink, with the label beside it that tells a
// long transfer's remaining time.
#include <QElapsedTimer>
#include <functional>

#include "link/Progress.h"
#include "link/TransferEstimate.h"

class QLabel;
class QProgressBar;

namespace erm {

class ProgressBarSink : public IProgress {
 public:
  explicit ProgressBarSink(QProgressBar* bar = nullptr, QLabel* remaining = nullptr);
  void SetBar(QProgressBar* bar) { bar_ = bar; }
  void SetRemainingLabel(QLabel* label);
  // The millisecond clock the rate is measured with; tests drive it.
  void SetClock(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

  // Position 0 ends the transfer (and hides the remaining time); any other begins one when none runs.
  void SetPosition(int position) override;
  void SetBytes(uint32_t done, uint32_t total) override;
  // Lets poll ticks and clicks run between two chunks of a long transfer.
  void ProcessEvents() override;
  void SetVisible(bool visible) override;
  // The link was lost: a transfer that was running reports no end of its own.
  void LinkLost();

 private:
  void ShowRemaining();

  QProgressBar* bar_;
  QLabel* remaining_ = nullptr;
  QElapsedTimer clock_;
  std::function<int64_t()> nowMs_;
  TransferEstimate estimate_;
};

}  // namespace erm
