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

QStringList CandidatePorts(const QStringList& named, bool onlyNamed) {
  QStringList result;
  auto add = [&](const QString& name) {
    // A port named twice (by the caller and by the system) would be probed twice for nothing.
    if (!name.isEmpty() && !result.contains(name)) result.append(name);
  };
  for (const QString& name : named) add(name);
  if (!onlyNamed)
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) add(SystemName(info));
  return result;
}

PortSearch FindInstrumentPort(const QStringList& candidates) {
  PortSearch search;
  for (const QString& name : candidates) {
    CloseLink();
    search.tried.append(name);
    if (OpenInstrumentPort(name).isEmpty()) {
      // Skipped without traffic; a port we may not open is remembered so the engineer learns why.
      if (LastOpenError() == PortOpenError::PermissionDenied)
        search.denied.append({name, LastOpenErrorText(), LastOpenLackedRights()});
      continue;
    }
    uint8_t probe = 0;
    if (ReadMemory(mem::Probe.addr, &probe, mem::Probe.len)) {
      search.port = name;
      break;
    }
  }
  SetLinkLost(search.port.isEmpty());
  return search;
}

void RestartUsbPort() {
#ifdef Q_OS_WIN
  RestartUsbPortWin(&WaitProcessingEvents);
#else
  RestartUsbPortLinux(kUsbSysfsRoot, &WaitProcessingEvents);
#endif
}

}  // namespace erm
