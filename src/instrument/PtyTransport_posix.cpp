// The virtual instrument's line as the master side of a pseudo-terminal.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "instrument/Transport.h"

namespace erm::vi {
namespace {

class PtyTransport : public ITransport {
 public:
  ~PtyTransport() override {
    CloseLine();
    if (wakePipe_[0] >= 0) ::close(wakePipe_[0]);
    if (wakePipe_[1] >= 0) ::close(wakePipe_[1]);
  }

  bool Open() {
    int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    char name[128] = {};
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
      ::close(fd);
      return false;
    }
    // Raw both ways: no echo, no line editing, no CR/LF translation; the port's close() restores
    // whatever it found, so this has to be set here, not left to the port.
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
      cfmakeraw(&tio);
      cfsetispeed(&tio, B19200);
      cfsetospeed(&tio, B19200);
      tcsetattr(fd, TCSANOW, &tio);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (pipe(wakePipe_) != 0) {
      ::close(fd);
      return false;
    }
    // keeps the slave side open, so the master sees no hang-up between two users of the port
    slaveHoldFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    masterFd_ = fd;
    slavePath_ = QString::fromLocal8Bit(name);
    return true;
  }

  QString PortName() const override { return slavePath_; }

  int Read(uint8_t* buf, size_t max, int ms) override {
    pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {masterFd_, POLLIN, 0}};
    const int nfds = masterFd_ >= 0 ? 2 : 1;
    const int r = poll(fds, nfds_t(nfds), ms);
    if (fds[0].revents & POLLIN) {
      char drain[16];
      [[maybe_unused]] ssize_t d = ::read(wakePipe_[0], drain, sizeof drain);
    }
    if (masterFd_ < 0) return -1;
    if (r <= 0) return 0;
    if (fds[1].revents & POLLIN) {
      const ssize_t got = ::read(masterFd_, buf, max);
      return got > 0 ? int(got) : 0;
    }
    if (fds[1].revents & (POLLHUP | POLLERR)) {
      // No reader on the slave side (cannot happen while we hold it, but never spin on it).
      usleep(10000);
    }
    return 0;
  }

  bool Write(const uint8_t* p, size_t n) override {
    while (n > 0) {
      if (masterFd_ < 0) return false;
      const ssize_t w = ::write(masterFd_, p, n);
      if (w > 0) {
        p += w;
        n -= size_t(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno == EAGAIN) {
        // Nobody reads the slave side: wait a little for room, then drop the rest as a line would.
        pollfd pfd{masterFd_, POLLOUT, 0};
        if (poll(&pfd, 1, 100) <= 0) return false;
        continue;
      }
      return false;
    }
    return true;
  }

  void Unplug() override { CloseLine(); }

  void Wake() override {
    char b = 1;
    [[maybe_unused]] ssize_t w = ::write(wakePipe_[1], &b, 1);
  }

 private:
  void CloseLine() {
    if (masterFd_ >= 0) ::close(masterFd_);
    if (slaveHoldFd_ >= 0) ::close(slaveHoldFd_);
    masterFd_ = slaveHoldFd_ = -1;
  }

  int masterFd_ = -1;
  int slaveHoldFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  QString slavePath_;
};

}  // namespace

std::unique_ptr<ITransport> MakePtyTransport() {
  auto t = std::make_unique<PtyTransport>();
  if (!t->Open()) return nullptr;
  return t;
}

}  // namespace erm::vi
