// CvNetMan.dll, the reference network manager module: SNMP discovery over the configured targets (all
// requests in flight at once), a printer's device ID by SNMP GET, and TCP/IP ports (the Standard TCP/IP
// Port monitor where it exists, else a logged Local Port fallback of the same name). See README.md.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winspool.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/module_api.h"
#include "core/bounded.h"
#include "core/net_rules.h"
#include "module_log.h"
#include "module_util.h"

#define NETMAN_EXPORT extern "C" __declspec(dllexport)

NETMAN_EXPORT int MODULE_CALL SnmpDiscoveryAdv(PFN_SnmpDiscoveryCallback callback, const char* community);
NETMAN_EXPORT int MODULE_CALL SnmpDiscovery(PFN_SnmpDiscoveryCallback callback);
NETMAN_EXPORT int MODULE_CALL MyGetPrinterDescAdv(const char* address, char* deviceId, int publicOid,
                                                  const char* community);
NETMAN_EXPORT int MODULE_CALL MyGetPrinterDesc(const char* address, char* deviceId, int flag);
NETMAN_EXPORT int MODULE_CALL MyGetIPXAdv(const char* ip, char* ipx, const char* community);
NETMAN_EXPORT int MODULE_CALL MyGetIPX(const char* ip, char* ipx);
NETMAN_EXPORT int MODULE_CALL MySetNetworkPortAdv(const char* port, const char* ip, const char* thirdAddress,
                                                  const char* ipx, const char* monitor, const char* names,
                                                  const char* mutexName, int standardMonitor,
                                                  const char* community);
NETMAN_EXPORT int MODULE_CALL MySetNetworkPortEx(const char* port, const char* ip, const char* thirdAddress,
                                                 const char* ipx, const char* monitor, const char* names,
                                                 const char* mutexName, int standardMonitor);
NETMAN_EXPORT int MODULE_CALL MyDelNetworkPort(const char* port, const char* mutexName, int standardMonitor);

// Each export must have exactly the pointer type that module_api declares for it, so a changed
// signature fails to compile.
#define CHECK_TYPE(name) static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name)
CHECK_TYPE(SnmpDiscoveryAdv);
CHECK_TYPE(SnmpDiscovery);
CHECK_TYPE(MyGetPrinterDescAdv);
CHECK_TYPE(MyGetPrinterDesc);
CHECK_TYPE(MyGetIPXAdv);
CHECK_TYPE(MyGetIPX);
CHECK_TYPE(MySetNetworkPortAdv);
CHECK_TYPE(MySetNetworkPortEx);
CHECK_TYPE(MyDelNetworkPort);

namespace {

const modcommon::ModuleLog kLog("CvNetMan.log");
const char kSection[] = "SNMP_DISCOVERY";
HMODULE g_self = nullptr;  // this module, for its folder (set once by DllMain)

// Null becomes an empty string, so log calls and checks need no null tests.
std::string Text(const char* s) { return s ? s : ""; }

// The discovery settings: section SNMP_DISCOVERY of CvNetMan.ini beside the module, else of the product's
// settings file Config.ini one folder up (the module sits in the CD's data folder).
struct Settings {
  std::string file;
  std::string targets;
  // The INI values replace these defaults only when in range: PORT 1..65535, TIMEOUT 50..60000 ms,
  // RETRIES 0..5.
  int port = 161;
  DWORD timeoutMs = 2000;
  int retries = 0;
};

Settings ReadSettings() {
  Settings s;
  std::string folder = modcommon::FolderOf(modcommon::ModulePath(g_self));
  for (const std::string& candidate :
       {modcommon::JoinPath(folder, "CvNetMan.ini"), modcommon::JoinPath(modcommon::FolderOf(folder), "Config.ini")}) {
    if (modcommon::FileExists(candidate)) {
      s.file = candidate;
      break;
    }
  }
  // Without a settings file the defaults stay and targets is empty, so discovery searches nothing.
  if (s.file.empty()) return s;
  // TARGETS may be long; a value beyond the 16384-byte buffer is cut by GetPrivateProfileString.
  std::unique_ptr<char[]> buf(new char[16384]);
  GetPrivateProfileStringA(kSection, "TARGETS", "", buf.get(), 16384, s.file.c_str());
  s.targets = buf.get();
  UINT port = GetPrivateProfileIntA(kSection, "PORT", 161, s.file.c_str());
  s.port = (port >= 1 && port <= 65535) ? static_cast<int>(port) : 161;
  UINT timeout = GetPrivateProfileIntA(kSection, "TIMEOUT", 2000, s.file.c_str());
  // Out-of-range values fall back to the default instead of being clamped: e.g. TIMEOUT=30 gives
  // 2000 and RETRIES=9 gives 0.
  s.timeoutMs = (timeout >= 50 && timeout <= 60000) ? timeout : 2000;
  UINT retries = GetPrivateProfileIntA(kSection, "RETRIES", 0, s.file.c_str());
  s.retries = retries <= 5 ? static_cast<int>(retries) : 0;
  return s;
}

// One UDP socket for a sweep or a query, closed with the object; Winsock started for its life.
class UdpSocket {
 public:
  UdpSocket() {
    WSADATA data;
    // Winsock is started per object and cleaned up in the destructor only when it started, so each
    // object balances its own count.
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!started_) return;
    s_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s_ == INVALID_SOCKET) return;
    int size = 1 << 20;  // room for the answers that arrive while requests are still going out
    setsockopt(s_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Binding to any local address and an ephemeral port lets Receive work before anything is
    // sent; a failed bind leaves ok() false.
    if (bind(s_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
      closesocket(s_);
      s_ = INVALID_SOCKET;
    }
  }
  ~UdpSocket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    if (started_) WSACleanup();
  }
  bool ok() const { return s_ != INVALID_SOCKET; }
  // address and port are in host order and converted here; a partial send counts as failure.
  bool Send(uint32_t address, int port, const uint8_t* data, size_t size) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = htonl(address);
    return sendto(s_, reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                  reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<int>(size);
  }
  // Waits until deadline (GetTickCount) for one datagram: its size (0: none in time) and its source.
  int Receive(DWORD deadline, uint8_t* buf, size_t size, uint32_t* from, int* fromPort) {
    for (;;) {
      DWORD now = GetTickCount();
      // The signed difference keeps the deadline test right when GetTickCount wraps around.
      if (static_cast<LONG>(deadline - now) <= 0) return 0;
      DWORD left = deadline - now;
      fd_set set;
      FD_ZERO(&set);
      FD_SET(s_, &set);
      // The remaining milliseconds are split for select; e.g. 2500 ms left gives 2 seconds and
      // 500000 microseconds.
      timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
      int ready = select(0, &set, nullptr, nullptr, &tv);
      // A select error is treated like a timeout.
      if (ready <= 0) return 0;
      sockaddr_in src{};
      int len = sizeof src;
      int n = recvfrom(s_, reinterpret_cast<char*>(buf), static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(&src),
                       &len);
      if (n <= 0) continue;  // an ICMP "port unreachable" of a silent target, or a cut datagram
      *from = ntohl(src.sin_addr.s_addr);
      *fromPort = ntohs(src.sin_port);
      return n;
    }
  }

 private:
  bool started_ = false;
  SOCKET s_ = INVALID_SOCKET;
};

// One target's result; answered stays false for a silent target and its strings then stay empty.
struct Found {
  std::string name, deviceId, mac;
  bool answered = false;
};

// Request ids of one sweep: base + target index.
int32_t RequestBase() { return static_cast<int32_t>((GetTickCount() ^ GetCurrentThreadId()) & 0x3FFF0000u) + 1; }

// Sends every target its request, then reads answers until each has answered or the timeout has passed;
// the unanswered ones are asked again for each retry.
void Sweep(const Settings& settings, const std::vector<uint32_t>& targets, const char* community, bool publicOid,
           std::vector<Found>* found) {
  // found has one entry per target, in the same order, so callers read results by target index.
  found->assign(targets.size(), Found());
  UdpSocket sock;
  if (!sock.ok()) {
    kLog.WriteError(WSAGetLastError(), "SNMP discovery: no UDP socket");
    return;
  }
  // Request ids run from base to base + n - 1; the mask keeps base positive and below 2^30, so
  // adding a target index cannot overflow int32.
  int32_t base = RequestBase();
  // 65536 bytes hold any UDP datagram.
  std::vector<uint8_t> datagram(65536);
  std::unique_ptr<net_rules::DiscoveryAnswer> answer(new net_rules::DiscoveryAnswer);
  size_t answered = 0;
  // Attempt 0 is the first send; each retry resends only to targets still silent and waits a fresh
  // timeout.
  for (int attempt = 0; attempt <= settings.retries && answered < targets.size(); ++attempt) {
    size_t sent = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
      if ((*found)[i].answered) continue;
      uint8_t request[512];
      size_t n = net_rules::EncodeDiscoveryRequest(community, base + static_cast<int32_t>(i), publicOid, request,
                                                   sizeof request);
      if (n && sock.Send(targets[i], settings.port, request, n)) ++sent;
    }
    DWORD deadline = GetTickCount() + settings.timeoutMs;
    // Ends early once every target has answered, otherwise at the deadline.
    while (answered < targets.size()) {
      uint32_t from = 0;
      int fromPort = 0;
      int n = sock.Receive(deadline, datagram.data(), datagram.size(), &from, &fromPort);
      if (n == 0) break;
      if (!net_rules::ReadDiscoveryAnswer(datagram.data(), static_cast<size_t>(n), answer.get())) continue;
      // The answer's request id maps back to a target index; e.g. id base + 3 belongs to
      // targets[3], and ids outside the range are ignored.
      int64_t index = static_cast<int64_t>(answer->requestId) - base;
      if (index < 0 || index >= static_cast<int64_t>(targets.size())) continue;
      Found& f = (*found)[static_cast<size_t>(index)];
      // An answer counts only from the asked address and the SNMP port, and only once, so
      // duplicates and stray datagrams are dropped.
      if (f.answered || targets[static_cast<size_t>(index)] != from || fromPort != settings.port) continue;
      f.answered = true;
      f.name = answer->name;
      f.deviceId = answer->deviceId;
      f.mac = answer->mac;
      ++answered;
    }
    kLog.Write("SNMP discovery: %u requests sent, %u answers so far", static_cast<unsigned>(sent),
               static_cast<unsigned>(answered));
  }
}

// The IPv4 address of a printer address text ("a.b.c.d" or a port "IP_a.b.c.d"). Names are not looked up.
bool AddressOf(const char* text, uint32_t* address) {
  std::string a = net_rules::AddressOfPort(text);
  return net_rules::ParseIpv4(a.c_str(), address);
}

// ---- ports ----

typedef BOOL(WINAPI* XcvDataWFn)(HANDLE, LPCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);

// The Standard TCP/IP Port monitor's port record (tcpxcv.h, version 1).
struct PORT_DATA_1 {
  WCHAR sztPortName[64];
  DWORD dwVersion;
  DWORD dwProtocol;
  DWORD cbSize;
  DWORD dwReserved;
  WCHAR sztHostAddress[49];
  WCHAR sztSNMPCommunity[33];
  DWORD dwDoubleSpool;
  WCHAR sztQueue[33];
  WCHAR sztIPAddress[16];
  BYTE Reserved[540];
  DWORD dwPortNumber;
  DWORD dwSNMPEnabled;
  DWORD dwSNMPDevIndex;
};
struct DELETE_PORT_DATA_1 {
  WCHAR psztPortName[64];
  WCHAR psztName[49];
  DWORD dwVersion;
  DWORD dwReserved;
};

// Converts with the ANSI code page; the resize drops the terminating NUL the conversion wrote, so
// size() is the character count.
std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
  w.resize(wcslen(w.c_str()));
  return w;
}

void CopyWide(WCHAR* dst, size_t size, const std::wstring& src) {
  // Copies at most size - 1 characters and always terminates; e.g. a 70-character name fills the
  // 64-character field with its first 63.
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  memcpy(dst, src.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

// Case-insensitive match against the level-1 port listing; a failed or empty listing counts as not
// existing.
bool PortExists(const std::string& name) {
  DWORD needed = 0, count = 0;
  EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count);
  if (!needed) return false;
  std::vector<BYTE> buf(needed);
  if (!EnumPortsA(nullptr, 1, buf.data(), needed, &needed, &count)) return false;
  auto* ports = reinterpret_cast<PORT_INFO_1A*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (ports[i].pName && lstrcmpiA(ports[i].pName, name.c_str()) == 0) return true;
  return false;
}

// Opens ",XcvMonitor <monitor>" for administration: the handle, or null with the error in *error.
HANDLE OpenMonitor(const char* monitor, DWORD* error) {
  // The ",XcvMonitor name" form opens the port monitor itself rather than a queue, and administer
  // access is needed for its AddPort and DeletePort commands.
  std::string name = std::string(",XcvMonitor ") + monitor;
  PRINTER_DEFAULTSA access{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  if (!OpenPrinterA(&name[0], &h, &access)) {
    *error = GetLastError();
    return nullptr;
  }
  *error = 0;
  return h;
}

// XcvDataW is looked up at each call in winspool.drv, which is loaded because this module calls
// spooler functions directly. The result is the monitor's status, or the call's own error when
// XcvData itself fails.
DWORD Xcv(HANDLE h, const wchar_t* command, void* data, DWORD size) {
  auto xcv = reinterpret_cast<XcvDataWFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("winspool.drv"), "XcvDataW")));
  if (!xcv) return ERROR_PROC_NOT_FOUND;
  DWORD needed = 0, status = ERROR_INVALID_FUNCTION;
  if (!xcv(h, command, static_cast<BYTE*>(data), size, nullptr, 0, &needed, &status)) return GetLastError();
  return status;
}

// Returns 1 when a port of the name exists at the end, made now or before, else 0; success is
// judged by listing the ports again, not by the monitor's status.
int SetPort(const char* port, const char* ip, const char* community) {
  std::string name = Text(port), address = Text(ip);
  if (name.empty() || address.empty()) {
    kLog.Write("Create port: port name (%s) or address (%s) is empty", name.c_str(), address.c_str());
    return 0;
  }
  if (PortExists(name)) {
    kLog.Write("Port %s exists already", name.c_str());
    return 1;
  }
  DWORD error = 0;
  HANDLE h = OpenMonitor("Standard TCP/IP Port", &error);
  if (h) {
    PORT_DATA_1 data{};
    CopyWide(data.sztPortName, 64, Wide(name));
    data.dwVersion = 1;
    // RAW printing to TCP port 9100 with SNMP on and device index 1; the community falls back to
    // "public" when none is given.
    data.dwProtocol = 1;  // RAW
    data.cbSize = sizeof data;
    CopyWide(data.sztHostAddress, 49, Wide(address));
    CopyWide(data.sztSNMPCommunity, 33, Wide(community && *community ? community : "public"));
    data.dwPortNumber = 9100;
    data.dwSNMPEnabled = 1;
    data.dwSNMPDevIndex = 1;
    DWORD status = Xcv(h, L"AddPort", &data, sizeof data);
    ClosePrinter(h);
    if (status != ERROR_SUCCESS) kLog.WriteError(status, "Standard TCP/IP Port: AddPort %s (%s) failed", name.c_str(),
                                                 address.c_str());
    else kLog.Write("Standard TCP/IP Port: port %s for %s created", name.c_str(), address.c_str());
    return PortExists(name) ? 1 : 0;
  }
  // No Standard TCP/IP Port monitor (Wine has only Local Port): the queue still gets a port of the name.
  kLog.WriteError(error,
                  "Standard TCP/IP Port monitor not available: port %s for %s is added through the Local Port "
                  "monitor instead (print jobs do not reach the address through it)",
                  name.c_str(), address.c_str());
  h = OpenMonitor("Local Port", &error);
  if (!h) {
    kLog.WriteError(error, "Local Port monitor not available: port %s not created", name.c_str());
    return 0;
  }
  std::wstring w = Wide(name);
  // The Local Port monitor's AddPort takes only the NUL-terminated wide name, its size counting
  // the NUL.
  DWORD status = Xcv(h, L"AddPort", &w[0], static_cast<DWORD>((w.size() + 1) * sizeof(WCHAR)));
  ClosePrinter(h);
  if (status != ERROR_SUCCESS) kLog.WriteError(status, "Local Port: AddPort %s failed", name.c_str());
  return PortExists(name) ? 1 : 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Kept so that ReadSettings can find the folder of this module.
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

// Returns the number of printers that answered and calls callback once for each, in target order,
// with name, device ID, MAC, the address text and an empty last argument.
int MODULE_CALL SnmpDiscoveryAdv(PFN_SnmpDiscoveryCallback callback, const char* community) {
  if (!callback) return 0;
  try {
    const char* comm = community && *community ? community : "public";
    Settings settings = ReadSettings();
    net_rules::TargetList targets = net_rules::ParseTargets(settings.targets.c_str());
    kLog.Write("SNMP discovery: settings (%s), %u targets, port %d, timeout %lu ms", settings.file.c_str(),
               static_cast<unsigned>(targets.addresses.size()), settings.port, settings.timeoutMs);
    if (targets.dropped)
      kLog.Write("SNMP discovery: the target list is cut at %u addresses (%llu more left out)",
                 static_cast<unsigned>(net_rules::kMaxTargets), static_cast<unsigned long long>(targets.dropped));
    if (targets.bad) kLog.Write("SNMP discovery: %u target entries are not addresses or ranges and are skipped",
                                static_cast<unsigned>(targets.bad));
    if (targets.addresses.empty()) {
      kLog.Write("SNMP discovery: no targets configured, nothing searched (the module never broadcasts)");
      return 0;
    }
    std::vector<Found> found;
    // Discovery always asks with publicOid false; only MyGetPrinterDescAdv lets the caller choose.
    Sweep(settings, targets.addresses, comm, false, &found);
    int count = 0;
    for (size_t i = 0; i < found.size(); ++i) {
      if (!found[i].answered) continue;
      char ip[32];
      net_rules::FormatIpv4(targets.addresses[i], ip, sizeof ip);
      ++count;
      callback(found[i].name.c_str(), found[i].deviceId.c_str(), found[i].mac.c_str(), ip, "");
    }
    kLog.Write("SNMP discovery: %d printers answered", count);
    return count;
  } catch (...) {
    kLog.Write("SNMP discovery failed (out of memory)");
    return 0;
  }
}

int MODULE_CALL SnmpDiscovery(PFN_SnmpDiscoveryCallback callback) { return SnmpDiscoveryAdv(callback, "public"); }

// Returns 0 with the device ID copied, 1 for no answer, 2 for an answer without a device ID, and
// 4096 for a null buffer, an address that is not IPv4, or an exception. deviceId must hold
// module_api::kDeviceIdSize bytes.
int MODULE_CALL MyGetPrinterDescAdv(const char* address, char* deviceId, int publicOid, const char* community) {
  if (!deviceId) return 4096;
  deviceId[0] = 0;
  try {
    uint32_t ip = 0;
    if (!AddressOf(address, &ip)) {
      kLog.Write("Device ID: (%s) is not an IPv4 address", Text(address).c_str());
      return 4096;
    }
    Settings settings = ReadSettings();
    std::vector<Found> found;
    // A one-target sweep, using the configured port, timeout and retries.
    Sweep(settings, std::vector<uint32_t>{ip}, community && *community ? community : "public", publicOid != 0, &found);
    if (found.empty() || !found[0].answered) {
      kLog.Write("Device ID: no answer from %s", Text(address).c_str());
      return 1;
    }
    if (found[0].deviceId.empty()) {
      kLog.Write("Device ID: %s answered without a device ID", Text(address).c_str());
      return 2;
    }
    bounded::Copy(deviceId, module_api::kDeviceIdSize, found[0].deviceId.c_str());
    return 0;
  } catch (...) {
    return 4096;
  }
}

int MODULE_CALL MyGetPrinterDesc(const char* address, char* deviceId, int flag) {
  return MyGetPrinterDescAdv(address, deviceId, flag, "public");
}

// IPX is not offered: no address.
int MODULE_CALL MyGetIPXAdv(const char* ip, char* ipx, const char* community) {
  // Returns 0 with an empty IPX text when a buffer is given.
  if (ipx) ipx[0] = 0;
  return 0;
}
int MODULE_CALL MyGetIPX(const char* ip, char* ipx) { return MyGetIPXAdv(ip, ipx, "public"); }

int MODULE_CALL MySetNetworkPortAdv(const char* port, const char* ip, const char* thirdAddress, const char* ipx,
                                    const char* monitor, const char* names, const char* mutexName, int standardMonitor,
                                    const char* community) {
  // Exceptions from SetPort end in 0, so none crosses the exported boundary.
  try {
    return SetPort(port, ip, community);
  } catch (...) {
    return 0;
  }
}

int MODULE_CALL MySetNetworkPortEx(const char* port, const char* ip, const char* thirdAddress, const char* ipx,
                                   const char* monitor, const char* names, const char* mutexName,
                                   int standardMonitor) {
  return MySetNetworkPortAdv(port, ip, thirdAddress, ipx, monitor, names, mutexName, standardMonitor, "public");
}

// Tries the Standard TCP/IP monitor first and the Local Port monitor only when the port is still
// listed; the result is 1 only when the port no longer exists, whatever the monitors reported.
int MODULE_CALL MyDelNetworkPort(const char* port, const char* mutexName, int standardMonitor) {
  try {
    std::string name = Text(port);
    if (name.empty() || !PortExists(name)) {
      kLog.Write("Delete port: %s does not exist", name.c_str());
      return 0;
    }
    DWORD error = 0;
    HANDLE h = OpenMonitor("Standard TCP/IP Port", &error);
    if (h) {
      DELETE_PORT_DATA_1 data{};
      CopyWide(data.psztPortName, 64, Wide(name));
      data.dwVersion = 1;
      Xcv(h, L"DeletePort", &data, sizeof data);
      ClosePrinter(h);
    }
    if (PortExists(name) && (h = OpenMonitor("Local Port", &error)) != nullptr) {
      std::wstring w = Wide(name);
      DWORD status = Xcv(h, L"DeletePort", &w[0], static_cast<DWORD>((w.size() + 1) * sizeof(WCHAR)));
      ClosePrinter(h);
      if (status != ERROR_SUCCESS) kLog.WriteError(status, "Local Port: DeletePort %s failed", name.c_str());
    }
    bool gone = !PortExists(name);
    kLog.Write("Delete port %s: %s", name.c_str(), gone ? "deleted" : "still there");
    return gone ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
