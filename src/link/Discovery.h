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

// Ports named by the caller come first (the command line's --port, the demo port); then the ports
// the system lists, in its order. With onlyNamed the system's ports are left out.
void SetNamedPorts(const QStringList& names, bool onlyNamed = false);
void ListSerialPorts(QStringList& list);

// Tries every candidate with a one-byte read at address 0; returns the name of the port that
// answered (left open, LinkLost clear) or an empty text (LinkLost set).
QString FindInstrumentPort();

// Candidates of the last search that exist but could not be opened, with the reason, so the
// connection can tell the engineer why no instrument was found.
struct DeniedPort {
  QString name;
  QString reason;
};
QList<DeniedPort> DeniedPorts();

// Restarts the instrument's USB device (Windows: device installer; Linux: sysfs "authorized").
// Failures and missing rights are ignored.
void RestartUsbPort();

}  // namespace erm
