// CModuleTable: the external modules that setup loads at start-up by path and calls by exported name.
//
// Load reads the module keys of the data file (best variant of the section, then plain
// INSTALLER_FILE_INFO, then the built-in default), resolves each path against the setup folder with the
// existence check, loads the modules and keeps the paths that other parts need. Resolve binds every
// entry point by name. Each exported function has one call wrapper here: it logs the call, calls the
// module inside a fault guard and returns the module's result, or the function's fallback when the entry
// point is missing ("Call X ==> NULL") or the call faulted ("Call X() ==> GPF!!!!").
//
// The table is written only during start-up; afterwards the wrappers may be called from any thread and
// take no lock. The modules are released (FreeLibrary) when the table is destroyed.
#pragma once
#include <windows.h>

#include "base/module_api.h"
#include "base/scoped_handle.h"

class CLog;
class CProfileReader;

// What the module table needs from the installer environment (which owns the table).
struct IModuleHost {
  // Reader of the data file (module keys, variables expanded by the reader).
  virtual CProfileReader& DataReader() = 0;
  // Folder of the running program, without trailing backslash.
  virtual const char* SourceDir() const = 0;
  // Full path of a configured path (relative to the setup folder, $SRC_DIR$ replaced) into out[size];
  // with mustExist an unreadable file gives an empty result and the line "(%s) file does not exist.".
  virtual void ResolvePath(const char* path, bool mustExist, char* out, size_t size) = 0;
  // The run's log: loading failures and every module call are written to it.
  virtual CLog& Log() = 0;

 protected:
  ~IModuleHost() = default;
};

class CModuleTable {
 public:
  static constexpr size_t kPath = MAX_PATH;  // path buffers: 259 characters and the terminator

  enum Module {
    kInstaller,
    kUtility,
    kRemoteInstall,
    kDiagnosis,
    kTestPage,
    kNetworkManager,
    kResource,
    kPreInstaller,
    kSetIp,
    kWsp,
    kModuleCount
  };

  explicit CModuleTable(IModuleHost& host);
  ~CModuleTable();  // releases every loaded module
  CModuleTable(const CModuleTable&) = delete;
  CModuleTable& operator=(const CModuleTable&) = delete;

  // Reads every module key (in table order) from the best variant of section, then from the plain
  // INSTALLER_FILE_INFO, else its default; loads the modules and stores the paths. A module that is
  // missing or does not load is logged and left out. Called once.
  void Load(const char* section);
  // Binds every entry point of every loaded module by name; a missing name stays null (not logged).
  void Resolve();

  // Paths (empty when the file does not exist).
  const char* NetworkManagerPath() const { return m_netManPath; }
  const char* ResourcePath() const { return m_resourcePath; }
  const char* UninstallerPath() const { return m_uninstallerPath; }
  const char* OpenerPath() const { return m_openerPath; }
  const char* WspRootDir() const { return m_wspDir; }
  // Handle of a loaded module, null when it is not loaded.
  HMODULE Handle(Module m) const { return m_modules[m].get(); }
  // Entry point by exported name (null when missing or unknown).
  FARPROC EntryPoint(const char* name) const;

  // ---- Utility module ----
  // Ports (each NUL-terminated, one after another) into ports[portsSize]; *count: number of ports, -1 when
  // USB is not available. Names that do not fit are dropped from the list and the count. Fallback 0,
  // count 0.
  int GetDevicePort(const char* mfg, const char* mdl, const char* vidpid, char* ports, size_t portsSize,
                    DWORD* count);
  int StartPreventPnP(const char* mfgMdl);
  int EndPreventPnP(const char* mfgMdl);
  int RemoveHardwareWizardDialog();
  int MySetForegroundNHWdDialog();
  int SystemRefresh(const char* mfgMdl, const char* vidpid);
  int RemoveUnknownDev(const char* mfgMdl, const char* vidpid);
  int SaveFile(const char* regFile, const char* keyPath, int reserved);
  DWORD GetDiskFreeSpaceCV(const char* directory);
  // Nonzero: deviceId[size] holds the device ID (cut to size).
  int MyGetDeviceIDFromPort(const char* port, char* deviceId, size_t size);

  // ---- Installer module ----
  int MyInstall(int reserved, const char* root, const char* itemKey, int installed);
  int MyCreateShortCut(int reserved, const char* root, const char* shortcutKey);

  // ---- Diagnosis and test-page modules ----
  int Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidpid);
  int DiagnosisEx(const char* mfg, const char* printer, const char* mdl, const char* vidpid, int reserved);
  int PrintTestPage(const char* printer, const char* text, const char* url, const char* resourceModule,
                    const char* bitmap);
  int MetaTestPage(const char* printer, const char* metafile);
  int PrintPrnFile(const char* printer, const char* printFile);

  // ---- Network manager module ----
  int SnmpDiscoveryAdv(PFN_SnmpDiscoveryCallback callback, const char* community);
  int SnmpDiscovery(PFN_SnmpDiscoveryCallback callback);
  // 0: deviceId[size] holds the device ID.
  int MyGetPrinterDescAdv(const char* address, char* deviceId, size_t size, int publicOid, const char* community);
  int MyGetPrinterDesc(const char* address, char* deviceId, size_t size, int flag);
  // Nonzero: ipx[size] holds the IPX address.
  int MyGetIPXAdv(const char* ip, char* ipx, size_t size, const char* community);
  int MyGetIPX(const char* ip, char* ipx, size_t size);
  // names: three module_api::kPortNameSize-byte names one after another.
  int MySetNetworkPortAdv(const char* port, const char* ip, const char* thirdAddress, const char* ipx,
                          const char* monitor, const char* names, const char* mutexName, int standardMonitor,
                          const char* community);
  int MySetNetworkPortEx(const char* port, const char* ip, const char* thirdAddress, const char* ipx,
                         const char* monitor, const char* names, const char* mutexName, int standardMonitor);
  int MyDelNetworkPort(const char* port, const char* mutexName, int standardMonitor);

  // ---- IP-setting module ----
  int GetNetPrinter(BYTE* records, DWORD* size, DWORD* count);
  int SetIP(const char* ip, const char* gateway, const char* mask, const char* mac);

  // ---- Wireless set-up module ----
  // 0: ip[size] holds the printer's IP address.
  int WSP_Start(const char* rootDir, const char* mfg, const char* mdl, const char* langAbbr, int mode,
                const char* community, char* ip, size_t size);

  // ---- Remote-install module ----
  // computers: count names, each NUL-terminated, one after another. The result is not used; fallback 0.
  int DoRemoteInstall(HWND owner, const char* computers, int count, const char* user, const char* password,
                      const char* domain, const char* commandLine, const char* regFile, const char* programDir);

  // ---- Pre-installer module ----
  int Preinstall(const char* commandLine, HWND owner);

  // Entry points, in the order they are resolved (module by module, names in table order).
  enum Function {
    // utility
    fnGetDevicePort, fnStartPreventPnP, fnEndPreventPnP, fnRemoveHardwareWizardDialog,
    fnMySetForegroundNHWdDialog, fnSystemRefresh, fnSaveFile, fnRemoveUnknownDev, fnSystemRefreshOnly,
    fnGetDiskFreeSpaceCV, fnMyGetDeviceIDFromPort,
    // installer
    fnMyInstall, fnMyCreateShortCut,
    // remote install
    fnDoRemoteInstall, fnCheckRemoteAdmin, fnCheckLogonUser,
    // diagnosis
    fnDiagnosis, fnDiagnosisEx,
    // test page
    fnPrintTestPage, fnMetaTestPage, fnPrintPrnFile,
    // network manager
    fnSnmpDiscoveryAdv, fnSnmpDiscovery, fnMyGetPrinterDescAdv, fnMyGetPrinterDesc, fnMyGetIPXAdv, fnMyGetIPX,
    fnMySetNetworkPortAdv, fnMySetNetworkPortEx, fnMyDelNetworkPort, fnGetNetworkPrinter, fnMySetNetworkPort,
    fnMyDelNetworkMonitor, fnMyVerifyPrinter, fnGetNetworkPrinterAdv, fnMyVerifyPrinterAdv,
    // IP setting
    fnGetNetPrinter, fnSetIP, fnVerifyNetworkPrinter,
    // wireless set-up
    fnWSP_Start,
    // pre-installer
    fnPreinstall,
    kFunctionCount
  };
  FARPROC EntryPoint(Function f) const { return m_entries[f]; }

 private:
  template <class P>
  P Entry(Function f) const {
    return reinterpret_cast<P>(reinterpret_cast<void*>(m_entries[f]));
  }
  // Loads path (empty: the file is missing) as module m; a failure logs "Load <name> DLL fail (<configured>)".
  void LoadModule(Module m, const char* path, const char* configured, const char* name);

  IModuleHost& m_host;
  base::ScopedModule m_modules[kModuleCount];
  FARPROC m_entries[kFunctionCount] = {};
  char m_netManPath[kPath] = {};
  char m_resourcePath[kPath] = {};
  char m_uninstallerPath[kPath] = {};
  char m_openerPath[kPath] = {};
  char m_wspDir[kPath] = {};
};
