#pragma once
// Finding the port on which an instrument answers, and restarting the instrument's USB device.
#include <QString>
#include <QStringList>
#include <optional>

#include "link/UsbPortEnable.h"  // the instrument's USB identity

namespace erm {

inline constexpr int kInstrumentBaud = 19200;
inline constexpr int kSettleMs = 50;

// Opens the port with the instrument's settings (19200 8N2, DTR up, RTS down, 50 ms to settle),
// clears LinkLost; returns the name, or an empty text on failure.
QString OpenInstrumentPort(const QString& name);

// The ports to search: those named by the caller first (the command line's --port, the demo port),
// then the ports the system lists, in its order; each once. With onlyNamed the system's ports are
// left out.
QStringList CandidatePorts(const QStringList& named, bool onlyNamed = false);

// A candidate that exists but could not be opened, with the reason, so the connection can tell the
// engineer why no instrument was found.
struct DeniedPort {
  QString name;
  QString reason;
  bool noRights = false;  // the user lacks the rights (rather than another program holding the port)
};
struct PortSearch {
  QString port;               // the port that answered; empty when none did
  QList<DeniedPort> denied;   // candidates we may not open
  QStringList tried;          // every candidate, in the order tried
};

// Tries every candidate with a one-byte read at address 0; the port that answered is left open
// (LinkLost clear); when none did, LinkLost is set.
PortSearch FindInstrumentPort(const QStringList& candidates);

// Restarts the instrument's USB device (Windows: device installer; Linux: sysfs "authorized").
// Failures and missing rights are ignored.
void RestartUsbPort();

}  // namespace erm
