/*
 * Finds the ports of a printer model and reads the IEEE 1284 device ID behind a USB port.
 * ModelPorts walks the local print queues and splits each queue's port list. It keeps a device
 * port when the queue's driver names the model or, for USB ports, when the ID that PortDeviceId
 * reads names it. PortDeviceId walks the present USB printing interfaces and matches each one's
 * "Port Name" with the port. It then opens the device and asks it for its ID.
 */
#include "device_ports.h"

#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

#include "base/scoped_handle.h"
#include "module_util.h"

namespace utility {

namespace {

// GUID_DEVINTERFACE_USBPRINT and IOCTL_USBPRINT_GET_1284_ID.
const GUID kUsbPrintInterface = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};
const DWORD kGet1284Id = 0x00220034;

// Lets ScopedObject destroy the device information set; both INVALID_HANDLE_VALUE and null count
// as no set.
struct DevInfoTraits {
  using Handle = HDEVINFO;
  static Handle Null() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Handle h) { SetupDiDestroyDeviceInfoList(h); }
};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = strlen(prefix);
  return text.size() >= n && _strnicmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

bool NamesModel(const std::string& text, const std::string& mfg, const std::string& mdl) {
  return !mdl.empty() && modcommon::ContainsNoCase(text, mdl) && modcommon::ContainsNoCase(text, mfg);
}

bool IsDevicePort(const std::string& port) {
  for (const char* prefix : {"LPT", "COM", "USB", "DOT4"})
    if (StartsWithNoCase(port, prefix)) return true;
  return false;
}

std::vector<std::string> ModelPorts(const std::string& mfg, const std::string& mdl) {
  std::vector<std::string> ports;
  DWORD need = 0, count = 0;
  // The first call, with no buffer, only reports the size needed; the second fills buf. With no
  // queues need stays 0 and the list is empty.
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
  std::vector<BYTE> buf(need);
  if (need == 0 || !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), need, &need, &count)) return ports;
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    std::string list = info[i].pPortName ? info[i].pPortName : "";
    bool byDriver = info[i].pDriverName && NamesModel(info[i].pDriverName, mfg, mdl);
    // A pooled queue lists its ports separated by commas.
    for (size_t start = 0; start <= list.size();) {
      size_t comma = list.find(',', start);
      std::string port = modcommon::Unquoted(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      start = comma == std::string::npos ? list.size() + 1 : comma + 1;
      if (!IsDevicePort(port)) continue;
      // Without a matching driver name, only a USB port whose printer reports a matching ID is
      // kept; that test opens the device, so it comes after the cheaper string tests.
      if (!byDriver && !(StartsWithNoCase(port, "USB") && NamesModel(PortDeviceId(port), mfg, mdl))) continue;
      bool known = false;
      // The duplicate check ignores case and keeps the port first seen, so the enumeration order
      // is kept.
      for (const std::string& p : ports) known = known || modcommon::SameText(p, port);
      if (!known) ports.push_back(port);
    }
  }
  return ports;
}

std::string PortDeviceId(const std::string& port) {
  if (port.empty()) return "";
  base::ScopedObject<DevInfoTraits> set(
      SetupDiGetClassDevsA(&kUsbPrintInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!set) return "";
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA iface = {};
    iface.cbSize = sizeof iface;
    if (!SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kUsbPrintInterface, index, &iface)) break;
    HKEY raw = SetupDiOpenDeviceInterfaceRegKey(set.get(), &iface, 0, KEY_READ);
    if (raw == INVALID_HANDLE_VALUE || !raw) continue;
    base::ScopedKey key(raw);
    char name[64] = "";
    // The size is one less than the buffer, so the zeroed last byte keeps the name NUL-terminated
    // even when the stored value is not.
    DWORD type = 0, size = sizeof name - 1;
    if (RegQueryValueExA(key.get(), "Port Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) != ERROR_SUCCESS ||
        !modcommon::SameText(name, port))
      continue;
    DWORD needed = 0;
    // This first call only reports the size needed. A size smaller than the fixed header leaves no
    // room for a device path, so that interface is skipped.
    SetupDiGetDeviceInterfaceDetailA(set.get(), &iface, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    std::vector<BYTE> detailBuf(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detailBuf.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set.get(), &iface, detail, needed, nullptr, nullptr)) continue;
    base::ScopedFile device(CreateFileA(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device) continue;
    // The answer starts with its length, big-endian, counting the two length bytes.
    std::vector<BYTE> id(4098, 0);
    DWORD returned = 0;
    // A device that refuses the request or answers with fewer than the two length bytes is
    // skipped, and the search goes on with the next interface.
    if (!DeviceIoControl(device.get(), kGet1284Id, nullptr, 0, id.data(), static_cast<DWORD>(id.size() - 2), &returned,
                         nullptr) ||
        returned < 2)
      continue;
    // The two length bytes are skipped, and strnlen stops at the first NUL within the returned
    // bytes, so the string never runs past the answer.
    return std::string(reinterpret_cast<const char*>(id.data() + 2), strnlen(reinterpret_cast<const char*>(id.data() + 2), returned - 2));
  }
  return "";
}

}  // namespace utility
