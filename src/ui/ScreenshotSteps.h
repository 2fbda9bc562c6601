#pragma once
// How a window takes part in the --screenshots run. Every registered window is shown, saved as
// DIR/<its class name>.png and closed; a window that needs more (opened for a particular record,
// another view, a second picture) implements this interface.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace erm {

class IScreenshotSteps {
 public:
  virtual ~IScreenshotSteps() = default;
  // Opens the window as the engineer would for its picture (default: show()).
  virtual void ShowForScreenshot() = 0;
  // After the first picture: each step prepares the window and returns the widget to save under
  // file (e.g. "TJustVylet_Form-force.png"); nullptr skips the picture.
  struct Step {
    QString file;
    std::function<QWidget*()> prepare;
  };
  virtual QList<Step> MoreScreenshots() { return {}; }
  // The sensors (CraneFlags bits) the window is for: when the instrument of the run has not all of
  // them, its picture is taken against a profile that has.
  virtual uint16_t ScreenshotSensors() const { return 0; }
};

}  // namespace erm
