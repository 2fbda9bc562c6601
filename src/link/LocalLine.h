#pragma once
// An in-process serial line. One end is opened by OpenPort under the line's name like any port;
// the other end is served by a thread of the same program (the virtual instrument where no
// pseudo-terminal exists). Both ends are byte streams with the failure a pulled cable causes: once
// the line is cut, the port end fails every read and write until the port is opened again.
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace erm {

class TLocalLine {
 public:
  explicit TLocalLine(QString name);
  QString Name() const { return name_; }

  // ---- the far end (the serving thread) ----
  // Waits up to ms for bytes from the port end; the count read, 0 when none came (or Wake), -1 cut.
  int ReadFromPort(uint8_t* buf, size_t max, int ms);
  bool WriteToPort(const uint8_t* p, size_t n);
  void Cut();   // a pulled cable
  void Wake();  // a pending ReadFromPort returns at once

  // ---- the port end (the link) ----
  void PortOpened();  // a fresh start: nothing queued, not cut
  size_t PortWrite(const uint8_t* p, size_t n);
  size_t PortRead(uint8_t* buf, size_t max);  // what is there, without waiting
  size_t PortAvailable() const;
  bool PortWaitReadable(int ms);  // false on time-out or a cut line
  void PortClear();
  bool IsCut() const;

 private:
  QString name_;
  mutable std::mutex mutex_;
  std::condition_variable toFar_;   // bytes for the far end, or a wake
  std::condition_variable toPort_;  // bytes for the port end, or a cut
  std::deque<uint8_t> farQueue_;    // written by the port, read by the far end
  std::deque<uint8_t> portQueue_;   // written by the far end, read by the port
  bool cut_ = false;
  bool wake_ = false;
};

// The lines OpenPort knows by name. A line is registered while its server runs.
void RegisterLocalLine(const std::shared_ptr<TLocalLine>& line);
void UnregisterLocalLine(const QString& name);
std::shared_ptr<TLocalLine> FindLocalLine(const QString& name);

}  // namespace erm
