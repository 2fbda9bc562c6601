#pragma once
// Restarting the instrument's USB device, one file per platform. Plain C++ here, so that the Windows
// file compiles without Qt; Discovery.cpp picks the one for the platform.
#include <cstdint>
#include <string>

namespace erm {

// The instrument's USB identity.
inline constexpr uint16_t kInstrumentVid = 0x04D8;
inline constexpr uint16_t kInstrumentPid = 0x000A;
inline constexpr const char* kInstrumentHardwareId = "USB\\VID_04D8&PID_000A&REV_0001";

// The wait the restart makes after each state change; the user interface keeps running during it.
using UsbWaitFn = void (*)(int ms);

inline constexpr int kUsbDisableWaitMs = 2000;
inline constexpr int kUsbEnableWaitMs = 1100;

// Windows: every present port-class device whose first hardware identifier is the instrument's and
// whose capabilities are not exactly "removable, surprise removal OK" is disabled and enabled again.
void RestartUsbPortWin(UsbWaitFn wait);

// Linux: every USB device under sysfsRoot with the instrument's vendor and product identifiers has
// its "authorized" attribute set to 0 and back to 1. Devices we may not change are skipped.
inline constexpr const char* kUsbSysfsRoot = "/sys/bus/usb/devices";
void RestartUsbPortLinux(const std::string& sysfsRoot, UsbWaitFn wait);

}  // namespace erm
