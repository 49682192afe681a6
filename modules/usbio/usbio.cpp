// Reference USB library UsbIo.dll: GetUSBHandle opens the USB printer interface behind a port name.
#include <windows.h>
#include <setupapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "launcher/launcher_modules.h"

namespace {

// GUID_DEVINTERFACE_USBPRINT: the interface class usbprint.sys registers for each USB printer.
const GUID kUsbPrintInterface = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};
const DWORD kGet1284Id = 0x00220034;  // IOCTL_USBPRINT_GET_1284_ID
const DWORD kGetSerialCode = 0x0022003C;

// ---------------------------------------------------------------- test seam
// USB printers do not exist under test. When USBIO_TEST_LOG names a file the library records its calls
// there instead of looking for hardware; USBIO_TEST_ANSWER is then the simulated printer's answer to the
// serial-number request (unset: no printer on the port, GetUSBHandle returns null; "*fail": the request
// fails). The simulated device handle is answered by a replacement of DeviceIoControl that the library
// puts into the calling program's import table; other handles pass through to the real function.

char g_logPath[MAX_PATH];
HANDLE g_simulated = nullptr;
typedef BOOL(WINAPI* DeviceIoControlFn)(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
DeviceIoControlFn g_realDeviceIoControl = nullptr;

void Record(const char* line) {
  HANDLE f = CreateFileA(g_logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
  WriteFile(f, "\r\n", 2, &written, nullptr);
  CloseHandle(f);
}

BOOL WINAPI SimulatedDeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                     LPDWORD returned, LPOVERLAPPED overlapped) {
  if (device != g_simulated || !g_simulated)
    return g_realDeviceIoControl(device, code, in, inSize, out, outSize, returned, overlapped);
  char line[512];
  size_t n = bounded::Format(line, sizeof line, "DeviceIoControl code=0x%08lX in=", code);
  for (DWORD i = 0; i < inSize && in && n + 4 < sizeof line; ++i)
    n += bounded::Format(line + n, sizeof line - n, "%s%02X", i ? " " : "", static_cast<const BYTE*>(in)[i]);
  bounded::Format(line + n, sizeof line - n, " out=%lu", outSize);
  Record(line);
  char answer[1024];
  DWORD len = GetEnvironmentVariableA("USBIO_TEST_ANSWER", answer, sizeof answer);
  if (len >= sizeof answer || strcmp(answer, "*fail") == 0 || code != kGetSerialCode) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  DWORD copy = len < outSize ? len : outSize;
  if (copy && out) memcpy(out, answer, copy);
  if (returned) *returned = copy;
  return TRUE;
}

// Replaces module's import of dll!func with replacement; returns the previous target or null.
void* PatchImport(HMODULE module, const char* dll, const char* func, void* replacement) {
  BYTE* base = reinterpret_cast<BYTE*>(module);
  auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return nullptr;
  for (auto imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
    if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dll) != 0 || !imp->OriginalFirstThunk) continue;
    auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), func) != 0) continue;
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) return nullptr;
      void* previous = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return previous;
    }
  }
  return nullptr;
}

HANDLE SimulatedGetUSBHandle(const char* modelId, const char* portName) {
  char line[1200];
  bounded::Format(line, sizeof line, "GetUSBHandle model=%s port=%s", modelId ? modelId : "(null)",
                  portName ? portName : "(null)");
  Record(line);
  char answer[8];
  SetLastError(ERROR_SUCCESS);
  if (GetEnvironmentVariableA("USBIO_TEST_ANSWER", answer, sizeof answer) == 0 &&
      GetLastError() == ERROR_ENVVAR_NOT_FOUND)
    return nullptr;
  if (!g_realDeviceIoControl) {
    // The replacement lives in this library: keep it loaded after the caller frees it.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<const char*>(&SimulatedGetUSBHandle), &self);
    void* previous = PatchImport(GetModuleHandleA(nullptr), "kernel32.dll", "DeviceIoControl",
                                 reinterpret_cast<void*>(&SimulatedDeviceIoControl));
    if (!previous) return nullptr;
    g_realDeviceIoControl = reinterpret_cast<DeviceIoControlFn>(previous);
  }
  g_simulated = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // a real handle that CloseHandle accepts
  return g_simulated;
}

// ---------------------------------------------------------------- hardware

struct DevInfoTraits {
  using Handle = HDEVINFO;
  static Handle Null() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static void Close(Handle h) { SetupDiDestroyDeviceInfoList(h); }
};

// True when the printer's IEEE 1284 device ID contains modelId (an empty model matches any printer).
bool DeviceIdHasModel(HANDLE device, const char* modelId) {
  if (!modelId || !modelId[0]) return true;
  BYTE id[1026] = {};
  DWORD returned = 0;
  if (!DeviceIoControl(device, kGet1284Id, nullptr, 0, id, sizeof id - 2, &returned, nullptr) || returned < 2)
    return false;
  // The answer starts with its length, big-endian, counting the two length bytes.
  char text[1026];
  bounded::CopyN(text, sizeof text, reinterpret_cast<const char*>(id + 2), returned - 2);
  return strstr(text, modelId) != nullptr;
}

HANDLE HardwareGetUSBHandle(const char* modelId, const char* portName) {
  if (!portName || !portName[0]) return nullptr;
  base::ScopedObject<DevInfoTraits> set(
      SetupDiGetClassDevsA(&kUsbPrintInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!set) return nullptr;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    if (!SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kUsbPrintInterface, index, &iface)) break;
    base::ScopedKey key(SetupDiOpenDeviceInterfaceRegKey(set.get(), &iface, 0, KEY_READ));
    if (!key || key.get() == INVALID_HANDLE_VALUE) {
      (void)key.release();
      continue;
    }
    char port[64] = "";
    DWORD type = 0, size = sizeof port - 1;
    if (RegQueryValueExA(key.get(), "Port Name", nullptr, &type, reinterpret_cast<BYTE*>(port), &size) !=
            ERROR_SUCCESS ||
        _stricmp(port, portName) != 0)
      continue;
    DWORD needed = 0;
    SetupDiGetDeviceInterfaceDetailA(set.get(), &iface, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    std::vector<BYTE> buf(needed);
    auto detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set.get(), &iface, detail, needed, nullptr, nullptr)) continue;
    base::ScopedFile device(CreateFileA(detail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (device && DeviceIdHasModel(device.get(), modelId)) return device.release();
  }
  return nullptr;
}

}  // namespace

// Opens the USB printer on portName ("USB001") whose device ID names modelId; null when there is none.
// The caller owns the handle and closes it with CloseHandle.
extern "C" __declspec(dllexport) HANDLE LAUNCHER_MODULE_CALL GetUSBHandle(const char* modelId, const char* portName) {
  DWORD n = GetEnvironmentVariableA("USBIO_TEST_LOG", g_logPath, sizeof g_logPath);
  if (n > 0 && n < sizeof g_logPath) return SimulatedGetUSBHandle(modelId, portName);
  return HardwareGetUSBHandle(modelId, portName);
}
