#pragma once
// The main window's progress bar as the link's progress sink.
#include "link/Progress.h"

class QProgressBar;

namespace erm {

class ProgressBarSink : public IProgress {
 public:
  explicit ProgressBarSink(QProgressBar* bar = nullptr) : bar_(bar) {}
  void SetBar(QProgressBar* bar) { bar_ = bar; }
  void SetPosition(int position) override;
  // Lets poll ticks and clicks run between two chunks of a long transfer.
  void ProcessEvents() override;
  void SetVisible(bool visible) override;

 private:
  QProgressBar* bar_;
};

}  // namespace erm
