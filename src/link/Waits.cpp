#include "link/Waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace erm {

void BusyWaitMs(int ms) {
  QElapsedTimer t;
  t.start();
  // Sleeping in small steps keeps the CPU free; no events are processed, as the link expects.
  while (t.elapsed() < ms) QThread::usleep(200);
}

void WaitProcessingEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::usleep(500);
  }
}

}  // namespace erm
