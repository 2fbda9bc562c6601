// Windows: the instrument's virtual COM port is restarted through the device installer, disabling
// and enabling the device as Device Manager would, so that a port left stuck by an earlier session
// comes back. Plain Win32: no Qt here; the wait between the steps is handed in by the caller.
#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstring>
#include <vector>

#include "link/UsbPortEnable.h"

namespace erm {

bool ChangeDeviceState(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD state, UsbWaitFn wait);

namespace {

// The "Ports (COM & LPT)" device class.
constexpr GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

constexpr DWORD kPropertyBufferSize = 500;

// A device that is removable and may be pulled without warning, and nothing else, is left alone.
constexpr DWORD kExemptCapabilities = CM_DEVCAP_REMOVABLE | CM_DEVCAP_SURPRISEREMOVALOK;
static_assert(kExemptCapabilities == 0x84);
static_assert(sizeof(SP_CLASSINSTALL_HEADER) == 8 && sizeof(SP_PROPCHANGE_PARAMS) == 20);

// The device list is released however the loop ends.
struct DeviceList {
  HDEVINFO handle;
  ~DeviceList() {
    if (handle != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(handle);
  }
};

}  // namespace

bool ChangeDeviceState(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD state, UsbWaitFn wait) {
  SP_PROPCHANGE_PARAMS params{};
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  params.StateChange = state;
  params.Scope = DICS_FLAG_GLOBAL;
  params.HwProfile = 0;
  const bool ok = SetupDiSetClassInstallParamsA(devices, device, &params.ClassInstallHeader, sizeof params) &&
                  SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, devices, device);
  // The driver needs time to let go of the port and to bring it back, whatever the installer said.
  if (wait) wait(state == DICS_DISABLE ? kUsbDisableWaitMs : kUsbEnableWaitMs);
  return ok;
}

void RestartUsbPortWin(UsbWaitFn wait) {
  DeviceList devices{SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT)};
  if (devices.handle == INVALID_HANDLE_VALUE) return;
  std::vector<BYTE> property(kPropertyBufferSize + 2);
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.handle, index, &device); ++index) {
    // The hardware identifiers are a list of zero-terminated strings; the first one names the device
    // exactly. Two spare zero bytes keep it terminated even when the property fills the buffer.
    std::fill(property.begin(), property.end(), BYTE(0));
    DWORD type = 0, size = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices.handle, &device, SPDRP_HARDWAREID, &type, property.data(),
                                           kPropertyBufferSize, &size))
      continue;
    if (std::strcmp(reinterpret_cast<const char*>(property.data()), kInstrumentHardwareId) != 0) continue;
    DWORD capabilities = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(devices.handle, &device, SPDRP_CAPABILITIES, &type,
                                           reinterpret_cast<PBYTE>(&capabilities), sizeof capabilities, &size))
      capabilities = 0;
    if (capabilities == kExemptCapabilities) continue;
    ChangeDeviceState(devices.handle, &device, DICS_DISABLE, wait);
    ChangeDeviceState(devices.handle, &device, DICS_ENABLE, wait);
  }
}

}  // namespace erm
