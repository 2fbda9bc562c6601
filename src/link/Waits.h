#pragma once
// The kinds of waiting the program does, in one place so that the link, the window program's
// start-up and screenshots, the tests and the benchmarks wait the same way.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace erm {

// Busy wait on the millisecond tick: nothing else runs meanwhile (the pause between two attempts,
// the settling time after opening a port).
void BusyWaitMs(int ms);

// Wait while the user interface keeps processing its events (the USB restart, screenshots).
void WaitProcessingEvents(int ms);

// Lets the event loop run until done() holds or maxMs have passed; true when it held.
template <class Done>
bool WaitUntil(Done done, int maxMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > maxMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace erm
