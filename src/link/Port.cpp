#include "link/Port.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>
#include <array>

#include "link/LocalLine.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace erm {
namespace {

// The one port of the program. Created by OpenPort and destroyed by ClosePort, so that a reopened
// port never inherits buffers, errors or settings of an earlier one.
QSerialPort* g_port = nullptr;
// Or, instead of a serial port, an in-process line (the virtual instrument without a pty).
std::shared_ptr<TLocalLine> g_line;
PortOpenError g_openError = PortOpenError::None;
QString g_openErrorText;
QString g_portName;  // as the caller named it; QSerialPort shortens "/dev/pts/3" to "pts/3"

constexpr std::array<int, 15> kAcceptedBauds = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                                19200, 38400, 56000, 57600, 115200, 128000, 256000};

void SetOpenError(PortOpenError e, QString text) {
  g_openError = e;
  g_openErrorText = std::move(text);
}

// Why a device that exists could not be opened. QSerialPort reports both "no rights" and "locked by
// another program" as PermissionError; on a Unix system the device's rights tell the two apart.
bool g_openLackedRights = false;

QString PermissionReason(const QString& name) {
#ifdef Q_OS_UNIX
  QString path = name.startsWith('/') ? name : QSerialPortInfo(name).systemLocation();
  QByteArray p = path.toLocal8Bit();
  if (::access(p.constData(), R_OK | W_OK) != 0) {
    g_openLackedRights = true;
    struct stat st {};
    QString group;
    if (::stat(p.constData(), &st) == 0) {
      if (const struct group* g = ::getgrgid(st.st_gid)) group = QString::fromLocal8Bit(g->gr_name);
    }
    if (group.isEmpty()) return QStringLiteral("нет прав на доступ к устройству");
    return QStringLiteral("нет прав: пользователь не входит в группу %1, владеющую устройством").arg(group);
  }
  return QStringLiteral("порт занят другой программой");
#else
  Q_UNUSED(name);
  return QStringLiteral("нет доступа: порт занят другой программой или нет прав");
#endif
}

bool Ignorable(QSerialPort::SerialPortError e) {
  return e == QSerialPort::NoError || e == QSerialPort::TimeoutError;
}

}  // namespace

bool IsAcceptedBaud(int baud) {
  return std::find(kAcceptedBauds.begin(), kAcceptedBauds.end(), baud) != kAcceptedBauds.end();
}

bool OpenPort(const QString& name, int baud) {
  g_openLackedRights = false;
  if (g_port || g_line) {
    SetOpenError(PortOpenError::AlreadyOpen, QStringLiteral("порт уже открыт"));
    return false;
  }
  if (!IsAcceptedBaud(baud)) {
    SetOpenError(PortOpenError::BadBaud, QStringLiteral("недопустимая скорость %1").arg(baud));
    return false;
  }
  if (name.isEmpty()) {
    SetOpenError(PortOpenError::NotFound, QStringLiteral("порт не указан"));
    return false;
  }
  if (std::shared_ptr<TLocalLine> line = FindLocalLine(name)) {
    line->PortOpened();
    g_line = std::move(line);
    g_portName = name;
    SetOpenError(PortOpenError::None, QString());
    return true;
  }
  auto* port = new QSerialPort;
  port->setPortName(name);
  if (!port->open(QIODevice::ReadWrite)) {
    switch (port->error()) {
      case QSerialPort::DeviceNotFoundError:
        SetOpenError(PortOpenError::NotFound, QStringLiteral("порт не существует"));
        break;
      case QSerialPort::PermissionError:
        SetOpenError(PortOpenError::PermissionDenied, PermissionReason(name));
        break;
      default:
        SetOpenError(PortOpenError::Other, port->errorString());
        break;
    }
    delete port;
    return false;
  }
  // 8N2 without any flow control; a setting the driver refuses leaves the port closed.
  bool ok = port->setBaudRate(baud) && port->setDataBits(QSerialPort::Data8) &&
            port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::TwoStop) &&
            port->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    SetOpenError(PortOpenError::Other, port->errorString());
    port->close();
    delete port;
    return false;
  }
  g_port = port;
  g_portName = name;
  SetOpenError(PortOpenError::None, QString());
  PurgePort();
  return true;
}

PortOpenError LastOpenError() { return g_openError; }
QString LastOpenErrorText() { return g_openErrorText; }
bool LastOpenLackedRights() { return g_openLackedRights; }
bool PortIsOpen() { return g_port != nullptr || g_line != nullptr; }
QString OpenPortName() { return PortIsOpen() ? g_portName : QString(); }

void ClosePort() {
  g_line.reset();
  if (!g_port) return;
  QSerialPort* port = g_port;
  g_port = nullptr;
  port->close();
  delete port;
}

void PurgePort() {
  if (g_line) g_line->PortClear();
  if (!g_port) return;
  g_port->clear(QSerialPort::AllDirections);
  // clear() flushes the driver's queues, but bytes the peer was still sending (the tail of a reply
  // that timed out) may arrive right after; take whatever is already readable so that it cannot be
  // glued to the front of the next reply.
  g_port->readAll();
  while (g_port->waitForReadyRead(0)) g_port->readAll();
  // A time-out or an unplug leaves error() set until it is cleared.
  g_port->clearError();
}

void SetDtr() {
  if (!g_port) return;
  // A pty has no modem lines and answers UnsupportedOperationError; the link works without them.
  g_port->setDataTerminalReady(true);
  g_port->clearError();
}

void ClearRts() {
  if (!g_port) return;
  g_port->setRequestToSend(false);
  g_port->clearError();
}

namespace {
bool ReadLocal(TLocalLine& line, uint8_t* buffer, size_t count) {
  QElapsedTimer timer;
  timer.start();
  size_t got = 0;
  for (;;) {
    got += line.PortRead(buffer + got, count - got);
    if (got == count) return true;
    if (line.IsCut()) return false;
    const qint64 left = kPortTimeoutMs - timer.elapsed();
    if (left <= 0 || !line.PortWaitReadable(int(left))) {
      if (line.PortAvailable() == 0) return false;
    }
  }
}
}  // namespace

bool ReadBytes(uint8_t* buffer, size_t count) {
  if (count == 0) return true;
  if (g_line) return ReadLocal(*g_line, buffer, count);
  if (!g_port) return false;
  QElapsedTimer timer;
  timer.start();
  size_t got = 0;
  for (;;) {
    qint64 n = g_port->read(reinterpret_cast<char*>(buffer) + got, qint64(count - got));
    if (n < 0) return false;
    got += size_t(n);
    if (got == count) return true;
    // An unplugged device keeps answering every wait at once with an error: give up instead of
    // spinning out the time-out.
    if (!Ignorable(g_port->error())) return false;
    qint64 left = kPortTimeoutMs - timer.elapsed();
    if (left <= 0) return false;
    if (!g_port->waitForReadyRead(int(left)) && !Ignorable(g_port->error())) return false;
  }
}

bool PortHasError() { return g_line ? g_line->IsCut() : g_port && !Ignorable(g_port->error()); }

bool WriteBytes(const uint8_t* buffer, size_t count) {
  if (count == 0) return true;
  if (g_line) return g_line->PortWrite(buffer, count) == count;
  if (!g_port) return false;
  QElapsedTimer timer;
  timer.start();
  if (g_port->write(reinterpret_cast<const char*>(buffer), qint64(count)) != qint64(count)) return false;
  while (g_port->bytesToWrite() > 0) {
    qint64 left = kPortTimeoutMs - timer.elapsed();
    if (left <= 0) return false;
    if (!g_port->waitForBytesWritten(int(left)) && !Ignorable(g_port->error())) return false;
  }
  return true;
}

}  // namespace erm
