/*
 * Runs installer commands. Each command record holds a type and five parameters. Execute matches
 * the type against kCommands and calls the handler. RunSection feeds each line of a profile
 * section through Execute, with a limit on nesting depth and a command budget shared by the whole
 * run. Handlers drive the wizard through host messages, start programs and documents through the
 * shell, apply registry sections, and print test pages through the modules, falling back to the
 * system's own test page. Long waits and remote installs run on worker threads that own their job
 * objects, and the destructor waits for the remote worker to end. Terminate commits the installing
 * history, deletes the installing key and ends the message loop.
 */
#include "commands/cmd_operator.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "base/fault_guard.h"
#include "modhost/module_table.h"
#include "core/bounded.h"
#include "core/command_text.h"
#include "core/env_rules.h"
#include "core/profile_text.h"
#include "core/text.h"
#include "env/environment.h"
#include "install/item.h"
#include "install/uninstall_record.h"
#include "system/sysutil.h"
#include "log/log.h"
#include "profile/profile.h"
#include "registry/registry.h"

namespace {

// Size of each of the six fields of a command record; Execute refuses a record whose field has no
// terminator within this many bytes.
constexpr size_t kField = COMMAND_RECORD::kFieldSize;
constexpr size_t kValue = CProfileReader::kValueSize;

// Used by DlgCancel when CANCEL_DLG/CANCEL_MSG is missing or empty.
const char kDefaultCancelMessage[] =
    "Setup is not complete. If you quit the setup program now, the components you requested to add/remove "
    "will not be installed/uninstalled.\r\nYou may run the setup program at a later time to complete the "
    "operations.\r\nAre you sure you want to quit the setup?";

// A heap buffer of one configuration value / command field (16384 bytes), zero-filled.
struct TextBuffer {
  // Allocated with nothrow, so a failed allocation leaves a null pointer that operator bool
  // reports; every caller checks and gives up (or, in SectionApplies, treats the section as
  // applying).
  std::unique_ptr<char[]> p{new (std::nothrow) char[kValue]()};
  char* get() { return p.get(); }
  explicit operator bool() const { return p != nullptr; }
};

// Windows 2000 or later (NT platform, major version 5 or more).
bool IsWindows2000OrLater() {
  WindowsVersion v;
  // If the version cannot be read, both helpers answer false, so SystemTestPage takes the
  // SHInvokePrinterCommandA path and RefreshSystem does run the refresh.
  return ReadWindowsVersion(&v) && v.platformId == VER_PLATFORM_WIN32_NT && v.majorVersion >= 5;
}

// Windows NT 3.x or 4.0.
bool IsWindowsNt4OrOlder() {
  WindowsVersion v;
  return ReadWindowsVersion(&v) && v.platformId == VER_PLATFORM_WIN32_NT && v.majorVersion <= 4;
}

// Logs a failed ShellExecuteA the way the URL and manual commands do.
void LogShellFailure(CLog& log, INT_PTR result, const char* what) {
  // ShellExecuteA reports errors as values of 32 or less; 0 and SE_ERR_NOASSOC get their own text,
  // and any other value is logged as an error code.
  if (result == 0) {
    log.Write("The system is out of memory or resources.\r\n");
  } else if (result == SE_ERR_NOASSOC) {
    log.Write("There is no association for the specified file type.\r\n");
  } else {
    log.WriteError(static_cast<DWORD>(result), "%s", what);
  }
}

// ---- Process wait -----------------------------------------------------------------------------------------

struct WaitJob {
  // Heap-allocated by StartAndWait and owned by WaitThread once the thread starts; the process
  // handle closes with it.
  base::ScopedHandle process;
  HWND wizard;
  WPARAM foreground;
};

DWORD WINAPI WaitThread(void* param) {
  // Takes ownership, so the job and its process handle are freed whichever way the thread returns.
  std::unique_ptr<WaitJob> job(static_cast<WaitJob*>(param));
  WaitForSingleObject(job->process.get(), INFINITE);
  // The process handle is closed before the wizard is told that the wait is over.
  job->process.reset();
  // The wizard may be gone by the time the program ends, hence the IsWindow test. wParam is 1 for
  // CT_EXE_FILE_WAIT and 0 for CT_EXE_FILE_ACTIVE, and SendMessageA holds this thread until the
  // wizard has handled it.
  if (job->wizard && IsWindow(job->wizard)) SendMessageA(job->wizard, WM_END_WAIT, job->foreground, 0);
  return 0;
}

// ---- Remote install ---------------------------------------------------------------------------------------

struct RemoteJob {
  // Everything the remote worker needs, copied in by RunRemoteInstall because the installing key
  // it comes from is deleted before the thread starts.
  CLog* log = nullptr;
  CModuleTable* modules = nullptr;
  HWND owner = nullptr;
  std::string keyPath;      // installing key\Remote_Info (for the log)
  // Each flag records whether its registry value was read; RunRemoteJob does nothing unless all
  // four are set.
  bool haveUser = false, havePassword = false, haveDomain = false, haveCount = false;
  std::string user, password, domain;
  DWORD count = 0;
  // For example, two computers "A" and "B" are held as "A\0B\0" with computersRead 2.
  std::string computers;    // each NUL-terminated, one after another
  int computersRead = 0;
  bool computerMissing = false;
  std::string commandLine, regFile, programDir;
};

DWORD RunRemoteJob(RemoteJob* job) {
  CLog& log = *job->log;
  // The return value becomes the thread's exit code: 1 for a job that is refused, 0 once the
  // module has been called.
  if (!job->haveUser || !job->havePassword || !job->haveDomain || !job->haveCount) {
    log.Write("Remote install: incomplete remote information (%s)", job->keyPath.c_str());
    return 1;
  }
  if (job->computerMissing) {
    log.Write("Remote install: computer PC_%d missing (%s)", job->computersRead, job->keyPath.c_str());
    return 1;
  }
  // The module's result is not looked at; reaching this call is enough for exit code 0.
  job->modules->DoRemoteInstall(job->owner, job->computers.c_str(), job->computersRead, job->user.c_str(),
                                job->password.c_str(), job->domain.c_str(), job->commandLine.c_str(),
                                job->regFile.c_str(), job->programDir.c_str());
  return 0;
}

DWORD WINAPI RemoteThread(void* param) {
  std::unique_ptr<RemoteJob> job(static_cast<RemoteJob*>(param));
  // Starts at 1 so that the thread reports 1 unless the job's own result is assigned.
  DWORD code = 1;
  RunLoggingExceptions(*job->log, "Remote install", [&] { code = RunRemoteJob(job.get()); });
  return code;
}

}  // namespace

// ---- Free helpers -----------------------------------------------------------------------------------------

bool SectionApplies(CProfileReader& commands, const char* section, const char* osString, const char* langAbbr) {
  // Without a buffer no rule can be read, and the section counts as applying.
  TextBuffer list;
  if (!list) return true;
  struct Rule {
    const char* key;
    const char* item;
    bool supported;
  } rules[] = {{"SUPPORTED_OS", osString, true},
               {"UNSUPPORTED_OS", osString, false},
               {"SUPPORTED_LANG", langAbbr, true},
               {"UNSUPPORTED_LANG", langAbbr, false}};
  // Each of the four keys is checked independently, and a key that is absent imposes nothing. For
  // example, SUPPORTED_OS "A,B" with OS "C" gives listed false against supported true, so the
  // section does not apply. UNSUPPORTED_LANG "X" with language "X" gives listed true against
  // false, so it does not apply either. A null OS or language is matched as an empty string.
  for (const Rule& r : rules) {
    if (!commands.GetString(section, r.key, list.get(), true)) continue;
    bool listed = ListContains(list.get(), r.item ? r.item : "", ",");
    if (listed != r.supported) return false;
  }
  return true;
}

// ---- ICommandHost defaults --------------------------------------------------------------------------------

int ICommandHost::ShowMessage(const char* text, const char* caption, UINT type) {
  // The high nibble (icon and default-button bits) is kept and the low nibble picks the buttons.
  // For example, 52 (0x34) gives an exclamation icon with Yes/No, and 54 (0x36) gives an
  // exclamation icon with Retry/Cancel.
  UINT flags = type & 0xF0;
  switch (type & 0x0F) {
    case 0: flags |= MB_OK; break;
    case 4: flags |= MB_YESNO; break;
    case 6: flags |= MB_RETRYCANCEL; break;  // Resume / Exit
    default: flags |= MB_OKCANCEL; break;
  }
  int r = MessageBoxA(WizardWindow(), text ? text : "", caption ? caption : "", flags);
  // Every answer is reduced to 1 (OK, Yes, Retry) or 2 (anything else, including Cancel, No and
  // closing the box).
  return (r == IDOK || r == IDYES || r == IDRETRY) ? 1 : 2;
}

void ICommandHost::EnableWizard(bool enable) {
  HWND wizard = WizardWindow();
  if (wizard) EnableWindow(wizard, enable ? TRUE : FALSE);
}

// Posts WM_QUIT to the calling thread's message queue.
void ICommandHost::EndMessageLoop() { PostQuitMessage(0); }

// ---- The engine -------------------------------------------------------------------------------------------

struct CCmdOperator::Entry {
  // Execute compares the type with the record's CMD_TYPE case-insensitively, and the first match
  // wins.
  const char* type;
  bool (CCmdOperator::*handler)(const COMMAND_RECORD&);
};

// Every command type and its handler; p1 ... p5 are the parameters. Types not listed do nothing and succeed.
const CCmdOperator::Entry CCmdOperator::kCommands[] = {
    {"CT_OPEN_DLG", &CCmdOperator::OpenDlg},                 // p1 "NAME - parameter" or empty: re-show
    {"CT_DLG_BACK", &CCmdOperator::DlgBack},                 // previous page
    {"CT_DLG_CANCEL", &CCmdOperator::DlgCancel},             // cancel confirmation
    {"CT_DLG_HELP", &CCmdOperator::Nothing},                 //
    {"CT_APP_TERMINATE", &CCmdOperator::AppTerminate},       // end of the program
    {"CT_EXE_FILE_NOWAIT", &CCmdOperator::ExeNoWait},        // p1 program, p2 arguments
    {"CT_EXE_FILE_WAIT", &CCmdOperator::ExeWait},            // p1, p2; wizard disabled until it ends
    {"CT_EXE_FILE_ACTIVE", &CCmdOperator::ExeActive},        // the same, without foreground at the end
    {"CT_EXE_AND_TERMINATE", &CCmdOperator::ExeAndTerminate},  // p1, p2; ends the program if started
    {"CT_RUNDLL", &CCmdOperator::Nothing},                   //
    {"CT_RUNDLL_AND_TERMINATE", &CCmdOperator::Nothing},     //
    {"CT_OPEN_FILE_NOWAIT", &CCmdOperator::OpenFile},        // p1 document
    {"CT_OPEN_FILE_WAIT", &CCmdOperator::OpenFile},          // p1 document (returns at once too)
    {"CT_OPEN_URL", &CCmdOperator::OpenUrl},                 // p1 address
    {"CT_OPEN_BROWSE", &CCmdOperator::OpenBrowse},           // p1 folder
    {"CT_COMMAND", &CCmdOperator::Command},                  // p1 command section
    {"CT_ADDREG", &CCmdOperator::AddReg},                    // p1 registry section
    {"CT_DELREG", &CCmdOperator::DelReg},                    // p1 registry section
    {"CT_COPY_FILE", &CCmdOperator::CopyFileSection},        // p1 copy section
    {"CT_DELETE_FILE", &CCmdOperator::DeleteFileSection},    // p1 delete section
    {"CT_FIND_LOCAL_PRINTER", &CCmdOperator::FindLocalPrinter},  // p1 action if found, p2 if not
    {"CT_CHECK_ITEM", &CCmdOperator::CheckItem},             // p1 action for one item, p2 otherwise
    {"CT_DO_MODAL", &CCmdOperator::DoModal},                 // p1 page section
    {"CT_SET_INST_TYPE", &CCmdOperator::SetInstType},        // p1 text
    {"CT_SET_SETUP_TYPE", &CCmdOperator::SetSetupType},      // p1 INSTALL, UNINST or REINST
    {"CT_WRITE_ITEM_INFO", &CCmdOperator::WriteItemInfo},    //
    {"CT_INSTALL_UPDATE", &CCmdOperator::InstallUpdate},     //
    {"CT_DELETE_ALL", &CCmdOperator::DeleteAll},             //
    {"CT_CHANGE_LANG", &CCmdOperator::ChangeLang},           // p1 language id
    {"CT_SET_REMOTE_INSTALL", &CCmdOperator::SetRemoteInstall},  // p1 0/1 (default 1)
    {"CT_RUN_REMOTE_INSTALL", &CCmdOperator::RunRemoteInstall},  //
    {"CT_PRINT_TEST_PAGE", &CCmdOperator::PrintTestPage},    // p1 printer, p2 text, p3 URL, p4 bitmap
    {"CT_PRINT_META_TEST_PAGE", &CCmdOperator::PrintMetaTestPage},  // p1 printer, p2 metafile
    {"CT_PRINT_PRN_TEST_PAGE", &CCmdOperator::PrintPrnTestPage},    // p1 printer, p2 print file
    {"CT_OPEN_TEST_PAGE", &CCmdOperator::OpenTestPage},      // p1 page if installed, p2 otherwise
    {"CT_START_PREVENT_PNP", &CCmdOperator::StartPreventPnP},  //
    {"CT_END_PREVENT_PNP", &CCmdOperator::EndPreventPnP},    //
    {"CT_REFRESH_SYSTEM", &CCmdOperator::RefreshSystem},     //
    {"CT_RMHW_DLG", &CCmdOperator::RemoveHardwareDialog},    //
    {"CT_REMOVE_DEV", &CCmdOperator::RemoveDevice},          //
    {"CT_DIAGNOSIS", &CCmdOperator::Diagnose},               // p1 printer
    {"CT_VIEW_LICESNE", &CCmdOperator::Nothing},             //
    {"CT_SHOW_TOGGLE", &CCmdOperator::ShowToggle},           // p1 object name
    {"CT_OPEN_MANUAL", &CCmdOperator::OpenManual},           // p1 manual file, p2 extra argument
    {"CT_OPEN_WIRELESS", &CCmdOperator::OpenWireless},       //
    {"CT_SET_ALTITUDE", &CCmdOperator::SetAltitude},         // p1 program, p2 arguments
};

// A null host is replaced by the built-in m_defaultHost, so m_host is never null afterwards.
CCmdOperator::CCmdOperator(CEnvironment& env, ICommandHost* host)
    : m_env(env), m_host(host ? host : &m_defaultHost) {}

// One set serves both as the items to install and as the source DeleteAll asks about installed
// items.
void CCmdOperator::SetItems(CItem* items) {
  m_items = items;
  m_installed = items;
}

// An external history object, if one is set, is always preferred. Otherwise one is created on
// first use from the installing history key and the 64-bit flag as they stand at that moment.
CUtl& CCmdOperator::InstallRecord() {
  if (m_history) return *m_history;
  if (!m_ownHistory)
    m_ownHistory.reset(new CUtl(m_env.Log(), m_env.InstallingHistoryKey(), m_env.Is64BitWindows()));
  return *m_ownHistory;
}

CCmdOperator::~CCmdOperator() {
  // The remote-install worker calls into a module that the environment releases at exit: it has to end
  // first. A running process wait needs nothing of the engine and is left alone.
  if (m_remoteThread && WaitForSingleObject(m_remoteThread.get(), 0) != WAIT_OBJECT_0) {
    Log().Write("Waiting for the remote install to end");
    WaitForSingleObject(m_remoteThread.get(), INFINITE);
  }
}

HWND CCmdOperator::Wizard() { return m_host->WizardWindow(); }
CLog& CCmdOperator::Log() { return m_env.Log(); }

// Resume/Exit is the default. Only the values OK_CANCEL and NULL (trimmed, any case) change it,
// and a missing value or a failed allocation keeps the default.
void CCmdOperator::Prepare() {
  m_cancelType = kCancelResumeExit;
  TextBuffer value;
  if (!value || !m_env.ConfigReader().GetString("DLG_COMMON", "CANCEL_TYPE", value.get(), true)) return;
  char form[64];
  // The value is cut to 63 characters, so longer texts match neither name.
  text::CopyTrimmed(form, sizeof form, value.get(), strlen(value.get()));
  if (!_stricmp(form, "OK_CANCEL")) m_cancelType = kCancelOkCancel;
  else if (!_stricmp(form, "NULL")) m_cancelType = kCancelNull;
}

bool CCmdOperator::Execute(const char* type, const char* p1, const char* p2, const char* p3, const char* p4,
                           const char* p5) {
  // The record is allocated on the heap; SetCommand fills it, cutting texts that are too long.
  std::unique_ptr<COMMAND_RECORD> record(new (std::nothrow) COMMAND_RECORD);
  if (!record) return false;
  SetCommand(record.get(), type, p1, p2, p3, p4, p5);
  return Execute(record.get());
}

bool CCmdOperator::Execute(const COMMAND_RECORD* record) {
  // The wait cursor is shown for the length of the command and restored on every return path.
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (!record) {
    Log().Write("Command Structure is invalid");
    SetCursor(previous);
    return false;
  }
  // Every field of a record holds a terminated text (longer texts are cut when the record is filled); a
  // field without terminator is refused rather than read past its end.
  for (int i = 0; i < 6; ++i) {
    // Field(0) is the type and Field(1) to Field(5) are the parameters.
    if (!memchr(record->Field(i), 0, kField)) {
      Log().Write("Command Structure is invalid (field %d is not terminated)", i);
      SetCursor(previous);
      return false;
    }
  }
  Log().Write("Call Command : Type = %s, Param1=%s,Param2=%s,Param3=%s,Param4=%s,Param5=%s", record->CMD_TYPE,
                 record->CMD_PARAM1, record->CMD_PARAM2, record->CMD_PARAM3, record->CMD_PARAM4,
                 record->CMD_PARAM5);
  bool result = true;
  // A type found nowhere in the table leaves result true.
  for (const Entry& e : kCommands) {
    if (!_stricmp(e.type, record->CMD_TYPE)) {
      result = (this->*e.handler)(*record);
      break;
    }
  }
  SetCursor(previous);
  return result;
}

bool CCmdOperator::RunSection(const char* section) {
  if (text::Empty(section)) {
    Log().Write("Command section name is empty");
    return false;
  }
  // Depth guards against sections that call each other; the budget below guards against a run that
  // grows too wide.
  if (m_sectionDepth >= kMaxSectionDepth) {
    Log().Write("Command section [%s] not run: sections nested deeper than %d", section, kMaxSectionDepth);
    return false;
  }
  TextBuffer lines;
  std::unique_ptr<COMMAND_RECORD> record(new (std::nothrow) COMMAND_RECORD);
  if (!lines || !record) return false;
  CEnvironment& env = m_env;
  // A command section read while the remote-install switch is on yields no lines: the readers leave the
  // buffer untouched then, and it stays empty.
  if (!env.ConfigReader().GetAllKey(section, lines.get(), true) &&
      !env.CommandReader().GetAllKey(section, lines.get(), true)) {
    Log().Write("Command section [%s] not found", section);
    return false;
  }
  // The budget counts every command of the outermost section run, nested sections included: sections that
  // call themselves several times grow as a tree, not as a chain, and the depth limit alone would not end them.
  if (m_sectionDepth == 0) m_sectionBudget = kMaxSectionCommands;
  ++m_sectionDepth;
  bool ok = true;
  // The buffer is a list of NUL-terminated lines, ended by an empty one.
  for (const char* line = lines.get(); *line; line += strlen(line) + 1) {
    int dropped = 0;
    // The same record is refilled for each line; at most three parameters are kept and the count
    // of the rest is reported.
    command_text::SplitCommandLine(line, record.get(), &dropped);
    if (dropped) Log().Write("Command line [%s]: %d parameter(s) beyond the third ignored", line, dropped);
    // Lines without a type are skipped and do not use up any budget.
    if (!record->CMD_TYPE[0]) continue;
    // When the budget runs out, it is set to -1, so the message is logged only once. Enclosing
    // sections also stop at their next command, because the budget stays at or below zero until
    // the next outermost run resets it.
    if (m_sectionBudget <= 0) {
      if (m_sectionBudget == 0)
        Log().Write("Command section [%s]: more than %d commands in one run; the rest is not run", section,
                    kMaxSectionCommands);
      m_sectionBudget = -1;
      ok = false;
      break;
    }
    --m_sectionBudget;
    if (!Execute(record.get())) ok = false;
  }
  // Nothing inside the loop returns, so the depth always goes back down, even after a failure.
  --m_sectionDepth;
  return ok;
}

bool CCmdOperator::RunAction(const char* action) {
  // A text beginning with "CT_" (any case) is a whole command line; anything else is taken as a
  // page for CT_OPEN_DLG.
  if (action && !_strnicmp(action, "CT_", 3)) {
    std::unique_ptr<COMMAND_RECORD> record(new (std::nothrow) COMMAND_RECORD);
    if (!record) return false;
    command_text::SplitCommandLine(action, record.get());
    return Execute(record.get());
  }
  return Execute("CT_OPEN_DLG", action);
}

// With ms 0 this only polls. It answers true when no worker exists or the worker has ended, in
// which case the handle is released; it answers false while the worker still runs.
bool CCmdOperator::WaitRemoteInstall(DWORD ms) {
  if (!m_remoteThread) return true;
  if (WaitForSingleObject(m_remoteThread.get(), ms) != WAIT_OBJECT_0) return false;
  m_remoteThread.reset();
  return true;
}

void CCmdOperator::DeviceText(char* out, size_t size) {
  // Manufacturer and model are joined with no separator; for example "Maker" and "X1" give
  // "MakerX1".
  bounded::Format(out, size, "%s%s", m_env.Manufacturer(), m_env.Model());
}

const char* CCmdOperator::ProgramDisplayName() { return m_env.ProgramName(); }

// ---- Pages and the end of the program --------------------------------------------------------------------

bool CCmdOperator::OpenDlg(const COMMAND_RECORD& c) {
  HWND wizard = Wizard();
  if (!wizard) return false;
  // SendMessageA is synchronous, so the pointer to CMD_PARAM1 stays valid while the wizard handles
  // it.
  SendMessageA(wizard, WM_NAVIGATE, 0, reinterpret_cast<LPARAM>(c.CMD_PARAM1));
  return true;
}

bool CCmdOperator::DlgBack(const COMMAND_RECORD&) {
  HWND wizard = Wizard();
  if (!wizard) return false;
  // wParam -1 asks the wizard for the previous page.
  SendMessageA(wizard, WM_NAVIGATE, static_cast<WPARAM>(-1), 0);
  return true;
}

bool CCmdOperator::Nothing(const COMMAND_RECORD&) { return true; }

bool CCmdOperator::DlgCancel(const COMMAND_RECORD&) {
  // The NULL cancel type ends the program at once, without asking.
  if (m_cancelType == kCancelNull) return Terminate(true);
  TextBuffer message;
  if (!message) return false;
  if (!m_env.ConfigReader().GetString("CANCEL_DLG", "CANCEL_MSG", message.get(), true) ||
      !message.get()[0]) {
    bounded::Copy(message.get(), kValue, kDefaultCancelMessage);
  }
  if (m_cancelType == kCancelOkCancel) {
    // Yes/No form: Yes (1) quits. In the Resume/Exit form below, Retry stands for Resume (1) and
    // Cancel for Exit (2), so only Exit quits.
    if (m_host->ShowMessage(message.get(), ProgramDisplayName(), 52) == 1) return Terminate(true);
  } else {
    if (m_host->ShowMessage(message.get(), ProgramDisplayName(), 54) == 2) return Terminate(true);
  }
  return true;
}

bool CCmdOperator::AppTerminate(const COMMAND_RECORD&) { return Terminate(false); }

// The history is moved before the installing key is deleted so that it survives. The clean-up runs
// before the delete, and the message loop ends last. A key that is already gone is not logged as a
// failure.
bool CCmdOperator::Terminate(bool cancelForm) {
  CEnvironment& env = m_env;
  InstallRecord().MoveHistory(env.InstallingHistoryKey(), env.InstalledHistoryKey());
  CleanUpWhenNothingInstalled(cancelForm);
  if (env.InstallingKey()[0]) {
    LONG rc = CRegistry::DeleteKey(env.InstallingKey(), FALSE, HKEY_LOCAL_MACHINE);
    if (rc != 0 && rc != ERROR_FILE_NOT_FOUND) Log().WriteError(rc, "Delete Key (%s) fail", env.InstallingKey());
  }
  m_host->EndMessageLoop();
  return true;
}

// ---- Programs, documents, web pages, folders --------------------------------------------------------------

base::ScopedHandle CCmdOperator::StartProgram(const char* program, const char* arguments) {
  CEnvironment& env = m_env;
  TextBuffer expanded, args;
  // Every failure returns an empty handle, which callers test.
  if (!expanded || !args) return {};
  bounded::Copy(expanded.get(), kValue, program ? program : "");
  env.ExpandVariables(expanded.get(), kValue, 0, nullptr, nullptr);
  char path[MAX_PATH] = {};
  if (expanded.get()[0]) env.ResolvePath(expanded.get(), true, path, sizeof path);
  if (!path[0]) {
    Log().Write("Execute program fail : (%s) not found", expanded.get());
    return {};
  }
  // Working folder: the program's folder.
  char folder[MAX_PATH] = {};
  // The working folder is derived from the resolved path: surrounding blanks and quotes are
  // dropped, then the text is cut at the last backslash. For example, "\"C:\\Tools\\a.exe\"" gives
  // "C:\\Tools". A path without a backslash gives no folder, and the shell's default applies.
  size_t len = strlen(path);
  const char* b = path;
  while (len > 0 && (text::IsBlank(*b) || *b == '"')) {
    ++b;
    --len;
  }
  while (len > 0 && (text::IsBlank(b[len - 1]) || b[len - 1] == '"')) --len;
  bounded::CopyN(folder, sizeof folder, b, len);
  char* slash = strrchr(folder, '\\');
  if (slash) *slash = 0;
  else folder[0] = 0;

  bounded::Copy(args.get(), kValue, arguments ? arguments : "");
  env.ExpandVariables(args.get(), kValue, 0, nullptr, nullptr);

  SHELLEXECUTEINFOA sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = 0x4140;  // keep the process handle, return after DDE has ended
  sei.hwnd = Wizard();
  sei.lpVerb = "open";
  sei.lpFile = path;
  sei.lpParameters = args.get();
  sei.lpDirectory = folder[0] ? folder : nullptr;
  sei.nShow = SW_SHOWNORMAL;
  // A start that returns no process handle counts as a failure, because the waiting commands need
  // the handle.
  if (!ShellExecuteExA(&sei) || !sei.hProcess) {
    Log().WriteError(GetLastError(), "Execute program fail (%s)", path);
    if (sei.hProcess) CloseHandle(sei.hProcess);
    return {};
  }
  Log().Write("Execute program (%s) (%s)", path, args.get());
  // Ownership passes to the caller; ExeNoWait and ExeAndTerminate drop it at once, without
  // waiting.
  return base::ScopedHandle(sei.hProcess);
}

bool CCmdOperator::ExeNoWait(const COMMAND_RECORD& c) {
  return StartProgram(c.CMD_PARAM1, c.CMD_PARAM2).valid();
}

bool CCmdOperator::StartAndWait(const COMMAND_RECORD& c, bool foreground) {
  base::ScopedHandle process = StartProgram(c.CMD_PARAM1, c.CMD_PARAM2);
  if (!process) return false;
  HWND wizard = Wizard();
  std::unique_ptr<WaitJob> job(new (std::nothrow)
                                   WaitJob{std::move(process), wizard, static_cast<WPARAM>(foreground ? 1 : 0)});
  if (!job) return false;
  // The wizard is disabled before the thread exists; this method re-enables it only when the
  // thread cannot be created.
  if (wizard) m_host->EnableWizard(false);
  HANDLE thread = CreateThread(nullptr, 0, WaitThread, job.get(), 0, nullptr);
  if (!thread) {
    Log().WriteError(GetLastError(), "Create wait thread fail");
    if (wizard) m_host->EnableWizard(true);
    return false;  // the process handle goes with the job
  }
  (void)job.release();  // the thread owns it now
  // A later wait replaces this handle; the earlier thread keeps running, since it owns its own
  // job.
  m_waitThread.reset(thread);
  return true;
}

bool CCmdOperator::ExeWait(const COMMAND_RECORD& c) { return StartAndWait(c, true); }
bool CCmdOperator::ExeActive(const COMMAND_RECORD& c) { return StartAndWait(c, false); }

bool CCmdOperator::ExeAndTerminate(const COMMAND_RECORD& c) {
  // The program's handle is dropped at once; the program ends only if it started.
  if (!StartProgram(c.CMD_PARAM1, c.CMD_PARAM2)) return false;
  return Terminate(false);
}

bool CCmdOperator::SetAltitude(const COMMAND_RECORD& c) {
  // With the altitude option off, the command does nothing and succeeds.
  if (!m_env.Options().altitude) return true;
  return ExeNoWait(c);
}

bool CCmdOperator::OpenFile(const COMMAND_RECORD& c) {
  char path[MAX_PATH] = {};
  // Unlike StartProgram, no variables are expanded in the document path.
  if (c.CMD_PARAM1[0]) m_env.ResolvePath(c.CMD_PARAM1, true, path, sizeof path);
  if (!path[0]) {
    Log().Write("Open file fail : (%s) not found", c.CMD_PARAM1);
    return false;
  }
  INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(Wizard(), "open", path, nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA values above 32 mean success.
  if (r <= 32) {
    LogShellFailure(Log(), r, "Open");
    return false;
  }
  return true;
}

bool CCmdOperator::OpenUrl(const COMMAND_RECORD& c) {
  HWND wizard = Wizard();
  // The address is first given as the argument of IEXPLORE.EXE. If that fails, the address itself
  // is opened through its association.
  INT_PTR r = reinterpret_cast<INT_PTR>(
      ShellExecuteA(wizard, "open", "IEXPLORE.EXE", c.CMD_PARAM1, nullptr, SW_SHOWNORMAL));
  if (r > 32) return true;
  LogShellFailure(Log(), r, "Open IEXPLORE.EXE");
  r = reinterpret_cast<INT_PTR>(ShellExecuteA(wizard, "open", c.CMD_PARAM1, nullptr, nullptr, SW_SHOWNORMAL));
  if (r > 32) return true;
  LogShellFailure(Log(), r, "Open");
  return false;
}

bool CCmdOperator::OpenBrowse(const COMMAND_RECORD& c) {
  CEnvironment& env = m_env;
  TextBuffer expanded;
  if (!expanded) return false;
  bounded::Copy(expanded.get(), kValue, c.CMD_PARAM1);
  env.ExpandVariables(expanded.get(), kValue, 0, nullptr, nullptr);
  // One extra character leaves room for the backslash appended below, since ResolvePath is limited
  // to MAX_PATH.
  char folder[MAX_PATH + 1] = {};
  if (expanded.get()[0]) env.ResolvePath(expanded.get(), false, folder, MAX_PATH);
  // The fallback is the drive root of the program folder; for example "D:\\Setup" gives "D:\\".
  if (!folder[0]) bounded::CopyN(folder, sizeof folder, env.ProgramDir(), 3);
  size_t len = strlen(folder);
  if (len == 0 || folder[len - 1] != '\\') bounded::Append(folder, "\\");
  Log().Write("Open Browse : %s", folder);
  INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(Wizard(), "open", folder, nullptr, nullptr, SW_SHOWNORMAL));
  if (r <= 32) {
    LogShellFailure(Log(), r, "Open");
    return false;
  }
  return true;
}

bool CCmdOperator::OpenManual(const COMMAND_RECORD& c) {
  CEnvironment& env = m_env;
  TextBuffer manual, extra, args;
  if (!manual || !extra || !args) return false;
  bounded::Copy(manual.get(), kValue, c.CMD_PARAM1);
  env.ExpandVariables(manual.get(), kValue, 0, nullptr, nullptr);
  bounded::Copy(extra.get(), kValue, c.CMD_PARAM2);
  env.ExpandVariables(extra.get(), kValue, 0, nullptr, nullptr);
  char path[MAX_PATH] = {};
  if (manual.get()[0]) env.ResolvePath(manual.get(), true, path, sizeof path);
  if (!path[0]) {
    Log().Write("Open Manual fail : (%s) not found", manual.get());
    return false;
  }
  HWND wizard = Wizard();
  const char* opener = env.Modules() ? env.Modules()->OpenerPath() : "";
  // The opener receives "/T path extra". If it is absent or fails, the manual is opened through
  // its association, and the extra argument is not passed on.
  if (opener[0]) {
    bounded::Format(args.get(), kValue, "/T %s %s", path, extra.get());
    INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(wizard, "open", opener, args.get(), nullptr, SW_SHOWNORMAL));
    if (r > 32) return true;
    LogShellFailure(Log(), r, "Open Manual");
  } else {
    Log().Write("Open Manual : no document opener");
  }
  INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(wizard, "open", path, nullptr, nullptr, SW_SHOWNORMAL));
  if (r > 32) return true;
  LogShellFailure(Log(), r, "Open Manual");
  return false;
}

// ---- Command sections, registry --------------------------------------------------------------------------

bool CCmdOperator::Command(const COMMAND_RECORD& c) { return RunSection(c.CMD_PARAM1); }

bool CCmdOperator::AddReg(const COMMAND_RECORD& c) { return RegistrySection(c.CMD_PARAM1, true); }
bool CCmdOperator::DelReg(const COMMAND_RECORD& c) { return RegistrySection(c.CMD_PARAM1, false); }

bool CCmdOperator::RegistrySection(const char* section, bool add) {
  CEnvironment& env = m_env;
  CProfileReader& commands = env.CommandReader();
  if (text::Empty(section) || !commands.HasSection(section)) {
    Log().Write(add ? "Get Add registry section error!" : "Get Delete registry section error!");
    return false;
  }
  // A section that does not apply is skipped, but counts as success.
  if (!SectionApplies(commands, section, env.OsString(), env.LanguageAbbr())) {
    Log().Write("Section [%s] does not apply to OS [%s] language [%s]: skipped", section, env.OsString(),
                   env.LanguageAbbr());
    return true;
  }
  TextBuffer value, key, lines, data;
  if (!value || !key || !lines || !data) return false;
  HKEY root = HKEY_LOCAL_MACHINE;
  // Any ROOTKEY text that contains HKCU (any case) selects the current user; otherwise the local
  // machine is used.
  if (commands.GetString(section, "ROOTKEY", value.get(), true) && text::ContainsNoCase(value.get(), "HKCU"))
    root = HKEY_CURRENT_USER;
  if (!commands.GetString(section, "KEYNAME", key.get(), true) || !key.get()[0]) {
    Log().Write(add ? "Get Add registry Key Name error!" : "Get Delete registry Key Name error!");
    return false;
  }
  char marker[80];
  // The whole section is refused, so no value is written under a key name that still holds a
  // literal marker.
  if (env_rules::FindUnexpandedMarker(key.get(), marker, sizeof marker)) {
    Log().Write("Registry section [%s]: KEYNAME (%s) holds %s, which does not expand (undefined or defined by itself); the section is not applied",
                section, key.get(), marker);
    return false;
  }
  bool ok = true;
  if (commands.GetAllKey(section, lines.get(), true)) {
    for (const char* line = lines.get(); *line; line += strlen(line) + 1) {
      char lineKey[64];
      profile_text::SplitLine(line, lineKey, sizeof lineKey, value.get(), kValue);
      // Only VALUE lines act; ROOTKEY, KEYNAME, DELETE_KEY and the rule keys come back from
      // GetAllKey too and are skipped.
      if (_stricmp(lineKey, "VALUE") != 0) continue;
      if (add) {
        char type[64], name[MAX_PATH];
        // A malformed VALUE line is skipped and does not make the section fail.
        if (!command_text::SplitRegistryValue(value.get(), type, sizeof type, name, sizeof name, data.get(), kValue)) continue;
        // The new entries are noted before the write and recorded only after it succeeds, so a
        // failed write records nothing.
        auto added = NewRegistryEntries(root, key.get(), name);
        // Only REG_DWORD is parsed as a number; any other type text is written as a string.
        LONG rc = !_stricmp(type, "REG_DWORD")
                      ? CRegistry::SetValue(key.get(), name, profile_text::StringToDword(data.get()), root)
                      : CRegistry::SetValue(key.get(), name, data.get(), root);
        if (rc != 0) {
          Log().WriteError(rc, "Add registry value fail (%s\\%s)", key.get(), name);
          ok = false;
        } else {
          RecordAdded(added);
        }
      } else if (value.get()[0]) {
        if (CRegistry::DeleteValue(key.get(), value.get(), root) != 0) {
          Log().Write("Delete value fail!");
          ok = false;
        }
      }
    }
  }
  DWORD deleteKey = 0;
  // DELETE_KEY is honoured only by the delete form, after the values; a nonzero value deletes the
  // key itself.
  if (!add && commands.GetDword(section, "DELETE_KEY", &deleteKey) && deleteKey != 0) {
    Log().Write("Delete Key (%s) ", key.get());
    LONG rc = CRegistry::DeleteKey(key.get(), FALSE, root);
    if (rc != 0) {
      Log().WriteError(rc, "Delete Key (%s) fail", key.get());
      ok = false;
    }
  }
  return ok;
}

// ---- Pages and records -------------------------------------------------------------------------------------

bool CCmdOperator::DoModal(const COMMAND_RECORD& c) {
  // The host returns -1 when it has no such page.
  if (m_host->DoModal(c.CMD_PARAM1) != -1) return true;
  Log().Write("Do modal [%s] : no page", c.CMD_PARAM1);
  return false;
}

bool CCmdOperator::ShowToggle(const COMMAND_RECORD& c) {
  if (m_host->ToggleObject(c.CMD_PARAM1)) return true;
  Log().Write("Show toggle [%s] : no such object on the page", c.CMD_PARAM1);
  return false;
}

bool CCmdOperator::SetInstType(const COMMAND_RECORD& c) {
  LONG rc = CRegistry::SetValue(m_env.InstallingKey(), "Install_Type", c.CMD_PARAM1, HKEY_LOCAL_MACHINE);
  if (rc != 0) Log().WriteError(rc, "Set Install_Type (%s) fail", c.CMD_PARAM1);
  return rc == 0;
}

bool CCmdOperator::SetSetupType(const COMMAND_RECORD& c) {
  char name[64];
  text::CopyTrimmed(name, sizeof name, c.CMD_PARAM1, strlen(c.CMD_PARAM1));
  // After trimming, and in any case, INSTALL gives 1, UNINST 2 and REINST 3; any other text gives
  // 0.
  DWORD type = !_stricmp(name, "INSTALL") ? 1 : !_stricmp(name, "UNINST") ? 2 : !_stricmp(name, "REINST") ? 3 : 0;
  LONG rc = CRegistry::SetValue(m_env.InstallingKey(), "Setup_Type", type, HKEY_LOCAL_MACHINE);
  if (rc != 0) Log().WriteError(rc, "Set Setup_Type (%lu) fail", static_cast<unsigned long>(type));
  return rc == 0;
}

bool CCmdOperator::ChangeLang(const COMMAND_RECORD& c) {
  // The number is cut to 16 bits; for example 0x10411 becomes 0x0411.
  return m_env.SetLanguage(static_cast<WORD>(profile_text::StringToDword(c.CMD_PARAM1)), true);
}

bool CCmdOperator::SetRemoteInstall(const COMMAND_RECORD& c) {
  // An empty parameter means on; "0" turns it off and any other number turns it on.
  bool on = !c.CMD_PARAM1[0] || profile_text::StringToDword(c.CMD_PARAM1) != 0;
  m_env.SetRemoteInstall(on);
  return true;
}

bool CCmdOperator::RunRemoteInstall(const COMMAND_RECORD&) {
  CEnvironment& env = m_env;
  CModuleTable* modules = env.Modules();
  if (!modules) {
    Log().Write("Remote install fail : modules not loaded");
    return false;
  }
  char regFile[MAX_PATH];
  bounded::Format(regFile, sizeof regFile, "%s\\RtReg.reg", env.TempDir());
  // A file left from an earlier export is removed first; SaveFile returning 0 means the export
  // failed.
  DeleteFileA(regFile);
  if (modules->SaveFile(regFile, env.InstallingKey(), 0) == 0) {
    Log().Write("Remote install fail : export of (%s) to (%s) failed", env.InstallingKey(), regFile);
    return false;
  }
  // Only one remote install may run at a time; polling also releases the handle of a worker that
  // has finished.
  if (WaitRemoteInstall(0) == false) {
    Log().Write("Remote install fail : the previous remote install still runs");
    return false;
  }
  std::unique_ptr<RemoteJob> job(new (std::nothrow) RemoteJob);
  if (!job) return false;
  job->log = &Log();
  job->modules = modules;
  job->owner = Wizard();
  job->keyPath = std::string(env.InstallingKey()) + "\\Remote_Info";
  job->regFile = regFile;
  job->programDir = env.ProgramDir();
  job->commandLine = std::string(env.InstallerExe()) + " /Remote";
  // The remote information lives under the installing key, which goes next: it is read now and handed to
  // the worker.
  {
    char text[4096];
    const char* key = job->keyPath.c_str();
    if ((job->haveUser = CRegistry::GetValue(key, "User_Name", text, HKEY_LOCAL_MACHINE, sizeof text) == 0))
      job->user = text;
    if ((job->havePassword = CRegistry::GetValue(key, "Password", text, HKEY_LOCAL_MACHINE, sizeof text) == 0))
      job->password = text;
    if ((job->haveDomain = CRegistry::GetValue(key, "Domain", text, HKEY_LOCAL_MACHINE, sizeof text) == 0))
      job->domain = text;
    job->haveCount = CRegistry::GetValue(key, "NumOfPCs", &job->count, HKEY_LOCAL_MACHINE) == 0;
    // Names PC_0 to PC_{count-1} are read in order until the first one is missing. For example,
    // with a count of 3 and PC_1 missing, computersRead is 1 and computerMissing is set, so the
    // worker refuses the job.
    for (DWORD i = 0; job->haveCount && i < job->count; ++i) {
      char name[32];
      bounded::Format(name, sizeof name, "PC_%lu", static_cast<unsigned long>(i));
      if (CRegistry::GetValue(key, name, text, HKEY_LOCAL_MACHINE, sizeof text) != 0) {
        job->computerMissing = true;
        break;
      }
      job->computers.append(text);
      job->computers.push_back('\0');
      ++job->computersRead;
    }
    // The stack buffer held the password among other values and is wiped before it goes out of
    // scope.
    SecureZeroMemory(text, sizeof text);
  }
  // The installing key is deleted whether or not the worker starts; the export file and the job
  // carry what it held.
  CRegistry::DeleteKey(env.InstallingKey(), FALSE, HKEY_LOCAL_MACHINE);
  HANDLE thread = CreateThread(nullptr, 0, RemoteThread, job.get(), 0, nullptr);
  if (!thread) {
    Log().WriteError(GetLastError(), "Create remote install thread fail");
    return false;
  }
  (void)job.release();  // the thread owns it now
  m_remoteThread.reset(thread);
  return true;
}

// ---- Print commands ----------------------------------------------------------------------------------------

bool CCmdOperator::PrintResult(int result, const char* printer) {
  // Only -1 falls back to the system test page, and any other result counts as success. A missing
  // module table gives -1 for the first two print commands but 1 for the print-file command.
  if (result != -1) return true;
  return SystemTestPage(printer);
}

bool CCmdOperator::PrintTestPage(const COMMAND_RECORD& c) {
  CModuleTable* m = m_env.Modules();
  int r = m ? m->PrintTestPage(c.CMD_PARAM1, c.CMD_PARAM2, c.CMD_PARAM3, m->ResourcePath(), c.CMD_PARAM4) : -1;
  return PrintResult(r, c.CMD_PARAM1);
}

bool CCmdOperator::PrintMetaTestPage(const COMMAND_RECORD& c) {
  CModuleTable* m = m_env.Modules();
  int r = m ? m->MetaTestPage(c.CMD_PARAM1, c.CMD_PARAM2) : -1;
  return PrintResult(r, c.CMD_PARAM1);
}

bool CCmdOperator::PrintPrnTestPage(const COMMAND_RECORD& c) {
  CModuleTable* m = m_env.Modules();
  int r = m ? m->PrintPrnFile(c.CMD_PARAM1, c.CMD_PARAM2) : 1;
  return PrintResult(r, c.CMD_PARAM1);
}

bool CCmdOperator::SystemTestPage(const char* printer) {
  CEnvironment& env = m_env;
  char name[MAX_PATH] = {};
  if (!text::Empty(printer)) {
    bounded::Copy(name, printer);
  } else {
    // With no printer given, Default_Printer under the installing key is used; a failed read
    // leaves the name empty.
    CRegistry::GetValue(env.InstallingKey(), "Default_Printer", name, HKEY_LOCAL_MACHINE, sizeof name);
  }
  if (!name[0]) {
    Log().Write("Print system test page fail : no printer name");
    return false;
  }
  HWND owner = Wizard();
  // On Windows 2000 or later, printui's PrintUIEntryW is called with "/k" (print a test page) and
  // "/n" with the printer name. On older systems, SHInvokePrinterCommandA is called with command
  // 4.
  if (IsWindows2000OrLater()) {
    Log().Write("Print system test page (%s) : PrintUIEntryW", name);
    base::ScopedModule printui(LoadLibraryA("printui.dll"));
    using PrintUIEntryW_t = void(WINAPI*)(HWND, HINSTANCE, LPCWSTR, int);
    auto entry = printui ? reinterpret_cast<PrintUIEntryW_t>(
                               reinterpret_cast<void*>(GetProcAddress(printui.get(), "PrintUIEntryW")))
                         : nullptr;
    if (!entry) {
      Log().WriteError(GetLastError(), "Load PrintUIEntryW fail");
      return false;
    }
    wchar_t wideName[MAX_PATH] = {};
    // The name is converted from the ANSI code page to at most MAX_PATH-1 characters, so the
    // zero-filled last element stays a terminator.
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, MAX_PATH - 1);
    wchar_t command[MAX_PATH + 16];
    _snwprintf(command, MAX_PATH + 15, L"/k /n\"%ls\"", wideName);
    // _snwprintf leaves no terminator when the text fills the count, so the last element is set
    // explicitly.
    command[MAX_PATH + 15] = 0;
    // System code runs inside the fault guard too: a printer driver's fault, or a system that only has a
    // stub of the function, must not end the installer.
    if (!base::GuardedRun([&] { entry(owner, nullptr, command, SW_SHOWNORMAL); })) {
      Log().Write("Call PrintUIEntryW() ==> GPF!!!!");
      return false;
    }
    return true;
  }
  Log().Write("Print system test page (%s) : SHInvokePrinterCommandA", name);
  base::ScopedModule shell(LoadLibraryA("shell32.dll"));
  using Invoke_t = BOOL(WINAPI*)(HWND, UINT, LPCSTR, LPCSTR, BOOL);
  auto invoke = shell ? reinterpret_cast<Invoke_t>(
                            reinterpret_cast<void*>(GetProcAddress(shell.get(), "SHInvokePrinterCommandA")))
                      : nullptr;
  if (!invoke) {
    Log().WriteError(GetLastError(), "Load SHInvokePrinterCommandA fail");
    return false;
  }
  bool faulted = false;
  // On a fault, GuardedCall yields FALSE and sets faulted, which is checked before the result.
  BOOL ok = base::GuardedCall([&] { return invoke(owner, 4 /* test page */, name, nullptr, TRUE); }, FALSE, &faulted);
  if (faulted) {
    Log().Write("Call SHInvokePrinterCommandA() ==> GPF!!!!");
    return false;
  }
  if (!ok) {
    Log().WriteError(GetLastError(), "SHInvokePrinterCommandA (%s) fail", name);
    return false;
  }
  return true;
}

// ---- Utility and diagnosis modules --------------------------------------------------------------------------

bool CCmdOperator::StartPreventPnP(const COMMAND_RECORD&) {
  CModuleTable* m = m_env.Modules();
  if (!m) return false;
  char device[2 * MAX_PATH];
  DeviceText(device, sizeof device);
  m->StartPreventPnP(device);
  return true;
}

bool CCmdOperator::EndPreventPnP(const COMMAND_RECORD&) {
  CModuleTable* m = m_env.Modules();
  if (!m) return false;
  char device[2 * MAX_PATH];
  DeviceText(device, sizeof device);
  m->EndPreventPnP(device);
  return true;
}

bool CCmdOperator::RefreshSystem(const COMMAND_RECORD&) {
  CModuleTable* m = m_env.Modules();
  if (!m) return false;
  // On NT 4 and older, the refresh is skipped but the command succeeds.
  if (IsWindowsNt4OrOlder()) return true;
  char device[2 * MAX_PATH];
  DeviceText(device, sizeof device);
  m->SystemRefresh(device, m_env.VidPid());
  return true;
}

bool CCmdOperator::RemoveHardwareDialog(const COMMAND_RECORD&) {
  CModuleTable* m = m_env.Modules();
  if (!m) return false;
  m->RemoveHardwareWizardDialog();
  return true;
}

bool CCmdOperator::RemoveDevice(const COMMAND_RECORD&) {
  CModuleTable* m = m_env.Modules();
  if (!m) return false;
  char device[2 * MAX_PATH];
  DeviceText(device, sizeof device);
  m->RemoveUnknownDev(device, m_env.VidPid());
  return true;
}

bool CCmdOperator::Diagnose(const COMMAND_RECORD& c) {
  CEnvironment& env = m_env;
  CModuleTable* m = env.Modules();
  char installed[MAX_PATH] = {};
  // If no installed printer is found, the name stays empty and only CMD_PARAM1 can supply a
  // printer.
  InstalledPrinterName(installed, sizeof installed);
  char printer[MAX_PATH] = {};
  bounded::Copy(printer, c.CMD_PARAM1[0] ? c.CMD_PARAM1 : installed);
  if (!printer[0]) {
    Log().Write("Diagnosis fail!! (Printer Name not found)");
    return false;
  }
  Log().Write("Diagnose [%s]", printer);
  if (!m) return false;
  // A printer other than the installed one (compared case-insensitively) goes through DiagnosisEx
  // first, and only a result of 1 continues to Diagnosis. The installed printer goes straight to
  // Diagnosis.
  if (_stricmp(printer, installed) != 0) {
    if (m->DiagnosisEx(env.Manufacturer(), printer, env.Model(), env.VidPid(), 0) != 1) return true;
  }
  m->Diagnosis(env.Manufacturer(), printer, env.Model(), env.VidPid());
  return true;
}
