/*
 * Passes a transfer's progress calls on to a QProgressBar; while no bar is set, position and
 * visibility changes do nothing.
 */
#include "mainwin/ProgressBarSink.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace erm {

void ProgressBarSink::SetPosition(int position) {
  if (bar_) bar_->setValue(position);
}

void ProgressBarSink::ProcessEvents() { QCoreApplication::processEvents(); }

void ProgressBarSink::SetVisible(bool visible) {
  if (bar_) bar_->setVisible(visible);
}

}  // namespace erm
