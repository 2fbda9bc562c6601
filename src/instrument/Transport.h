#pragma once
// The line between the virtual instrument and the program: a pseudo-terminal where the system has
// them (the real port code then talks to it as to an instrument's USB port, also from another
// process), or an in-process line that OpenPort knows by name (Windows, and tests of that path).
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace erm::vi {

class ITransport {
 public:
  virtual ~ITransport() = default;
  // The name the program opens (a pty's slave path, or the in-process line's name).
  virtual QString PortName() const = 0;
  // Waits up to ms for bytes from the program: the count read, 0 when none came, -1 when the line
  // is gone (unplugged).
  virtual int Read(uint8_t* buf, size_t max, int ms) = 0;
  // Sends to the program; false when the bytes could not go out (nobody reads, unplugged).
  virtual bool Write(const uint8_t* p, size_t n) = 0;
  // Cuts the line as a pulled USB cable does.
  virtual void Unplug() = 0;
  // Makes a pending Read return at once (stopping the server).
  virtual void Wake() = 0;
};

// A pseudo-terminal; nullptr where the system has none or it cannot be made.
std::unique_ptr<ITransport> MakePtyTransport();
// An in-process line registered for OpenPort under a name of its own.
std::unique_ptr<ITransport> MakeLocalTransport();

}  // namespace erm::vi
