#include "printer/net_printer_search.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winnetwk.h>
#include <winspool.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "base/module_api.h"
#include "core/bounded.h"
#include "core/os_version.h"
#include "env/environment.h"
#include "install/copy_file.h"
#include "log/log.h"
#include "modhost/module_table.h"
#include "printer/my_printer.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "system/sysutil.h"

namespace {

const char kMessagesSection[] = "COMMON_MESSAGES";

// The search whose discovery is running: the module's callback has no context argument. One search runs at
// a time (the page waits for it).
std::atomic<CNetPrinterSearch*> g_discovering{nullptr};

int MODULE_CALL DiscoveryCallback(const char* name, const char* deviceId, const char* mac, const char* ipv4,
                                  const char* ipv6) {
  CNetPrinterSearch* search = g_discovering.load();
  if (search) search->AddSnmpPrinter(name, deviceId, mac, ipv4, ipv6);
  return 1;
}

const char* S(const char* s) { return s ? s : ""; }


}  // namespace

CNetPrinterSearch::CNetPrinterSearch(CEnvironment& env, CMyPrinter& printers) : m_env(env), m_printers(printers) {
  WSADATA data;
  m_winsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CNetPrinterSearch::~CNetPrinterSearch() {
  if (m_winsock) WSACleanup();
}

CLog& CNetPrinterSearch::Log() { return m_env.Log(); }

CModuleTable& CNetPrinterSearch::Modules() {
  if (m_env.Modules()) return *m_env.Modules();
  // Before the environment has loaded its modules: a table without modules answers every call with its
  // fallback.
  if (!m_noModules) m_noModules.reset(new CModuleTable(m_env));
  return *m_noModules;
}

void CNetPrinterSearch::LoadNetworkConfig(const char* section) {
  CProfileReader settings;
  settings.SetEnvironment(&m_env);
  settings.SetLog(&m_env.Log());
  std::string value;
  m_ids.clear();
  m_standardMonitor = true;
  m_monitorFile.clear();
  m_monitorName.clear();
  m_snmpFile.clear();
  m_copyFile.clear();
  m_mutexName.clear();
  m_localPrinterName = m_env.ProgramName();
  // Definitions (%NAME%) from the data file, messages (@NAME@) from the string file, as the other readers.
  if (!settings.Open(m_env.SettingsFile(), m_env.DataFile(), m_env.StringFile(), false)) {
    Log().Write("Network printer settings: (%s) cannot be read, defaults are used", m_env.SettingsFile());
    m_mutexName = "PMSetupWizardMutex";
    return;
  }
  std::unique_ptr<char[]> buf(new char[kText]);
  auto get = [&](const char* key, std::string* out) {
    out->clear();
    if (!settings.GetString(section, key, buf.get(), true)) return false;
    *out = buf.get();
    return true;
  };
  auto path = [&](std::string* text) {
    if (text->empty()) return;
    m_env.ResolvePath(text->c_str(), false, buf.get(), kText);
    *text = buf.get();
  };
  if (get("NET_ID_STRING", &value)) m_ids = net_rules::ParseIdStrings(value.c_str());
  char key[300];
  bounded::Format(key, sizeof key, "MONITOR_FILE_%s", m_env.OsString());
  get(key, &m_monitorFile);
  if (!m_monitorFile.empty()) {
    m_standardMonitor = false;
    path(&m_monitorFile);
    bounded::Format(key, sizeof key, "MONITOR_NAME_%s", m_env.OsString());
    if (!get(key, &m_monitorName) || m_monitorName.empty()) get("MONITOR_NAME", &m_monitorName);
    bounded::Format(key, sizeof key, "SNMP_FILE_%s", m_env.OsString());
    if (!get(key, &m_snmpFile) || m_snmpFile.empty()) get("SNMP_FILE", &m_snmpFile);
    path(&m_snmpFile);
    get("COPY_FILE", &m_copyFile);
    if (!get("NET_MUTEX_NAME", &m_mutexName) || m_mutexName.empty()) m_mutexName = "PMSetupWizardMutex";
  }
  if (get("LOCAL_PRINTER_NAME", &value) && !value.empty()) m_localPrinterName = value;
}

void CNetPrinterSearch::LoadNetMessages() {
  static const char* const kKeys[] = {"FIXED_UNC_ERROR",         "FIXED_IP_ERROR",          "FIXED_PRINT_NOT_MACHED",
                                      "FIXED_MONITOR_ERROR",     "FIXED_SETIP_CONFIRM_MSG", "FIXED_SETIP_SUCCESS_MSG",
                                      "FIXED_SETIP_FAIL_MSG",    "FIXED_FIREWALL_NOTIFY"};
  m_messages.clear();
  std::unique_ptr<char[]> buf(new char[kText]);
  for (const char* key : kKeys) {
    std::string text;
    if (m_env.ConfigReader().GetString(kMessagesSection, key, buf.get(), true))
      text = buf.get();
    else
      text = std::string("[COMMON_MESSAGES]\r\n") + key;
    m_messages.emplace_back(key, text);
  }
}

const char* CNetPrinterSearch::NetMessage(const char* key) const {
  for (const auto& m : m_messages)
    if (m.first == key) return m.second.c_str();
  return "";
}

int CNetPrinterSearch::Show(const char* key, const char* arg, UINT type) {
  std::string text = net_rules::FillMessage(NetMessage(key), {S(arg)});
  if (!m_host) {
    Log().Write("%s", text.c_str());
    return (type & MB_YESNO) ? IDYES : IDOK;
  }
  return m_host->NetMessageBox(text.c_str(), type);
}

void CNetPrinterSearch::SetCommunity(const char* community) {
  if (!community || !*community) return;
  bounded::Copy(m_community, community);
}

// ---- discovery ----

void CNetPrinterSearch::AddSnmpPrinter(const char* name, const char* deviceId, const char* mac, const char* ipv4,
                                       const char* ipv6) {
  try {
    if (!*S(ipv4) && !*S(ipv6)) {
      Log().Write("SNMP Discovery - No IP Address !! DeviceID:(%s), Mac:(%s)", S(deviceId), S(mac));
      return;
    }
    if (m_found.size() >= net_rules::kMaxFound) {
      if (m_droppedFound++ == 0)
        Log().Write("SNMP Discovery - the found list is full (%u printers): further printers are left out",
                    static_cast<unsigned>(net_rules::kMaxFound));
      return;
    }
    try {
      m_found.emplace_back();
      net_rules::FillNetworkRecord(&m_found.back(), S(name), S(deviceId), S(mac), S(ipv4), S(ipv6), m_ids);
    } catch (...) {
      Log().Write("Add Snmp Printer GPF !!!!!!");
      return;
    }
    if (*S(ipv4))
      Log().Write("SNMP Discovery(IPv4) - IP:(%s), DeviceID:(%s), Mac:(%s)", S(ipv4), S(deviceId), S(mac));
    else
      Log().Write("SNMP Discovery(IPv6) - IP:(%s), DeviceID:(%s), Mac:(%s)", S(ipv6), S(deviceId), S(mac));
  } catch (...) {
    Log().Write("SNMP Discovery Callback GPF !!!!!!");
  }
}

int CNetPrinterSearch::SearchSnmpPrinter() {
  bool stopped = false;
  try {
    m_supportedFound = false;
    m_found.clear();
    m_snmpCount = 0;
    m_droppedFound = 0;
    stopped = StopFirewall(true);
    Log().Write("Start SNMP Discovery ................");
    CNetPrinterSearch* expected = nullptr;
    if (!g_discovering.compare_exchange_strong(expected, this)) {
      Log().Write("SNMP Discovery is already running");
    } else {
      // The search thread's own copy: the page thread may set the community again meanwhile.
      char community[kCommunity];
      bounded::Copy(community, m_community);
      int result = Modules().SnmpDiscoveryAdv(DiscoveryCallback, community);
      g_discovering.store(nullptr);
      Log().Write("Result of SNMP Discovery : (%d) ", result);
    }
    m_snmpCount = static_cast<int>(m_found.size());
    Log().Write("SNMP Discovery : (%d) printers", m_snmpCount);
    if (m_snmpCount) {
      for (NET_PRINTER& rec : m_found) {
        if (!rec.supported) continue;
        m_supportedFound = true;
        char host[kHostName];
        if (rec.address[0] && MyGetHostName(rec.address, host) == 0) {
          bounded::Copy(rec.hostName, host);
          Log().Write("HostName[%s] = %s", rec.address, rec.hostName);
        } else {
          rec.hostName[0] = 0;
          if (rec.ipv6[0] && MyGetHostName(rec.ipv6, host) == 0) {
            bounded::Copy(rec.hostName, host);
            Log().Write("HostName[%s] = %s", rec.ipv6, rec.hostName);
          } else {
            rec.hostName[0] = 0;
          }
        }
      }
      CheckSameDevice();
    } else {
      Log().Write("There is no printer via SNMP Discovery... !!!!");
    }
    if (!m_env.IsRemoteInstall()) SearchLocalPrinter();
    if (stopped) StopFirewall(false);
    return static_cast<int>(m_found.size());
  } catch (...) {
    g_discovering.store(nullptr);
    Log().Write("GPF occurred in SearchSnmpPrinter");
    if (stopped) StopFirewall(false);
    return 0;
  }
}

void CNetPrinterSearch::CheckSameDevice() {
  try {
    net_rules::MergeSameDevices(
        m_found,
        [](void* ctx, size_t i, size_t j, const char* mac) {
          static_cast<CLog*>(ctx)->Write("Same Device - i:(%d), j:(%d), Mac:(%s)", static_cast<int>(i),
                                         static_cast<int>(j), mac);
        },
        &Log());
  } catch (...) {
    Log().Write("GPF in Check Same Device!!!");
  }
}

void CNetPrinterSearch::SearchLocalPrinter() {
  try {
    std::unique_ptr<char[]> ports(new char[module_api::kPortListSize]());
    DWORD count = 0;
    Modules().GetDevicePort(m_env.Manufacturer(), m_env.Model(), m_env.VidPid(), ports.get(),
                                   module_api::kPortListSize, &count);
    Log().Write("Num Of Local Printer = %d", static_cast<int>(count));
    std::vector<std::string> names =
        net_rules::SplitPortList(ports.get(), module_api::kPortListSize, static_cast<long>(static_cast<int>(count)));
    if (static_cast<int>(count) > 255) Log().Write("Num Of Local Printer (%d) is out of range: none is listed",
                                                   static_cast<int>(count));
    int i = 0;
    for (const std::string& port : names) {
      if (m_found.size() >= net_rules::kMaxFound) break;
      m_found.emplace_back();
      net_rules::FillLocalRecord(&m_found.back(), m_env.Manufacturer(), m_env.Model(), port.c_str());
      Log().Write("Found local port[%d]  = %s", i++, port.c_str());
    }
  } catch (...) {
    Log().Write("\r\n GPF occurred in Search Local Printer \r\n");
  }
}

int CNetPrinterSearch::SearchPrinter() {
  bool stopped = false;
  try {
    m_setIp.clear();
    stopped = StopFirewall(true);
    DWORD size = 0, count = 0;
    int result = Modules().GetNetPrinter(nullptr, &size, &count);
    if (result != 1 && count > 0) {
      if (count > net_rules::kMaxSetIpRecords)
        Log().Write("Set IP Printer list: %lu printers reported, the first %u are read", static_cast<unsigned long>(count),
                    static_cast<unsigned>(net_rules::kMaxSetIpRecords));
      size_t records = net_rules::SetIpBufferRecords(count);
      std::vector<BYTE> buf(records * net_rules::kSetIpRecordSize, 0);
      size = static_cast<DWORD>(buf.size());
      DWORD got = 0;
      if (Modules().GetNetPrinter(buf.data(), &size, &got) != 1) {
        Log().Write("Get Set IP Printer list success [%d]", static_cast<int>(got));
        size_t n = got < records ? got : records;
        if (n > net_rules::kMaxSetIpRecords) n = net_rules::kMaxSetIpRecords;
        for (size_t i = 0; i < n; ++i) {
          net_rules::SET_IP_RECORD r;
          net_rules::ReadSetIpRecord(buf.data() + i * net_rules::kSetIpRecordSize, &r);
          Log().Write(
              "Main ==> Printer %02d = %20s,(%02X%02X%02X%02X%02X%02X),(%3d.%3d.%3d.%3d),(%3d.%3d.%3d.%3d),(%3d,%3d,%3d,%3d)",
              static_cast<int>(i), r.name, r.mac[0], r.mac[1], r.mac[2], r.mac[3], r.mac[4], r.mac[5], r.ip[0], r.ip[1],
              r.ip[2], r.ip[3], r.mask[0], r.mask[1], r.mask[2], r.mask[3], r.gateway[0], r.gateway[1], r.gateway[2],
              r.gateway[3]);
          m_setIp.emplace_back();
          net_rules::FillSetIpRecord(&m_setIp.back(), r);
        }
      }
    }
    if (stopped) StopFirewall(false);
    return static_cast<int>(m_setIp.size());
  } catch (...) {
    Log().Write("\r\n GPF occurred in Search Network Printer \r\n");
    m_setIp.clear();
    if (stopped) StopFirewall(false);
    return 0;
  }
}

// ---- host names ----

int CNetPrinterSearch::MyGetHostName(const char* address, char* host) {
  if (host) host[0] = 0;
  if (!m_winsock) {
    Log().Write("WSAStartup fail!!!");
    return 4096;
  }
  if (!address || !*address || !host) return 4096;
  HMODULE ws = LoadLibraryA("Ws2_32.dll");
  if (!ws) {
    DWORD error = GetLastError();
    Log().Write("Fail LoadLibrary : Ws2_32.dll   !!!!");
    return static_cast<int>(error);
  }
  typedef int(WSAAPI * GetAddrInfoFn)(const char*, const char*, const addrinfo*, addrinfo**);
  typedef void(WSAAPI * FreeAddrInfoFn)(addrinfo*);
  typedef int(WSAAPI * GetNameInfoFn)(const sockaddr*, socklen_t, char*, DWORD, char*, DWORD, int);
  auto getAddrInfo = reinterpret_cast<GetAddrInfoFn>(reinterpret_cast<void*>(GetProcAddress(ws, "getaddrinfo")));
  auto freeAddrInfo = reinterpret_cast<FreeAddrInfoFn>(reinterpret_cast<void*>(GetProcAddress(ws, "freeaddrinfo")));
  auto getNameInfo = reinterpret_cast<GetNameInfoFn>(reinterpret_cast<void*>(GetProcAddress(ws, "getnameinfo")));
  int result = 4096;
  addrinfo* list = nullptr;
  try {
    if (getAddrInfo && freeAddrInfo && getNameInfo) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      hints.ai_protocol = IPPROTO_TCP;
      hints.ai_flags = AI_NUMERICHOST;  // an address, never a name to look up
      bool v6 = false;
      int rc = getAddrInfo(address, nullptr, &hints, &list);
      if (rc != 0) {
        hints.ai_family = AF_INET6;
        rc = getAddrInfo(address, nullptr, &hints, &list);
        v6 = true;
      }
      if (rc != 0) {
        result = WSAGetLastError() ? WSAGetLastError() : rc;
      } else {
        char name[kHostName] = {};
        result = 4096;
        if (getNameInfo(list->ai_addr, static_cast<socklen_t>(list->ai_addrlen), name, sizeof name, nullptr, 0,
                        NI_NAMEREQD) == 0) {
          addrinfo* check = nullptr;
          addrinfo hints2{};
          hints2.ai_family = AF_UNSPEC;
          if (getAddrInfo(name, nullptr, &hints2, &check) == 0) {
            bounded::Copy(host, kHostName, name);
            Log().Write(v6 ? "Success Get Host Name(IPv6) - IP:(%s) , HostName:(%s) "
                           : "Success Get Host Name(IPv4) - IP:(%s) , HostName:(%s) ",
                        address, host);
            result = 0;
            freeAddrInfo(check);
          }
        }
      }
      Log().WriteError(static_cast<DWORD>(result), "MyGetHostName");
      Log().Write("Warning in MyGetHostName !!!");
    } else {
      typedef unsigned long(WSAAPI * InetAddrFn)(const char*);
      typedef hostent*(WSAAPI * GetHostByAddrFn)(const char*, int, int);
      auto inetAddr = reinterpret_cast<InetAddrFn>(reinterpret_cast<void*>(GetProcAddress(ws, "inet_addr")));
      auto byAddr = reinterpret_cast<GetHostByAddrFn>(reinterpret_cast<void*>(GetProcAddress(ws, "gethostbyaddr")));
      unsigned long a = inetAddr ? inetAddr(address) : INADDR_NONE;
      if (a != INADDR_NONE && byAddr) {
        hostent* h = byAddr(reinterpret_cast<const char*>(&a), 4, AF_INET);
        if (h && h->h_name) {
          bounded::Copy(host, kHostName, h->h_name);
          Log().Write("Success Get Host Name : (%s)", host);
          result = 0;
        }
      }
    }
  } catch (...) {
    Log().Write("GPF in MyGetHostName !!!");
    result = 4096;
  }
  if (list && freeAddrInfo) freeAddrInfo(list);
  FreeLibrary(ws);
  return result;
}

// ---- checking and ports ----

int CNetPrinterSearch::CheckIP(const char* ip, bool showErrors, bool quiet) {
  std::unique_ptr<char[]> id(new char[module_api::kDeviceIdSize]());
  int result = Modules().MyGetPrinterDescAdv(S(ip), id.get(), module_api::kDeviceIdSize,
                                                    m_env.Options().usePublicOid ? 1 : 0, m_community);
  if (result == 0) {
    Log().Write("Check IP ==> %s", id.get());
    const char* missing = net_rules::MissingIdString(id.get(), m_ids);
    if (missing) {
      Log().Write("This IP is mismatched with %s", missing);
      return 3;
    }
    return 0;
  }
  if (showErrors) {
    if (!quiet) Show("FIXED_IP_ERROR", ip, MB_ICONWARNING | MB_OK);
    Log().WriteError(static_cast<DWORD>(result), "Check IP Error (%s)", S(ip));
  } else {
    Log().Write("Check IP ==> fail (%d)", result);
  }
  return result;
}

bool CNetPrinterSearch::CreateTcpIpPort(const char* portName, const char* ip, const char* thirdAddress) {
  if (!portName || !*portName || !ip || !*ip) {
    Log().Write("Create TCP/IP Port Error (%s)", S(ip));
    return false;
  }
  try {
    // The monitor's files first.
    if (!m_copyFile.empty() && m_host) {
      const char* p = m_copyFile.c_str();
      for (int guard = 0; *p && guard < 256; ++guard) {
        const char* end = strchr(p, ',');
        std::string section(p, end ? static_cast<size_t>(end - p) : strlen(p));
        size_t b = section.find_first_not_of(" \t"), e = section.find_last_not_of(" \t");
        if (b != std::string::npos) m_host->RunCopyFileCommand(section.substr(b, e - b + 1).c_str());
        if (!end) break;
        p = end + 1;
      }
    }
    CCopyFile copier(Log(), m_history);
    for (const std::string* file : {&m_monitorFile, &m_snmpFile}) {
      if (file->empty()) continue;
      const char* base = strrchr(file->c_str(), '\\');
      std::string dest = std::string(m_env.SystemDir()) + "\\" + (base ? base + 1 : file->c_str());
      copier.CopyOneFile(file->c_str(), dest.c_str(), m_history != nullptr);
    }
    DeleteSavedPorts();
    char ipx[module_api::kIpxAddressSize] = {};
    std::string third = S(thirdAddress);
    if (m_env.Options().useIpx) {
      if (!Modules().MyGetIPXAdv(ip, ipx, sizeof ipx, m_community))
        Log().Write("Get IPX address with IP(%s) fail!!!", ip);
    } else {
      third.clear();
      ipx[0] = 0;
    }
    char names[3 * module_api::kPortNameSize] = {};
    auto baseName = [](const std::string& path) {
      const char* b = strrchr(path.c_str(), '\\');
      return std::string(b ? b + 1 : path.c_str());
    };
    bounded::Copy(names, module_api::kPortNameSize, baseName(m_monitorFile).c_str());
    bounded::Copy(names + module_api::kPortNameSize, module_api::kPortNameSize, ipx);
    bounded::Copy(names + 2 * module_api::kPortNameSize, module_api::kPortNameSize, baseName(m_snmpFile).c_str());
    int ok = Modules().MySetNetworkPortAdv(portName, ip, third.c_str(), ipx, m_monitorName.c_str(), names,
                                                  m_mutexName.c_str(), m_standardMonitor ? 1 : 0, m_community);
    if (ok) {
      SavePort(portName);
      return true;
    }
    Show("FIXED_MONITOR_ERROR", portName, MB_ICONWARNING | MB_OK);
    Log().Write("Create TCP/IP Port Error (%s)", ip);
    return false;
  } catch (...) {
    Log().Write("Create TCP/IP Port Error (%s)", ip);
    return false;
  }
}

bool CNetPrinterSearch::SetTcpIpPort(const char* ip, const char* portName, bool quiet) {
  if (!ip || !*ip) {
    if (!quiet) Show("FIXED_IP_ERROR", "", MB_ICONWARNING | MB_OK);
    Log().Write("Set TCP/IP .. IP is empty!!");
    return false;
  }
  int result = CheckIP(ip, true, quiet);
  if (result == 0) return CreateTcpIpPort(portName, ip, "");
  if (result == 3) {
    bool create = true;
    if (*NetMessage("FIXED_PRINT_NOT_MACHED"))
      create = Show("FIXED_PRINT_NOT_MACHED", ip, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    Log().WriteError(3, "[%s] IP is not matched with this printer driver", ip);
    return create && CreateTcpIpPort(portName, ip, "");
  }
  return false;
}

bool CNetPrinterSearch::CreatePortForAddress(const char* address, std::string* portName) {
  LoadNetworkConfig();
  LoadNetMessages();
  std::string port = net_rules::TcpIpPortName(address);
  if (portName) *portName = port;
  return SetTcpIpPort(address, port.c_str(), true);
}

// ---- saved ports ----

std::string CNetPrinterSearch::SavedPortKey() const { return std::string(m_env.InstallingKey()) + "\\Port"; }

void CNetPrinterSearch::SavePort(const char* portName) {
  std::string key = SavedPortKey();
  DWORD count = 0;
  if (CRegistry::GetValue(key.c_str(), "NumOfNetPort", &count) != ERROR_SUCCESS) count = 0;
  if (count >= net_rules::kMaxSavedPorts) {
    Log().Write("Saved network ports: NumOfNetPort (%lu) is out of range, port %s is not recorded",
                static_cast<unsigned long>(count), S(portName));
    return;
  }
  char name[32];
  bounded::Format(name, sizeof name, "NetPort_%lu", static_cast<unsigned long>(count));
  CRegistry::SetValue(key.c_str(), name, S(portName));
  CRegistry::SetValue(key.c_str(), "NumOfNetPort", count + 1);
}

void CNetPrinterSearch::DeleteSavedPorts() {
  std::string key = SavedPortKey();
  DWORD count = 0;
  if (CRegistry::GetValue(key.c_str(), "NumOfNetPort", &count) != ERROR_SUCCESS) return;
  if (count > net_rules::kMaxSavedPorts) {
    Log().Write("Saved network ports: NumOfNetPort (%lu) is out of range, the first %u are read",
                static_cast<unsigned long>(count), net_rules::kMaxSavedPorts);
    count = net_rules::kMaxSavedPorts;
  }
  std::unique_ptr<char[]> port(new char[kText]);
  for (DWORD i = 0; i < count; ++i) {
    char name[32];
    bounded::Format(name, sizeof name, "NetPort_%lu", static_cast<unsigned long>(i));
    port[0] = 0;
    if (CRegistry::GetValue(key.c_str(), name, port.get(), HKEY_LOCAL_MACHINE, kText) != ERROR_SUCCESS || !port[0])
      continue;
    Modules().MyDelNetworkPort(port.get(), m_mutexName.c_str(), m_standardMonitor ? 1 : 0);
  }
}

// ---- shared printers ----

int CNetPrinterSearch::AddNetworkConnection(const char* path) {
  typedef DWORD(WINAPI * Connect3Fn)(HWND, LPNETRESOURCEA, LPCSTR, LPCSTR, DWORD);
  HMODULE mpr = LoadLibraryA("mpr.dll");
  auto connect = mpr ? reinterpret_cast<Connect3Fn>(reinterpret_cast<void*>(GetProcAddress(mpr, "WNetAddConnection3A")))
                     : nullptr;
  DWORD rc = ERROR_PROC_NOT_FOUND;
  if (connect) {
    NETRESOURCEA res{};
    res.dwScope = RESOURCE_GLOBALNET;
    res.dwType = RESOURCETYPE_PRINT;
    res.dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
    res.dwUsage = RESOURCEUSAGE_CONNECTABLE;
    std::string remote = path;
    res.lpRemoteName = &remote[0];
    rc = connect(nullptr, &res, nullptr, nullptr, CONNECT_INTERACTIVE | CONNECT_UPDATE_PROFILE);
  }
  if (mpr) FreeLibrary(mpr);
  if (rc == 0) return 0;
  if (rc == ERROR_ALREADY_ASSIGNED) return 1;
  Log().WriteError(rc, "Add Network Connection");
  return -1;
}

bool CNetPrinterSearch::AddLocalPort(const char* path) {
  int type = 0, family = 0;
  GetOsType(&type, &family);
  std::wstring wide;
  int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (n <= 0) return false;
  wide.assign(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
  HMODULE spool = LoadLibraryA("Winspool.drv");
  if (!spool) return false;
  bool ok = false;
  if (family == OS_FAMILY_NT4) {
    typedef BOOL(WINAPI * AddPortExWFn)(LPWSTR, DWORD, LPBYTE, LPWSTR);
    auto addPortEx = reinterpret_cast<AddPortExWFn>(reinterpret_cast<void*>(GetProcAddress(spool, "AddPortExW")));
    PORT_INFO_1W info{&wide[0]};
    wchar_t monitor[] = L"Local Port";
    ok = addPortEx && addPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&info), monitor);
    if (!ok && PortExists(path)) {
      Log().Write("(%s) is valid port", path);
      ok = true;
    }
  } else {
    typedef BOOL(WINAPI * XcvDataWFn)(HANDLE, LPCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);
    auto xcv = reinterpret_cast<XcvDataWFn>(reinterpret_cast<void*>(GetProcAddress(spool, "XcvDataW")));
    PRINTER_DEFAULTSA access{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    DWORD status = ERROR_INVALID_FUNCTION, needed = 0, error = 0;
    if (xcv && OpenPrinterA(const_cast<char*>(",XcvMonitor Local Port"), &h, &access)) {
      ok = xcv(h, L"AddPort", reinterpret_cast<BYTE*>(&wide[0]), static_cast<DWORD>(wide.size() * sizeof(wchar_t)),
               nullptr, 0, &needed, &status) &&
           status == ERROR_SUCCESS;
      error = GetLastError();
      ClosePrinter(h);
    } else {
      error = GetLastError();
    }
    Log().Write(ok ? "Add Local Port Success (%s) [%d] [%d]" : "Add Local Port fail (%s) [%d] [%d]", path,
                static_cast<int>(status), static_cast<int>(error));
  }
  FreeLibrary(spool);
  return ok;
}

int CNetPrinterSearch::CheckUNCPort(const char* path) {
  try {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA access{const_cast<char*>("RAW"), nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterA(const_cast<char*>(path), &h, &access)) {
      Log().WriteError(GetLastError(), "Open Printer(%s)", path);
      return 0;
    }
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1, 0);
    std::string driver;
    if (needed && GetPrinterA(h, 2, buf.data(), needed, &needed)) {
      auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
      driver = net_rules::NormalizeDriverName(info->pDriverName);
    }
    ClosePrinter(h);
    PRINTER_RECORD first;
    m_printers.GetPrinterRecord(0, &first);
    std::string own = net_rules::NormalizeDriverName(first.installedName.c_str());
    // The shared printer's driver (without its PDL suffix) must be part of ours.
    return (!driver.empty() && own.find(driver) != std::string::npos) ? 1 : 2;
  } catch (...) {
    Log().Write("\r\n !!!! GPF in CheckUNCPort !!!! \r\n");
    return 0;
  }
}

bool CNetPrinterSearch::ConnectUNC(const char* path) {
  try {
    if (!path || !*path) {
      Show("FIXED_UNC_ERROR", "", MB_ICONWARNING | MB_OK);
      return false;
    }
    int type = 0, family = 0;
    GetOsType(&type, &family);
    int connected = AddNetworkConnection(path);
    bool ok = connected >= 0;
    if (ok && connected == 0 && family != OS_FAMILY_WIN9X) ok = AddLocalPort(path);
    if (!ok) {
      Show("FIXED_UNC_ERROR", path, MB_ICONWARNING | MB_OK);
      return false;
    }
    int match = CheckUNCPort(path);
    if (match == 0) {
      Show("FIXED_UNC_ERROR", path, MB_ICONWARNING | MB_OK);
      return false;
    }
    if (match == 2 && *NetMessage("FIXED_PRINT_NOT_MACHED") &&
        Show("FIXED_PRINT_NOT_MACHED", path, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return false;
    DeleteSavedPorts();
    return true;
  } catch (...) {
    Log().Write("\r\n GPF occurred in ConnectUNC \r\n");
    return false;
  }
}

bool CNetPrinterSearch::SetPrinterIP(const char* mac, const char* ip, const char* mask, const char* gateway) {
  if (!*S(mac) || !*S(ip) || !*S(mask) || !*S(gateway)) return false;
  int rc = Modules().SetIP(ip, gateway, mask, mac);
  if (rc == 0) return true;
  Log().WriteError(static_cast<DWORD>(rc), "SetIP");
  return false;
}

// ---- firewall ----

bool CNetPrinterSearch::StopFirewall(bool stop) {
  int type = 0, family = 0;
  if (!GetOsType(&type, &family)) return false;
  const char* service = nullptr;
  if (type == OS_WINXP) service = "SharedAccess";
  else if (type == OS_NT6_WORKSTATION || type == OS_NT6_SERVER) service = "mpssvc";
  if (!service || !m_env.Options().stopFirewall) return false;
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!scm) return false;
  bool done = false;
  SC_HANDLE svc = OpenServiceA(scm, service, SERVICE_QUERY_STATUS | SERVICE_STOP | SERVICE_START);
  if (svc) {
    SERVICE_STATUS status{};
    if (stop) {
      if (QueryServiceStatus(svc, &status) && status.dwCurrentState == SERVICE_RUNNING)
        done = ControlService(svc, SERVICE_CONTROL_STOP, &status) != FALSE;
    } else {
      done = StartServiceA(svc, 0, nullptr) != FALSE;
    }
    CloseServiceHandle(svc);
  }
  CloseServiceHandle(scm);
  return done;
}
