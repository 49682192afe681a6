/*
 * Loads a fixed set of helper modules named in the data profile and calls their exported functions
 * through logged, fault-guarded wrappers. Load reads each key from the best-matching section, then
 * the plain section, then a default path. It resolves the value to a path and loads the module,
 * keeping the uninstaller, opener, network-manager, resource and wireless-folder paths for later
 * use. Resolve then looks up each function name in its loaded module, so it must run after Load;
 * EntryPoint and the wrappers read those slots. Each wrapper logs the call, returns a fixed value
 * when its entry is missing (the Adv wrappers call their plain form instead) and returns a fixed
 * value on a fault, with text results passing through OutText.
 */
#include "modhost/module_table.h"

#include <memory>
#include <new>

#include <cstring>

#include "base/fault_guard.h"
#include "core/bounded.h"
#include "log/log.h"
#include "profile/profile.h"

namespace {

// Section used when the caller names none, and the second place every key is looked up when the
// best-matching section lacks it.
const char kPlainSection[] = "INSTALLER_FILE_INFO";

// Where a key's value goes.
enum KeyKind { kModuleKey, kUninstallerKey, kOpenerKey, kWspDirKey };

// One row per profile key: which member the resolved value feeds and, for module keys, which slot
// it loads and which name the failure line uses. Rows of other kinds carry kModuleCount as their
// module and never reach LoadModule.
struct KeySpec {
  const char* key;
  KeyKind kind;
  CModuleTable::Module module;  // for kModuleKey
  const char* defaultPath;      // null: "%s\Data" of the setup folder
  const char* name;             // the module's name in its load-failure line; null: none
};

// Module keys in the order they are read and loaded.
const KeySpec kKeys[] = {
    {"INSTALLER_DLL", kModuleKey, CModuleTable::kInstaller, ".\\data\\Cvrun.dll", "installer"},
    {"UTILITY_DLL", kModuleKey, CModuleTable::kUtility, ".\\data\\Cvutil.dll", "Utility"},
    {"REMOTE_INSTALL_DLL", kModuleKey, CModuleTable::kRemoteInstall, ".\\data\\Cvrmtint.dll",
     "Remote"},
    {"DIAGNOSIS_DLL", kModuleKey, CModuleTable::kDiagnosis, ".\\data\\Cvdiag.dll", "Diagnosis"},
    {"TESTPAGE_DLL", kModuleKey, CModuleTable::kTestPage, ".\\data\\Cvdiag.dll", "TestPage"},
    {"NETWORKMAN_DLL", kModuleKey, CModuleTable::kNetworkManager, ".\\data\\CvNetMan.dll",
     "Netmanager"},
    {"RESOURCE_DLL", kModuleKey, CModuleTable::kResource, ".\\CVres.dll", "Resource"},
    {"UNINSTALLER_EXE", kUninstallerKey, CModuleTable::kModuleCount, ".\\data\\CVDelAll.exe", nullptr},
    {"CVOPEN_EXE", kOpenerKey, CModuleTable::kModuleCount, ".\\data\\Cvopen.exe", nullptr},
    {"PREINSTALLER_DLL", kModuleKey, CModuleTable::kPreInstaller, ".\\data\\CVpre.dll",
     "PreInstaller"},
    {"SETIP_DLL", kModuleKey, CModuleTable::kSetIp, ".\\data\\Setip.dll", "SetIP"},
    {"CVWSP_DLL", kModuleKey, CModuleTable::kWsp, ".\\data\\Setup\\Bin\\cvwsp.dll", "WSP"},
    {"WSP_DIR", kWspDirKey, CModuleTable::kModuleCount, nullptr, nullptr},
};

// Ties each function slot to the module that exports it and to the exact, case-sensitive name
// given to GetProcAddress and matched by EntryPoint.
struct FunctionSpec {
  CModuleTable::Function id;
  CModuleTable::Module module;
  const char* name;
};

// Every exported name, by module, in the order of the module's table.
const FunctionSpec kFunctions[] = {
    {CModuleTable::fnGetDevicePort, CModuleTable::kUtility, "GetDevicePort"},
    {CModuleTable::fnStartPreventPnP, CModuleTable::kUtility, "StartPreventPnP"},
    {CModuleTable::fnEndPreventPnP, CModuleTable::kUtility, "EndPreventPnP"},
    {CModuleTable::fnRemoveHardwareWizardDialog, CModuleTable::kUtility, "RemoveHardwareWizardDialog"},
    {CModuleTable::fnMySetForegroundNHWdDialog, CModuleTable::kUtility, "MySetForegroundNHWdDialog"},
    {CModuleTable::fnSystemRefresh, CModuleTable::kUtility, "SystemRefresh"},
    {CModuleTable::fnSaveFile, CModuleTable::kUtility, "SaveFile"},
    {CModuleTable::fnRemoveUnknownDev, CModuleTable::kUtility, "RemoveUnknownDev"},
    {CModuleTable::fnSystemRefreshOnly, CModuleTable::kUtility, "SystemRefreshOnly"},
    {CModuleTable::fnGetDiskFreeSpaceCV, CModuleTable::kUtility, "GetDiskFreeSpaceCV"},
    {CModuleTable::fnMyGetDeviceIDFromPort, CModuleTable::kUtility, "MyGetDeviceIDFromPort"},
    {CModuleTable::fnMyInstall, CModuleTable::kInstaller, "MyInstall"},
    {CModuleTable::fnMyCreateShortCut, CModuleTable::kInstaller, "MyCreateShortCut"},
    {CModuleTable::fnDoRemoteInstall, CModuleTable::kRemoteInstall, "DoRemoteInstall"},
    {CModuleTable::fnCheckRemoteAdmin, CModuleTable::kRemoteInstall, "CheckRemoteAdmin"},
    {CModuleTable::fnCheckLogonUser, CModuleTable::kRemoteInstall, "CheckLogonUser"},
    {CModuleTable::fnDiagnosis, CModuleTable::kDiagnosis, "Diagnosis"},
    {CModuleTable::fnDiagnosisEx, CModuleTable::kDiagnosis, "DiagnosisEx"},
    {CModuleTable::fnPrintTestPage, CModuleTable::kTestPage, "PrintTestPage"},
    {CModuleTable::fnMetaTestPage, CModuleTable::kTestPage, "MetaTestPage"},
    {CModuleTable::fnPrintPrnFile, CModuleTable::kTestPage, "PrintPrnFile"},
    {CModuleTable::fnSnmpDiscoveryAdv, CModuleTable::kNetworkManager, "SnmpDiscoveryAdv"},
    {CModuleTable::fnSnmpDiscovery, CModuleTable::kNetworkManager, "SnmpDiscovery"},
    {CModuleTable::fnMyGetPrinterDescAdv, CModuleTable::kNetworkManager, "MyGetPrinterDescAdv"},
    {CModuleTable::fnMyGetPrinterDesc, CModuleTable::kNetworkManager, "MyGetPrinterDesc"},
    {CModuleTable::fnMyGetIPXAdv, CModuleTable::kNetworkManager, "MyGetIPXAdv"},
    {CModuleTable::fnMyGetIPX, CModuleTable::kNetworkManager, "MyGetIPX"},
    {CModuleTable::fnMySetNetworkPortAdv, CModuleTable::kNetworkManager, "MySetNetworkPortAdv"},
    {CModuleTable::fnMySetNetworkPortEx, CModuleTable::kNetworkManager, "MySetNetworkPortEx"},
    {CModuleTable::fnMyDelNetworkPort, CModuleTable::kNetworkManager, "MyDelNetworkPort"},
    {CModuleTable::fnGetNetworkPrinter, CModuleTable::kNetworkManager, "GetNetworkPrinter"},
    {CModuleTable::fnMySetNetworkPort, CModuleTable::kNetworkManager, "MySetNetworkPort"},
    {CModuleTable::fnMyDelNetworkMonitor, CModuleTable::kNetworkManager, "MyDelNetworkMonitor"},
    {CModuleTable::fnMyVerifyPrinter, CModuleTable::kNetworkManager, "MyVerifyPrinter"},
    {CModuleTable::fnGetNetworkPrinterAdv, CModuleTable::kNetworkManager, "GetNetworkPrinterAdv"},
    {CModuleTable::fnMyVerifyPrinterAdv, CModuleTable::kNetworkManager, "MyVerifyPrinterAdv"},
    {CModuleTable::fnGetNetPrinter, CModuleTable::kSetIp, "GetNetPrinter"},
    {CModuleTable::fnSetIP, CModuleTable::kSetIp, "SetIP"},
    {CModuleTable::fnVerifyNetworkPrinter, CModuleTable::kSetIp, "VerifyNetworkPrinter"},
    {CModuleTable::fnWSP_Start, CModuleTable::kWsp, "WSP_Start"},
    {CModuleTable::fnPreinstall, CModuleTable::kPreInstaller, "Preinstall"},
};
// Catches a function id added without a row, or a row too many; it checks the count only, not that
// the ids are distinct.
static_assert(sizeof kFunctions / sizeof kFunctions[0] == CModuleTable::kFunctionCount, "every entry point");

// Modules in load order (the order of the key table).
const CModuleTable::Module kResolveOrder[] = {
    CModuleTable::kInstaller,      CModuleTable::kUtility,  CModuleTable::kRemoteInstall, CModuleTable::kDiagnosis,
    CModuleTable::kTestPage,       CModuleTable::kNetworkManager, CModuleTable::kResource,
    CModuleTable::kPreInstaller,   CModuleTable::kSetIp,    CModuleTable::kWsp,
};

// Texts for the log: a null text is written as empty.
const char* S(const char* text) { return text ? text : ""; }

// "Call X ==> NULL" and the fallback.
template <class R>
R Missing(CLog& log, const char* name, R fallback) {
  // The line is written before the fallback is returned, so the log tells a missing entry apart
  // from a real result that happens to equal the fallback.
  log.Write("Call %s ==> NULL", name);
  return fallback;
}

// Runs call() inside the fault guard; a fault logs "Call X() ==> GPF!!!!" and gives faultValue.
template <class R, class F>
R Guarded(CLog& log, const char* name, R faultValue, F&& call, bool* faultedOut = nullptr) {
  // Callers that must undo an out-buffer after a fault pass faultedOut; the others return the
  // fault value, with only the log line to mark it.
  bool faulted = false;
  R result = base::GuardedCall(call, faultValue, &faulted);
  if (faulted) log.Write("Call %s() ==> GPF!!!!", name);
  if (faultedOut) *faultedOut = faulted;
  return result;
}

// A text out-buffer for a module that writes up to `need` bytes: the caller's buffer when it is large
// enough, else a scratch buffer whose text is copied back cut to the caller's size. The result is always
// terminated; Clear empties it (after a fault or a missing entry).
class OutText {
 public:
  // Uses the caller's buffer directly when it holds need bytes; otherwise the module writes into
  // scratch sized min(need, 16384). Example: size 64 and need 256 give a zeroed 256-byte scratch,
  // and Commit later hands back the text cut to the caller's 64. Zeroing first means a module that
  // writes nothing leaves an empty text.
  OutText(char* out, size_t size, size_t need) : out_(out), size_(size) {
    direct_ = out && size >= need;
    buf_ = direct_ ? out : scratch_;
    bufSize_ = direct_ ? size : (need <= sizeof scratch_ ? need : sizeof scratch_);
    memset(buf_, 0, bufSize_);
  }
  char* get() { return buf_; }
  // Forces a terminator into the last byte of whichever buffer was used, then copies scratch text
  // back; with a null or zero-size caller buffer nothing is copied.
  void Commit() {
    buf_[bufSize_ - 1] = 0;
    if (!direct_ && out_ && size_) bounded::Copy(out_, size_, buf_);
  }
  // Touches only the caller's buffer, not the scratch, so it must come after Commit; called
  // before, Commit would copy the scratch text back over it.
  void Clear() {
    if (out_ && size_) out_[0] = 0;
  }

 private:
  char* out_;
  size_t size_;
  bool direct_;
  char* buf_;
  size_t bufSize_;
  // The 16 KB array sits inside every OutText, so each wrapper that builds one carries it on its
  // stack even when the caller's buffer is used directly.
  char scratch_[16384];
};

}  // namespace

// Keeps the host, through which every load and call reaches the log, the data profile, the setup
// folder and path resolution.
CModuleTable::CModuleTable(IModuleHost& host) : m_host(host) {}

CModuleTable::~CModuleTable() = default;  // ScopedModule calls FreeLibrary

// An empty path skips LoadLibraryA, so the slot keeps what it held and the error read next is
// whatever the last failing call left. The network manager with an empty path gets its own fixed
// line; every other failure names the module and, when path is empty, the configured text.
void CModuleTable::LoadModule(Module m, const char* path, const char* configured, const char* name) {
  if (path[0]) m_modules[m].reset(LoadLibraryA(path));
  if (m_modules[m]) return;
  // Read at once, before any logging call can replace the thread's last error.
  DWORD error = GetLastError();
  if (m == kNetworkManager && !path[0]) {
    m_host.Log().WriteError(error, "Get network Netmanager DLL fail");
    return;
  }
  // A missing file has no resolved path; the line names the file that was looked for.
  m_host.Log().WriteError(error, "Load %s DLL fail (%s)", name, path[0] ? path : configured);
}

// Meant to run before Resolve. A null section means the plain section; FindBestSection may write a
// better-matching name into best, and when it returns false the requested name is used as it
// stands.
void CModuleTable::Load(const char* section) {
  CProfileReader& data = m_host.DataReader();
  char best[CProfileReader::kSectionNameSize] = {};
  if (!section) section = kPlainSection;
  if (!data.FindBestSection(section, best)) bounded::Copy(best, section);

  // The value buffer comes from the heap without throwing; if that allocation fails Load returns
  // at once and no module is loaded, so Resolve then finds no entries.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[CProfileReader::kValueSize]());
  if (!buffer) return;
  char* value = buffer.get();
  for (const KeySpec& entry : kKeys) {
    value[0] = 0;
    // Lookup order per key: the chosen section, then the plain section, then for the test-page row
    // only the diagnosis key in the plain section, and last the row's default path.
    bool found = data.GetString(best, entry.key, value, true) || data.GetString(kPlainSection, entry.key, value, true);
    // Both rows default to the same file, so a profile that names only the diagnosis module also
    // supplies the test-page functions; LoadLibraryA on one file twice gives each slot its own
    // reference.
    if (!found && entry.kind == kModuleKey && entry.module == kTestPage)
      found = data.GetString(kPlainSection, "DIAGNOSIS_DLL", value, true);

    // Starts empty on each pass so a failed resolution leaves an empty path rather than the
    // previous key's.
    char path[kPath] = {};
    // The wireless folder is resolved with false rather than the true used for files, and with no
    // key it is the setup folder's Data subfolder; an empty result is only logged and Load goes on
    // to the next key.
    if (entry.kind == kWspDirKey) {
      if (found) m_host.ResolvePath(value, false, path, sizeof path);
      else bounded::Format(path, sizeof path, "%s\\Data", m_host.SourceDir());
      bounded::Copy(m_wspDir, path);
      if (!m_wspDir[0]) m_host.Log().Write("Get WSP Root Directory Fail!!");
      continue;
    }
    // The profile text or the row's default, kept apart from path so the failure line can name
    // what was asked for.
    const char* configured = found ? value : entry.defaultPath;
    m_host.ResolvePath(configured, true, path, sizeof path);
    // The uninstaller and opener are only recorded here; neither is loaded.
    switch (entry.kind) {
      case kUninstallerKey:
        bounded::Copy(m_uninstallerPath, path);
        break;
      case kOpenerKey:
        bounded::Copy(m_openerPath, path);
        break;
      default:
        // These two paths are stored before the load and even when empty, so they reflect the
        // resolution, not whether LoadLibraryA succeeded.
        if (entry.module == kNetworkManager) bounded::Copy(m_netManPath, path);
        if (entry.module == kResource) bounded::Copy(m_resourcePath, path);
        // An empty resolved path goes with a file that was not found: a second resolution with
        // false gives the path to report, and LoadModule then skips the load and only logs.
        if (!path[0]) {
          char looked[kPath] = {};
          m_host.ResolvePath(configured, false, looked, sizeof looked);
          LoadModule(entry.module, path, looked, entry.name);
        } else {
          LoadModule(entry.module, path, path, entry.name);
        }
        break;
    }
  }
}

void CModuleTable::Resolve() {
  // Must follow Load. Each function row's slot is rewritten on every call, with GetProcAddress's
  // result or with null when the module did not load or lacks the name.
  for (Module m : kResolveOrder) {
    HMODULE h = m_modules[m].get();
    for (const FunctionSpec& f : kFunctions) {
      if (f.module != m) continue;
      m_entries[f.id] = h ? GetProcAddress(h, f.name) : nullptr;
    }
  }
}

// Linear, case-sensitive search of the function table in which the first row with the name wins;
// null, unknown names and names whose module or export is missing all give null.
FARPROC CModuleTable::EntryPoint(const char* name) const {
  if (!name) return nullptr;
  for (const FunctionSpec& f : kFunctions)
    if (!strcmp(f.name, name)) return m_entries[f.id];
  return nullptr;
}

// ---- Utility module ----

int CModuleTable::GetDevicePort(const char* mfg, const char* mdl, const char* vidpid, char* ports, size_t portsSize,
                                DWORD* count) {
  // Outputs are reset first, so every early return (missing entry or fault) leaves count 0 and an
  // empty double-terminated list.
  if (count) *count = 0;
  // Zeroes two bytes when there is room, one when the buffer holds a single byte.
  if (ports && portsSize) memset(ports, 0, portsSize >= 2 ? 2 : 1);
  auto fn = Entry<PFN_GetDevicePort>(fnGetDevicePort);
  if (!fn) return Missing(m_host.Log(), "GetDevicePort", 0);
  m_host.Log().Write("Call GetDevicePort(%s,%s,%s,lpPort,lpdwPortNum)", S(mfg), S(mdl), S(vidpid));
  // The module writes up to kPortListSize bytes: it gets a scratch list of that size, and the names that
  // fit whole are handed on.
  char list[module_api::kPortListSize];
  memset(list, 0, sizeof list);
  DWORD n = 0;
  bool faulted = false;
  // On a fault the scratch list is discarded and the zeroed outputs stand.
  int result = Guarded(m_host.Log(), "GetDevicePort", 0, [&] { return fn(mfg, mdl, vidpid, list, &n); }, &faulted);
  if (faulted) return 0;
  // The last two bytes are forced to zero so the walk below always ends inside the scratch list,
  // whatever the module wrote.
  list[sizeof list - 2] = 0;
  list[sizeof list - 1] = 0;
  DWORD kept = n;
  // The cast reads n as signed: when it is zero or negative no names are copied and count receives
  // n unchanged.
  if (static_cast<int>(n) > 0) {
    kept = 0;
    size_t used = 0;
    const char* name = list;
    // Copies whole names only while each fits with two bytes to spare. Example: portsSize 10 with
    // names of 4 and 6 characters: 0+4+2=6 fits (used becomes 5, ports[5]=0), then 5+6+2=13 does
    // not, so count is 1. The walk also ends at an empty name or when ports is null.
    for (DWORD i = 0; i < n && *name; ++i) {
      size_t len = strlen(name);
      // room for this name, its terminator and the list's final terminator
      if (!ports || used + len + 2 > portsSize) break;
      memcpy(ports + used, name, len + 1);
      used += len + 1;
      ports[used] = 0;
      ++kept;
      name += len + 1;
    }
  }
  if (count) *count = kept;
  // The module's return value is passed on even when fewer names than it reported were handed to
  // the caller.
  return result;
}

int CModuleTable::StartPreventPnP(const char* mfgMdl) {
  auto fn = Entry<PFN_StartPreventPnP>(fnStartPreventPnP);
  if (!fn) return Missing(m_host.Log(), "StartPreventPnP", 0);
  m_host.Log().Write("Call StartPreventPnP(%s)", S(mfgMdl));
  return Guarded(m_host.Log(), "StartPreventPnP", 0, [&] { return fn(mfgMdl); });
}

int CModuleTable::EndPreventPnP(const char* mfgMdl) {
  auto fn = Entry<PFN_EndPreventPnP>(fnEndPreventPnP);
  if (!fn) return Missing(m_host.Log(), "EndPreventPnP", 0);
  m_host.Log().Write("Call EndPreventPnP(%s)", S(mfgMdl));
  return Guarded(m_host.Log(), "EndPreventPnP", 0, [&] { return fn(mfgMdl); });
}

// Takes no arguments, so no call line is logged; only a missing entry or a fault leaves a line.
int CModuleTable::RemoveHardwareWizardDialog() {
  auto fn = Entry<PFN_RemoveHardwareWizardDialog>(fnRemoveHardwareWizardDialog);
  if (!fn) return Missing(m_host.Log(), "RemoveHardwareWizardDialog", 0);
  return Guarded(m_host.Log(), "RemoveHardwareWizardDialog", 0, [&] { return fn(); });
}

int CModuleTable::MySetForegroundNHWdDialog() {
  auto fn = Entry<PFN_MySetForegroundNHWdDialog>(fnMySetForegroundNHWdDialog);
  if (!fn) return Missing(m_host.Log(), "MySetForegroundNHWdDialog", 0);
  return Guarded(m_host.Log(), "MySetForegroundNHWdDialog", 0, [&] { return fn(); });
}

int CModuleTable::SystemRefresh(const char* mfgMdl, const char* vidpid) {
  auto fn = Entry<PFN_SystemRefresh>(fnSystemRefresh);
  if (!fn) return Missing(m_host.Log(), "SystemRefresh", 0);
  m_host.Log().Write("Call SystemRefresh(%s,%s)", S(mfgMdl), S(vidpid));
  return Guarded(m_host.Log(), "SystemRefresh", 0, [&] { return fn(mfgMdl, vidpid); });
}

int CModuleTable::RemoveUnknownDev(const char* mfgMdl, const char* vidpid) {
  auto fn = Entry<PFN_RemoveUnknownDev>(fnRemoveUnknownDev);
  if (!fn) return Missing(m_host.Log(), "RemoveUnknownDev", 0);
  m_host.Log().Write("Call RemoveUnknownDev(%s,%s)", S(mfgMdl), S(vidpid));
  return Guarded(m_host.Log(), "RemoveUnknownDev", 0, [&] { return fn(mfgMdl, vidpid); });
}

int CModuleTable::SaveFile(const char* regFile, const char* keyPath, int reserved) {
  auto fn = Entry<PFN_SaveFile>(fnSaveFile);
  if (!fn) return Missing(m_host.Log(), "SaveFile", 0);
  m_host.Log().Write("Call SaveFile(%s,%s,%d)", S(regFile), S(keyPath), reserved);
  return Guarded(m_host.Log(), "SaveFile", 0, [&] { return fn(regFile, keyPath, reserved); });
}

DWORD CModuleTable::GetDiskFreeSpaceCV(const char* directory) {
  auto fn = Entry<PFN_GetDiskFreeSpaceCV>(fnGetDiskFreeSpaceCV);
  // The explicit DWORD makes the fallback and the guard's result the function's own type rather
  // than int.
  if (!fn) return Missing<DWORD>(m_host.Log(), "GetDiskFreeSpaceCV", 0);
  m_host.Log().Write("Call GetDiskFreeSpaceCV(%s)", S(directory));
  return Guarded<DWORD>(m_host.Log(), "GetDiskFreeSpaceCV", 0, [&] { return fn(directory); });
}

int CModuleTable::MyGetDeviceIDFromPort(const char* port, char* deviceId, size_t size) {
  // Built before the lookup, so a caller buffer of at least kDeviceIdSize is zeroed even when the
  // entry is missing; a smaller caller buffer is then left untouched.
  OutText out(deviceId, size, module_api::kDeviceIdSize);
  auto fn = Entry<PFN_MyGetDeviceIDFromPort>(fnMyGetDeviceIDFromPort);
  if (!fn) return Missing(m_host.Log(), "MyGetDeviceIDFromPort", 0);
  m_host.Log().Write("Call MyGetDeviceIDFromPort");
  bool faulted = false;
  int result = Guarded(m_host.Log(), "MyGetDeviceIDFromPort", 0, [&] { return fn(port, out.get()); }, &faulted);
  // Commit runs after a fault too, and Clear then empties the caller's text, since a module that
  // faulted may have left a partial text.
  out.Commit();
  if (faulted) out.Clear();
  return result;
}

// ---- Installer module ----

int CModuleTable::MyInstall(int reserved, const char* root, const char* itemKey, int installed) {
  auto fn = Entry<PFN_MyInstall>(fnMyInstall);
  if (!fn) return Missing(m_host.Log(), "MyInstall", 0);
  m_host.Log().Write("Call MyInstall(%d,%s,%s,%d)", reserved, S(root), S(itemKey), installed);
  return Guarded(m_host.Log(), "MyInstall", 0, [&] { return fn(reserved, root, itemKey, installed); });
}

int CModuleTable::MyCreateShortCut(int reserved, const char* root, const char* shortcutKey) {
  auto fn = Entry<PFN_MyCreateShortCut>(fnMyCreateShortCut);
  if (!fn) return Missing(m_host.Log(), "MyCreateShortCut", 0);
  m_host.Log().Write("Call MyCreateShortCut(%d,%s,%s)", reserved, S(root), S(shortcutKey));
  return Guarded(m_host.Log(), "MyCreateShortCut", 0, [&] { return fn(reserved, root, shortcutKey); });
}

// ---- Diagnosis and test-page modules ----

int CModuleTable::Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidpid) {
  auto fn = Entry<PFN_Diagnosis>(fnDiagnosis);
  // Diagnosis and DiagnosisEx return 1 when missing or faulted, PrintTestPage and MetaTestPage -1,
  // and PrintPrnFile 1, so callers must compare with the value of the function they call.
  if (!fn) return Missing(m_host.Log(), "Diagnosis", 1);
  m_host.Log().Write("Call Diagnosis(%s,%s,%s,%s)", S(mfg), S(printer), S(mdl), S(vidpid));
  return Guarded(m_host.Log(), "Diagnosis", 1, [&] { return fn(mfg, printer, mdl, vidpid); });
}

int CModuleTable::DiagnosisEx(const char* mfg, const char* printer, const char* mdl, const char* vidpid,
                              int reserved) {
  auto fn = Entry<PFN_DiagnosisEx>(fnDiagnosisEx);
  if (!fn) return Missing(m_host.Log(), "DiagnosisEx", 1);
  m_host.Log().Write("Call DiagnosisEx(%s,%s,%s,%s,%d)", S(mfg), S(printer), S(mdl), S(vidpid), reserved);
  return Guarded(m_host.Log(), "DiagnosisEx", 1, [&] { return fn(mfg, printer, mdl, vidpid, reserved); });
}

int CModuleTable::PrintTestPage(const char* printer, const char* text, const char* url, const char* resourceModule,
                                const char* bitmap) {
  auto fn = Entry<PFN_PrintTestPage>(fnPrintTestPage);
  if (!fn) return Missing(m_host.Log(), "PrintTestPage", -1);
  m_host.Log().Write("Call PrintTestPage(%s,%s,%s,%s,%s)", S(printer), S(text), S(url), S(resourceModule), S(bitmap));
  return Guarded(m_host.Log(), "PrintTestPage", -1, [&] { return fn(printer, text, url, resourceModule, bitmap); });
}

int CModuleTable::MetaTestPage(const char* printer, const char* metafile) {
  auto fn = Entry<PFN_MetaTestPage>(fnMetaTestPage);
  if (!fn) return Missing(m_host.Log(), "MetaTestPage", -1);
  m_host.Log().Write("Call MetaTestPage(%s,%s)", S(printer), S(metafile));
  return Guarded(m_host.Log(), "MetaTestPage", -1, [&] { return fn(printer, metafile); });
}

int CModuleTable::PrintPrnFile(const char* printer, const char* printFile) {
  auto fn = Entry<PFN_PrintPrnFile>(fnPrintPrnFile);
  if (!fn) return Missing(m_host.Log(), "PrintPrnFile", 1);
  m_host.Log().Write("Call PrintPrnFile(%s,%s)", S(printer), S(printFile));
  return Guarded(m_host.Log(), "PrintPrnFile", 1, [&] { return fn(printer, printFile); });
}

// ---- Network manager module ----

int CModuleTable::SnmpDiscoveryAdv(PFN_SnmpDiscoveryCallback callback, const char* community) {
  // Without the Adv entry the call falls back to SnmpDiscovery, which takes no community; a fault
  // here gives 1, while the plain form gives 0 for a missing entry or a fault.
  auto fn = Entry<PFN_SnmpDiscoveryAdv>(fnSnmpDiscoveryAdv);
  if (!fn) {
    m_host.Log().Write("Call SnmpDiscoveryAdv ==> NULL");
    return SnmpDiscovery(callback);
  }
  // Only the name is logged; neither the callback nor the community text appears in the line.
  m_host.Log().Write("Call SnmpDiscoveryAdv");
  return Guarded(m_host.Log(), "SnmpDiscoveryAdv", 1, [&] { return fn(callback, community); });
}

int CModuleTable::SnmpDiscovery(PFN_SnmpDiscoveryCallback callback) {
  auto fn = Entry<PFN_SnmpDiscovery>(fnSnmpDiscovery);
  if (!fn) return Missing(m_host.Log(), "SnmpDisvoery", 0);
  m_host.Log().Write("Call SnmpDiscovery()");
  return Guarded(m_host.Log(), "SnmpDiscovery", 0, [&] { return fn(callback); });
}

int CModuleTable::MyGetPrinterDescAdv(const char* address, char* deviceId, size_t size, int publicOid,
                                      const char* community) {
  // The fallback is taken before any OutText is built, so the plain form builds its own, and
  // publicOid becomes its flag argument.
  auto fn = Entry<PFN_MyGetPrinterDescAdv>(fnMyGetPrinterDescAdv);
  if (!fn) {
    m_host.Log().Write("Call MyGetPrinterDescAdv ==> NULL");
    return MyGetPrinterDesc(address, deviceId, size, publicOid);
  }
  OutText out(deviceId, size, module_api::kDeviceIdSize);
  m_host.Log().Write("Call MyGetPrinterDescAdv");
  bool faulted = false;
  int result = Guarded(m_host.Log(), "MyGetPrinterDescAdv", 1, [&] { return fn(address, out.get(), publicOid, community); },
                       &faulted);
  out.Commit();
  if (faulted) out.Clear();
  return result;
}

int CModuleTable::MyGetPrinterDesc(const char* address, char* deviceId, size_t size, int flag) {
  OutText out(deviceId, size, module_api::kDeviceIdSize);
  auto fn = Entry<PFN_MyGetPrinterDesc>(fnMyGetPrinterDesc);
  // Returns 4096 for a missing entry or a fault, where the Adv form returns 1 for a fault, so the
  // failure value depends on which path ran.
  if (!fn) return Missing(m_host.Log(), "MyGetPrinterDesc", 4096);
  m_host.Log().Write("Call MyGetPrinterDesc(%s)", S(address));
  bool faulted = false;
  int result = Guarded(m_host.Log(), "MyGetPrinterDesc", 4096, [&] { return fn(address, out.get(), flag); }, &faulted);
  out.Commit();
  if (faulted) out.Clear();
  return result;
}

// Falls back to MyGetIPX, without community, when the Adv entry is missing; both forms return 0
// for a missing entry or a fault.
int CModuleTable::MyGetIPXAdv(const char* ip, char* ipx, size_t size, const char* community) {
  auto fn = Entry<PFN_MyGetIPXAdv>(fnMyGetIPXAdv);
  if (!fn) {
    m_host.Log().Write("Call MyGetIPXAdv ==> NULL");
    return MyGetIPX(ip, ipx, size);
  }
  OutText out(ipx, size, module_api::kIpxAddressSize);
  m_host.Log().Write("Call MyGetIPXAdv");
  bool faulted = false;
  // A fault is a failure here (nonzero would claim an IPX address that was never written).
  int result = Guarded(m_host.Log(), "MyGetIPXAdv", 0, [&] { return fn(ip, out.get(), community); }, &faulted);
  out.Commit();
  if (faulted) out.Clear();
  return result;
}

int CModuleTable::MyGetIPX(const char* ip, char* ipx, size_t size) {
  OutText out(ipx, size, module_api::kIpxAddressSize);
  auto fn = Entry<PFN_MyGetIPX>(fnMyGetIPX);
  if (!fn) return Missing(m_host.Log(), "MyGetIPX", 0);
  m_host.Log().Write("Call MyGetIPX(%s)", S(ip));
  bool faulted = false;
  int result = Guarded(m_host.Log(), "MyGetIPX", 0, [&] { return fn(ip, out.get()); }, &faulted);
  out.Commit();
  if (faulted) out.Clear();
  return result;
}

// Falls back to MySetNetworkPortEx, which takes every argument except community, when the Adv
// entry is missing.
int CModuleTable::MySetNetworkPortAdv(const char* port, const char* ip, const char* thirdAddress, const char* ipx,
                                      const char* monitor, const char* names, const char* mutexName,
                                      int standardMonitor, const char* community) {
  auto fn = Entry<PFN_MySetNetworkPortAdv>(fnMySetNetworkPortAdv);
  if (!fn) {
    m_host.Log().Write("Call MySetNetworkPortAdv ==> NULL");
    return MySetNetworkPortEx(port, ip, thirdAddress, ipx, monitor, names, mutexName, standardMonitor);
  }
  m_host.Log().Write("Call MySetNetworkPortAdv");
  return Guarded(m_host.Log(), "MySetNetworkPortAdv", 0, [&] {
    return fn(port, ip, thirdAddress, ipx, monitor, names, mutexName, standardMonitor, community);
  });
}

int CModuleTable::MySetNetworkPortEx(const char* port, const char* ip, const char* thirdAddress, const char* ipx,
                                     const char* monitor, const char* names, const char* mutexName,
                                     int standardMonitor) {
  auto fn = Entry<PFN_MySetNetworkPortEx>(fnMySetNetworkPortEx);
  if (!fn) return Missing(m_host.Log(), "MySetNetworkPortEx", 0);
  // The name block is logged by its first name (the monitor file name).
  m_host.Log().Write("Call MySetNetworkPortEx(%s,%s,%s,%s,%s,%s,%s,%d)", S(port), S(ip), S(thirdAddress), S(ipx),
                 S(monitor), S(names), S(mutexName), standardMonitor);
  return Guarded(m_host.Log(), "MySetNetworkPortEx", 0,
                 [&] { return fn(port, ip, thirdAddress, ipx, monitor, names, mutexName, standardMonitor); });
}

int CModuleTable::MyDelNetworkPort(const char* port, const char* mutexName, int standardMonitor) {
  auto fn = Entry<PFN_MyDelNetworkPort>(fnMyDelNetworkPort);
  if (!fn) return Missing(m_host.Log(), "MyDelNetworkPort", 0);
  m_host.Log().Write("Call MyDelNetworkPort(%s,%s,%d)", S(port), S(mutexName), standardMonitor);
  return Guarded(m_host.Log(), "MyDelNetworkPort", 0, [&] { return fn(port, mutexName, standardMonitor); });
}

// ---- IP-setting module ----

int CModuleTable::GetNetPrinter(BYTE* records, DWORD* size, DWORD* count) {
  // records, size and count go straight to the module and are not reset here, so after 1 from a
  // missing entry or a fault they hold what the caller or the module left.
  auto fn = Entry<PFN_GetNetPrinter>(fnGetNetPrinter);
  if (!fn) return Missing(m_host.Log(), "GetNetPrinter", 1);
  m_host.Log().Write("Call GetNetPrinter");
  return Guarded(m_host.Log(), "GetNetPrinter", 1, [&] { return fn(records, size, count); });
}

int CModuleTable::SetIP(const char* ip, const char* gateway, const char* mask, const char* mac) {
  auto fn = Entry<PFN_SetIP>(fnSetIP);
  if (!fn) return Missing(m_host.Log(), "SetIP", 1);
  m_host.Log().Write("Call SetIP(%s,%s,%s,%s)", S(ip), S(gateway), S(mask), S(mac));
  return Guarded(m_host.Log(), "SetIP", 1, [&] { return fn(ip, gateway, mask, mac); });
}

// ---- Wireless set-up module ----

int CModuleTable::WSP_Start(const char* rootDir, const char* mfg, const char* mdl, const char* langAbbr, int mode,
                            const char* community, char* ip, size_t size) {
  // Built before the lookup, as in MyGetDeviceIDFromPort, reserving kWspAddressSize for the
  // module's address text.
  OutText out(ip, size, module_api::kWspAddressSize);
  auto fn = Entry<PFN_WSP_Start>(fnWSP_Start);
  if (!fn) return Missing(m_host.Log(), "WSP_Start", 1);
  // The module gets its own copies of the texts.
  char mfgBuf[kPath], mdlBuf[kPath], langBuf[kPath], communityBuf[kPath];
  // Null texts become empty before copying, so the module never receives null for these four;
  // rootDir is passed as given.
  bounded::Copy(mfgBuf, S(mfg));
  bounded::Copy(mdlBuf, S(mdl));
  bounded::Copy(langBuf, S(langAbbr));
  bounded::Copy(communityBuf, S(community));
  m_host.Log().Write("Call WSP_Start (%s,%s,%s,%s,%d,%s)", S(rootDir), mfgBuf, mdlBuf, langBuf, mode, communityBuf);
  bool faulted = false;
  int result = Guarded(m_host.Log(), "WSP_Start", 1, [&] {
    // The module is told kWspAddressSize as its buffer size, the amount OutText was asked to
    // reserve, whether that room is the caller's buffer or the scratch.
    return fn(rootDir, mfgBuf, mdlBuf, langBuf, mode, communityBuf, out.get(),
              static_cast<int>(module_api::kWspAddressSize));
  }, &faulted);
  out.Commit();
  if (faulted) out.Clear();
  return result;
}

// ---- Pre-installer module ----

namespace {
// Calls DoRemoteInstall in a frame of its own with a frame pointer: the epilogue restores the stack
// pointer from it, so a module that declares the function with fewer arguments (or as cdecl) and leaves
// the stack unbalanced cannot corrupt the caller.
__attribute__((noinline, optimize("no-omit-frame-pointer"))) int CallDoRemoteInstall(
    PFN_DoRemoteInstall fn, HWND owner, const char* computers, int count, const char* user, const char* password,
    const char* domain, const char* commandLine, const char* regFile, const char* programDir) {
  return fn(owner, computers, count, user, password, domain, commandLine, regFile, programDir);
}
}  // namespace

int CModuleTable::DoRemoteInstall(HWND owner, const char* computers, int count, const char* user,
                                  const char* password, const char* domain, const char* commandLine,
                                  const char* regFile, const char* programDir) {
  auto fn = Entry<PFN_DoRemoteInstall>(fnDoRemoteInstall);
  if (!fn) return Missing(m_host.Log(), "DoRemoteInstall", 0);
  // Only the count, user, domain and command line are logged; the password, computer list, reg
  // file and program folder are not written.
  m_host.Log().Write("Call DoRemoteInstall(%d,%s,%s,%s)", count, S(user), S(domain), S(commandLine));
  return Guarded(m_host.Log(), "DoRemoteInstall", 0, [&] {
    return CallDoRemoteInstall(fn, owner, computers, count, user, password, domain, commandLine, regFile,
                               programDir);
  });
}

int CModuleTable::Preinstall(const char* commandLine, HWND owner) {
  auto fn = Entry<PFN_Preinstall>(fnPreinstall);
  if (!fn) return Missing(m_host.Log(), "Preinstall", -1);
  // The owner window is logged as an integer; the cast through INT_PTR to int keeps only its low
  // 32 bits in 64-bit builds. A missing entry or a fault gives -1.
  m_host.Log().Write("Call Preinstall(%s,%d)", S(commandLine), static_cast<int>(reinterpret_cast<INT_PTR>(owner)));
  return Guarded(m_host.Log(), "Preinstall", -1, [&] { return fn(commandLine, owner); });
}
