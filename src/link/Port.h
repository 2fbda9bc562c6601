#pragma once
// The one serial port of the program. Module-level state: nothing creates or passes port objects,
// and nothing opens the port implicitly. Ports are named as the system names them
// ("COM7" on Windows, "/dev/ttyACM0" on Linux, a pty path for the virtual instrument).
#include <QString>
#include <cstddef>
#include <cstdint>

namespace erm {

inline constexpr int kPortTimeoutMs = 500;  // one read waits this long for its whole count

enum class PortOpenError { None, AlreadyOpen, BadBaud, NotFound, PermissionDenied, Other };

bool IsAcceptedBaud(int baud);
bool OpenPort(const QString& name, int baud);
PortOpenError LastOpenError();   // why the last OpenPort failed
QString LastOpenErrorText();     // the system's text for it
// The last OpenPort was refused because the user has no rights on the device (not because another
// program holds it): the engineer needs the package's udev rule or the device's group.
bool LastOpenLackedRights();
bool PortIsOpen();
QString OpenPortName();
void ClosePort();
void PurgePort();  // drops both buffers and clears the error state
void SetDtr();     // a port type without modem lines (a pty) is not an error
void ClearRts();
bool ReadBytes(uint8_t* buffer, size_t count);   // true only when all count bytes arrived in time
bool WriteBytes(const uint8_t* buffer, size_t count);
// True when the port reports a fault other than a time-out (an unplugged device), until PurgePort.
bool PortHasError();

}  // namespace erm
