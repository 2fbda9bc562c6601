#pragma once
// Lets the event loop run until a condition holds or the time is up.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace erm::test {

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

}  // namespace erm::test
