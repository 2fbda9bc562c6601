// Linux: a USB device is switched off and on again through its sysfs "authorized" attribute, the
// closest thing to the device installer's disable/enable. Writing it needs root (or a udev rule);
// without the right the device is left alone, as a failed restart is not an error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/UsbPortEnable.h"

namespace erm {
namespace {

namespace fs = std::filesystem;

// idVendor and idProduct hold four hex digits and a newline.
bool ReadHexId(const fs::path& file, unsigned long& value) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text.empty() || text.size() > 4) return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str(), &end, 16);
  return end && *end == '\0';
}

bool WriteAttribute(const fs::path& file, const char* value) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const size_t len = std::char_traits<char>::length(value);
  ssize_t n;
  do n = ::write(fd, value, len);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == ssize_t(len);
}

}  // namespace

void RestartUsbPortLinux(const std::string& sysfsRoot, UsbWaitFn wait) {
  std::error_code ec;
  fs::directory_iterator it(sysfsRoot, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path dev = it->path();
    unsigned long vid = 0, pid = 0;
    if (!ReadHexId(dev / "idVendor", vid) || !ReadHexId(dev / "idProduct", pid)) continue;
    if (vid != kInstrumentVid || pid != kInstrumentPid) continue;
    const fs::path authorized = dev / "authorized";
    if (!WriteAttribute(authorized, "0")) continue;  // not ours to switch
    if (wait) wait(kUsbDisableWaitMs);
    WriteAttribute(authorized, "1");
    if (wait) wait(kUsbEnableWaitMs);
  }
}

}  // namespace erm
