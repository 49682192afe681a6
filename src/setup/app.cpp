/*
 * Drives the whole installer process: the constructor builds the log, environment, item set,
 * printer table and wizard and binds them to one another, and InitInstance then runs the start
 * checks in a fixed order. A silent or script run does all its work inside InitInstance, which
 * then returns false. An interactive run creates the wizard and its pages so that Run can enter
 * the message loop. In both cases ExitInstance supplies the process result from m_exitCode. The
 * item set, printer table and install record are shared between the silent steps and the pages
 * built by the factories, and two CPnPWatcher threads call a CModuleTable member every
 * kWatcherPeriodMs until they are stopped.
 */
#include "setup/app.h"

#include <commctrl.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>

#include "modhost/module_table.h"
#include "core/bounded.h"
#include "install/copy_file.h"
#include "pages/copy_page.h"
#include "pages/init_window.h"
#include "pages/install_page.h"
#include "pages/custom_page.h"
#include "pages/dest_dir_panel.h"
#include "pages/final_pages.h"
#include "pages/set_printer_pages.h"
#include "pages/select_type_page.h"
#include "pages/sys_requirement.h"
#include "core/cmdline.h"
#include "core/os_version.h"
#include "core/profile_text.h"
#include "system/sysutil.h"
#include "registry/registry.h"

namespace {

// Delay between two watcher ticks; Stop waits for the thread for at most this period plus one
// second.
constexpr DWORD kWatcherPeriodMs = 5000;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Plug and Play watchers

bool CPnPWatcher::Start(CModuleTable* modules, CLog& log, const char* failureText) {
  // Starting a watcher that already runs returns true and keeps its earlier modules and log.
  if (m_thread.valid()) return true;
  m_modules = modules;
  m_log = &log;
  // A manual-reset event that starts unsignalled, so once Stop sets it, every later wait in Main
  // sees it.
  m_stop.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  DWORD id = 0;
  // The thread gets this watcher as its argument, so the watcher must be stopped before it is
  // destroyed, as the CSetupApp destructor does.
  m_thread.reset(CreateThread(nullptr, 0, &CPnPWatcher::Main, this, 0, &id));
  if (!m_thread.valid()) {
    log.WriteError(GetLastError(), "%s", failureText);
    return false;
  }
  return true;
}

void CPnPWatcher::Stop() {
  if (!m_thread.valid()) return;
  SetEvent(m_stop.get());
  // A bounded wait of 6000 ms; after it, both handles are released whether or not the thread has
  // returned.
  WaitForSingleObject(m_thread.get(), kWatcherPeriodMs + 1000);
  m_thread.reset();
  m_stop.reset();
}

DWORD WINAPI CPnPWatcher::Main(void* self) {
  auto* w = static_cast<CPnPWatcher*>(self);
  // The first tick runs at once and then one runs after each 5000 ms timeout; the loop ends as
  // soon as the wait returns anything but WAIT_TIMEOUT, such as the stop event being set.
  RunLoggingExceptions(*w->m_log, w->m_name, [w] {
    do {
      // m_tick is a CModuleTable member function pointer; with no module table the thread keeps
      // waiting but calls nothing.
      if (w->m_modules) (w->m_modules->*(w->m_tick))();
    } while (WaitForSingleObject(w->m_stop.get(), kWatcherPeriodMs) == WAIT_TIMEOUT);
  });
  return 0;
}

// ---------------------------------------------------------------------------------------------------

CSetupApp::CSetupApp()
    : m_env(StartLog(m_log)),
      m_items(m_env),
      m_printers(m_env),
      m_netSearch(m_env, m_printers),
      m_wizard(std::make_unique<CWizard>(m_env)),
      m_compressPnp("Compress PnP", &CModuleTable::RemoveHardwareWizardDialog),
      m_activePnp("Active PnP", &CModuleTable::MySetForegroundNHWdDialog) {
  BindOptionalFunctions();
  // The item set: its commands run on the wizard's engine; the engine, the result lists and the end
  // command of an uninstall ask it.
  m_items.SetCommands(this);
  m_items.SetPrinterTable(&m_printers);
  m_netSearch.SetHost(this);
  m_wizard->Commands().SetItems(&m_items);
  m_wizard->Commands().SetPrinters(&m_printers);
  m_wizard->Commands().SetDeviceThreads(this);
  // The lambda reads the selection each time it is called, not once at construction, so the lists
  // follow later changes to the item selection.
  m_wizard->Context().SetResultListSource([this] { return m_items.SelectedDisplayNames(); });
  m_wizard->SetInstalledItemsRemain([this] { return m_items.IsthereInstalledItem(); });
}

// Runs before any member is destroyed, so neither watcher thread is still calling into the module
// table while the members go away.
CSetupApp::~CSetupApp() {
  m_compressPnp.Stop();
  m_activePnp.Stop();
}

// Returns the log it was given so it can be handed to m_env's constructor in the initializer list,
// with the log file already created and headed.
CLog& CSetupApp::StartLog(CLog& log) {
  log.CreateLogFile(-1);
  log.WriteHeader();
  return log;
}

// False when the SYSTEM_REQUIREMENT entry is missing or empty, and callers then show nothing;
// CheckAdministrator even lets the run go on in that case.
bool CSetupApp::RequirementMessage(const char* key, char* out, size_t size) {
  char text[CProfileReader::kValueSize];
  if (!m_env.DataReader().GetString("SYSTEM_REQUIREMENT", key, text, true) || !text[0]) return false;
  bounded::Copy(out, size, text);
  return true;
}

void CSetupApp::MessageBoxProgram(const char* text, UINT type) {
  // Before the wizard exists or has a window, the box has no owner.
  MessageBoxA(m_wizard ? m_wizard->hwnd() : nullptr, text, m_env.ProgramName(), type);
}

bool CSetupApp::InitInstance(const char* commandLine) {
  return InitInstance(StartInfo::FromProcess(commandLine));
}

bool CSetupApp::InitInstance(const StartInfo& start) {
  const char* commandLine = start.commandLine;
  // 1. Controls used by the pages (the wizard object exists; its window comes later).
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&icc);
  // Loading this library registers the RichEdit 2.0 window class for any page that uses one.
  LoadLibraryA("riched20.dll");

  // 2. The environment.
  if (!m_env.InitEnvironment(start)) {
    m_log.Write("Initilize global variable fail");
    // With an S switch no box is shown, so a silent run that cannot start only logs the failure.
    if (!SilentSwitchGiven(commandLine)) ShowStartFailure();
    return Fail(kExitStartFailed);
  }
  // Both wirings come after InitEnvironment, since the install record reads the history key and
  // the 64-bit flag from the environment.
  WireInstallEngine();
  WirePages();
  // 3. One instance at a time.
  if (!CheckSingleInstance()) return Fail(kExitAlreadyRunning);
  // 4. Administrator rights.
  if (!CheckAdministrator()) return Fail(kExitNotAdministrator);
  // 5. The command line.
  m_mode = ParseCommandLine(commandLine);
  // 6. First install: minimum requirement, and the settings file may ask for a script install.
  if (m_mode == kModeInstall && FirstInstall()) {
    if (!ItemsMeetMinimumRequirement()) {
      m_log.Write("This system could not satisfy the installer Minimum Requirement!");
      return Fail(kExitRequirement);
    }
    if (FileExists(m_env.SettingsFile())) {
      char silent[16] = {};
      GetPrivateProfileStringA("INSTALL", "SILENT", "", silent, sizeof silent, m_env.SettingsFile());
      // Only the exact text 1 turns the run into a script install, and it also makes the run
      // silent so that step 7 carries it out.
      if (!strcmp(silent, "1")) {
        m_silent = true;
        m_mode = kModeScript;
      }
    }
  }
  // 7. Silent runs do their work here and end.
  if (m_silent) {
    RunSilent();
    // False even after a successful silent run, so Run skips the message loop and goes straight to
    // ExitInstance.
    return false;
  }
  // 8-12. The wizard.
  return InitInteractive();
}

bool CSetupApp::SilentSwitchGiven(const char* commandLine) {
  cmdline::Switch switches[64];
  size_t n = cmdline::Parse(commandLine, switches, 64);
  for (size_t i = 0; i < n; ++i)
    if (switches[i].letter == 'S') return true;
  return false;
}

void CSetupApp::ShowStartFailure() {
  // Nothing of the product is loaded yet (its texts may be what is missing): a plain system message box.
  char text[1400];
  const char* reason = m_env.StartFailure();
  // The reason is added after a blank line only when it is non-empty.
  bounded::Format(text, sizeof text, "Setup cannot start: it cannot read the files it needs.%s%s",
                  reason[0] ? "\r\n\r\n" : "", reason);
  MessageBoxA(nullptr, text, m_env.ProgramName(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

bool CSetupApp::CheckSingleInstance() {
  char name[MAX_PATH];
  bounded::Format(name, sizeof name, "%s Installer Program", m_env.ProgramName());
  // A named mutex called "<program name> Installer Program", created with initial ownership; the
  // same text is then used as a window class name to find the other instance.
  m_mutex.reset(CreateMutexA(nullptr, TRUE, name));
  // GetLastError is read straight after CreateMutexA: ERROR_ALREADY_EXISTS means another process
  // created the mutex first.
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
  m_mutex.reset();
  HWND other = FindWindowA(name, nullptr);
  if (!other) {
    m_log.Write("There is a previous running instance of this application, so it is terminated.");
    return false;
  }
  // The running instance is notified and the start goes on; without a window of that class the
  // start fails instead.
  SendMessageA(other, WM_ANOTHER_INSTANCE, 0, 0);
  return true;
}

bool CSetupApp::CheckAdministrator() {
  // Only device installs need administrator rights, and Windows 9x always passes.
  if (!m_env.Options().deviceInstall) return true;
  int type = 0, family = 0;
  if (GetOsType(&type, &family) && family == OS_FAMILY_WIN9X) return true;
  if (IsAdmin()) return true;
  char text[CProfileReader::kValueSize];
  if (!RequirementMessage("MSG_IS_NOT_ADMIN", text, sizeof text)) return true;
  MessageBoxProgram(text, MB_OK | MB_ICONSTOP);
  return false;
}

bool CSetupApp::FirstInstall() {
  char dest[MAX_PATH] = {};
  // Any read failure, whether of the key, the value, its type or its size, counts as a first
  // install.
  return CRegistry::GetValue(m_env.InstalledKey(), "Dest_Dir", dest, HKEY_LOCAL_MACHINE, sizeof dest) != 0;
}

// Switches are applied in order: the last of D, R and U decides the mode, so U followed by R gives
// kModeReinstall, while A, L, P and S take effect at once.
int CSetupApp::ParseCommandLine(const char* commandLine) {
  m_log.Write("Parameter : %s", commandLine ? commandLine : "");
  cmdline::Switch switches[64];
  size_t n = cmdline::Parse(commandLine, switches, 64);
  int mode = kModeInstall;
  for (size_t i = 0; i < n; ++i) {
    const cmdline::Switch& s = switches[i];
    switch (s.letter) {
      case 'A': m_env.SetDestination(s.argument); break;
      case 'D': mode = kModeDeleteAll; break;
      // The argument is converted by StringToDword and cut to a WORD language id.
      case 'L': m_env.SetLanguage(static_cast<WORD>(profile_text::StringToDword(s.argument)), false); break;
      case 'P':
        m_env.SetPrinterPort(s.argument);
        m_portFromCommandLine = true;
        break;
      case 'R': mode = kModeReinstall; break;
      case 'S': m_silent = true; break;
      case 'U': mode = kModeUninstall; break;
      default: break;
    }
  }
  return mode;
}

bool CSetupApp::PreviousInstallExists() {
  DWORD code = 0;
  // True only when LangCode exists as a REG_DWORD under the installed key.
  return CRegistry::GetValue(m_env.InstalledKey(), "LangCode", &code, HKEY_LOCAL_MACHINE, sizeof code) == 0;
}

int CSetupApp::SelectStartSection(int mode) {
  CProfileReader& config = m_env.ConfigReader();
  char found[CProfileReader::kSectionNameSize] = {};
  // The best variant of base into found; false when there is none.
  auto best = [&](const char* base) { return config.FindBestSection(base, found); };

  // An install over installed items becomes a reinstall only when a previous install is recorded,
  // maintenance is on and the product is not a network one.
  if (mode == kModeReinstall || (mode == kModeInstall && ItemsInstalled())) {
    if (PreviousInstallExists()) {
      m_env.SetInstalled(true);
      if (mode == kModeInstall && m_env.Options().maintenanceOn && !m_env.Options().network) mode = kModeReinstall;
    }
  }
  // Whether the program runs from a CD-ROM picks which of the two media sections is searched.
  bool fromCd = GetProgramDriveType() == DRIVE_CDROM;
  const char* reinstallMedia = fromCd ? "REINST_START_INFO_CD" : "REINST_START_INFO_LOCAL";
  int reinstallMediaMode = fromCd ? kModeReinstallCd : kModeReinstallLocal;

  int result = kModeNone;
  switch (mode) {
    case kModeReinstall:
      // The CD section answers only when running from a CD-ROM; the local one otherwise. Both give 5.
      if (best(reinstallMedia)) result = kModeReinstallCd;
      else if (best("REINST_START_INFO")) result = kModeReinstall;
      else if (best("UNINST_START_INFO")) result = kModeUninstall;
      else if (best("INSTALL_START_INFO")) result = kModeInstall;
      break;
    case kModeUninstall:
      if (best("UNINST_START_INFO")) result = kModeUninstall;
      else if (best("REINST_START_INFO")) result = kModeReinstall;
      else if (best(reinstallMedia)) result = reinstallMediaMode;
      else if (best("INSTALL_START_INFO")) result = kModeInstall;
      break;
    case kModeDeleteAll:
      if (best("DELETEALL_START_INFO")) result = kModeDeleteAll;
      else if (best("REINST_START_INFO")) result = kModeReinstall;
      else if (best("UNINST_START_INFO")) result = kModeUninstall;
      else if (best("INSTALL_START_INFO")) result = kModeInstall;
      break;
    default:
      if (best("INSTALL_START_INFO")) result = kModeInstall;
      break;
  }
  // With no section found, the start section is cleared and m_mode is left as it was.
  if (result == kModeNone) {
    m_startSection[0] = 0;
    m_log.Write("Start Section is [%s]", m_startSection);
    return kModeNone;
  }
  bounded::Copy(m_startSection, found);
  // The chosen mode is recorded as Setup_Type under the installing key.
  CRegistry::SetValue(m_env.InstallingKey(), "Setup_Type", static_cast<DWORD>(result), HKEY_LOCAL_MACHINE);
  // TALO given in the data file (on or off), or turned on by an item's driver.
  if (result == kModeInstall && (m_env.Options().taloPresent || m_env.Options().talo)) {
    char talo[MAX_PATH];
    bounded::Format(talo, sizeof talo, "%s.%s", m_startSection, "TALO");
    if (config.HasSection(talo)) bounded::Copy(m_startSection, talo);
  }
  // Later steps such as InitWizard read m_mode, so they see the mode chosen here, for example
  // reinstall in place of install.
  m_mode = result;
  m_log.Write("Start Section is [%s]", m_startSection);
  return result;
}

void CSetupApp::WriteInstallInfo(bool full) {
  // With mainOnly set nothing is recorded, not even the language or the destination.
  if (m_env.Options().mainOnly) return;
  const char* key = m_env.InstallingKey();
  const HKEY hklm = HKEY_LOCAL_MACHINE;
  if (full) {
    CRegistry::SetValue(key, "MFG", m_env.Manufacturer(), hklm);
    CRegistry::SetValue(key, "MDL", m_env.Model(), hklm);
    CRegistry::SetValue(key, "VIDPID", m_env.VidPid(), hklm);
    CRegistry::SetValue(key, "Printer_Port", m_env.PrinterPort(), hklm);
    CRegistry::SetValue(key, "Program_Name", m_env.ProgramName(), hklm);
  }
  CRegistry::SetValue(key, "LangCode", static_cast<DWORD>(m_env.OrgLanguageId()), hklm);
  CRegistry::SetValue(key, "LangAbbr", m_env.LanguageAbbr(), hklm);
  CRegistry::SetValue(key, "Dest_Dir", m_env.Destination(), hklm);
  CRegistry::SetValue(key, "Win_Dir", m_env.WindowsDir(), hklm);
  CRegistry::SetValue(key, "Temp_Dir", m_env.TempDir(), hklm);
  CRegistry::SetValue(key, "STR_FILE", m_env.StringFile(), hklm);
  int type = 0, family = 0;
  // OS_Ver is 1 on Windows 9x, 2 on NT4 or Win32s, 5 on 64-bit Windows and 4 otherwise.
  DWORD osVer = 4;
  if (GetOsType(&type, &family) && family == OS_FAMILY_WIN9X) osVer = 1;
  else if (family == OS_FAMILY_NT4 || family == OS_FAMILY_WIN32S) osVer = 2;
  else if (m_env.Is64BitWindows()) osVer = 5;
  CRegistry::SetValue(key, "OS_Ver", osVer, hklm);
}

void CSetupApp::RunPreInstaller(HWND window) {
  char command[CProfileReader::kValueSize];
  bounded::Format(command, sizeof command, "/P %s /S %s /D %s /R %s /L %s /A %s", m_env.DataFile(),
                  m_env.SourceDir(), m_env.Destination(), m_env.InstallingHistoryKey(), m_env.LanguageDir(),
                  m_env.LanguageAbbr());
  m_log.Write("Call Pre-Installer : Command ==> %s", command);
  // Without a module table the command is logged but no pre-installer runs.
  if (CModuleTable* modules = m_env.Modules()) modules->Preinstall(command, window);
}

// ---------------------------------------------------------------------------------------------------
// Silent and script runs

bool CSetupApp::RunSilent() {
  bool ok = RunSilentMode();
  // The run ends as an interactive one does: the installing history joins the installed one, the installing
  // key goes (and with nothing installed, what the installed history lists).
  Commands().Execute("CT_APP_TERMINATE");
  return ok;
}

bool CSetupApp::RunSilentMode() {
  char dest[MAX_PATH] = {};
  // A recorded non-empty Dest_Dir replaces any destination given with the A switch, since the
  // command line was parsed earlier.
  if (CRegistry::GetValue(m_env.InstalledKey(), "Dest_Dir", dest, HKEY_LOCAL_MACHINE, sizeof dest) == 0 && dest[0])
    m_env.SetDestination(dest);
  switch (m_mode) {
    case kModeInstall:
    case kModeScript: {
      bool script = m_mode == kModeScript;
      WriteInstallInfo(true);
      RunPreInstaller(nullptr);
      bool ok = SilentInstall(script);
      // The end command runs whether or not the install succeeded.
      RunEndCommand();
      return ok;
    }
    case kModeUninstall:
      return SilentUninstall();
    case kModeReinstall:
      // Silent runs never reach SelectStartSection, so the reinstall type is recorded here
      // instead.
      CRegistry::SetValue(m_env.InstallingKey(), "Setup_Type", static_cast<DWORD>(kModeReinstall),
                          HKEY_LOCAL_MACHINE);
      return SilentInstall(false);
    default:
      m_log.Write("Silent run of mode %d: only install, reinstall and uninstall run silently", m_mode);
      return Fail(kExitNotSilent);
  }
}

bool CSetupApp::SilentInstall(bool script) {
  Commands().Execute("CT_SET_INST_TYPE", "SILENT_INST");
  // A non-zero REINST in the settings file turns the script install into a reinstall.
  if (script && GetPrivateProfileIntA("INSTALL", "REINST", 0, m_env.SettingsFile()) != 0)
    Commands().Execute("CT_SET_SETUP_TYPE", "REINST");
  if (!LoadItems()) {
    m_log.Write("Initialize installed item information fail");
    return Fail(kExitNoItem);
  }
  // A product with items of which none is valid here installs nothing: that is no success.
  if (m_hasItems && !m_env.Options().mainOnly && m_mode != kModeReinstall && !m_items.AnyInstallValid()) {
    m_log.Write("There is no valid item!!!");
    return Fail(kExitNoItem);
  }
  Commands().Execute("CT_WRITE_ITEM_INFO");
  if (m_hasItems) m_items.CheckSourceMedia();
  CopyRecordedFiles();
  if (script) {
    ApplyScriptDefaultPrinter();
    char port[MAX_PATH] = {};
    // Without a PORT entry the script port is LPT1:.
    GetPrivateProfileStringA("INSTALL", "PORT", "LPT1:", port, sizeof port, m_env.SettingsFile());
    m_env.SetPrinterPort(port);
    m_printers.SetPortForAll(port, false);
  }
  // Applied after the script port, so a port given with the P switch wins over the settings file.
  if (m_portFromCommandLine) ApplyCommandLinePort();
  // The installer module takes the port of a printer item from the run's record.
  if (script || m_portFromCommandLine)
    CRegistry::SetValue(m_env.InstallingKey(), "Printer_Port", m_env.PrinterPort(), HKEY_LOCAL_MACHINE);
  if (!InstallSelectedItems()) Fail(kExitItemFailed);
  // The update runs when anything was installed; it commits the records of what did install, even when
  // another item failed.
  if (m_itemsSucceeded == 0 && m_hasItems) return false;
  if (!Commands().Execute("CT_INSTALL_UPDATE")) return Fail(kExitUpdateFailed);
  // The result depends on the exit code still being kExitSuccess, not only on the update having
  // run.
  return m_exitCode == kExitSuccess;
}

bool CSetupApp::SilentUninstall() {
  Commands().Execute("CT_SET_INST_TYPE", "SILENT_INST");
  if (!LoadItems()) {
    m_log.Write("Initialize installed item information fail");
    return Fail(kExitNoItem);
  }
  // Every installed item is selected and removed; then delete-all removes the rest of the product.
  if (m_hasItems) {
    // Every installed item becomes selected, so InstallSelectedItems removes them all before
    // delete-all runs.
    m_items.SetDeleteAll();
    if (!InstallSelectedItems()) return Fail(kExitItemFailed);
  }
  if (!Commands().Execute("CT_DELETE_ALL")) return Fail(kExitUninstallFailed);
  return true;
}

void CSetupApp::ApplyCommandLinePort() {
  const char* port = m_env.PrinterPort();
  // An address (it starts with a digit) gets the port "IP_<address>" of the network printer settings.
  if (port[0] >= '0' && port[0] <= '9') {
    char ip[MAX_PATH], name[MAX_PATH];
    bounded::Copy(ip, port);
    bounded::Format(name, sizeof name, "IP_%s", ip);
    m_env.SetPrinterPort(name);
    m_printerIp = ip;
    m_log.Write("Set Printer Port : %s", name);
    m_printers.SetPortForAll(name, true);
    CreateNetworkPort(name, ip);
    return;
  }
  m_log.Write("Set Printer Port : %s", port);
  m_printers.SetPortForAll(port, false);
}

void CSetupApp::RunEndCommand() { m_wizard->RunEndCommand(); }

// Item steps ------------------------------------------------------------------------------------------------

bool CSetupApp::LoadItems(HWND progress) {
  // A product without items (only the main program) has nothing to load.
  m_hasItems = m_env.DataReader().HasSection("ITEM_INFO");
  if (!m_hasItems) {
    m_log.Write("No ITEM_INFO in the data file: the product has no items");
    return true;
  }
  // The progress window, when given, shows the loading of the items.
  return m_items.Init("ITEM_INFO", progress);
}

bool CSetupApp::ItemsInstalled() { return m_items.IsthereInstalledItem(); }

bool CSetupApp::RunItemCommand(const char* type, const char* parameter) {
  return Commands().Execute(type, parameter);
}

void CSetupApp::ApplyScriptDefaultPrinter() {
  char name[MAX_PATH] = {};
  GetPrivateProfileStringA("INSTALL", "DEFAULT ", "", name, sizeof name, m_env.SettingsFile());
  // An empty name changes nothing; a name that matches no printer item is only logged.
  if (name[0] && !m_items.SetDefaultPrinterByName(name)) m_log.Write("Script install: no printer item [%s]", name);
}

bool CSetupApp::ItemsMeetMinimumRequirement() {
  CSysRequirement::Probes probes;
  // A silent run shows nothing: the message goes to the log.
  if (m_silent) probes.show = [this](const char* text) { m_log.Write("Requirement message: %s", text); };
  CSysRequirement requirement(m_env, probes);
  // The usbOnly and network options decide which requirements are checked.
  return requirement.Check(m_env.Options().usbOnly != 0, m_env.Options().network != 0);
}

void CSetupApp::WirePages() {
  // A panel whose creation fails is freed and nullptr returned; otherwise ownership passes on as a
  // ui::Window.
  m_wizard->Context().SetDestDirPanelFactory([this](HWND owner, const char* section) -> std::unique_ptr<ui::Window> {
    std::unique_ptr<CDestDirPanel> panel(new CDestDirPanel(m_wizard->Context()));
    if (!panel->CreatePanel(owner, section)) return nullptr;
    return std::unique_ptr<ui::Window>(panel.release());
  });
  // Each factory captures this and hands the pages references to the app's item set and printer
  // table, so those objects must outlive every page made here.
  m_wizard->SetPageFactory(CWizard::PageType("CUSTOM."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CCustomPage(ctx, wizard, m_items);
  });
  m_wizard->SetPageFactory(CWizard::PageType("SELECT_TYPE."), [](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CSelectTypePage(ctx, wizard);
  });
  m_wizard->SetPageFactory(CWizard::PageType("LICENSE."), [](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CLicensePage(ctx, wizard);
  });
  m_wizard->SetPageFactory(CWizard::PageType("SET_PRINTER."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CSetPrinterPage(ctx, wizard, m_printers, &m_items);
  });
  m_wizard->SetPageFactory(CWizard::PageType("SET_PRINTER1."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CSetPrinter1Page(ctx, wizard, m_printers);
  });
  // The host is copied into both factories; its deviceConnected callback still calls back into
  // this app.
  TestPrintHost host;
  host.printers = &m_printers;
  host.deviceConnected = [this] { return DeviceConnected(); };
  m_wizard->SetPageFactory(CWizard::PageType("FINISH."), [host](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CFinishPage(ctx, wizard, host);
  });
  m_wizard->SetPageFactory(CWizard::PageType("TEST_PAGE."), [host](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CTestPagePage(ctx, wizard, host);
  });
}

bool CSetupApp::DeviceConnected() {
  // A printer on a network port, or any product without USB-only hardware, is reachable; a USB-only
  // product needs the model's device port.
  if (m_env.NetworkPort() || !m_env.Options().usbOnly) return true;
  CModuleTable* modules = m_env.Modules();
  // Without a module table the device counts as reachable.
  if (!modules) return true;
  std::unique_ptr<char[]> ports(new char[CProfileReader::kValueSize]());
  DWORD count = 0;
  modules->GetDevicePort(m_env.Manufacturer(), m_env.Model(), m_env.VidPid(), ports.get(), CProfileReader::kValueSize,
                         &count);
  // Connected when GetDevicePort reports at least one port for the model.
  return static_cast<int>(count) > 0;
}

void CSetupApp::CopyRecordedFiles() {
  char key[2 * MAX_PATH];
  bounded::Format(key, sizeof key, "%s\\CopyFiles", m_env.InstallingKey());
  // Copies the files recorded under "<installing key>\CopyFiles" through the shared install
  // record.
  CCopyFile(m_log, m_installRecord.get()).CopyAll(key);
}

void CSetupApp::WireInstallEngine() {
  // One install record serves the wizard's commands, the COPYFILE page and CopyRecordedFiles
  // alike.
  m_installRecord.reset(new CUtl(m_log, m_env.InstallingHistoryKey(), m_env.Is64BitWindows()));
  m_wizard->Commands().SetInstallRecord(m_installRecord.get());
  m_wizard->SetPageFactory(CWizard::PageType("COPYFILE."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CCopyFilePage(ctx, wizard, *m_installRecord, &m_items);
  });
  m_wizard->SetPageFactory(CWizard::PageType("INSTALL."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CInstallPage(ctx, wizard, m_items, &m_printers,
                            [this](const char* type) { return Commands().Execute(type); });
  });
  m_wizard->SetPageFactory(CWizard::PageType("INSTALL1."), [this](CWizardContext& ctx, HWND wizard) -> CMyDialog* {
    return new CInstall1Page(
        ctx, wizard, m_items, &m_printers, [this](const char* type) { return Commands().Execute(type); },
        [this] { m_wizard->RunInstallingCommand(true); });
  });
  WireNetworkPages();
}

bool CSetupApp::InstallSelectedItems() {
  // A new run for each call; its succeeded count is added to m_itemsSucceeded, which adds up
  // across calls.
  CInstallRun run(m_env, m_items, &m_printers);
  int setupType = run.ReadSetupType();
  // Applied at once: a silent run has no window to send the results to.
  struct Direct : IInstallRunObserver {
    CInstallRun& run;
    int setupType;
    Direct(CInstallRun& r, int t) : run(r), setupType(t) {}
    void ItemStarting(int) override {}
    void ItemDone(int index, bool ok) override { run.ApplyResult(index, ok, setupType); }
  } direct(run, setupType);
  int failed = run.RunItems(&direct);
  m_itemsSucceeded += run.Succeeded();
  // Runs only when some item failed: each selected item that is not installed is recorded as
  // failed, except during an uninstall.
  for (int i = 0; failed && i < m_items.GetCount(); ++i) {
    // The failed items are recorded as on the install pages.
    CItemInfo& item = m_items.GetItem(i);
    if (item.Selected() && !item.Installed() && setupType != CInstallRun::kSetupUninstall) m_items.WriteFailItem(i);
  }
  return failed == 0;
}

void CSetupApp::StopCompressPnP() { m_compressPnp.Stop(); }

void CSetupApp::StartActivePnP() {
  if (!m_activePnp.Running()) m_activePnp.Start(m_env.Modules(), m_log, "Create Active PnP Thread error!!");
}

// ---------------------------------------------------------------------------------------------------
// Interactive run

bool CSetupApp::InitInteractive() {
  // 8. The wizard window.
  int created = m_wizard->Create(m_env.ProgramName());
  // Create returns 2 when ready and 1 when another installer runs; only 0 shows a message box.
  if (created != 2) {
    m_log.Write(created == 1 ? "The installer is already running" : "The installer initializing fail");
    if (created == 0) MessageBoxProgram("Setup cannot start: its window could not be created.", MB_OK | MB_ICONSTOP);
    m_mutex.reset();
    return Fail(created == 1 ? kExitAlreadyRunning : kExitWizardFailed);
  }
  // 9. The backdrop, when the configure file names one.
  m_background = std::make_unique<CBackgroundDlg>(m_wizard->Context());
  m_background->SetWizard(m_wizard->hwnd());
  // The backdrop is optional: if it cannot start it is dropped and the wizard gets none.
  if (!m_background->Start()) m_background.reset();
  else m_wizard->SetBackground(m_background->hwnd());
  // 10. Items, start section and pages.
  if (!InitWizard()) return Fail(kExitWizardFailed);
  // 11. Keep the Windows hardware wizard away while installing.
  int type = 0, family = 0;
  // On Windows 95, 95 OSR2 and NT4 the compress watcher is never started.
  bool oldWindows = GetOsType(&type, &family) && (type == OS_WIN95 || type == OS_WIN95_OSR2 || family == OS_FAMILY_NT4);
  if (m_env.Options().deviceInstall && m_mode == kModeInstall && !oldWindows)
    m_compressPnp.Start(m_env.Modules(), m_log, "Create Compress PnP Thread error!!");
  // 12. Ready: the message loop runs.
  WriteInstallInfo(true);
  // Lets the first idle call post WM_START exactly once.
  m_initialised = true;
  if (m_background) InvalidateRect(m_background->hwnd(), nullptr, TRUE);
  return true;
}

bool CSetupApp::InitWizard() {
  // The INIT window, when the configuration has one, shows the progress of loading the items and making the
  // pages (without its worker: the work is done here).
  std::unique_ptr<CInitWindow> init;
  if (m_env.ConfigReader().HasSection("INIT_WINDOW")) {
    init.reset(new CInitWindow(m_env, "INIT_WINDOW", &m_items, &m_printers, nullptr, 0, nullptr, false));
    if (init->Create(nullptr)) {
      ShowWindow(init->hwnd(), SW_SHOW);
      UpdateWindow(init->hwnd());
    } else {
      init.reset();
    }
  }
  HWND progress = init ? init->hwnd() : nullptr;
  // A failed item load stops the start only when the product is not mainOnly.
  if (!LoadItems(progress) && !m_env.Options().mainOnly) {
    m_log.Write("Initialize installed item information fail");
    return false;
  }
  // SelectStartSection also updates m_mode, so the checks below use the chosen mode.
  int mode = SelectStartSection(m_mode);
  if (mode == kModeNone) {
    char text[512];
    MessageBoxProgram(SystemErrorText(ERROR_INVALID_PARAMETER, text, sizeof text), MB_OK | MB_ICONSTOP);
    m_log.Write("Invalid Parameter");
    return false;
  }
  if (!m_env.Options().mainOnly && m_mode == kModeInstall && m_hasItems && !m_items.AnyInstallValid()) {
    char text[CProfileReader::kValueSize];
    if (RequirementMessage("MSG_NOT_SUPPORTED_OS", text, sizeof text)) MessageBoxProgram(text, MB_OK | MB_ICONSTOP);
    m_log.Write("There is no valid item!!!");
    return false;
  }
  if (!m_wizard->InitDialogs(m_startSection, progress)) {
    char text[512];
    MessageBoxProgram(SystemErrorText(ERROR_INVALID_PARAMETER, text, sizeof text), MB_OK | MB_ICONSTOP);
    m_log.Write("Init Wizard fail!! [%s]", m_startSection);
    return false;
  }
  // Only install mode runs the pre-installer, and it runs before the first page is shown.
  if (m_mode == kModeInstall) RunPreInstallerWorker();
  if (m_mode == kModeDeleteAll) m_items.SetDeleteAll();
  // The backdrop is brought back to the top once all the pages exist.
  if (m_background) SetWindowPos(m_background->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return true;
}

namespace {
// Lives on RunPreInstallerWorker's stack, which holds because that function does not return until
// the thread has ended.
struct PreInstallerWork {
  CSetupApp* app;
  HWND window;
  volatile LONG done;
};
DWORD WINAPI PreInstallerThread(void* p) {
  auto* w = static_cast<PreInstallerWork*>(p);
  RunLoggingExceptions(w->app->Log(), "Pre-installer", [w] { w->app->RunPreInstaller(w->window); });
  InterlockedExchange(&w->done, 1);
  return 0;
}
}  // namespace

void CSetupApp::RunPreInstallerWorker() {
  PreInstallerWork work{this, m_wizard ? m_wizard->hwnd() : nullptr, 0};
  base::ScopedHandle thread(CreateThread(nullptr, 0, PreInstallerThread, &work, 0, nullptr));
  // When no thread can be created, the pre-installer runs directly on this thread, with no
  // messages dispatched meanwhile.
  if (!thread.valid()) {
    RunPreInstaller(work.window);
    return;
  }
  // The user-interface thread keeps dispatching messages until the worker ends, and wakes the moment it
  // does (a poll would leave the first page waiting up to a poll period for nothing).
  ui::MessageLoop loop;
  loop.RunUntilSignaled(thread.get());
  // Waits without a limit, so the work record on the stack is not released while the worker could
  // still use it.
  WaitForSingleObject(thread.get(), INFINITE);
}

bool CSetupApp::OnIdle(LONG count) {
  // Runs once, on the first idle call after InitInteractive has finished.
  if (m_initialised && !m_firstIdleDone) {
    m_firstIdleDone = true;
    m_log.Write("Start installation");
    char text[CProfileReader::kValueSize];
    if (m_mode == kModeInstall && RequirementMessage("MSG_INSTALLED_DRIVER", text, sizeof text) &&
        m_items.AnyPrinterDriverInstalled()) {
      MessageBoxProgram(text, MB_OK | MB_ICONWARNING);
    }
    m_log.Write("PostMessage.... ");
    // WM_START is posted with wParam 1 to the wizard window, so the first page starts from the
    // message loop.
    PostMessageA(m_wizard->hwnd(), WM_START, 1, 0);
  }
  return false;
}

int CSetupApp::ExitInstance() {
  m_log.Write("End of installation");
  if (m_wizard && m_wizard->hwnd()) DestroyWindow(m_wizard->hwnd());
  if (m_background && m_background->hwnd()) DestroyWindow(m_background->hwnd());
  m_mutex.reset();
  // The watchers are stopped here only for device installs; the destructor stops them in every
  // case.
  if (m_env.Options().deviceInstall) {
    m_compressPnp.Stop();
    m_activePnp.Stop();
  }
  return m_exitCode;
}

int CSetupApp::Run(const char* commandLine) {
  // The loop runs only when InitInstance returned true; silent runs and failed starts go straight
  // to ExitInstance.
  if (InitInstance(commandLine)) {
    ui::MessageLoop loop;
    ui::MessageLoop::AddIdleHandler(this);
    loop.Run();
    ui::MessageLoop::RemoveIdleHandler(this);
  }
  return ExitInstance();
}
