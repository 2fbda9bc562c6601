#pragma once
// The link tests' own piece: a bare pty whose master side the test drives by hand. The instrument
// fixtures every folder shares are in tests/common/InstrumentFixture.h.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "InstrumentFixture.h"

namespace erm::test {

inline QByteArray Bytes(const uint8_t* p, size_t n) { return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)); }


// A pty nobody serves: the test writes to and reads from its master side itself.
class RawPty {
 public:
  RawPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return;
    char name[128] = {};
    grantpt(master_);
    unlockpt(master_);
    ptsname_r(master_, name, sizeof name);
    path_ = name;
    termios tio{};
    tcgetattr(master_, &tio);
    cfmakeraw(&tio);
    tcsetattr(master_, TCSANOW, &tio);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Held open so that the master never sees a hang-up while the port is closed between uses.
    hold_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~RawPty() { Close(); }
  QString Path() const { return QString::fromStdString(path_); }
  int Master() const { return master_; }
  void Send(const QByteArray& b) { ASSERT_EQ(::write(master_, b.constData(), size_t(b.size())), b.size()); }
  // Whatever arrived on the master side within waitMs.
  QByteArray Receive(int waitMs = 100) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    for (;;) {
      char buf[256];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, n);
        continue;
      }
      qint64 left = waitMs - t.elapsed();
      if (left <= 0) return got;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, int(std::min<qint64>(left, 10)));
    }
  }
  void Close() {
    if (master_ >= 0) ::close(master_);
    if (hold_ >= 0) ::close(hold_);
    master_ = hold_ = -1;
  }

 private:
  int master_ = -1;
  int hold_ = -1;
  std::string path_;
};

}  // namespace erm::test
