#pragma once
// Shared pieces of the link tests: a virtual instrument with the real port opened on its pty, a bare
// pty whose master side the test drives by hand, and a progress sink that records what it was told.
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

#include "instrument/VirtualInstrument.h"
#include "link/Port.h"
#include "link/Protocol.h"

namespace erm::test {

inline QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }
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

class RecordingProgress : public IProgress {
 public:
  void SetPosition(int p) override { positions.push_back(p); }
  void ProcessEvents() override {
    ++events;
    if (onEvents) onEvents();
  }
  void SetVisible(bool v) override { visible.push_back(v); }
  void SetBytes(uint32_t done, uint32_t total) override { bytes.push_back({done, total}); }
  std::vector<int> positions;
  std::vector<std::pair<uint32_t, uint32_t>> bytes;  // done, total
  std::vector<bool> visible;
  int events = 0;
  std::function<void()> onEvents;
};

// The virtual instrument, frozen, with the link's port open on it and LinkLost clear.
class InstrumentTest : public ::testing::Test {
 protected:
  // The line the instrument serves on: a pty here, an in-process line in the tests of that path.
  virtual bool StartInstrument() { return vi.Start(); }
  void SetUp() override {
    ASSERT_TRUE(StartInstrument());
    vi.SetModelRunning(false);
    CloseLink();
    ASSERT_TRUE(OpenPort(vi.PortName(), 19200)) << LastOpenErrorText().toStdString();
    SetLinkLost(false);
    vi.ClearWireLog();
  }
  void TearDown() override {
    CloseLink();
    vi.Stop();
  }
  // Addresses of the request frames the instrument received, in order.
  std::vector<uint32_t> FrameAddresses() const {
    std::vector<uint32_t> out;
    for (const QByteArray& f : vi.ReceivedFrames())
      out.push_back(uint8_t(f[1]) | (uint8_t(f[2]) << 8) | (uint32_t(uint8_t(f[3])) << 16));
    return out;
  }
  vi::VirtualInstrument vi;
};

}  // namespace erm::test
