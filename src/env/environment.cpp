/*
 * Builds and holds the installer's run-time environment: folders, the four profile readers (data,
 * configuration, command, string), product data, registry key names, options, language, OS define,
 * destination and port. InitEnvironment runs the start-up steps in a fixed order, because later
 * steps read what earlier ones set: the data file names the other files, the registry keys must
 * exist before SetLanguage reads the last language used, and the language chooses the string and
 * configuration files. Afterwards ResolvePath and ExpandVariables turn configured text into paths
 * from these fields. SetLanguage and SetDestination change them and record the change under the
 * Installing registry key when there is one.
 */
#include "env/environment.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>

#include "core/bounded.h"
#include "core/env_rules.h"
#include "core/profile_text.h"
#include "system/sysutil.h"
#include "log/log.h"
#include "registry/registry.h"

namespace {

// Drops one trailing backslash (but keeps "C:\").
void TrimTrailingBackslash(char* path) {
  size_t n = strlen(path);
  // The backslash of a drive root is kept: "C:\Temp\" becomes "C:\Temp", but "C:\" stays as it is.
  if (n > 0 && path[n - 1] == '\\' && !(n == 3 && path[1] == ':')) path[n - 1] = 0;
}

void ParentOf(const char* path, char* out, size_t size) {
  bounded::Copy(out, size, path);
  char* slash = strrchr(out, '\\');
  // Without a backslash out stays a copy of the whole path. Example: "C:\Setup\app.exe" gives
  // "C:\Setup".
  if (slash) *slash = 0;
}

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '\\');
  // The text after the last backslash, or the whole path when it has none.
  return slash ? slash + 1 : path;
}

}  // namespace

StartInfo StartInfo::FromProcess(const char* commandLine) {
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, sizeof module);
  return ForProgram(module, commandLine);
}

StartInfo StartInfo::ForProgram(const char* programPath, const char* commandLine) {
  StartInfo s;
  bounded::Copy(s.programPath, programPath ? programPath : "");
  // The source folder is always the folder of the program path, so every way of starting derives
  // it alike.
  ParentOf(s.programPath, s.sourceDir, sizeof s.sourceDir);
  bounded::Copy(s.commandLine, commandLine ? commandLine : "");
  return s;
}

CEnvironment::CEnvironment(CLog& log) : m_log(log), m_start(std::make_unique<StartInfo>()) {
  // Each reader is bound to this environment and its log before any file is opened.
  for (CProfileReader* r : {&m_data, &m_config, &m_command, &m_string}) {
    r->SetEnvironment(this);
    r->SetLog(&m_log);
  }
}

CEnvironment::~CEnvironment() = default;

bool CEnvironment::WaitPnP(bool active) {
  CModuleTable* modules = m_modules.get();
  // The lambda captures nothing, so it converts to the plain function pointer that WaitPnP takes;
  // the module table travels as the context. m_modules is set only in step 11 of InitEnvironment.
  return ::WaitPnP(active, [](void* m) { static_cast<CModuleTable*>(m)->MySetForegroundNHWdDialog(); }, modules);
}

bool CEnvironment::DataString(const char* section, const char* key, char* out, size_t size, bool expand) {
  // The value is read into a buffer of full value size and only then cut to size, so a short out
  // never limits what the reader returns.
  char value[CProfileReader::kValueSize];
  if (!m_data.GetString(section, key, value, expand)) return false;
  bounded::Copy(out, size, value);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Start-up

bool CEnvironment::InitEnvironment(const StartInfo& start) {
  *m_start = start;
  m_sysLangId = GetSystemDefaultLangID();

  // 1. Where the program runs from.
  bounded::Copy(m_sourceDir, start.sourceDir);
  // Relative paths handed to Windows calls then resolve against the program's folder.
  SetCurrentDirectoryA(m_sourceDir);
  char base[kPath];
  bounded::Copy(base, BaseName(start.programPath));
  if (char* dot = strrchr(base, '.')) *dot = 0;
  // The extension of the program name is replaced by ".exe". Example: "C:\Src\Setup.EXE" gives
  // m_installerExe "Setup.exe", from which OpenProfiles names the data file "C:\Src\Setup.dat".
  bounded::Format(m_installerExe, sizeof m_installerExe, "%s.exe", base);
  ReadSystemFolders();

  // 2. Configuration files.
  if (!OpenProfiles()) {
    m_log.Write("Initialize Profiles fail!!");
    return false;
  }
  // 3-4. Version and options. The OS define is found first: option sections have OS variants, and reading
  // them before the OS string is known would ignore those variants until the first language change.
  ReadVersion();
  FindOsDefine();
  ReadOptions();
  // 5-6. Product data and registry keys.
  bool productData = ReadProgramInfo();
  // With the MAIN_ONLY option the start goes on without product data; otherwise m_startFailure
  // holds the message for the failure.
  if (!productData && !m_options.mainOnly) {
    m_log.Write("Initialize Model Variable fail!!");
    bounded::Format(m_startFailure, sizeof m_startFailure,
                    "%s\r\n\r\n[PROGRAM_INFO] lacks one of MFG, MDL and VIDPID.", m_dataFile);
    return false;
  }
  // BuildRegistryKeys runs even when product data failed under MAIN_ONLY; it then fails on an
  // empty MFG and the start still goes on.
  if (!BuildRegistryKeys() && !m_options.mainOnly) {
    m_log.Write("Initialize Registry Variable fail!!");
    bounded::Format(m_startFailure, sizeof m_startFailure,
                    "%s\r\n\r\n[PROGRAM_INFO] MFG and PROGRAM_NAME do not make a registry key name.", m_dataFile);
    return false;
  }
  // 7-9. Language and string files.
  char sysAbbr[kPath];
  // The system language's abbreviation is looked up before SetLanguage, so ApplyLanguage can write
  // it to the log.
  LookupLanguageText("LANGUAGE_ABBR", m_sysLangId, sysAbbr, sizeof sysAbbr);
  bounded::Copy(m_sysLangAbbr, sysAbbr);
  // Language 0 with fromUser false takes the language last recorded under the Installed key, else
  // the system language; this needs the registry keys built above.
  SetLanguage(0, false);
  // 10. Destination and port.
  InitDestinationAndPort();
  // 11. External modules.
  m_modules = std::make_unique<CModuleTable>(*this);
  // The module table is built with this environment after every earlier step has set its fields,
  // then loads the modules of the INSTALLER_FILE_INFO section and resolves them.
  m_modules->Load("INSTALLER_FILE_INFO");
  m_modules->Resolve();
  // 12. The environment in the log.
  DumpToLog();
  return true;
}

void CEnvironment::ReadSystemFolders() {
  GetWindowsDirectoryA(m_winDir, sizeof m_winDir);
  GetSystemDirectoryA(m_sysDir, sizeof m_sysDir);
  bounded::Format(m_infDir, sizeof m_infDir, "%s\\Inf", m_winDir);
  char tmp[kPath] = {};
  DWORD n = GetTempPathA(sizeof tmp, tmp);
  // GetTempPathA returns the size it needs when the buffer is too small, so only 0 < n < sizeof
  // tmp means tmp holds the path; otherwise m_tempDir is left as it was.
  if (n > 0 && n < sizeof tmp) {
    TrimTrailingBackslash(tmp);
    bounded::Copy(m_tempDir, tmp);
  }
  m_programFilesDir[0] = 0;
  if (CRegistry::GetValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", m_programFilesDir,
                          HKEY_LOCAL_MACHINE, sizeof m_programFilesDir) != 0) {
    // Cleared on any nonzero result, so a failed read leaves no text; $PROGRAM_FILES_DIR$ and the
    // default destination then start from an empty folder.
    m_programFilesDir[0] = 0;
  }
  m_wow64 = IsWow64();
}

void CEnvironment::ChooseConfigureFile(char* out, size_t size) {
  char key[kPath];
  char value[kPath] = {};
  // The language's own key comes first, for example "CONFIGURE_FILE.EN", then the plain key, then
  // the built-in default.
  bounded::Format(key, sizeof key, "CONFIGURE_FILE.%s", m_langAbbr);
  if (!DataString("INSTALLER_FILE_INFO", key, value, sizeof value) &&
      !DataString("INSTALLER_FILE_INFO", "CONFIGURE_FILE", value, sizeof value)) {
    bounded::Copy(value, ".\\data\\cvinst.cvi");
  }
  // out is empty when the file is missing, which the callers test.
  RequireFile(value, out, size);
}

bool CEnvironment::NoteUnreadable(const char* path, DWORD error) {
  char reason[512];
  SystemErrorText(error, reason, sizeof reason);
  // "?" is shown when Windows gives no text for the error. The result is always false so callers
  // can return it directly.
  bounded::Format(m_startFailure, sizeof m_startFailure, "%s\r\n\r\n%s", path, reason[0] ? reason : "?");
  return false;
}

bool CEnvironment::RequireFile(const char* configured, char* out, size_t size) {
  ResolvePath(configured, false, out, size);
  if (FileExists(out)) return true;
  DWORD error = GetLastError();
  // A missing file or folder, or no error code at all, is logged as absent; any other code is
  // logged with its system text.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == 0)
    m_log.Write("(%s) file does not exist.", out);
  else
    m_log.WriteError(error, "(%s) file could not be opened.", out);
  NoteUnreadable(out, error ? error : ERROR_FILE_NOT_FOUND);
  // Cleared so callers see an empty path on failure, although ResolvePath had filled it.
  out[0] = 0;
  return false;
}

bool CEnvironment::OpenReader(CProfileReader& reader, const char* file, const char* stringFile,
                              const char* messageFile, bool escapes) {
  if (reader.Open(file, stringFile, messageFile, escapes)) return true;
  m_log.Write("(%s) file could not be read.", file);
  // The file exists, so the failure is reported as invalid data rather than a missing file.
  return NoteUnreadable(file, ERROR_INVALID_DATA);
}

bool CEnvironment::OpenProfiles() {
  // The data file: <source>\<program>.dat, its own string file.
  char base[kPath];
  bounded::Copy(base, m_installerExe);
  if (char* dot = strrchr(base, '.')) *dot = 0;
  char dataFile[kPath];
  bounded::Format(dataFile, sizeof dataFile, "%s\\%s.dat", m_sourceDir, base);
  if (!RequireFile(dataFile, m_dataFile, sizeof m_dataFile)) return false;
  // The data file serves as its own string file and has no message file.
  if (!OpenReader(m_data, m_dataFile, m_dataFile, "", false)) return false;

  ChooseConfigureFile(m_configFile, sizeof m_configFile);
  // The configuration and command files open with the data file as their string file and no
  // message file; LoadLanguageFiles later reloads their messages from the language's string file.
  if (!m_configFile[0] || !OpenReader(m_config, m_configFile, m_dataFile, "", false)) return false;

  char value[kPath];
  if (!DataString("INSTALLER_FILE_INFO", "COMMAND_FILE", value, sizeof value))
    bounded::Copy(value, ".\\data\\cvinst.cmd");
  if (!RequireFile(value, m_commandFile, sizeof m_commandFile) ||
      !OpenReader(m_command, m_commandFile, m_dataFile, "", false))
    return false;

  if (!DataString("INSTALLER_FILE_INFO", "STRING_FILE_FORMAT", m_stringFormat, sizeof m_stringFormat))
    bounded::Copy(m_stringFormat, ".\\data\\String\\Lang_%s.str");
  char relative[kPath];
  // The string file is first opened for "EN". Example: ".\data\String\Lang_%s.str" gives
  // ".\data\String\Lang_EN.str". A pattern with more than one %s is only logged, and the file is
  // still required.
  if (env_rules::FillFilePattern(m_stringFormat, "EN", relative, sizeof relative) > 1)
    m_log.Write("[INSTALLER_FILE_INFO] STRING_FILE_FORMAT (%s) of %s: only the first %%s takes the language",
                m_stringFormat, m_dataFile);
  if (!RequireFile(relative, m_stringFile, sizeof m_stringFile) ||
      !OpenReader(m_string, m_stringFile, m_dataFile, m_stringFile, true))
    return false;
  bounded::Copy(m_stringFileName, BaseName(m_stringFile));

  if (!DataString("INSTALLER_FILE_INFO", "SETTING_FILE", value, sizeof value)) bounded::Copy(value, ".\\Config.ini");
  // The settings file need not exist: mustExist is false and no check follows.
  ResolvePath(value, false, m_settingsFile, sizeof m_settingsFile);
  return true;
}

void CEnvironment::ReadVersion() {
  // Autorun.inf is read only when the data file has no VERSION; with the key missing there too,
  // the version is empty.
  if (DataString("VERSION", "VERSION", m_version, sizeof m_version)) return;
  char autorun[kPath];
  bounded::Format(autorun, sizeof autorun, "%s\\Autorun.inf", m_sourceDir);
  GetPrivateProfileStringA("INFOMATION", "VERSION", "", m_version, sizeof m_version, autorun);
}

bool CEnvironment::ReadProgramInfo() {
  bool ok = DataString("PROGRAM_INFO", "MFG", m_mfg, sizeof m_mfg);
  // Each read runs even after an earlier one failed, since ok comes after the call, so every field
  // present is filled and false means at least one of MFG, MDL and VIDPID is missing.
  ok = DataString("PROGRAM_INFO", "MDL", m_mdl, sizeof m_mdl) && ok;
  ok = DataString("PROGRAM_INFO", "VIDPID", m_vidpid, sizeof m_vidpid) && ok;
  char name[kPath];
  // PROGRAM_NAME is optional here; without it the name keeps its previous text and
  // BuildRegistryKeys fails when that is empty.
  if (DataString("PROGRAM_INFO", "PROGRAM_NAME", name, sizeof name)) bounded::Copy(m_programName, name);
  return ok;
}

bool CEnvironment::BuildRegistryKeys() {
  if (!m_mfg[0] || !m_programName[0]) return false;
  // A name that still holds a marker is not the product's: records under it could never be found again.
  for (const char* part : {m_mfg, m_programName}) {
    char marker[80];
    if (env_rules::FindUnexpandedMarker(part, marker, sizeof marker)) {
      m_log.Write("%s [PROGRAM_INFO] (%s) holds %s, which does not expand (undefined or defined by itself): no registry key is made of it", m_dataFile,
                  part, marker);
      return false;
    }
  }
  // Example: MFG "Mfg" and PROGRAM_NAME "Prog" give "Software\Mfg\Prog\Installing",
  // "Software\Mfg\Prog\Installed", their InstHistory subkeys and
  // "Software\Mfg\Prog\UninstallInfo", all used under HKEY_LOCAL_MACHINE.
  bounded::Format(m_installingKey, sizeof m_installingKey, "Software\\%s\\%s\\Installing", m_mfg, m_programName);
  bounded::Format(m_installedKey, sizeof m_installedKey, "Software\\%s\\%s\\Installed", m_mfg, m_programName);
  bounded::Format(m_installingHistoryKey, sizeof m_installingHistoryKey, "Software\\%s\\%s\\Installing\\InstHistory",
                  m_mfg, m_programName);
  bounded::Format(m_installedHistoryKey, sizeof m_installedHistoryKey, "Software\\%s\\%s\\Installed\\InstHistory",
                  m_mfg, m_programName);
  bounded::Format(m_uninstallInfoKey, sizeof m_uninstallInfoKey, "Software\\%s\\%s\\UninstallInfo", m_mfg,
                  m_programName);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Options

void CEnvironment::ReadOptions() {
  char best[CProfileReader::kSectionNameSize] = {};
  // Without a variant the name "OPTION" is used, so read then looks in plain [OPTION] twice.
  if (!m_data.FindBestSection("OPTION", best)) {
    m_log.Write("Get Option fail");
    bounded::Copy(best, "OPTION");
  }
  // Value of key from the best variant, else from plain [OPTION]; false when absent from both.
  auto read = [&](const char* key, DWORD* value) {
    return m_data.GetDword(best, key, value) || m_data.GetDword("OPTION", key, value);
  };
  // What a key missing from both sections does to its flag: kOff clears it, kUnchanged keeps the
  // value from an earlier call or the default, kOn sets it.
  enum Absent { kOff, kUnchanged, kOn };
  struct Flag {
    const char* key;
    BYTE* field;
    Absent absent;
    const char* on;
    const char* off;
  };
  InstallerOptions& o = m_options;
  const Flag flags[] = {
      {"USB_ONLY", &o.usbOnly, kOff, "USB ONLY Option is ON", "USB ONLY Option is OFF"},
      {"NETWORK", &o.network, kOff, "NETWORK Option is ON", "NETWORK Option is OFF"},
      {"WIRELESS", &o.wireless, kOff, "WIRELESS Option is ON", "WIRELESS Option is OFF"},
      {"DEVICE_INSTALL", &o.deviceInstall, kUnchanged, "INSTALL DEVICE Option is ON", "INSTALL DEVICE Option is OFF"},
      {"SHOW_INST_ERROR", &o.showInstError, kUnchanged, "SHOW INSTALL ERROR Option is ON",
       "SHOW INSTALL ERROR Option is OFF"},
      {"RIGHT_ALIGN", &o.rightAlign, kOff, "RIGHT ALIGN Option is ON", "RIGHT ALIGN Option is OFF"},
      {"PRECREATE_DLG", &o.precreateDlg, kUnchanged, "PRECREATE DIALOG option is ON", "PRECREATE DIALOG option is OFF"},
      {"MAIN_ONLY", &o.mainOnly, kUnchanged, "JUST MAIN option is ON", "JUST MAIN option is OFF"},
      {"SET_SOURCE_PATH", &o.setSourcePath, kUnchanged, "SET SOURCE PATH option is ON", "SET SOURCE PATH option is OFF"},
      {"USE_PUBLIC_OID", &o.usePublicOid, kUnchanged, "USE PUBLIC OID option is ON", "USE PUBLIC OID option is OFF"},
      {"USE_IPX", &o.useIpx, kUnchanged, "USE IPX option is ON", "USE IPX option is OFF"},
      {"STOP_FIREWALL", &o.stopFirewall, kUnchanged, "Stop Firewall option is ON", "Stop Firewall option is OFF"},
      {"TALO", &o.talo, kUnchanged, "TALO option is ON", "TALO option is OFF"},
      {"MAINTENANCE_ON", &o.maintenanceOn, kOn, "MAINTENANCE Option is ON", "MAINTENANCE Option is OFF"},
  };
  for (const Flag& f : flags) {
    DWORD value = 0;
    bool present = read(f.key, &value);
    // Any nonzero number turns a flag on.
    if (present) *f.field = value != 0;
    else if (f.absent == kOff) *f.field = 0;
    else if (f.absent == kOn) *f.field = 1;
    // TALO also records whether the key was given at all, apart from its value.
    if (f.field == &o.talo) o.taloPresent = present;
    if (f.field == &o.rightAlign && o.rightAlign) {
      // Right-to-left layout does not exist on Windows 95 and NT 3.x/4.0.
      int type = 0, family = 0;
      if (GetOsType(&type, &family) && (type == 3 || type == 4 || type == 11 || type == 12)) o.rightAlign = 0;
    }
    // The log line is written after the OS check, so it shows the value the flag finally holds.
    m_log.Write("%s", *f.field ? f.on : f.off);
  }
  DWORD altitude = 0;
  // ALTITUDE is on with a nonzero key; when the key is 0 or absent, it is on whenever the data
  // file has an ALTITUDE_LANG section.
  if (read("ALTITUDE", &altitude) && altitude != 0) o.altitude = 1;
  else o.altitude = m_data.HasSection("ALTITUDE_LANG") ? 1 : 0;
  DWORD community = 0;
  // COMMUNITY_SIZE 0 or absent keeps the previous size.
  if (read("COMMUNITY_SIZE", &community) && community != 0) o.communitySize = community;
  m_log.Write("Community Name size = %d", static_cast<int>(o.communitySize));
}

// ---------------------------------------------------------------------------------------------------
// Language

void CEnvironment::LookupLanguageText(const char* section, WORD langId, char* out, size_t size) {
  char key[16];
  // The exact id is tried first, then its primary language (the low 10 bits), then the built-in
  // table. Example: 0x0809 tries key "0X0809", then "0X0009".
  bounded::Format(key, sizeof key, "0X%04X", langId);
  if (DataString(section, key, out, size)) return;
  bounded::Format(key, sizeof key, "0X%04X", langId & 0x3FF);
  if (DataString(section, key, out, size)) return;
  bounded::Copy(out, size, env_rules::BuiltInLanguageAbbr(langId));
}

WORD CEnvironment::CountryMapping(WORD langId) {
  char key[16];
  DWORD mapped = 0;
  bounded::Format(key, sizeof key, "0X%04X", langId);
  // A COUNTRY_LANG_CODE entry maps an id to another id, tried like LookupLanguageText; an id
  // without an entry passes through unchanged.
  if (m_data.GetDword("COUNTRY_LANG_CODE", key, &mapped)) return static_cast<WORD>(mapped);
  bounded::Format(key, sizeof key, "0X%04X", langId & 0x3FF);
  if (m_data.GetDword("COUNTRY_LANG_CODE", key, &mapped)) return static_cast<WORD>(mapped);
  return langId;
}

WORD CEnvironment::SupportedLanguage(WORD langId) {
  char entries[CProfileReader::kValueSize] = {};
  if (m_data.GetAllKey("PROGRAM_LANG_INFO", entries, false)) {
    WORD primaryMatch = 0;
    bool havePrimary = false;
    // entries is a double-terminated list; each entry is cut at '=' and trimmed, so "0x0409 =
    // English" gives the key "0x0409".
    for (const char* e = entries; *e; e += strlen(e) + 1) {
      char key[CProfileReader::kValueSize];
      bounded::Copy(key, e);
      if (char* eq = strchr(key, '=')) *eq = 0;
      profile_text::Trim(key);
      if (!key[0]) continue;
      WORD id = static_cast<WORD>(profile_text::StringToDword(key));
      // An exact match wins at once; otherwise the first entry equal to the primary language is
      // kept, and kEnglish is used when neither is listed.
      if (id == langId) return id;
      if (!havePrimary && id == (langId & 0x3FF)) {
        primaryMatch = id;
        havePrimary = true;
      }
    }
    if (havePrimary) return primaryMatch;
  }
  return kEnglish;
}

void CEnvironment::ApplyLanguage(WORD langId) {
  // Language 0 means the system language.
  WORD requested = langId ? langId : m_sysLangId;
  // The language in use goes through COUNTRY_LANG_CODE first, while the original (org) language is
  // only checked against the supported list, so the two differ when a mapping applies.
  m_langId = SupportedLanguage(CountryMapping(requested));
  m_orgLangId = SupportedLanguage(requested);
  LookupLanguageText("LANGUAGE_ABBR", m_langId, m_langAbbr, sizeof m_langAbbr);
  LookupLanguageText("LANGUAGE_DIR", m_langId, m_langDir, sizeof m_langDir);
  LookupLanguageText("LANGUAGE_ABBR", m_orgLangId, m_orgLangAbbr, sizeof m_orgLangAbbr);
  LookupLanguageText("LANGUAGE_DIR", m_orgLangId, m_orgLangDir, sizeof m_orgLangDir);
  CLog& log = m_log;
  log.Write("Set Language : Language ID\t\t= 0X%04X", m_langId);
  log.Write("Set Language : Language Abbr\t\t= %s", m_langAbbr);
  log.Write("Set Language : System Language ID\t= 0X%04X", m_sysLangId);
  log.Write("Set Language : System Language Abbr = %s", m_sysLangAbbr);
  log.Write("Set Language : Language Dir\t\t= %s", m_langDir);
  log.Write("Set Language : Org Language ID\t\t= 0X%04X", m_orgLangId);
  log.Write("Set Language : Org Language Abbr\t\t= %s", m_orgLangAbbr);
  log.Write("Set Language : Org Language Dir\t\t= %s", m_orgLangDir);
}

bool CEnvironment::LoadLanguageFiles() {
  char relative[kPath];
  char path[kPath];
  env_rules::FillFilePattern(m_stringFormat, m_langAbbr, relative, sizeof relative);
  // With mustExist set, path stays empty when the file is missing, which triggers the English
  // fallback below.
  ResolvePath(relative, true, path, sizeof path);
  if (!path[0]) {
    char english[kPath];
    LookupLanguageText("LANGUAGE_ABBR", kEnglish, english, sizeof english);
    env_rules::FillFilePattern(m_stringFormat, english, relative, sizeof relative);
    ResolvePath(relative, true, path, sizeof path);
  }
  // With neither file found the previous string file stays in use, and the reloads below read it
  // again.
  if (path[0]) {
    bounded::Copy(m_stringFile, path);
    bounded::Copy(m_stringFileName, BaseName(m_stringFile));
  }
  char config[kPath];
  ChooseConfigureFile(config, sizeof config);
  if (config[0]) {
    bounded::Copy(m_configFile, config);
    // The configuration reader loads the new file whole, since the configuration file may differ
    // per language.
    m_config.Reload(m_configFile);
  }
  // The other readers reload only their messages from the chosen string file; the string reader
  // reloads its whole file.
  m_command.ReloadMessages(m_stringFile);
  m_config.ReloadMessages(m_stringFile);
  m_data.ReloadMessages(m_stringFile);
  m_string.Reload(m_stringFile);
  m_log.Write("Set Language : String file\t\t= %s", m_stringFileName);
  m_log.Write("Set Language : Configure file\t\t= %s", m_configFile);
  // True only when a string file for the language or for English was found.
  return path[0] != 0;
}

bool CEnvironment::SetLanguage(WORD langId, bool fromUser) {
  if (!fromUser && langId == 0) {
    DWORD last = 0;
    // The start-up call uses the last language recorded under the Installed key, else 0, which
    // ApplyLanguage turns into the system language.
    if (m_installedKey[0] &&
        CRegistry::GetValue(m_installedKey, "LangCode", &last, HKEY_LOCAL_MACHINE, sizeof last) == 0) {
      langId = static_cast<WORD>(last);
    } else {
      langId = 0;
    }
  } else if (langId == m_orgLangId) {
    // The language already in use is compared with the original id, since that is the request
    // after the supported-list check.
    return true;
  }
  ApplyLanguage(langId);
  LoadLanguageFiles();
  // Recorded after the files are loaded so that STR_FILE names the file now in use.
  if (m_installingKey[0]) {
    // The language is recorded under the Installing key only after the keys exist, so the start-up
    // call before BuildRegistryKeys succeeds records nothing.
    CRegistry::SetValue(m_installingKey, "LangCode", static_cast<DWORD>(m_orgLangId), HKEY_LOCAL_MACHINE);
    CRegistry::SetValue(m_installingKey, "LangAbbr", m_langAbbr, HKEY_LOCAL_MACHINE);
    CRegistry::SetValue(m_installingKey, "STR_FILE", m_stringFile, HKEY_LOCAL_MACHINE);
  }
  ReadOptions();
  if (m_languageListener) {
    m_languageListener->OnLanguageRefresh();
    // Listeners always refresh; only a user's choice also asks them to rebuild.
    if (fromUser) m_languageListener->OnLanguageRebuild();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// OS define, destination, port

namespace {
struct DefineContext {
  CProfileReader* data;
  CLog* log;
};
bool LookupDefine(void* ctx, const char* key, char* value, size_t size) {
  auto* c = static_cast<DefineContext*>(ctx);
  char v[CProfileReader::kValueSize];
  // With expand set, an OS_DEFINE value is expanded before env_rules tests it.
  if (!c->data->GetString("OS_DEFINE", key, v, true)) return false;
  bounded::Copy(value, size, v);
  return true;
}
void LogDefine(void* ctx, const char* line) { static_cast<DefineContext*>(ctx)->log->Write("%s", line); }
}  // namespace

void CEnvironment::FindOsDefine() {
  m_osString[0] = 0;
  m_osDir[0] = 0;
  WindowsVersion version;
  if (!ReadWindowsVersion(&version)) {
    m_log.Write("Get OS Version fail");
    return;
  }
  env_rules::OsVersion v;
  v.hasProductType = version.hasProductType;
  v.productType = version.productType;
  v.platform = version.platformId;
  v.major = version.majorVersion;
  v.minor = version.minorVersion;
  v.wow64 = m_wow64;
  v.windowsMe = version.platformId == 1 && IsWindowsMe();
  DefineContext ctx{&m_data, &m_log};
  // When an OS define matches, OS_DIR maps the OS string to a folder, else the string itself names
  // it; with no match both stay empty.
  if (env_rules::FindOsDefine(v, LookupDefine, &ctx, LogDefine, &ctx, m_osString, sizeof m_osString)) {
    if (!DataString("OS_DIR", m_osString, m_osDir, sizeof m_osDir)) bounded::Copy(m_osDir, m_osString);
  }
  m_log.Write("OS Define String = %s", m_osString);
  m_log.Write("OS Directory = %s", m_osDir);
}

void CEnvironment::InitDestinationAndPort() {
  bounded::Copy(m_programDir, m_sourceDir);
  char dest[kPath] = {};
  if (!m_installedKey[0] ||
      CRegistry::GetValue(m_installedKey, "Dest_Dir", dest, HKEY_LOCAL_MACHINE, sizeof dest) != 0 || !dest[0]) {
    char marker[80];
    if (DataString("PROGRAM_INFO", "DESTINATION_DIR", dest, sizeof dest) &&
        env_rules::FindUnexpandedMarker(dest, marker, sizeof marker)) {
      m_log.Write("%s [PROGRAM_INFO] DESTINATION_DIR (%s) holds %s, which does not expand (undefined or defined by itself): the default folder is used",
                  m_dataFile, dest, marker);
      dest[0] = 0;
    }
    if (!dest[0]) bounded::Format(dest, sizeof dest, "%s\\%s\\%s", m_programFilesDir, m_mfg, m_programName);
  }
  TrimTrailingBackslash(dest);
  bounded::Copy(m_destDir, dest);
  // m_initialDestDir keeps this start value, so SetDestination with an empty path can return to
  // it.
  bounded::Copy(m_initialDestDir, dest);
  bounded::Format(m_installDir, sizeof m_installDir, "%s\\Install", m_destDir);

  char port[kPath] = {};
  // usbOnly was set by ReadOptions, which InitEnvironment runs before this step; a DEFAULT_PORT is
  // used only when that port exists.
  if (DataString("PROGRAM_INFO", "DEFAULT_PORT", port, sizeof port) && PortExists(port)) {
    bounded::Copy(m_port, port);
  } else if (m_options.usbOnly) {
    bounded::Copy(m_port, "FILE:");
  } else if (PortExists("LPT1:")) {
    bounded::Copy(m_port, "LPT1:");
  } else {
    bounded::Copy(m_port, "FILE:");
  }
}

void CEnvironment::SetDestination(const char* path) {
  char next[CProfileReader::kValueSize];
  // A null or empty path resets to the start destination, expanded first since it may hold
  // variables.
  if (path && *path) {
    bounded::Copy(next, path);
  } else {
    bounded::Copy(next, m_initialDestDir);
    ExpandVariables(next, sizeof next, 0, nullptr, nullptr);
    m_log.Write("Reset Destination Directory [%s]", next);
  }
  TrimTrailingBackslash(next);
  char marker[80];
  char check[CProfileReader::kValueSize];
  // The marker check runs on an expanded copy while next itself is stored as given, so m_destDir
  // may keep variables.
  bounded::Copy(check, next);
  ExpandVariables(check, sizeof check, 0, nullptr, nullptr);
  if (env_rules::FindUnexpandedMarker(check, marker, sizeof marker)) {
    m_log.Write("Set Destination refused: (%s) holds %s, which does not expand (undefined or defined by itself)", next, marker);
    return;
  }
  char current[CProfileReader::kValueSize];
  bounded::Copy(current, m_destDir);
  ExpandVariables(current, sizeof current, 0, nullptr, nullptr);
  // Compared with the expanded current folder without regard to case; an unchanged destination
  // means no folder removal, log line or registry write.
  if (lstrcmpiA(next, current) == 0) return;
  // The old destination's empty folders are removed before the switch.
  RemoveEmptyFolders(current);
  m_log.Write("Set Destination ==> %s", next);
  bounded::Copy(m_destDir, next);
  bounded::Format(m_installDir, sizeof m_installDir, "%s\\Install", m_destDir);
  if (m_installingKey[0]) CRegistry::SetValue(m_installingKey, "Dest_Dir", m_destDir, HKEY_LOCAL_MACHINE);
}

void CEnvironment::SetPrinterPort(const char* port) {
  bounded::Copy(m_port, port ? port : "");
  m_log.Write("Set Port : %s", m_port);
}

void CEnvironment::SetPrinterIp(const char* address) {
  bounded::Copy(m_ip, address ? address : "");
  m_log.Write("Set IP : %s", m_ip);
}

void CEnvironment::SetPrinterInstalled(bool installed) {
  m_printerInstalled = installed;
  if (installed) m_log.Write("Printer was installed");
}

// ---------------------------------------------------------------------------------------------------
// Paths and variables

void CEnvironment::ResolvePath(const char* path, bool mustExist, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!path) path = "";
  // $SRC_DIR$ first, so that "$SRC_DIR$\x" and ".\x" name the same file.
  char given[CProfileReader::kValueSize];
  bounded::Copy(given, path);
  // $SRC_DIR$ is replaced before the form of the path is tested, so the result is then an absolute
  // path.
  env_rules::ReplaceAll(given, sizeof given, "$SRC_DIR$", m_sourceDir);
  path = given;
  char full[CProfileReader::kValueSize];
  size_t len = strlen(path);
  // Absolute forms are copied as given: "C:", "C:\..." and "\\...". Otherwise the path is relative
  // to the source folder. Example with source "C:\Src": "..\Drv" gives "C:\Drv", ".\a.dat" gives
  // "C:\Src\a.dat", and "a.dat" gives "C:\Src\a.dat".
  if ((len == 2 && path[1] == ':') || (len >= 3 && path[1] == ':' && path[2] == '\\')) {
    bounded::Copy(full, path);
  } else if (path[0] == '\\' && path[1] == '\\') {
    bounded::Copy(full, path);
  } else if (path[0] == '.' && path[1] == '.') {
    char parent[kPath];
    ParentOf(m_sourceDir, parent, sizeof parent);
    bounded::Format(full, sizeof full, "%s%s", parent, path + 2);
  } else if (path[0] == '.') {
    bounded::Format(full, sizeof full, "%s%s", m_sourceDir, path + 1);
  } else {
    bounded::Format(full, sizeof full, "%s\\%s", m_sourceDir, path);
  }
  // With mustExist a missing file is logged and out stays empty; without it the path is returned
  // unchecked.
  if (mustExist && !FileExists(full)) {
    m_log.Write("(%s) file does not exist.", full);
    return;
  }
  bounded::Copy(out, size, full);
}

void CEnvironment::ExpandVariables(char* text, size_t size, unsigned short lcid, const char* langAbbr,
                                   const char* langDir) {
  // Text without '$' is left as it is.
  if (!text || size == 0 || !strchr(text, '$')) return;
  char lcidText[16], orgLcidText[16];
  // lcid 0 means the language in use; $LCID$ is four upper-case hexadecimal digits without prefix,
  // so 0x0409 gives "0409".
  bounded::Format(lcidText, sizeof lcidText, "%04X", lcid ? lcid : m_langId);
  bounded::Format(orgLcidText, sizeof orgLcidText, "%04X", m_orgLangId);
  // Both booleans read m_installed, so exactly one of them is "1".
  const char* installed = m_installed ? "1" : "0";
  const char* notInstalled = m_installed ? "0" : "1";
  const struct {
    const char* name;
    const char* value;
  } table[] = {
      {"$LANG_ABBR$", langAbbr && *langAbbr ? langAbbr : m_langAbbr},
      {"$ORG_LANG_ABBR$", m_orgLangAbbr},
      {"$SRC_DIR$", m_sourceDir},
      {"$DEST_DIR$", m_destDir},
      {"$DEST_INST_DIR$", m_installDir},
      {"$WIN_DIR$", m_winDir},
      {"$SYS_DIR$", m_sysDir},
      {"$INF_DIR$", m_infDir},
      {"$OS_DIR$", m_osDir},
      {"$PROGRAM_FILES_DIR$", m_programFilesDir},
      {"$LANG_DIR$", langDir && *langDir ? langDir : m_langDir},
      {"$ORG_LANG_DIR$", m_orgLangDir},
      {"$DATA_FILE$", m_dataFile},
      {"$CONFIG_FILE$", m_configFile},
      {"$STRING_FILE$", m_stringFile},
      {"$VERSION$", m_version},
      {"$INSTALLER_EXE$", m_installerExe},
      {"$IP$", m_ip},
      {"$STRING_FILE_NAME$", m_stringFileName},
      {"$PORT$", m_port},
      {"$LCID$", lcidText},
      {"$ORG_LCID$", orgLcidText},
      {"$BOOL_INSTALLED$", installed},
      {"$BOOL_!INSTALLED$", notInstalled},
  };
  // Replacements run in table order over the whole text, so a name that a replaced value brings in
  // is expanded only when its entry comes later in the table.
  for (const auto& v : table) env_rules::ReplaceAll(text, size, v.name, v.value);
}

// Written once, at the end of start-up, with the values then in force.
void CEnvironment::DumpToLog() {
  CLog& log = m_log;
  log.Write(" m_cstrDataFile file name is [%s]\n", m_dataFile);
  log.Write(" Configure file Name is [%s] \n", m_configFile);
  log.Write(" String file Name is [%s] \n", m_stringFile);
  log.Write(" Source Directroy = %s\n", m_sourceDir);
  log.Write(" Destination Directroy = %s\n", m_destDir);
  log.Write(" Inf Directroy = %s\n", m_infDir);
  log.Write(" Language Abbreviation = %s\n", m_langAbbr);
  log.Write(" Original Language Abbreviation = %s\n", m_orgLangAbbr);
  log.Write(" Language directory = %s\n", m_langDir);
  log.Write(" Original Language directory = %s\n", m_orgLangDir);
  log.Write(" OS Directroy = %s\n", m_osDir);
  log.Write(" OS String = %s\n", m_osString);
  log.Write(" System Directroy = %s\n", m_sysDir);
  log.Write(" Windows Directroy = %s\n", m_winDir);
  log.Write(" Language ID = 0x%04X\n", m_langId);
  log.Write(" Program files directory = %s\n", m_programFilesDir);
  log.Write(" Current Installing registry root key = %s\n", m_installingKey);
  log.Write(" Current Installed registry root key = %s\n", m_installedKey);
  log.Write(" Temporary directory = %s\n", m_tempDir);
}
