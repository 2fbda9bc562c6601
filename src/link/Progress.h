#pragma once
// Where a long transfer reports how far it got. The forms adapt their progress bar to it; tests record
// the positions. A transfer given no sink processes no UI events between its chunks.
namespace erm {

class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void SetPosition(int position) = 0;
  // Let the user interface handle what is pending (poll ticks, clicks) between two chunks.
  virtual void ProcessEvents() = 0;
  // The image-file commands make the bar visible before they start.
  virtual void SetVisible(bool) {}
};

}  // namespace erm
