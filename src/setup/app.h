// The application object of setup: start-up (environment, single instance, administrator check, command
// line, silent and script runs, the wizard), the first idle moment, the Plug and Play watcher threads and
// the shutdown. It owns the log, the environment and the item set, and hands the item set to the command
// engine, the result lists and the wizard.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "commands/cmd_operator.h"
#include "env/environment.h"
#include "install/install_run.h"
#include "install/item.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "printer/my_printer.h"
#include "printer/net_printer_search.h"
#include "ui/message_loop.h"
#include "wizard/wizard.h"

// Run modes (also the values of Setup_Type).
enum RunMode : int {
  kModeNone = 0,
  kModeInstall = 1,
  kModeUninstall = 2,
  kModeReinstall = 3,
  kModeReinstallLocal = 4,
  kModeReinstallCd = 5,
  kModeDeleteAll = 6,
  kModeScript = 7,
};

// Exit codes of setup (for deployment tools that run it silently on many PCs): 0 when the run did its work,
// otherwise the first failure of the run.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitStartFailed = 1,        // the data, configure, command or string file is missing or unreadable, or the
                               // product data does not make the installer's registry keys
  kExitAlreadyRunning = 2,     // another instance of the installer runs
  kExitNotAdministrator = 3,   // device installs need administrator rights
  kExitRequirement = 4,        // the system does not meet the minimum requirement
  kExitNoItem = 5,             // the items could not be loaded, or no item is valid on this system
  kExitItemFailed = 6,         // at least one item failed to install, reinstall or uninstall
  kExitUpdateFailed = 7,       // the items installed, the final update (shortcuts, records, printers) failed
  kExitUninstallFailed = 8,    // the silent uninstall (delete-all) failed
  kExitWizardFailed = 9,       // the wizard could not start (start section, pages, first page)
  kExitNotSilent = 10,         // /S with a run that cannot be silent (delete-all)
};

// A background thread that calls one utility-module function every 5000 ms while it runs ("Compress
// PnP" and "Active PnP"). Stop() wakes it at once and waits for it to end.
class CPnPWatcher {
 public:
  using Tick = int (CModuleTable::*)();
  CPnPWatcher(const char* name, Tick tick) : m_name(name), m_tick(tick) {}
  ~CPnPWatcher() { Stop(); }
  // False (and the error logged with the thread's creation-failure text) when the thread did not start.
  bool Start(CModuleTable* modules, CLog& log, const char* failureText);
  void Stop();
  bool Running() const { return m_thread.valid(); }

 private:
  static DWORD WINAPI Main(void* self);
  const char* m_name;
  Tick m_tick;
  CModuleTable* m_modules = nullptr;
  CLog* m_log = nullptr;
  base::ScopedHandle m_stop;
  base::ScopedHandle m_thread;
};

class CSetupApp : public ui::IdleHandler, private IItemCommands, private IDeviceThreads, private INetSearchHost {
 public:
  CSetupApp();
  ~CSetupApp();
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  // The start-up sequence with the arguments of the command line (without the program's own path).
  // False ends the process at once (silent runs end here too, after their work).
  bool InitInstance(const char* commandLine);
  // The same for the program described by start (its folder, its command line).
  bool InitInstance(const StartInfo& start);
  // Run mode chosen by the command line; applies /A, /L and /P on the way.
  int ParseCommandLine(const char* commandLine);
  // Chooses the start section for mode and writes Setup_Type; the final mode, 0 on failure.
  int SelectStartSection(int mode);
  // The run's facts under the installing key (the product identity too when full).
  void WriteInstallInfo(bool full);
  // Calls the pre-installer module with the run's command line.
  void RunPreInstaller(HWND window);
  // The first idle moment after InitInstance; then the loop's own idle work. True: call again.
  bool OnIdle(LONG count) override;
  // Shutdown; the process exit code (ExitCode).
  int ExitInstance();
  // The whole run: InitInstance, the message loop with idle handling, ExitInstance.
  int Run(const char* commandLine);

  CLog& Log() { return m_log; }
  CWizard* Wizard() { return m_wizard.get(); }
  CEnvironment& Environment() { return m_env; }
  CMyPrinter& Printers() { return m_printers; }
  // The network side (discovery, TCP/IP and shared-printer ports) of the run's printers.
  CNetPrinterSearch& NetSearch() { return m_netSearch; }
  CItem& Items() { return m_items; }
  // Loads the item set from ITEM_INFO; a product without that section has no items (true). False when the
  // list cannot be read.
  bool LoadItems(HWND progress = nullptr);
  // The command engine (embedded in the wizard object, which serves as its host).
  CCmdOperator& Commands() { return m_wizard->Commands(); }
  int Mode() const { return m_mode; }
  // The first failure of the run (kExitSuccess while there is none).
  int ExitCodeSoFar() const { return m_exitCode; }
  bool Silent() const { return m_silent; }
  const char* StartSection() const { return m_startSection; }
  CPnPWatcher& ActivePnP() { return m_activePnp; }
  // The uninstall record of the run (null before the environment has started).
  CUtl* InstallRecord() { return m_installRecord.get(); }

 private:
  // Records the run's failure (the first one counts) and returns false.
  bool Fail(ExitCode code) {
    if (m_exitCode == kExitSuccess) m_exitCode = code;
    return false;
  }
  // Creates the log file and writes its header (before anything else is built).
  static CLog& StartLog(CLog& log);
  // True when the command line holds /S (read before the environment, which may be what failed).
  static bool SilentSwitchGiven(const char* commandLine);
  // Tells the person why start-up failed (the file and the reason the environment noted).
  void ShowStartFailure();
  bool CheckSingleInstance();
  bool CheckAdministrator();
  bool FirstInstall();
  bool RunSilent();
  bool RunSilentMode();
  // The silent install / script install / silent uninstall frame.
  bool SilentInstall(bool script);
  bool SilentUninstall();
  void RunEndCommand();
  bool InitInteractive();
  bool InitWizard();
  // Calls the pre-installer on a worker thread while this thread keeps dispatching messages.
  void RunPreInstallerWorker();
  // Message text key of section SYSTEM_REQUIREMENT (data file, expanded) into out; false when absent.
  bool RequirementMessage(const char* key, char* out, size_t size);
  void MessageBoxProgram(const char* text, UINT type);
  bool PreviousInstallExists();

  // The item set reports installed items (start section choice).
  bool ItemsInstalled();
  // The script install's default printer: key "DEFAULT " of section INSTALL of the settings file.
  void ApplyScriptDefaultPrinter();
  // IItemCommands: the item set's commands go through the wizard's command engine.
  bool RunItemCommand(const char* type, const char* parameter) override;
  // The minimum requirement of the product (CSysRequirement; in a silent run its message goes to the log).
  bool ItemsMeetMinimumRequirement();
  // MyInstall for each selected item (the install run), the results applied at once; false when an item
  // failed (its failure recorded).
  bool InstallSelectedItems();
  // The port of /P: an address gives "IP_<address>" (the network port), any other text is the port name;
  // handed to every printer record.
  void ApplyCommandLinePort();
  void CreateNetworkPort(const char* port, const char* ip);
  // IDeviceThreads: the install update's device refresh.
  void StopCompressPnP() override;
  void StartActivePnP() override;
  // The files of the copy records under the installing key, recorded in the installing history.
  void CopyRecordedFiles();
  // Builds the uninstall record for the started environment and hands it, and the item set's answer to
  // "is anything installed", to the command engine and the pages.
  void WireInstallEngine();
  // The network pages and the device-connect page, and the network side's message boxes (app_network.cpp).
  void WireNetworkPages();
  int NetMessageBox(const char* text, UINT type) override;
  bool RunCopyFileCommand(const char* section) override;
  // The page classes of the pages users walk through, and the destination panel.
  void WirePages();
  // Whether the printer of the test page can be reached (the test-page page waits for it).
  bool DeviceConnected();

  CLog m_log;
  CEnvironment m_env;
  CItem m_items;
  CMyPrinter m_printers;  // the printer records the items create
  CNetPrinterSearch m_netSearch;  // found network printers and the ports made for them
  bool m_hasItems = false;  // the data file lists items (ITEM_INFO)
  // Declared before the wizard: the command engine and the pages use it until the wizard is gone.
  std::unique_ptr<CUtl> m_installRecord;
  std::unique_ptr<CWizard> m_wizard;
  std::unique_ptr<CBackgroundDlg> m_background;
  base::ScopedHandle m_mutex;
  int m_mode = kModeInstall;
  int m_exitCode = kExitSuccess;
  char m_startSection[MAX_PATH] = {};
  bool m_silent = false;
  bool m_portFromCommandLine = false;
  std::string m_printerIp;  // the address of /P, when it was one
  int m_itemsSucceeded = 0;
  bool m_initialised = false;
  bool m_firstIdleDone = false;
  CPnPWatcher m_compressPnp;
  CPnPWatcher m_activePnp;
};
