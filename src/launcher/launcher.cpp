/*
 * Run heap-allocates one Buffers and fills it from the comma-separated command line. It looks up
 * an SNMP community from the printer-port registry keys, then reads the serial number by mode:
 * over USB through the printer's port, UsbIo.dll and DeviceIoControl, or over SNMP after a
 * device-ID check. With a serial it loads the language's supplies module; otherwise it posts a
 * command to the caller's window. Winsock name functions are bound at run time, and every
 * NameFunctions object starts and cleans up Winsock on its own.
 */
#include "launcher/launcher.h"

#include <memory>
#include <new>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CvnSNMPR.h"
#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "launcher/launcher_modules.h"

namespace launcher {


namespace {

// ReadSerialSnmp queries these in this order: the first answer must contain the model identifier,
// and the second is taken as the serial number.
const char kDeviceIdOid[] = "1.3.6.1.4.1.64902.11.5.1.1.1.26.0";
const char kSerialOid[] = "1.3.6.1.4.1.64901.8.53.3.2.1.3.1";
// Keys under HKEY_LOCAL_MACHINE whose subkeys are printer ports; LookupCommunity searches them in
// this order, so a matching port under the first key wins.
const char* const kPortKeys[] = {
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports",
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\HP Standard TCP/IP Port\\Ports",
};

// A typed export of a loaded module, or null.
template <class Fn>
Fn Proc(HMODULE module, const char* name) {
  // Casting through void* turns the FARPROC into the wanted function-pointer type; a missing
  // export gives null, which every caller checks before calling.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// ---- Winsock name functions, bound at run time ----

typedef int(WSAAPI* WSAStartupFn)(WORD, LPWSADATA);
typedef int(WSAAPI* WSACleanupFn)();
typedef int(WSAAPI* GetAddrInfoFn)(const char*, const char*, const addrinfo*, addrinfo**);
typedef int(WSAAPI* GetNameInfoFn)(const sockaddr*, socklen_t, char*, DWORD, char*, DWORD, int);
typedef void(WSAAPI* FreeAddrInfoFn)(addrinfo*);

// One object is one WSAStartup/WSACleanup pair, and it keeps its libraries loaded for its
// lifetime; Resolve works only while ready() holds.
class NameFunctions {
 public:
  NameFunctions() {
    ws2_.reset(LoadLibraryA("ws2_32.dll"));
    if (!ws2_) return;
    auto startup = Proc<WSAStartupFn>(ws2_.get(), "WSAStartup");
    cleanup_ = Proc<WSACleanupFn>(ws2_.get(), "WSACleanup");
    WSADATA data;
    // started_ stays false when either export is missing or WSAStartup fails; then the destructor
    // calls no cleanup and ready() is false.
    started_ = startup && cleanup_ && startup(MAKEWORD(2, 2), &data) == 0;
    if (!started_) return;
    // Bind overwrites all three pointers, so a full set from wship6.dll replaces a partial one; if
    // that library is missing, the null pointer that remains keeps ready() false.
    if (!Bind(ws2_.get())) {
      // Windows 2000 keeps the IPv6-aware name functions in wship6.dll.
      wship6_.reset(LoadLibraryA("wship6.dll"));
      if (wship6_) Bind(wship6_.get());
    }
  }
  ~NameFunctions() {
    if (started_) cleanup_();
  }
  bool ready() const { return started_ && getaddrinfo_ && getnameinfo_ && freeaddrinfo_; }

  bool Resolve(const char* host, char* numeric, size_t size) {
    if (!ready() || !host || !host[0]) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    addrinfo* list = nullptr;
    // AF_UNSPEC asks for IPv4 and IPv6 results alike; a failed lookup or an empty list returns
    // false with numeric untouched.
    if (getaddrinfo_(host, nullptr, &hints, &list) != 0 || !list) return false;
    char v4[NI_MAXHOST] = "";
    char v6[NI_MAXHOST] = "";
    for (addrinfo* a = list; a && !v4[0]; a = a->ai_next) {
      char text[NI_MAXHOST];
      // NI_NUMERICHOST gives the address as digits without a reverse lookup; entries that fail to
      // convert are skipped.
      if (getnameinfo_(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), text, sizeof text, nullptr, 0,
                       NI_NUMERICHOST) != 0)
        continue;
      if (a->ai_family == AF_INET) bounded::Copy(v4, text);
      else if (a->ai_family == AF_INET6 && !v6[0]) bounded::Copy(v6, text);
    }
    freeaddrinfo_(list);
    const char* pick = v4[0] ? v4 : v6;
    if (!pick[0]) return false;
    bounded::Copy(numeric, size, pick);
    return true;
  }

 private:
  bool Bind(HMODULE m) {
    getaddrinfo_ = Proc<GetAddrInfoFn>(m, "getaddrinfo");
    getnameinfo_ = Proc<GetNameInfoFn>(m, "getnameinfo");
    freeaddrinfo_ = Proc<FreeAddrInfoFn>(m, "freeaddrinfo");
    return getaddrinfo_ && getnameinfo_ && freeaddrinfo_;
  }
  base::ScopedModule ws2_;
  base::ScopedModule wship6_;
  bool started_ = false;
  WSACleanupFn cleanup_ = nullptr;
  GetAddrInfoFn getaddrinfo_ = nullptr;
  GetNameInfoFn getnameinfo_ = nullptr;
  FreeAddrInfoFn freeaddrinfo_ = nullptr;
};

// Reads a string value into buf[size] (the full buffer); empty when missing or not a string.
void ReadString(HKEY key, const char* name, char* buf, size_t size) {
  buf[0] = 0;
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(size);
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    buf[0] = 0;
    return;
  }
  // bytes includes a terminator when one was stored; with size 260 and 260 bytes read, buf[259] is
  // overwritten so the text always ends inside the buffer.
  buf[bytes < size ? bytes : size - 1] = 0;  // a value stored without its terminator is still cut here
}

// One SNMP GET of oid, called a second time when the first call fails. True with value set on success.
bool SnmpGet(const Buffers& b, const char* oid, SNMPDataType* value) {
  // The manager and target are built anew for each call from b's address and community, and the
  // retry count of 0 leaves the repeated get below as the only retry.
  SNMPManager manager;
  Target target;
  target.setAgentAddress(b.printerAddress);
  target.setReadCommunity(b.community);
  target.setTimeout(3);
  target.setRetryCount(0);
  VarBind bind;
  bind.setOID(OID(oid));
  ReqRespPDU pdu;
  pdu.setVarBindList(&bind, 1);
  // The second get runs only when the first fails, because || stops at the first success.
  if (manager.get(pdu, target) != SNMP_SUCCESS && manager.get(pdu, target) != SNMP_SUCCESS) return false;
  VarBind* answer = pdu.getVarBind(0);
  if (!answer) return false;
  *value = *answer->getValue();
  return true;
}

// Lets base::ScopedObject close an OpenPrinterA handle with ClosePrinter; null means no printer is
// open.
struct PrinterTraits {
  using Handle = HANDLE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ClosePrinter(h); }
};
using ScopedPrinter = base::ScopedObject<PrinterTraits>;

// The platform check together with minor version 10 selects the 98 module prefix in
// LaunchSuppliesModule; any other system, or a failed version query, gets the default prefix.
bool IsWindows98() {
  OSVERSIONINFOA vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
  if (!GetVersionExA(&vi)) return false;
  return vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && vi.dwMinorVersion == 10;
}

}  // namespace

Mode ParseCommandLine(const char* line, Buffers* b) {
  memset(b, 0, sizeof *b);
  bounded::Copy(b->language, "EN");
  if (!line) line = "";
  // The fifth slot is null because the fifth field goes to language, limited to kLanguageChars
  // characters and skipped when empty, so "EN" stays.
  char* fields[6] = {b->callerWindow, b->modelId, b->supplierParam, b->printerName, nullptr, b->printerAddress};
  size_t count = 0;
  if (*line) {
    const char* p = line;
    while (count < 6) {
      const char* end = strchr(p, ',');
      size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
      if (count == 4) {
        if (n) bounded::CopyN(b->language, kLanguageChars + 1, p, n);
      } else {
        bounded::CopyN(fields[count], kFieldSize, p, n);
      }
      ++count;
      if (!end) break;
      p = end + 1;
    }
  }
  if (count == 5) return Mode::kUsb;
  if (count == 6) return Mode::kNetwork;
  return Mode::kFailure;
}

// A NameFunctions object is built for this one call, so Winsock is started and cleaned up around
// each resolution.
bool ResolveNumeric(const char* host, char* numeric, size_t size) {
  NameFunctions names;
  return names.Resolve(host, numeric, size);
}

// The address is resolved once, and each port's IPAddress (its HostName when IPAddress is empty)
// is resolved and compared as numeric text, so a port stored by name matches an address given as
// digits. An empty address does not resolve, so USB runs keep "public".
void LookupCommunity(const char* address, char* community, size_t size) {
  bounded::Copy(community, size, "public");
  NameFunctions names;
  char printer[NI_MAXHOST];
  if (!names.Resolve(address, printer, sizeof printer)) return;
  for (const char* keyName : kPortKeys) {
    base::ScopedKey ports;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, ports.receive()) != ERROR_SUCCESS) continue;
    for (DWORD index = 0;; ++index) {
      char port[260];
      DWORD portLength = sizeof port;
      LONG rc = RegEnumKeyExA(ports.get(), index, port, &portLength, nullptr, nullptr, nullptr, nullptr);
      // A subkey name too long for port is skipped and enumeration goes on with the next index.
      if (rc == ERROR_MORE_DATA) continue;
      if (rc != ERROR_SUCCESS) break;
      char path[600];
      bounded::Format(path, sizeof path, "%s\\%s", keyName, port);
      base::ScopedKey portKey;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, portKey.receive()) != ERROR_SUCCESS) continue;
      char host[260];
      ReadString(portKey.get(), "IPAddress", host, sizeof host);
      if (!host[0]) ReadString(portKey.get(), "HostName", host, sizeof host);
      char numeric[NI_MAXHOST];
      if (!names.Resolve(host, numeric, sizeof numeric) || strcmp(numeric, printer) != 0) continue;
      char value[260];
      ReadString(portKey.get(), "SNMP Community", value, sizeof value);
      // A matching port without a community is passed over, so a later port can still supply one.
      if (value[0]) {
        bounded::Copy(community, size, value);
        return;
      }
    }
  }
}

bool ReadSerialSnmp(Buffers* b) {
  b->serial[0] = 0;
  SNMPDataType value;
  // Device check: the device ID must name the model (same case).
  if (!SnmpGet(*b, kDeviceIdOid, &value) || value.getDataType() != 4) return false;
  OctetString deviceIdValue;
  deviceIdValue = value;
  char deviceId[kDeviceIdSize];
  bounded::Copy(deviceId, deviceIdValue.toString());
  // strstr compares case-sensitively and needs the model identifier anywhere inside the device ID.
  if (!deviceId[0] || !strstr(deviceId, b->modelId)) return false;

  // Serial number. Only a non-empty octet string is a serial number.
  if (!SnmpGet(*b, kSerialOid, &value) || value.getDataType() != 4) return false;
  OctetString serial;
  serial = value;
  bounded::Copy(b->serial, serial.toString());
  return b->serial[0] != 0;
}

bool FindUsbPort(Buffers* b) {
  b->usbPort[0] = 0;
  ScopedPrinter printer;
  if (!OpenPrinterA(b->printerName, printer.receive(), nullptr) || !printer) return false;
  DWORD needed = 0;
  // This first call only asks for the size of the level-2 data; a size below the structure means
  // the query failed.
  GetPrinterA(printer.get(), 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2A)) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterA(printer.get(), 2, info.data(), needed, &needed)) return false;
  const PRINTER_INFO_2A* pi = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
  if (!pi->pPortName) return false;
  // pPortName points into info, so the name is copied before the vector is freed; it is the port
  // text GetUSBHandle takes.
  bounded::Copy(b->usbPort, pi->pPortName);
  return b->usbPort[0] != 0;
}

bool ReadSerialUsb(Buffers* b) {
  b->serial[0] = 0;
  base::ScopedFile device;
  {
    base::ScopedModule usb(LoadLibraryA("UsbIo.dll"));
    if (!usb) return false;
    auto getHandle = Proc<GetUSBHandleFn>(usb.get(), "GetUSBHandle");
    if (!getHandle) return false;
    device.reset(getHandle(b->modelId, b->usbPort));
  }  // the library is released once the handle is obtained
  if (!device) return false;
  BYTE in[3] = {0x03, 0x00, 0x00};
  BYTE out[kSerialSize];
  // out is zeroed, so the bytes the driver leaves unwritten end the copied text.
  memset(out, 0, sizeof out);
  DWORD returned = 0;
  if (!DeviceIoControl(device.get(), kUsbGetSerialCode, in, sizeof in, out, sizeof out, &returned, nullptr))
    return false;
  // The count the driver reports is clamped to the buffer, and a serial whose first byte is zero
  // counts as not read.
  if (returned > sizeof out) returned = sizeof out;
  memset(b->serial, 0, sizeof b->serial);
  bounded::CopyN(b->serial, sizeof b->serial, reinterpret_cast<const char*>(out), returned);
  return b->serial[0] != 0;
}

bool LaunchSuppliesModule(const Buffers& b) {
  char self[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  // A result equal to the buffer size means a cut path, so no module path is built from it.
  if (n == 0 || n >= sizeof self) return false;
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(self, drive, dir, name, ext);
  const char* prefix = IsWindows98() ? "IQlm98_" : "IQlmSupp_";
  char path[MAX_PATH];
  // Example: C:\App\launcher.exe with language FR, not on 98, tries C:\App\IQlmSupp_FR.dll first.
  bounded::Format(path, sizeof path, "%s%s%s%s.dll", drive, dir, prefix, b.language);
  base::ScopedModule module(LoadLibraryA(path));
  // The EN fallback is skipped when the language already is EN (compared case-insensitively), so
  // the same file is not tried twice.
  if (!module && _stricmp(b.language, "EN") != 0) {
    bounded::Format(path, sizeof path, "%s%s%s%s.dll", drive, dir, prefix, "EN");
    module.reset(LoadLibraryA(path));
  }
  if (!module) return false;
  auto supplierInfo = Proc<GetSupplierInfoFn>(module.get(), "GetSupplierInfo");
  // A missing export still returns true, so no caller notice follows; the module is freed when
  // this function returns.
  if (supplierInfo) supplierInfo(b.serial, b.supplierParam);
  return true;
}

void NotifyCaller(const char* name) {
  HWND caller = FindWindowA(name, name);
  if (caller) SendMessageA(caller, WM_COMMAND, kCallerCommand, 0);
}

// Buffers is heap-allocated, and a failed allocation exits at once. A USB printer without a port
// ends with no notice; every other failure, a malformed command line included, notifies the
// caller.
int Run(const char* commandLine) {
  std::unique_ptr<Buffers> run(new (std::nothrow) Buffers());
  if (!run) return 0;
  Buffers& b = *run;
  Mode mode = ParseCommandLine(commandLine, &b);
  LookupCommunity(b.printerAddress, b.community, sizeof b.community);
  bool read = false;
  if (mode == Mode::kUsb) {
    if (!FindUsbPort(&b)) return 0;
    read = ReadSerialUsb(&b);
  } else if (mode == Mode::kNetwork) {
    read = ReadSerialSnmp(&b);
  }
  // Once a serial was read the caller is never notified, even when no supplies module loads.
  if (read)
    LaunchSuppliesModule(b);
  else
    NotifyCaller(b.callerWindow);
  return 0;
}

}  // namespace launcher
