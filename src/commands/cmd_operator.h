// CCmdOperator: the command engine. Executes one command record (a CT_... type and up to five text
// parameters) at a time on the user-interface thread: page navigation, program and document starts,
// command sections, registry edits, the print commands, the utility-module commands and the end of the
// program. The wizard window embeds one and hands it every WM_RUN_COMMAND record.
//
// The engine reaches the wizard through window messages to the host's wizard window (navigation 0x07FA,
// end of wait 0x07F8) and, where more is needed, through ICommandHost. Without a host the plain-Win32
// defaults of ICommandHost apply (no wizard window, no pages).
//
// Worker threads: the process wait of CT_EXE_FILE_WAIT / CT_EXE_FILE_ACTIVE (ends by sending 0x07F8) and
// the remote-install worker of CT_RUN_REMOTE_INSTALL. Everything else runs on the calling thread.
#pragma once
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/module_api.h"
#include "base/scoped_handle.h"
#include "commands/command_record.h"

class CEnvironment;
class CItem;
class CLog;
class CMyPrinter;
class CNetPrinterSearch;
class CProfileReader;
class CUtl;
class IInstalledItems;

// What the command engine needs from the wizard beyond its window messages. The wizard derives from it
// and overrides what it offers; each default is the plain-Win32 behaviour of a program without a wizard.
class ICommandHost {
 public:
  virtual ~ICommandHost() = default;

  // The wizard main window: navigation messages go there, and it owns started programs and message
  // boxes. Default: none (null).
  virtual HWND WizardWindow() { return nullptr; }
  // CT_DO_MODAL: creates the page of that section as a modal dialog, runs it and destroys it. The
  // dialog's result, or -1 when no page could be created. Default: no page engine, -1.
  virtual int DoModal(const char* section) { return -1; }
  // The program's message dialog: text, caption, type (icon in type & 0xF0; buttons in type & 0x0F: 0 OK,
  // 4 Yes/No, 6 Resume/Exit, else OK/Cancel). Returns 1 for OK/Yes/Resume and 2 for Cancel/No/Exit.
  // Default: MessageBoxA owned by the wizard window (Resume/Exit shown as Retry/Cancel).
  virtual int ShowMessage(const char* text, const char* caption, UINT type);
  // Disables (false) or enables (true) the wizard window and the backdrop while a started program runs.
  // Default: EnableWindow of the wizard window.
  virtual void EnableWizard(bool enable);
  // Ends the user-interface message loop (CT_APP_TERMINATE). Default: PostQuitMessage(0).
  virtual void EndMessageLoop();
  // CT_SHOW_TOGGLE: toggles the visibility of the named object on the current page; false when there is
  // no such object. Default: no pages, false.
  virtual bool ToggleObject(const char* objectName) { return false; }
  // CT_APP_TERMINATE in its cancel form, NETWORK option on, nothing installed: the network pages clean up.
  // Default: nothing.
  virtual void NetworkCleanup() {}
};

// The Plug and Play watcher threads of the application, which the install update stops and starts around
// the device refresh.
class IDeviceThreads {
 public:
  virtual void StopCompressPnP() = 0;
  virtual void StartActivePnP() = 0;

 protected:
  ~IDeviceThreads() = default;
};

// Section filter of the command file: SUPPORTED_OS / UNSUPPORTED_OS (against osString) and SUPPORTED_LANG /
// UNSUPPORTED_LANG (against langAbbr), comma-separated lists. True when the section applies.
bool SectionApplies(CProfileReader& commands, const char* section, const char* osString, const char* langAbbr);

class CCmdOperator {
 public:
  // Cancel confirmation forms (DLG_COMMON / CANCEL_TYPE of the configure file).
  enum CancelType { kCancelResumeExit = 0, kCancelOkCancel = 1, kCancelNull = 2 };
  // Command sections calling command sections deeper than this are refused (a section that calls itself
  // would otherwise never end).
  static constexpr int kMaxSectionDepth = 16;
  // Commands that one run of a command section may execute in all, nested sections included.
  static constexpr int kMaxSectionCommands = 10000;

  // env: the environment the commands work on (not owned; it outlives the engine). host: not owned; null:
  // the defaults.
  explicit CCmdOperator(CEnvironment& env, ICommandHost* host = nullptr);
  // Waits for a running remote-install worker (it calls into a module that goes at exit).
  ~CCmdOperator();
  CCmdOperator(const CCmdOperator&) = delete;
  CCmdOperator& operator=(const CCmdOperator&) = delete;

  void SetHost(ICommandHost* host) { m_host = host ? host : &m_defaultHost; }
  ICommandHost& Host() { return *m_host; }
  // The item set of the run (the item commands; whether anything is installed at the end); null: none.
  // Not owned.
  // The set also answers whether anything is installed (SetInstalledItems).
  void SetItems(CItem* items);
  // The run's printer table (install update, diagnosis, test page); null: none. Not owned.
  void SetPrinters(CMyPrinter* printers) { m_printers = printers; }
  // The watcher threads (install update); null: none. Not owned.
  void SetDeviceThreads(IDeviceThreads* threads) { m_deviceThreads = threads; }

  // Called once when the wizard is created: reads the cancel type from the configure file.
  void Prepare();
  CancelType GetCancelType() const { return m_cancelType; }

  // Executes one command record; true on success. A null record logs "Command Structure is invalid".
  bool Execute(const COMMAND_RECORD* record);
  // The same with the texts (null: empty).
  bool Execute(const char* type, const char* p1 = nullptr, const char* p2 = nullptr, const char* p3 = nullptr,
               const char* p4 = nullptr, const char* p5 = nullptr);
  // Runs the command section (configure file first, then the command file), line by line. False when
  // the section does not exist or a line failed.
  bool RunSection(const char* section);
  // An action text: a command line when it begins with "CT_", otherwise a page text for CT_OPEN_DLG.
  bool RunAction(const char* action);

  // Waits at most ms for the remote-install worker to end; true when none runs.
  bool WaitRemoteInstall(DWORD ms);

  // The uninstall record the commands write to and undo (not owned; it outlives the engine). Until one is
  // given, the engine makes its own for the environment's installing history at first use.
  void SetInstallRecord(CUtl* record) { m_history = record; }
  // The network side (CT_OPEN_WIRELESS makes the printer's port through it); not owned; null: none.
  void SetNetSearch(CNetPrinterSearch* search) { m_netSearch = search; }
  CUtl& InstallRecord();
  // The answer to "is anything installed" (the item set given by SetItems, or another); null until one is
  // handed over, and then the termination keeps the installed key and logs why.
  void SetInstalledItems(IInstalledItems* installed) { m_installed = installed; }
  IInstalledItems* InstalledItems() const { return m_installed; }
  // Records in the installing history: the shortcut file named by Shortcut_Path of the shortcut record
  // "<installing key>\Shortcut\<name>" (false when the record has none), and the destination folder as a
  // tree that belongs to the product. Called by the install update when a run completes.
  bool RecordShortcut(const char* shortcutName);
  bool RecordDestinationDir();

 private:
  struct Entry;
  static const Entry kCommands[];

  HWND Wizard();
  CLog& Log();
  const char* ProgramDisplayName();

  // Handlers: one per command type (the table in cmd_operator.cpp). Each gets the record.
  bool OpenDlg(const COMMAND_RECORD& c);
  bool DlgBack(const COMMAND_RECORD& c);
  bool DlgCancel(const COMMAND_RECORD& c);
  bool Nothing(const COMMAND_RECORD& c);
  bool AppTerminate(const COMMAND_RECORD& c);
  bool ExeNoWait(const COMMAND_RECORD& c);
  bool ExeWait(const COMMAND_RECORD& c);
  bool ExeActive(const COMMAND_RECORD& c);
  bool ExeAndTerminate(const COMMAND_RECORD& c);
  bool OpenFile(const COMMAND_RECORD& c);
  bool OpenUrl(const COMMAND_RECORD& c);
  bool OpenBrowse(const COMMAND_RECORD& c);
  bool Command(const COMMAND_RECORD& c);
  bool AddReg(const COMMAND_RECORD& c);
  bool DelReg(const COMMAND_RECORD& c);
  bool DoModal(const COMMAND_RECORD& c);
  bool SetInstType(const COMMAND_RECORD& c);
  bool SetSetupType(const COMMAND_RECORD& c);
  bool ChangeLang(const COMMAND_RECORD& c);
  bool SetRemoteInstall(const COMMAND_RECORD& c);
  bool RunRemoteInstall(const COMMAND_RECORD& c);
  bool PrintTestPage(const COMMAND_RECORD& c);
  bool PrintMetaTestPage(const COMMAND_RECORD& c);
  bool PrintPrnTestPage(const COMMAND_RECORD& c);
  bool StartPreventPnP(const COMMAND_RECORD& c);
  bool EndPreventPnP(const COMMAND_RECORD& c);
  bool RefreshSystem(const COMMAND_RECORD& c);
  bool RemoveHardwareDialog(const COMMAND_RECORD& c);
  bool RemoveDevice(const COMMAND_RECORD& c);
  bool Diagnose(const COMMAND_RECORD& c);
  bool ShowToggle(const COMMAND_RECORD& c);
  bool OpenManual(const COMMAND_RECORD& c);
  bool SetAltitude(const COMMAND_RECORD& c);

  // The item commands (cmd_items.cpp): the item set records its state; one item or not.
  bool WriteItemInfo(const COMMAND_RECORD& c);
  bool CheckItem(const COMMAND_RECORD& c);
  // Copy and delete sections (cmd_files.cpp).
  bool CopyFileSection(const COMMAND_RECORD& c);
  bool DeleteFileSection(const COMMAND_RECORD& c);
  // A copy (or delete) section: false when the section is missing or a line failed.
  bool FileSection(const char* section, bool copy);
  // What writing value name under key (root) adds to the machine, as history entries (kind, text): the
  // levels of the key that do not exist yet, top first, and the value when it is new. CT_ADDREG records
  // them once the write succeeded, so that removal takes what the run added and nothing that was there.
  std::vector<std::pair<int, std::string>> NewRegistryEntries(HKEY root, const char* key, const char* name);
  void RecordAdded(const std::vector<std::pair<int, std::string>>& added);
  // The install update, delete-all and printer queries (cmd_install.cpp).
  bool InstallUpdate(const COMMAND_RECORD& c);
  // CT_INSTALL_UPDATE step 1: MyCreateShortCut for each shortcut record whose section applies.
  bool CreateItemShortcuts();
  // The utility module reports a local port with a printer of this model.
  bool ModelPrinterPresent();
  bool DeleteAll(const COMMAND_RECORD& c);
  bool FindLocalPrinter(const COMMAND_RECORD& c);
  bool OpenTestPage(const COMMAND_RECORD& c);
  // CT_OPEN_WIRELESS (cmd_network.cpp).
  bool OpenWireless(const COMMAND_RECORD& c);
  // CT_APP_TERMINATE step 2 (cmd_files.cpp): when the item set reports that nothing is installed, the
  // network pages clean up (cancel form, NETWORK option), what the installed history lists is removed and
  // the installed key is deleted.
  void CleanUpWhenNothingInstalled(bool cancelForm);
  // The printer of this model that the install created, into out[size]; false when not known.
  bool InstalledPrinterName(char* out, size_t size);

  // The end of the program; cancelForm for the cancel confirmation.
  bool Terminate(bool cancelForm);
  // Starts p1 with arguments p2 (variables expanded, p1 resolved and required to exist). The process
  // handle, or an empty one on failure.
  base::ScopedHandle StartProgram(const char* program, const char* arguments);
  // The waiting forms: starts the program, disables the wizard and leaves a thread that sends 0x07F8
  // (foreground) when the program ends.
  bool StartAndWait(const COMMAND_RECORD& c, bool foreground);
  // A registry command section (CT_ADDREG / CT_DELREG).
  bool RegistrySection(const char* section, bool add);
  // The system's own test page for printer (empty: Default_Printer under the installing key).
  bool SystemTestPage(const char* printer);
  // After a print command: the module's result -1 means the system test page instead.
  bool PrintResult(int result, const char* printer);
  // Manufacturer and model joined without separator.
  void DeviceText(char* out, size_t size);

  CEnvironment& m_env;
  ICommandHost m_defaultHost;
  ICommandHost* m_host;
  CItem* m_items = nullptr;
  CancelType m_cancelType = kCancelResumeExit;
  int m_sectionDepth = 0;
  int m_sectionBudget = 0;  // commands left in the outermost section run (-1: exhausted and logged)
  base::ScopedHandle m_waitThread;    // the running process wait, if any
  base::ScopedHandle m_remoteThread;  // the remote-install worker, if any
  CUtl* m_history = nullptr;           // the uninstall record in use
  CNetPrinterSearch* m_netSearch = nullptr;  // the network side (ports for CT_OPEN_WIRELESS)
  std::unique_ptr<CUtl> m_ownHistory;  // made at first use when none was given
  IInstalledItems* m_installed = nullptr;
  CMyPrinter* m_printers = nullptr;
  IDeviceThreads* m_deviceThreads = nullptr;
};
