#pragma once
// Where a long transfer reports how far it got. The forms adapt their progress bar to it; tests record
// the positions. A transfer given no sink processes no UI events between its chunks.
#include <cstdint>

namespace erm {

class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void SetPosition(int position) = 0;
  // Let the user interface handle what is pending (poll ticks, clicks) between two chunks.
  virtual void ProcessEvents() = 0;
  // The image-file commands make the bar visible before they start.
  virtual void SetVisible(bool) {}
  // How many bytes of the transfer have moved so far, for a sink that estimates the time left.
  virtual void SetBytes(uint32_t /*done*/, uint32_t /*total*/) {}
};

// After a piece of a transfer of total bytes, done of them moved: the bytes and the percentage on
// the sink, then the pending events let through. 0 % is not shown, as position 0 marks the end of a
// transfer.
inline void ReportTransfer(IProgress* progress, uint32_t done, uint32_t total) {
  if (!progress) return;
  progress->SetBytes(done, total);
  const int percent = int(uint64_t(done) * 100 / total);
  if (percent != 0) progress->SetPosition(percent);
  progress->ProcessEvents();
}

}  // namespace erm
