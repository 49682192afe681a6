// The application object of setup: start-up (environment, single instance, administrator check, command
// line, silent and script runs, the wizard), the first idle moment, the Plug and Play watcher threads and
// the shutdown. It owns the log and the environment.
#pragma once
#include <windows.h>

#include <memory>

#include "commands/cmd_operator.h"
#include "env/environment.h"
#include "install/installed_items.h"
#include "install/uninstall_record.h"
#include "log/log.h"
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
  base::ScopedHandle m_stop;
  base::ScopedHandle m_thread;
};

class CSetupApp : public ui::IdleHandler {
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
  // Shutdown; the process exit code.
  int ExitInstance();
  // The whole run: InitInstance, the message loop with idle handling, ExitInstance.
  int Run(const char* commandLine);

  CLog& Log() { return m_log; }
  CWizard* Wizard() { return m_wizard.get(); }
  CEnvironment& Environment() { return m_env; }
  // The command engine (embedded in the wizard object, which serves as its host).
  CCmdOperator& Commands() { return m_wizard->Commands(); }
  int Mode() const { return m_mode; }
  bool Silent() const { return m_silent; }
  const char* StartSection() const { return m_startSection; }
  CPnPWatcher& ActivePnP() { return m_activePnp; }
  // The uninstall record of the run (null before the environment has started).
  CUtl* InstallRecord() { return m_installRecord.get(); }

 private:
  // Creates the log file and writes its header (before anything else is built).
  static CLog& StartLog(CLog& log);
  bool CheckSingleInstance();
  bool CheckAdministrator();
  bool FirstInstall();
  bool RunSilent();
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

  // Item engine steps (item definitions, item set, install run): until that engine exists each logs
  // that it is not there and fails.
  bool ItemsMeetMinimumRequirement();
  bool LoadItems();
  bool ItemsInstalled();
  bool InstallSelectedItems(const char* verb);
  // The files of the copy records under the installing key, recorded in the installing history.
  void CopyRecordedFiles();
  // Builds the uninstall record for the started environment and hands it, and the item set's answer to
  // "is anything installed", to the command engine and the pages.
  void WireInstallEngine();

  CLog m_log;
  CEnvironment m_env;
  // Declared before the wizard: the command engine and the pages use it until the wizard is gone.
  std::unique_ptr<CUtl> m_installRecord;
  // The item set's answer to "is anything installed" (not owned); null until the item set is built.
  IInstalledItems* m_installedItems = nullptr;
  std::unique_ptr<CWizard> m_wizard;
  std::unique_ptr<CBackgroundDlg> m_background;
  base::ScopedHandle m_mutex;
  int m_mode = kModeInstall;
  char m_startSection[MAX_PATH] = {};
  bool m_silent = false;
  bool m_portFromCommandLine = false;
  bool m_initialised = false;
  bool m_firstIdleDone = false;
  CPnPWatcher m_compressPnp;
  CPnPWatcher m_activePnp;
};
