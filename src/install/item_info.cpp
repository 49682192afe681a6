/*
 * Builds one install item from its section of the data file, decides what it can do on this
 * machine, and writes its registry records. LoadItem sets the order: section texts and install
 * type, then language, commands and parameters, printer values for items of class Printer, then
 * CheckItemCmd, which decides whether install, uninstall and reinstall are valid, falling back to
 * the item's INF or to a target the collector finds. Lookups share the value buffer m_buffer, and
 * GetRealData returns m_expansion, which each later call overwrites. Most operations run under the
 * fault guard, logging their GPF line and giving false or a fallback on a fault.
 */
#include "install/item_info.h"

#include <cstdarg>

#include <cstring>
#include <new>
#include <vector>

#include "base/fault_guard.h"
#include "core/bounded.h"
#include "core/env_rules.h"
#include "core/item_rules.h"
#include "env/environment.h"
#include "install/collector.h"
#include "install/printer_table.h"
#include "install/profile_lines.h"
#include "install/spooler_query.h"
#include "log/log.h"
#include "registry/registry.h"
#include "system/sysutil.h"

namespace {

// Size of the data reader's value buffer. m_buffer, the key-list buffer and the port buffer are
// all this size.
constexpr size_t kValue = CProfileReader::kValueSize;
const HKEY kHklm = HKEY_LOCAL_MACHINE;

// Keeps at most item_rules::kPathText - 1 characters, so the text fits a field of kPathText
// characters with its terminator.
std::string PathSized(const std::string& text) { return text.substr(0, item_rules::kPathText - 1); }

// Case-insensitive equality. Only an exact match apart from case gives true.
bool NoCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// Runs body under the fault guard; a fault logs line (already formatted) and gives fallback.
template <class F>
bool Guarded(CLog& log, const std::string& line, F&& body) {
  // GuardedCall returns the body's result; on a fault it returns the false fallback and sets
  // faulted, so the line is logged only then. The line is built before the body runs, so it shows
  // the inputs as they were at the call.
  bool faulted = false;
  bool ok = base::GuardedCall([&] { return body(); }, false, &faulted);
  if (faulted) log.Write("%s", line.c_str());
  return ok;
}

// The guard's line: one text into a literal format.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  // Formats into a 512-byte local buffer and returns a copy, so the guard lines can use
  // printf-style formats.
  char line[512];
  va_list ap;
  va_start(ap, format);
  bounded::FormatV(line, sizeof line, format, ap);
  va_end(ap);
  return line;
}

// Device ids for the device check.
bool ReadNetworkDeviceId(const char* address, char* out, size_t size, void* modules) {
  // Adapter with the callback shape DeviceIdMatchesAt expects, with the module table passed as
  // void*. Here a result of 0 from MyGetPrinterDesc counts as success.
  return static_cast<CModuleTable*>(modules)->MyGetPrinterDesc(address, out, size, 0) == 0;
}
// Unlike the network reader, this port reader treats a nonzero result from MyGetDeviceIDFromPort
// as success.
bool ReadPortDeviceId(const char* port, char* out, size_t size, void* modules) {
  return static_cast<CModuleTable*>(modules)->MyGetDeviceIDFromPort(port, out, size) != 0;
}

}  // namespace

// The value buffer is allocated with nothrow and zero-filled. If allocation fails it stays null,
// and ReadKey and Expand check for that instead of failing.
CItemInfo::CItemInfo(CEnvironment& env)
    : m_env(env), m_buffer(new (std::nothrow) char[kValue]()), m_inf(env.Log()) {}

CItemInfo::~CItemInfo() {
  // Only an item that got as far as setting its key logs its destruction. A record that never
  // loaded stays silent.
  if (!m_key.empty()) m_env.Log().Write("[%s] Item is being destoried!!", m_key.c_str());
}

void CItemInfo::SetPrinterName(const std::string& name) { m_printerName = item_rules::CutLong(name); }
void CItemInfo::SetShareName(const std::string& name) { m_shareName = item_rules::CutLong(name); }

bool CItemInfo::IsPrinterItem() const { return NoCase(m_class, "Printer"); }

// The item's record key under root, for example root "Software\Setup" with key "PRN" gives
// "Software\Setup\Items\PRN".
std::string CItemInfo::ItemsKey(const char* root) const { return std::string(root) + "\\Items\\" + m_key; }

// ---- Key lookup -------------------------------------------------------------------------------------------

bool CItemInfo::ReadKey(const char* section, const char* key, bool expand, std::string* out) {
  // Fails before reading when the buffer is missing or the section or key is null or empty. The
  // value lands in m_buffer and is copied out, so out is untouched on any failure.
  if (!m_buffer || !section || !*section || !key || !*key) return false;
  if (!m_env.DataReader().GetString(section, key, m_buffer.get(), expand)) return false;
  out->assign(m_buffer.get());
  return true;
}

// The section defaults to the item's own section. Each name is tried first with the OS suffix,
// then bare: for key "TOOLTIP" and OS string "NT6", it reads "TOOLTIP.NT6" and then "TOOLTIP". The
// fallback name is tried when the key is missing or its value is empty. If neither is found, out
// keeps its old value.
bool CItemInfo::GetData(const char* key, std::string* out, bool expand, const char* fallback, const char* section) {
  return Guarded(m_env.Log(), "GPF in CItemInfo::GetData(1)", [&] {
    const char* sec = section ? section : m_key.c_str();
    const char* os = m_env.OsString();
    auto lookup = [&](const char* name, std::string* value) {
      if (os && *os && ReadKey(sec, (std::string(name) + "." + os).c_str(), expand, value)) return true;
      return ReadKey(sec, name, expand, value);
    };
    std::string value;
    // A null key skips straight to the fallback. A key that is found with an empty value still
    // sets out to empty and counts as found, even if the fallback is missing.
    bool found = key && lookup(key, &value);
    if (found) *out = item_rules::CutLong(value);
    if ((!found || value.empty()) && fallback && *fallback) {
      std::string other;
      if (lookup(fallback, &other)) {
        *out = item_rules::CutLong(other);
        found = true;
      }
    }
    return found;
  });
}

// Flag form: reads the item's own section with no OS suffix. The DWORD is taken as a signed int,
// so 0 and values such as 0xFFFFFFFF (-1) give false. out is unchanged when the key is missing.
bool CItemInfo::GetData(const char* key, bool* out) {
  return Guarded(m_env.Log(), "GPF in CItemInfo::GetData(2)", [&] {
    DWORD value = 0;
    if (!m_env.DataReader().GetDword(m_key.c_str(), key, &value)) return false;
    *out = static_cast<int>(value) > 0;
    return true;
  });
}

// Integer form: the DWORD is reinterpreted as int, so 0xFFFFFFFF reads as -1, the value the later
// code treats as "not set".
bool CItemInfo::GetData(const char* key, int* out) {
  return Guarded(m_env.Log(), "GPF in CItemInfo::GetData(3)", [&] {
    DWORD value = 0;
    if (!m_env.DataReader().GetDword(m_key.c_str(), key, &value)) return false;
    *out = static_cast<int>(value);
    return true;
  });
}

// ---- Loading ----------------------------------------------------------------------------------------------

bool CItemInfo::LoadItem(const char* key) {
  if (!key || !*key) return false;
  CLog& log = m_env.Log();
  // Three empty log lines set each item's block apart in the log.
  for (int i = 0; i < 3; ++i) log.Write("%s", "");
  log.Write("[%s] Component Loading ...", key);
  // Order matters here. The language must be set before CheckItemCmd, because GetRealData expands
  // with m_langId, m_langAbbr and m_langDir. The printer values must be read first so an INF
  // lookup can use the driver name and index.
  if (!GetItemInfo(key)) {
    log.Write("[%s] Loading Default Item information ==> Fail!!", key);
    return false;
  }
  GetItemLan(key);
  GetItemCommand(key);
  if (IsPrinterItem()) GetItemPrinter(key);
  // The item is dropped only when none of install, uninstall or reinstall is valid.
  if (!CheckItemCmd()) {
    log.Write("%s", "");
    log.Write("[%s] Item is not available!!!!", key);
    log.Write("%s", "");
    log.Write("%s", "");
    return false;
  }
  // These steps run after CheckItemCmd, because it may have replaced the class, model and INF with
  // values from a found target or INF. That is also why m_targetInf is derived only now.
  if (IsPrinterItem()) CheckPrinterInformation();
  ModifyDisplayNameAndDescription();
  ConvertToDestination(m_infFile, &m_targetInf);
  ShowItemInfo();
  return true;
}

bool CItemInfo::GetItemInfo(const char* key) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::GetItemInfo [%s]", key ? key : ""),
                 [&] { return GetItemInfoUnguarded(key); });
}

bool CItemInfo::GetItemInfoUnguarded(const char* key) {
  if (!key || !*key) return false;
  // The key is set before the section check, so even a rejected item keeps its key, and the
  // destructor logs it.
  m_key = item_rules::CutLong(key);
  CLog& log = m_env.Log();
  // An entry of the item list that names no section is no item (rather than an item of defaults).
  if (!m_env.DataReader().HasSection(m_key.c_str())) {
    log.Write("[%s] Item section is not in the data file", m_key.c_str());
    return false;
  }
  // UNSUPPORTED_OS is a comma-separated list compared with the run's OS string. A match rejects
  // the item before its other values are read.
  GetData("UNSUPPORTED_OS", &m_unsupportedOs, true);
  const char* os = m_env.OsString();
  if (ListContains(m_unsupportedOs.c_str(), os, ",")) {
    log.Write(" %s is not available in this OS(%s)", m_key.c_str(), os);
    return false;
  }
  GetData("DISPLAY_NAME", &m_displayName, true);
  GetData("INST_DESC", &m_instDesc, true, "DESCRIPTION");
  GetData("REMOVE_DESC", &m_removeDesc, true, "DESCRIPTION");
  GetData("REPAIR_DESC", &m_repairDesc, true, "DESCRIPTION");
  GetData("TOOLTIP", &m_tooltip, true);
  // m_searchDir keeps the COMP_DIR from the data file. CheckItemCmd may later replace m_compDir
  // with a target's directory, while CheckPrinterInformation searches from m_searchDir.
  if (GetData("COMP_DIR", &m_compDir, true)) m_searchDir = m_compDir;
  GetData("DEVICE_STRING", &m_deviceString, true);
  GetData("COMP_COPY_FILE", &m_copyFiles);
  GetData("COMP_COPY_FILE_SELECTED", &m_copyFilesSelected);
  std::string word;
  // A missing DEFAULT_INST_TYPE leaves the word empty, and it is still mapped by GetInstallType.
  GetData("DEFAULT_INST_TYPE", &word, true);
  m_installType = GetInstallType(word.c_str());
  std::string cls;
  // The class is left as it was when COMP_CLASS is missing.
  if (GetData("COMP_CLASS", &cls, true)) m_class = PathSized(cls);
  return true;
}

bool CItemInfo::GetItemLan(const char* key) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::GetItemLan [%s]", key ? key : ""), [&] {
    // ITEM_LANG names a section that maps language ids to the item's own language id. It must be
    // read before SetItemLang consults it.
    GetData("ITEM_LANG", &m_langSection, true);
    return SetItemLang(m_env.LanguageId());
  });
}

// Tries the full id, then the primary language (low 10 bits), then the built-in abbreviation.
// Example: 0x0412 tries key "0X0412", then "0X0012". Both LANGUAGE_ABBR and LANGUAGE_DIR fall back
// to the same built-in abbreviation.
std::string CItemInfo::LanguageText(const char* section, WORD langId) {
  std::string value;
  char name[16];
  bounded::Format(name, sizeof name, "0X%04X", langId);
  if (ReadKey(section, name, true, &value)) return PathSized(value);
  bounded::Format(name, sizeof name, "0X%04X", langId & 0x3FF);
  if (ReadKey(section, name, true, &value)) return PathSized(value);
  return env_rules::BuiltInLanguageAbbr(langId);
}

bool CItemInfo::SetItemLang(WORD langId) {
  char line[64];
  bounded::Format(line, sizeof line, "GPF in CItemInfo::SetItemLang[%d]", langId);
  return Guarded(m_env.Log(), line, [&] {
    // Without an ITEM_LANG section, or when none of its keys match, the item uses the run's
    // language id.
    m_langId = langId;
    if (!m_langSection.empty()) {
      // ItemLanguageKeys gives the candidate ids in order. The first key present in the language
      // section wins, and its value becomes the item's id.
      for (unsigned id : item_rules::ItemLanguageKeys(langId, m_env.SystemLanguageId())) {
        char name[16];
        bounded::Format(name, sizeof name, "0X%04X", id);
        DWORD value = 0;
        if (m_env.DataReader().GetDword(m_langSection.c_str(), name, &value)) {
          m_langId = static_cast<WORD>(value);
          break;
        }
      }
    }
    m_langAbbr = LanguageText("LANGUAGE_ABBR", m_langId);
    m_langDir = LanguageText("LANGUAGE_DIR", m_langId);
    return true;
  });
}

bool CItemInfo::GetItemCommand(const char* key) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::GetItemCommand [%s]", key ? key : ""), [&] {
    // The commands and INF are read with expand false. GetRealData expands them when they are
    // checked or written.
    GetData("INST_CMD", &m_instCmd, false);
    GetData("UNINST_CMD", &m_uninstCmd, false);
    GetData("REINST_CMD", &m_reinstCmd, false);
    GetData("INF_FILE", &m_infFile, false);
    GetData("UNINST_KEY", &m_uninstKey, true);
    GetData("REINST_KEY", &m_reinstKey, true);
    // Left unchanged when absent. Later code treats -1 as "not set" and replaces it when a command
    // or installer is found.
    GetData("SUCCESS_RET_VAL", &m_successRet);
    // This result becomes GetItemCommand's result, which LoadItem does not check.
    return GetParameters(key);
  });
}

bool CItemInfo::GetParameters(const char* key) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::GetParameters[%s]", key ? key : ""), [&] {
    std::vector<std::string> lines;
    // Reads the whole item section (key is its name) as raw lines and joins them.
    // JoinParameterLines pulls out the three parameter fields and reports how many lines did not
    // fit.
    if (!ReadSectionLines(m_env.DataReader(), key, false, &lines)) return false;
    std::string list = JoinEntries(lines);
    item_rules::ParameterFields f = item_rules::JoinParameterLines(list.data(), list.size());
    m_instParam = f.inst;
    m_uninstParam = f.uninst;
    m_reinstParam = f.reinst;
    const struct {
      const char* name;
      int cut;
    } cuts[] = {{"INST_PARAM", f.cutInst}, {"UNINST_PARAM", f.cutUninst}, {"REINST_PARAM", f.cutReinst}};
    for (const auto& c : cuts) {
      if (c.cut)
        m_env.Log().Write("[%s] %s lines pass 16383 characters: %d line(s) left out", key, c.name, c.cut);
    }
    return true;
  });
}

bool CItemInfo::GetItemPrinter(const char* key) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::GetItemPrinter [%s]", key ? key : ""), [&] {
    GetData("PRINTER_NAME", &m_printerName, true);
    GetData("DRIVER_NAME", &m_driverName, true);
    GetData("INF_9X", &m_inf9x, true);
    GetData("INF_NT", &m_infNt, true);
    GetData("INF_32", &m_inf32, true);
    GetData("INF_64", &m_inf64, true);
    GetData("SHARE_NAME", &m_shareName, true);
    GetData("DEFAULT_PRINTER", &m_defaultPrinter);
    GetData("SHARE_PRINTER", &m_sharePrinter);
    GetData("INDEX", &m_driverIndex);
    const struct {
      const char* name;
      std::string* field;
    } infs[] = {{"INF_9X", &m_inf9x}, {"INF_NT", &m_infNt}, {"INF_32", &m_inf32}, {"INF_64", &m_inf64}};
    // Each per-platform INF is expanded and checked on disk. A missing one is cleared, so
    // CheckPrinterInformation may fill it and WriteItemInfo skips it.
    for (const auto& inf : infs) {
      if (inf.field->empty()) continue;
      std::string path = GetRealData(*inf.field, false);
      if (!FileExists(path.c_str())) {
        m_env.Log().Write("[%s] %s (%s) does not exist", key, inf.name, path.c_str());
        inf.field->clear();
      }
    }
    return true;
  });
}

// ---- Install type -----------------------------------------------------------------------------------------

int CItemInfo::DeviceCheckType() {
  // Without a device string or a module table there is nothing to probe, and the item is
  // unchecked.
  if (m_deviceString.empty()) return item_rules::kTypeUnchk;
  CModuleTable* modules = m_env.Modules();
  if (!modules) return item_rules::kTypeUnchk;
  const char* mfg = m_env.Manufacturer();
  const char* mdl = m_env.Model();
  const char* extra = m_deviceString.c_str();
  int probe = sysutil::DEVICE_ID_NONE;
  // The probe target is chosen in this order: a printer IP address, then a printer port when it is
  // a network port, then the ports found for the manufacturer, model and VID/PID.
  if (m_env.PrinterIp()[0]) {
    probe = DeviceIdMatchesAt(m_env.PrinterIp(), mfg, mdl, extra, &ReadNetworkDeviceId, modules);
  } else if (m_env.PrinterPort()[0] && m_env.NetworkPort()) {
    probe = DeviceIdMatchesAt(m_env.PrinterPort(), mfg, mdl, extra, &ReadPortDeviceId, modules);
  } else {
    std::vector<char> ports(kValue);
    DWORD count = 0;
    modules->GetDevicePort(mfg, mdl, m_env.VidPid(), ports.data(), ports.size(), &count);
    // A count of -1 says that USB is not there at all: no port to ask.
    if (static_cast<int>(count) >= 1 && ports[0])
      probe = DeviceIdMatchesAt(ports.data(), mfg, mdl, extra, &ReadPortDeviceId, modules);
  }
  // The probe result, including DEVICE_ID_NONE when nothing was probed, is mapped to an install
  // type.
  return item_rules::InstallTypeFromDeviceProbe(probe);
}

int CItemInfo::GetInstallType(const char* word) {
  bool faulted = false;
  int type = base::GuardedCall(
      [&] {
        // Only a DEV_CHK word triggers the device probe. Every other word maps directly. A fault
        // gives type 0.
        int t = item_rules::InstallTypeFromWord(word);
        return t == item_rules::kTypeDevChk ? DeviceCheckType() : t;
      },
      0, &faulted);
  if (faulted) m_env.Log().Write("GPF in CItemInfo::GetInstallType[%s]", word ? word : "");
  return type;
}

int CItemInfo::GetItemState(bool useCurrent) {
  // With useCurrent, the cached type is returned without reading the registry.
  if (useCurrent) return m_installType;
  bool faulted = false;
  int type = base::GuardedCall(
      [&] {
        // The Install_Type value under the installing key names a key in the item's section that
        // holds the type word. For example, Install_Type "CUSTOM" reads CUSTOM (or CUSTOM.os). If
        // that value or key is missing, DEFAULT_INST_TYPE is used.
        char name[4096] = {};
        std::string word;
        bool have = CRegistry::GetValue(m_env.InstallingKey(), "Install_Type", name, kHklm, sizeof name) == 0 &&
                    name[0] && GetData(name, &word, true);
        if (!have) GetData("DEFAULT_INST_TYPE", &word, true);
        // The result is cached in m_installType. On a fault, the fallback is the type cached
        // before this call.
        m_installType = GetInstallType(word.c_str());
        return m_installType;
      },
      m_installType, &faulted);
  if (faulted) m_env.Log().Write("GPF in CItemInfo::GetItemState");
  return type;
}

// ---- Validity ---------------------------------------------------------------------------------------------

bool CItemInfo::UninstallValueExists(const std::string& name) {
  // The uninstall value must exist and be non-empty. Compare CheckInstallation, which accepts an
  // empty value.
  char value[4096] = {};
  return CRegistry::GetValue(m_env.UninstallInfoKey(), name.c_str(), value, kHklm, sizeof value) == 0 && value[0];
}

bool CItemInfo::CheckItemCmd() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::CheckItemCmd", [&] { return CheckItemCmdUnguarded(); });
}

bool CItemInfo::CheckItemCmdUnguarded() {
  CLog& log = m_env.Log();
  // All three flags are reset first, so calling this again does not keep an earlier result.
  m_validInstall = m_validUninstall = m_validReinstall = false;
  // Install is valid when the command file exists, or through the item's INF. Only when both fail
  // is COMP_DIR searched for a target.
  if (CheckCommand(kInstall, true)) {
    m_validInstall = true;
  } else if (!m_compDir.empty()) {
    log.Write("%s", "");
    log.Write("Find Target (Dir[%s],Class[%s],Lang[%s],OS[%s]", m_compDir.c_str(), m_class.c_str(),
              m_env.LanguageDir(), m_env.OsString());
    TARGET_INFO target = {};
    CCollector collector(m_env);
    if (!collector.FindTarget(m_compDir.c_str(), m_class.c_str(), m_env.LanguageDir(), m_env.OsString(), &target)) {
      log.Write(" <== No target was found!!! ==> ");
    } else {
      // m_compDir becomes the target's directory, so the copy records use the found folder, not
      // the one from the data file.
      m_compDir = target.directory;
      bool step = false;
      switch (target.type) {
        case CCollector::kTypePrinter:
          // A printer target sets the driver and printer names from the target name before the INF
          // is read, so m_inf.Init looks for that driver.
          m_infFile = target.path;
          m_driverName = target.name;
          m_printerName = target.name;
          step = GetItemInfoFromInf();
          break;
        case CCollector::kTypeImage:
        case CCollector::kTypeOtherInf:
          m_infFile = target.path;
          step = GetItemInfoFromInf();
          break;
        case CCollector::kTypeSetup:
          // A setup program found as the target becomes the install, uninstall and reinstall
          // command.
          SetCommandFromTarget(target.path);
          step = true;
          break;
        default:
          break;
      }
      // A target whose INF gives no commands installs nothing: the item is valid only when its type's step
      // succeeded.
      m_validInstall = step;
      if (step) {
        log.Write("%s", "");
        log.Write("<==Target Found!!!!==>");
        log.Write("Target Name : [%s]", target.name);
        log.Write("Target Dir  : [%s]", target.directory);
        log.Write("Target      : [%s]", target.path);
      }
    }
  }
  // Installed state for printers here means the driver is installed (no queue check).
  CheckInstallation(false);
  if (m_installed) {
    // Uninstall and reinstall are considered only for installed items. Uninstall is valid through
    // a non-empty uninstall value, otherwise through the command file.
    if (!m_uninstKey.empty() && UninstallValueExists(m_uninstKey)) m_validUninstall = true;
    else m_validUninstall = CheckCommand(kUninstall, false);
    m_validReinstall = CheckCommand(kReinstall, false);
  }
  return m_validInstall || m_validUninstall || m_validReinstall;
}

bool CItemInfo::CheckCommand(int kind, bool checkInf) {
  return Guarded(m_env.Log(), "GPF in CItemInfo::CheckCommand", [&] {
    CLog& log = m_env.Log();
    // Any kind other than install or uninstall selects the reinstall command.
    const std::string& command = kind == kInstall ? m_instCmd : kind == kUninstall ? m_uninstCmd : m_reinstCmd;
    std::string expanded = GetRealData(command, false);
    if (FileExists(expanded.c_str())) {
      // An existing command file with no success value set means a return of 0 counts as success.
      if (m_successRet == -1) m_successRet = 0;
      return true;
    }
    log.Write("[%s](%d)  Command is not available", expanded.c_str(), kind);
    std::string inf = GetRealData(m_infFile, false);
    // The INF is checked even when checkInf is false, only to log its absence. The result is false
    // either way.
    if (!FileExists(inf.c_str())) {
      log.Write("[%s] Inf is not available", inf.c_str());
      return false;
    }
    if (!checkInf) return false;
    // Reading the INF can replace all three commands and their parameters with the class
    // installer's.
    if (GetItemInfoFromInf()) return true;
    log.Write("[%s] Inf has wrong data", inf.c_str());
    return false;
  });
}

bool CItemInfo::GetItemInfoFromInf() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::GetItemInfoFromInf", [&] {
    std::string inf = GetRealData(m_infFile, false);
    if (inf.empty()) {
      m_env.Log().Write("Invalid Inf File Name [%s]", m_displayName.c_str());
      return false;
    }
    // The INF reader is reset, then initialised with any driver index and name already known. Only
    // empty fields are filled from it, so values from the data file win.
    m_inf.Reset();
    if (m_inf.Init(inf.c_str(), m_driverIndex, m_driverName.c_str())) {
      if (m_driverIndex == 0) m_driverIndex = m_inf.DriverIndex();
      if (m_driverName.empty()) m_driverName = m_inf.DriverName();
      if (m_printerName.empty()) m_printerName = m_inf.DriverName();
      m_uniDrv = m_inf.IsUniversalDriver();
      if (m_modelName.empty()) m_modelName = PathSized(m_inf.DriverName());
    }
    // The class is taken from the INF even when Init failed, and it selects the installer below.
    m_class = m_inf.Class();
    return GetCommandFromItemType(m_class.c_str());
  });
}

bool CItemInfo::GetCommandFromItemType(const char* cls) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::GetCommandFromItemType(%s)", cls ? cls : ""), [&] {
    CLog& log = m_env.Log();
    if (!cls || !*cls) return false;
    std::vector<char> list(kValue);
    // ITEM_TYPE_INFO lists section names as a double-null-terminated list, walked by strlen + 1.
    // The first section whose CLASS equals cls (ignoring case) is used.
    if (!m_env.DataReader().GetAllKey("ITEM_TYPE_INFO", list.data(), true)) {
      log.Write("Invalid ITEM_TYPE_INFO !!!");
      return false;
    }
    std::string section;
    for (const char* e = list.data(); *e; e += strlen(e) + 1) {
      std::string c;
      if (ReadKey(e, "CLASS", true, &c) && NoCase(c, cls)) {
        section = e;
        break;
      }
    }
    std::string installer;
    // When no section matches, installer stays empty and goes through the same file check.
    if (!section.empty()) GetData("INSTALLER", &installer, false, nullptr, section.c_str());
    if (!FileExists(GetRealData(installer, false).c_str())) {
      log.Write("there is no matched inf installer section [%s]", cls);
      return false;
    }
    // The class installer becomes all three commands. Parameters from the type section replace the
    // item's own only when present.
    m_instCmd = m_uninstCmd = m_reinstCmd = installer;
    std::string value;
    if (GetData("INST_PARAM", &value, false, nullptr, section.c_str())) m_instParam = value;
    if (GetData("UNINST_PARAM", &value, false, nullptr, section.c_str())) m_uninstParam = value;
    if (GetData("REINST_PARAM", &value, false, nullptr, section.c_str())) m_reinstParam = value;
    DWORD ret = 0;
    // The type section's success value is used only when the item has none (-1).
    if (m_successRet == -1 && m_env.DataReader().GetDword(section.c_str(), "SUCCESS_RET_VAL", &ret))
      m_successRet = static_cast<int>(ret);
    // Printer parameters get the driver index and printer name. Image-class uninstall parameters
    // get the model name.
    if (IsPrinterItem()) {
      ModifyPrinterParameters(&m_instParam, m_driverIndex, m_printerName.c_str());
      ModifyPrinterParameters(&m_uninstParam, m_driverIndex, m_printerName.c_str());
      ModifyPrinterParameters(&m_reinstParam, m_driverIndex, m_printerName.c_str());
    } else if (lstrcmpiA(cls, "Image") == 0) {
      ModifyScanUninstParam(&m_uninstParam, m_modelName.c_str());
    }
    // Set only when an installer was found and its commands applied.
    m_typeResolved = true;
    return true;
  });
}

void CItemInfo::SetCommandFromTarget(const char* path) {
  // A null path gives three empty commands.
  m_instCmd = m_uninstCmd = m_reinstCmd = item_rules::CutLong(path ? path : "");
  if (m_successRet == -1) m_successRet = 0;
}

bool CItemInfo::ModifyPrinterParameters(std::string* params, int driverIndex, const char* printerName) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::ModifyPrinterParameters(%s)", params->c_str()), [&] {
    item_rules::ModifyPrinterParameters(params, driverIndex, printerName ? printerName : "");
    return true;
  });
}

bool CItemInfo::ModifyScanUninstParam(std::string* params, const char* modelName) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::ModifyScanUninstParam(%s)", params->c_str()),
                 [&] { return item_rules::ModifyScanUninstParam(params, modelName ? modelName : ""); });
}

bool CItemInfo::ModifyPrinterPortCommand(std::string* params) {
  return Guarded(m_env.Log(), Format("GPF in CItemInfo::ModifyPrinterPortCommand(%s)", params->c_str()), [&] {
    std::string port;
    // Fails, leaving params untouched, when there is no printer table or the table has no port for
    // this item's index.
    if (!m_printers || !m_printers->GetPortByItem(m_index, &port)) return false;
    std::string next = item_rules::PortParameters(*params, port);
    m_env.Log().Write("Modify install param of printer[%s] from [%s] to [%s]", m_displayName.c_str(),
                      params->c_str(), next.c_str());
    *params = next;
    return true;
  });
}

// ---- Printer values ---------------------------------------------------------------------------------------

bool CItemInfo::GetOSString(const char* platform, std::string* out) {
  return Guarded(m_env.Log(), "GPF in CItemInfo::GetOSString", [&] {
    std::string define, unsupported;
    // OS_DEFINE maps the platform key to an OS define. An empty define, or one in
    // SYSTEM_REQUIREMENT's UNSUPPORTED_OS list, rejects the platform.
    if (!ReadKey("OS_DEFINE", platform, true, &define) || define.empty()) return false;
    if (ReadKey("SYSTEM_REQUIREMENT", "UNSUPPORTED_OS", true, &unsupported) &&
        ListContains(unsupported.c_str(), define.c_str(), ","))
      return false;
    *out = define;
    return true;
  });
}

bool CItemInfo::CheckPrinterInformation() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::CheckPrinterInformation",
                 [&] { return CheckPrinterInformationUnguarded(); });
}

bool CItemInfo::CheckPrinterInformationUnguarded() {
  const struct {
    const char* platform;
    int osCode;
    bool is64Bit;
    std::string* field;
  } platforms[] = {{"0X0001040A", 7, false, &m_inf9x},    // Windows 98 SE
                   {"0X00020400", 12, false, &m_infNt},   // Windows NT 4
                   {"0X00020600", 18, false, &m_inf32},   // Windows Vista
                   {"0X00020600.64", 18, true, &m_inf64}};  // Windows Vista 64-bit
  CCollector collector(m_env);
  // For each supported platform, the collector searches the original COMP_DIR. Only a printer
  // target replaces that platform's INF; otherwise the value from GetItemPrinter stays.
  for (const auto& p : platforms) {
    std::string define;
    if (!GetOSString(p.platform, &define)) continue;
    TARGET_INFO target = {};
    if (collector.FindTarget(m_searchDir.c_str(), m_class.c_str(), m_env.LanguageDir(), define.c_str(), &target,
                             p.osCode, p.is64Bit) &&
        target.type == CCollector::kTypePrinter) {
      *p.field = target.path;
    }
  }
  return SetSharName();
}

bool CItemInfo::SetSharName() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::SetSharName", [&] {
    // A share name is derived from the driver name and manufacturer only when SHARE_NAME gave
    // none.
    if (m_shareName.empty()) m_shareName = item_rules::DeriveShareName(m_driverName, m_env.Manufacturer());
    return true;
  });
}

bool CItemInfo::ModifyDisplayNameAndDescription() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::ModifyDisplayNameAndDescription", [&] {
    // The model token is replaced with m_modelName in each non-empty display text. The model name
    // may be empty.
    for (std::string* text : {&m_displayName, &m_instDesc, &m_removeDesc, &m_repairDesc})
      if (!text->empty()) *text = item_rules::ReplaceModelToken(*text, m_modelName);
    return true;
  });
}

// ---- Expansion --------------------------------------------------------------------------------------------

std::string CItemInfo::Expand(const std::string& text) {
  // Without a buffer, the text comes back unexpanded. Otherwise the text is copied into m_buffer
  // and expanded there with the item's language values. Any string still pointing into m_buffer is
  // overwritten.
  if (!m_buffer) return text;
  bounded::Copy(m_buffer.get(), kValue, text.c_str());
  m_env.ExpandVariables(m_buffer.get(), kValue, m_langId, m_langAbbr.c_str(), m_langDir.c_str());
  return m_buffer.get();
}

const std::string& CItemInfo::GetRealData(const std::string& text, bool replaceInf) {
  std::string source = text;  // text may be the expansion buffer itself
  // The result is m_expansion, which the next call replaces. Callers needing two values copy the
  // first, as the copy-record writer does with source.
  bool ok = Guarded(m_env.Log(), Format("GPF in CItemInfo::GetRealData(%s)", source.c_str()), [&] {
    std::string t = source;
    if (replaceInf) {
      // With replaceInf, $INF$ and $SRC_INF$ become the expanded m_infFile, and $DEST_INF$ becomes
      // the expanded m_targetInf.
      std::string inf = Expand(m_infFile), dest = Expand(m_targetInf);
      t = item_rules::ReplaceAllText(t, "$INF$", inf);
      t = item_rules::ReplaceAllText(t, "$SRC_INF$", inf);
      t = item_rules::ReplaceAllText(t, "$DEST_INF$", dest);
    }
    m_expansion = Expand(item_rules::CutLong(t));
    return true;
  });
  // On a fault, the caller gets an empty string rather than a stale expansion.
  if (!ok) m_expansion.clear();
  return m_expansion;
}

bool CItemInfo::ConvertToDestination(const std::string& source, std::string* out) {
  // Working on a copy keeps the result correct even if out and source are the same string.
  std::string text = source;
  return Guarded(m_env.Log(), "GPF in CItemInfo::ConvertToDestination", [&] {
    *out = item_rules::ConvertToDestination(text, m_env.SourceDir(), m_env.InstallDir());
    return true;
  });
}

// ---- Installed state --------------------------------------------------------------------------------------

bool CItemInfo::CheckInstallation(bool queueCheck) {
  // A printer is installed when a local queue uses its driver (queueCheck) or when its driver is
  // installed. Otherwise: the uninstall value exists (empty is enough), or, without an uninstall
  // key, the item's InstallNow under the installed key equals 2. A fault gives false.
  bool installed = Guarded(m_env.Log(), "GPF in CItemInfo::CheckInstallation", [&] {
    if (IsPrinterItem()) {
      return queueCheck ? LocalPrinterUsesDriver(m_driverName.c_str()) : PrinterDriverInstalled(m_driverName.c_str());
    }
    if (!m_uninstKey.empty()) {
      char value[4096] = {};
      return CRegistry::GetValue(m_env.UninstallInfoKey(), m_uninstKey.c_str(), value, kHklm, sizeof value) == 0;
    }
    DWORD now = 0;
    return CRegistry::GetValue(ItemsKey(m_env.InstalledKey()).c_str(), "InstallNow", &now, kHklm) == 0 && now == 2;
  });
  m_installed = installed;
  return installed;
}

// ---- Records ----------------------------------------------------------------------------------------------

bool CItemInfo::WriteItemInfo() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::WriteItemInfo", [&] { return WriteItemInfoUnguarded(); });
}

bool CItemInfo::WriteItemInfoUnguarded() {
  std::string key = ItemsKey(m_env.InstallingKey());
  const char* k = key.c_str();
  // Empty values are not written, so an older value under the key stays in place.
  auto text = [&](const char* name, const std::string& value) {
    if (!value.empty()) CRegistry::SetValue(k, name, value.c_str(), kHklm);
  };
  CRegistry::SetValue(k, "Item_Name", m_key.c_str(), kHklm);
  // Commands and parameters are written expanded, with the INF tokens replaced.
  text("InstCmd", GetRealData(m_instCmd, true));
  text("UninstCmd", GetRealData(m_uninstCmd, true));
  text("InstParam", GetRealData(m_instParam, true));
  text("UninstParam", GetRealData(m_uninstParam, true));
  text("ReinstParam", GetRealData(m_reinstParam, true));
  text("Uninstall_Value_Name", m_uninstKey);
  text("Reinstall_Value_Name", m_reinstKey);
  // A success value of -1 is stored as 0xFFFFFFFF.
  CRegistry::SetValue(k, "Success_Return", static_cast<DWORD>(m_successRet), kHklm);
  if (m_selected) {
    CRegistry::SetValue(k, "InstallNow", static_cast<DWORD>(1), kHklm);
    m_env.Log().Write("%s item is checked!!", m_displayName.c_str());
  } else {
    // Written again after the selection changed: the record must not keep an earlier "install now".
    CRegistry::DeleteValue(k, "InstallNow", kHklm);
  }
  // Printer values for printer items only: an INF of another class gives a driver name too, but no queue.
  if (!IsPrinterItem() || m_driverName.empty()) return true;
  text("Driver_Name", m_driverName);
  CRegistry::SetValue(k, "Printer", static_cast<DWORD>(1), kHklm);
  std::string params = m_instParam;
  // When the printer table gives a port for this item, the port-adjusted parameters overwrite the
  // InstParam written above.
  if (ModifyPrinterPortCommand(&params)) text("InstParam", GetRealData(params, true));
  text("Printer_Name", m_printerName);
  text("Inf_Path", GetRealData(m_targetInf, false));
  const struct {
    const char* name;
    const std::string& inf;
  } infs[] = {{"Win_9x_Inf", m_inf9x}, {"Win_NT_Inf", m_infNt}, {"Win_32_Inf", m_inf32}, {"Win_64_Inf", m_inf64}};
  for (const auto& inf : infs) {
    if (inf.inf.empty()) continue;
    std::string dest;
    // Each per-platform INF is converted to its destination path, then expanded before writing.
    ConvertToDestination(inf.inf, &dest);
    text(inf.name, GetRealData(dest, false));
  }
  text("Share_Name", m_shareName);
  CRegistry::SetValue(k, "Share", static_cast<DWORD>(m_sharePrinter ? 1 : 0), kHklm);
  CRegistry::SetValue(k, "UniDrv", static_cast<DWORD>(m_uniDrv ? 1 : 0), kHklm);
  return true;
}

bool CItemInfo::WriteCopyFileInfo() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::WriteCopyFileInfo()", [&] { return WriteCopyFileInfoUnguarded(); });
}

bool CItemInfo::WriteCopyFileInfoUnguarded() {
  // Nothing is written unless COMP_COPY_FILE is set, or COMP_COPY_FILE_SELECTED is set and the
  // item is selected.
  if (!m_copyFiles && !(m_copyFilesSelected && m_selected)) return true;
  auto record = [&](const std::string& folder, int number) {
    std::string dest;
    ConvertToDestination(folder, &dest);
    std::string source = GetRealData(folder, false);
    return SetRegCopyFileInfo(source, GetRealData(dest, false), number);
  };
  // The component folder gets the unnumbered record. Each non-empty platform INF folder gets the
  // next number: with only the NT and 64-bit INFs set, they become key_0 and key_1. ok is kept on
  // the right, so every record is attempted after a failure.
  bool ok = record(m_compDir, -1);
  if (IsPrinterItem()) {
    int n = 0;
    for (const std::string* inf : {&m_inf9x, &m_infNt, &m_inf32, &m_inf64}) {
      if (inf->empty()) continue;
      ok = record(item_rules::DirectoryOf(*inf), n++) && ok;
    }
  }
  return ok;
}

bool CItemInfo::SetRegCopyFileInfo(const std::string& source, const std::string& dest, int number) {
  return Guarded(m_env.Log(), "GPF in CItemInfo::SetRegCopyFileInfo()", [&] {
    // For example, "...\CopyFiles\PRN" or, numbered, "...\CopyFiles\PRN_1".
    std::string key = std::string(m_env.InstallingKey()) + "\\CopyFiles\\" + m_key;
    if (number >= 0) key += "_" + std::to_string(number);
    const char* k = key.c_str();
    // Every value is attempted even after one fails. SetValue returning 0 counts as success.
    bool ok = CRegistry::SetValue(k, "Description", m_displayName.c_str(), kHklm) == 0;
    ok = CRegistry::SetValue(k, "Src", source.c_str(), kHklm) == 0 && ok;
    ok = CRegistry::SetValue(k, "Dest", dest.c_str(), kHklm) == 0 && ok;
    ok = CRegistry::SetValue(k, "CopySubDir", static_cast<DWORD>(1), kHklm) == 0 && ok;
    ok = CRegistry::SetValue(k, "Delete", static_cast<DWORD>(1), kHklm) == 0 && ok;
    if (!ok) m_env.Log().Write("[%s] copy record %s not written", m_key.c_str(), k);
    return ok;
  });
}

bool CItemInfo::DeleteInstallKey() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::DeleteInstallKey", [&] {
    // Removes the item's record under the installed key. A key that is already gone counts as
    // success.
    LONG rc = CRegistry::DeleteKey(ItemsKey(m_env.InstalledKey()).c_str(), FALSE, kHklm);
    return rc == 0 || rc == ERROR_FILE_NOT_FOUND;
  });
}

bool CItemInfo::ShowItemInfo() {
  return Guarded(m_env.Log(), "GPF in CItemInfo::ShowItemInfo", [&] {
    CLog& log = m_env.Log();
    // The logged values are the raw fields, not their expansions. The printer block appears only
    // for printer items.
    const std::string dashes(84, '-');
    log.Write("======= [%s] Item Information =========", m_key.c_str());
    log.Write(" Installation Valid : [%d] ", m_validInstall ? 1 : 0);
    log.Write(" Uninstallation Valid : [%d] ", m_validUninstall ? 1 : 0);
    log.Write(" Reinstallation Valid : [%d] ", m_validReinstall ? 1 : 0);
    log.Write(" Item Installed : [%d] ", m_installed ? 1 : 0);
    log.Write("Class = [%s]", m_class.c_str());
    log.Write("Component Directory = [%s]", m_compDir.c_str());
    log.Write("Device String = [%s]", m_deviceString.c_str());
    log.Write("Display Name = [%s]", m_displayName.c_str());
    log.Write("Install Description = [%s]", m_instDesc.c_str());
    log.Write("Remove Description = [%s]", m_removeDesc.c_str());
    log.Write("Repair Description = [%s]", m_repairDesc.c_str());
    log.Write("Tooltip = [%s]", m_tooltip.c_str());
    log.Write("Unsupported OS = [%s]", m_unsupportedOs.c_str());
    log.Write("Copy File = [%d]", m_copyFiles ? 1 : 0);
    log.Write("Copy File (Selected) = [%d]", m_copyFilesSelected ? 1 : 0);
    log.Write("Install Type = [%d]", m_installType);
    log.Write("%s", dashes.c_str());
    log.Write("Inf = [%s]", m_infFile.c_str());
    log.Write("TargetInf = [%s]", m_targetInf.c_str());
    log.Write("Install Command = [%s]", m_instCmd.c_str());
    log.Write("Install Parameter = [%s]", m_instParam.c_str());
    log.Write("Uninstall Command = [%s]", m_uninstCmd.c_str());
    log.Write("Uninstall Parameter = [%s]", m_uninstParam.c_str());
    log.Write("Uninstall Key = [%s]", m_uninstKey.c_str());
    log.Write("Reinstall Command = [%s]", m_reinstCmd.c_str());
    log.Write("Reinstall Parameter = [%s]", m_reinstParam.c_str());
    log.Write("Reinstall Key = [%s]", m_reinstKey.c_str());
    log.Write("Success Return = [%d]", m_successRet);
    log.Write("%s", dashes.c_str());
    log.Write("LangID = [0X%04X]", m_langId);
    log.Write("Lang Abbr = [%s]", m_langAbbr.c_str());
    log.Write("Lang Dir = [%s]", m_langDir.c_str());
    log.Write("Lang Section = [%s]", m_langSection.c_str());
    if (IsPrinterItem()) {
      log.Write("Driver name = [%s]", m_driverName.c_str());
      log.Write("Printer name = [%s]", m_printerName.c_str());
      log.Write("Share name = [%s]", m_shareName.c_str());
      log.Write("Win9x Inf = [%s]", m_inf9x.c_str());
      log.Write("WinNT Inf = [%s]", m_infNt.c_str());
      log.Write("Win32 Inf = [%s]", m_inf32.c_str());
      log.Write("Win64 Inf = [%s]", m_inf64.c_str());
      log.Write("Driver Index = [%d]", m_driverIndex);
      log.Write("Share option = [%d]", m_sharePrinter ? 1 : 0);
      log.Write("Default = [%d]", m_defaultPrinter ? 1 : 0);
      log.Write("Uni Drv = [%d]", m_uniDrv ? 1 : 0);
      log.Write("%s", dashes.c_str());
    }
    return true;
  });
}
