#include "link/Discovery.h"

#include <QSerialPortInfo>
#include <cstdint>

#include "link/MemoryMap.h"
#include "link/Port.h"
#include "link/Protocol.h"
#include "link/UsbPortEnable.h"
#include "link/Waits.h"

namespace erm {
namespace {

QStringList g_namedPorts;
bool g_onlyNamed = false;
QList<DeniedPort> g_denied;

QString SystemName(const QSerialPortInfo& info) {
#ifdef Q_OS_WIN
  return info.portName();  // "COM7"
#else
  return info.systemLocation();  // "/dev/ttyACM0"
#endif
}

}  // namespace

QString OpenInstrumentPort(const QString& name) {
  if (name.isEmpty()) return {};
  ClosePort();
  if (!OpenPort(name, kInstrumentBaud)) return {};
  SetDtr();
  ClearRts();
  BusyWaitMs(kSettleMs);
  PurgePort();
  SetLinkLost(false);
  return name;
}

void SetNamedPorts(const QStringList& names, bool onlyNamed) {
  g_namedPorts = names;
  g_onlyNamed = onlyNamed;
}

void ListSerialPorts(QStringList& list) {
  QStringList result;
  auto add = [&](const QString& name) {
    // A port named twice (by the caller and by the system) would be probed twice for nothing.
    if (!name.isEmpty() && !result.contains(name)) result.append(name);
  };
  for (const QString& name : g_namedPorts) add(name);
  if (!g_onlyNamed)
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) add(SystemName(info));
  list = result;
}

QString FindInstrumentPort() {
  QStringList candidates;
  ListSerialPorts(candidates);
  g_denied.clear();
  QString found;
  for (const QString& name : candidates) {
    CloseLink();
    if (OpenInstrumentPort(name).isEmpty()) {
      // Skipped without traffic; a port we may not open is remembered so the engineer learns why.
      if (LastOpenError() == PortOpenError::PermissionDenied) g_denied.append({name, LastOpenErrorText()});
      continue;
    }
    uint8_t probe = 0;
    if (ReadMemory(mem::Probe.addr, &probe, mem::Probe.len)) {
      found = name;
      break;
    }
  }
  SetLinkLost(found.isEmpty());
  return found;
}

QList<DeniedPort> DeniedPorts() { return g_denied; }

void RestartUsbPort() {
#ifdef Q_OS_WIN
  RestartUsbPortWin(&WaitProcessingEvents);
#else
  RestartUsbPortLinux(kUsbSysfsRoot, &WaitProcessingEvents);
#endif
}

}  // namespace erm
