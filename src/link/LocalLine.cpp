/*
 * Carries bytes between two threads through a pair of queues, one for each direction, both guarded
 * by the line's mutex. A writer appends under the lock and then notifies the condition variable on
 * which the reader of that queue waits. Cutting the line empties both queues and wakes both ends.
 * A separate registry, under its own mutex, maps names to shared lines.
 */
#include "link/LocalLine.h"

#include <QHash>
#include <algorithm>
#include <chrono>

namespace erm {

namespace {
std::mutex g_registryMutex;
QHash<QString, std::shared_ptr<TLocalLine>>& Registry() {
  static QHash<QString, std::shared_ptr<TLocalLine>> lines;
  return lines;
}

size_t TakeFront(std::deque<uint8_t>& q, uint8_t* buf, size_t max) {
  const size_t n = std::min(max, q.size());
  std::copy_n(q.begin(), n, buf);
  q.erase(q.begin(), q.begin() + std::ptrdiff_t(n));
  return n;
}
}  // namespace

TLocalLine::TLocalLine(QString name) : name_(std::move(name)) {}

int TLocalLine::ReadFromPort(uint8_t* buf, size_t max, int ms) {
  std::unique_lock lock(mutex_);
  // The flags are tested under the lock, so a Wake or Cut that came before this call ends the wait
  // at once instead of being lost.
  toFar_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return cut_ || wake_ || !farQueue_.empty(); });
  // One Wake is used up by one read, even if that read returns bytes.
  wake_ = false;
  if (cut_) return -1;
  return int(TakeFront(farQueue_, buf, max));
}

bool TLocalLine::WriteToPort(const uint8_t* p, size_t n) {
  {
    std::lock_guard lock(mutex_);
    if (cut_) return false;
    portQueue_.insert(portQueue_.end(), p, p + n);
  }
  toPort_.notify_all();
  return true;
}

void TLocalLine::Cut() {
  {
    std::lock_guard lock(mutex_);
    cut_ = true;
    farQueue_.clear();
    portQueue_.clear();
  }
  toPort_.notify_all();
  toFar_.notify_all();
}

void TLocalLine::Wake() {
  {
    std::lock_guard lock(mutex_);
    wake_ = true;
  }
  toFar_.notify_all();
}

void TLocalLine::PortOpened() {
  std::lock_guard lock(mutex_);
  farQueue_.clear();
  portQueue_.clear();
}

size_t TLocalLine::PortWrite(const uint8_t* p, size_t n) {
  {
    std::lock_guard lock(mutex_);
    if (cut_) return 0;
    farQueue_.insert(farQueue_.end(), p, p + n);
  }
  toFar_.notify_all();
  return n;
}

size_t TLocalLine::PortRead(uint8_t* buf, size_t max) {
  std::lock_guard lock(mutex_);
  return TakeFront(portQueue_, buf, max);
}

size_t TLocalLine::PortAvailable() const {
  std::lock_guard lock(mutex_);
  return portQueue_.size();
}

bool TLocalLine::PortWaitReadable(int ms) {
  std::unique_lock lock(mutex_);
  toPort_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [&] { return cut_ || !portQueue_.empty(); });
  // Tested again because the wait also ends on time-out.
  return !cut_ && !portQueue_.empty();
}

void TLocalLine::PortClear() {
  std::lock_guard lock(mutex_);
  portQueue_.clear();
}

bool TLocalLine::IsCut() const {
  std::lock_guard lock(mutex_);
  return cut_;
}

void RegisterLocalLine(const std::shared_ptr<TLocalLine>& line) {
  std::lock_guard lock(g_registryMutex);
  // A line already registered under the same name is replaced in the table; whoever still holds
  // the old one keeps it alive.
  Registry().insert(line->Name(), line);
}

void UnregisterLocalLine(const QString& name) {
  std::lock_guard lock(g_registryMutex);
  Registry().remove(name);
}

std::shared_ptr<TLocalLine> FindLocalLine(const QString& name) {
  std::lock_guard lock(g_registryMutex);
  // An unknown name gives a null pointer, on which OpenPort goes on to try a serial port.
  return Registry().value(name);
}

}  // namespace erm
