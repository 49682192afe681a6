// CNetPrinterSearch: the network side of setup. Reads the model's network configuration and messages,
// finds printers (SNMP discovery through the network manager module, the IP-setting module's list, and
// printers attached locally), resolves host names, checks that the printer at an address is of the model,
// creates TCP/IP ports and records them, connects shared (UNC) printers through a local port, sets a
// printer's IP address and stops the firewall around searches.
//
// One object, owned by the application. Searches run on the network pages' search thread while the page
// waits; the lists are read only after the thread has ended. The port and UNC operations run on the
// user-interface thread. Every operation catches failures, logs them and reports false; nothing here ends
// the program.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net_rules.h"

class CEnvironment;
class CLog;
class CMyPrinter;
class CModuleTable;
class CUtl;

using net_rules::NET_PRINTER;

// What the network side needs from above: message boxes and the copy command.
class INetSearchHost {
 public:
  // Shows text in a message box (caption: the program name; owner: the wizard window) of type (MB_ICONWARNING,
  // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, MB_OKCANCEL, ...) and returns the button (IDOK, IDYES, ...).
  // A run without windows shows nothing and answers IDOK / IDYES: the run asked for that printer itself.
  virtual int NetMessageBox(const char* text, UINT type) = 0;
  // Runs CT_COPY_FILE with the section; true on success.
  virtual bool RunCopyFileCommand(const char* section) = 0;

 protected:
  ~INetSearchHost() = default;
};

class CNetPrinterSearch {
 public:
  static constexpr size_t kText = 16384;
  static constexpr size_t kCommunity = 260;
  static constexpr size_t kHostName = 1025;

  // env, printers: the run's environment and printer table (not owned; they outlive this object). Starts
  // Winsock 2.2; the community is "public".
  CNetPrinterSearch(CEnvironment& env, CMyPrinter& printers);
  ~CNetPrinterSearch();
  CNetPrinterSearch(const CNetPrinterSearch&) = delete;
  CNetPrinterSearch& operator=(const CNetPrinterSearch&) = delete;

  // Message boxes and the copy command (null: none shown, nothing copied). Not owned.
  void SetHost(INetSearchHost* host) { m_host = host; }
  // The uninstall record that the port monitor's files copied into the system folder go into (not owned;
  // null: not recorded).
  void SetInstallRecord(CUtl* record) { m_history = record; }

  // Section NETWORK_PRINTER_INFO (or the given variant) of the settings file, variables expanded.
  void LoadNetworkConfig(const char* section = "NETWORK_PRINTER_INFO");
  // COMMON_MESSAGES of the configure file; a missing key gives "[COMMON_MESSAGES]\r\n<key>".
  void LoadNetMessages();

  // Ignored when empty; otherwise kept, cut to 259 characters.
  void SetCommunity(const char* community);
  const char* Community() const { return m_community; }

  // The found list (SNMP records first, then local printers): its total count; 0 after a failure.
  int SearchSnmpPrinter();
  // The IP-setting list: its count.
  int SearchPrinter();
  // Host name of an address into host[kHostName]: 0, 4096 (no name) or a Windows/Winsock error code.
  int MyGetHostName(const char* address, char* host);
  // 0 the printer matches, 3 it answers but does not match, else 1, 2 or 4096 of the network manager.
  int CheckIP(const char* ip, bool showErrors, bool quiet);
  // True when the port exists afterwards.
  bool CreateTcpIpPort(const char* portName, const char* ip, const char* thirdAddress);
  // True when the port was created (the printer at ip checked first; a mismatch asks the user).
  bool SetTcpIpPort(const char* ip, const char* portName, bool quiet);
  // True when a local port for the path exists and the user accepted the printer.
  bool ConnectUNC(const char* path);
  bool SetPrinterIP(const char* mac, const char* ip, const char* mask, const char* gateway);
  // Ports created by earlier runs ("<Installing>\Port": NumOfNetPort, NetPort_%d).
  void DeleteSavedPorts();
  void SavePort(const char* portName);
  // Stop (true) / start again (false) the firewall service; true when one was stopped.
  bool StopFirewall(bool stop);

  // The port "IP_<address>" for an address, as a run without pages needs it (the /P switch): configuration
  // and messages loaded, the printer checked quietly, the port created; true when the port exists.
  bool CreatePortForAddress(const char* address, std::string* portName);

  // Lists (read after a search has ended).
  const std::vector<NET_PRINTER>& Found() const { return m_found; }
  int SnmpCount() const { return m_snmpCount; }
  const std::vector<NET_PRINTER>& SetIpList() const { return m_setIp; }
  bool SupportedFound() const { return m_supportedFound; }
  const std::vector<std::string>& IdStrings() const { return m_ids; }
  // Configuration and messages.
  const char* NetMessage(const char* key) const;
  bool StandardMonitor() const { return m_standardMonitor; }
  const char* MonitorName() const { return m_monitorName.c_str(); }
  const char* MutexName() const { return m_mutexName.c_str(); }
  const char* LocalPrinterName() const { return m_localPrinterName.c_str(); }
  // The discovery callback's work (the module's callback lands here through the active search).
  void AddSnmpPrinter(const char* name, const char* deviceId, const char* mac, const char* ipv4, const char* ipv6);

 private:
  CLog& Log();
  CModuleTable& Modules();
  void CheckSameDevice();
  void SearchLocalPrinter();
  int Show(const char* key, const char* arg, UINT type);
  int CheckUNCPort(const char* path);
  bool AddLocalPort(const char* path);
  int AddNetworkConnection(const char* path);
  std::string SavedPortKey() const;

  CEnvironment& m_env;
  CMyPrinter& m_printers;
  INetSearchHost* m_host = nullptr;
  CUtl* m_history = nullptr;
  std::vector<NET_PRINTER> m_found;
  int m_snmpCount = 0;
  std::vector<NET_PRINTER> m_setIp;
  bool m_supportedFound = false;
  bool m_winsock = false;
  char m_community[kCommunity] = "public";
  std::vector<std::string> m_ids;
  bool m_standardMonitor = true;
  std::string m_monitorFile, m_monitorName, m_snmpFile, m_copyFile, m_mutexName = "PMSetupWizardMutex";
  std::string m_localPrinterName;
  std::vector<std::pair<std::string, std::string>> m_messages;
  size_t m_droppedFound = 0;
  std::unique_ptr<CModuleTable> m_noModules;
};
