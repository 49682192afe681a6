// The installer environment: the one global state of setup that every page, command and worker reads.
// Built once by InitEnvironment at start-up; afterwards changed only by SetLanguage, SetDestination, the
// port/IP/installed setters and the remote-install switch.
#pragma once
#include <windows.h>

#include <memory>

#include "log/log.h"
#include "modhost/module_table.h"
#include "profile/profile.h"

// Byte flags of section OPTION (plus the community size).
struct InstallerOptions {
  BYTE usbOnly = 0;
  BYTE network = 0;
  BYTE wireless = 0;
  BYTE deviceInstall = 1;
  BYTE showInstError = 0;
  BYTE rightAlign = 0;
  BYTE precreateDlg = 1;
  BYTE mainOnly = 0;
  BYTE setSourcePath = 0;
  BYTE usePublicOid = 0;
  BYTE useIpx = 0;
  BYTE stopFirewall = 0;
  BYTE talo = 0;
  BYTE taloPresent = 0;  // the TALO key was present
  BYTE maintenanceOn = 1;
  BYTE altitude = 0;
  DWORD communitySize = 14;
};

// Where and how the program was started: the program's own path, the folder it runs from (the source
// folder: data file, configure files and modules are found there) and its command line after the program.
struct StartInfo {
  char programPath[MAX_PATH] = {};
  char sourceDir[MAX_PATH] = {};
  char commandLine[CProfileReader::kValueSize] = {};

  // The running program's: its module path, that path's folder, and commandLine (null: empty).
  static StartInfo FromProcess(const char* commandLine = nullptr);
  // A program at programPath (its folder is the source folder) started with commandLine.
  static StartInfo ForProgram(const char* programPath, const char* commandLine = nullptr);
};

// Told when the language changes (the wizard registers itself).
class ILanguageListener {
 public:
  // After every language change: open pages refresh their texts.
  virtual void OnLanguageRefresh() = 0;
  // After a change the user chose: the wizard is rebuilt in the new language.
  virtual void OnLanguageRebuild() = 0;

 protected:
  ~ILanguageListener() = default;
};

class CEnvironment : public IProfileEnvironment, public IModuleHost {
 public:
  static constexpr size_t kPath = MAX_PATH;
  static constexpr WORD kEnglish = 0x0009;

  // log: the run's log (not owned; it outlives the environment).
  explicit CEnvironment(CLog& log);
  virtual ~CEnvironment();
  CEnvironment(const CEnvironment&) = delete;
  CEnvironment& operator=(const CEnvironment&) = delete;

  // The start-up sequence for the program described by start: files, version, options, product data,
  // registry keys, language, destination, port, OS define, external modules, and the environment written
  // to the log. False ends start-up.
  bool InitEnvironment(const StartInfo& start);
  bool InitEnvironment() { return InitEnvironment(StartInfo::FromProcess()); }

  // Full path of a configured path: drive or "X:\" and UNC paths as they are; ".." and "." relative to the
  // source directory's parent and the source directory; anything else "<source>\path"; $SRC_DIR$ replaced.
  // With mustExist an unreadable file gives an empty result (and a log line).
  void ResolvePath(const char* path, bool mustExist, char* out, size_t size) override;
  // Replaces every $NAME$ variable in text[size]; lcid/langAbbr/langDir override the current language.
  void ExpandVariables(char* text, size_t size, unsigned short lcid, const char* langAbbr,
                       const char* langDir) override;
  // Chooses the language (0: last install's or the system's) and reloads the language files.
  bool SetLanguage(WORD langId, bool fromUser);
  // New destination (empty: back to the initial one).
  void SetDestination(const char* path);
  void SetPrinterPort(const char* port);
  void SetPrinterIp(const char* address);
  void SetPrinterInstalled(bool installed);
  void SetInstalled(bool installed) { m_installed = installed; }
  void SetItemsFound(bool found) { m_itemsFound = found; }
  // The TALO option turned on by an item's driver (when the data file does not give it).
  void SetTaloOption(bool on) { m_options.talo = on ? 1 : 0; }
  // Set when a network printer's port has been created in this run (by the network pages).
  void SetNetworkPort(bool created) { m_networkPort = created; }
  void SetRemoteInstall(bool on) { m_remoteInstall = on; }
  // Reads the options again (after a language change).
  void ReadOptions();

  // Who is told of language changes (null: nobody). Not owned.
  void SetLanguageListener(ILanguageListener* listener) { m_languageListener = listener; }
  ILanguageListener* LanguageListener() const { return m_languageListener; }

  // The Plug and Play wait with the utility module's foreground call between waits (see WaitPnP).
  bool WaitPnP(bool active);

  // Why InitEnvironment failed, for the person running setup: the file and the reason (empty: no reason
  // noted).
  const char* StartFailure() const { return m_startFailure; }

  // The run's log.
  CLog& Log() override { return m_log; }
  const StartInfo& Start() const { return *m_start; }

  // IProfileEnvironment
  bool IsRemoteInstall() override { return m_remoteInstall; }
  const char* OsString() override { return m_osString; }
  const char* LanguageAbbr() override { return m_langAbbr; }
  bool OptionNetwork() override { return m_options.network != 0; }
  bool OptionWireless() override { return m_options.wireless != 0; }
  bool OptionUsbOnly() override { return m_options.usbOnly != 0; }

  // Readers.
  CProfileReader& DataReader() override { return m_data; }
  CProfileReader& ConfigReader() { return m_config; }
  CProfileReader& CommandReader() { return m_command; }
  CProfileReader& StringReader() { return m_string; }
  // The external modules (null before start-up step 11).
  CModuleTable* Modules() { return m_modules.get(); }

  const InstallerOptions& Options() const { return m_options; }
  const char* SourceDir() const override { return m_sourceDir; }
  const char* Version() const { return m_version; }
  const char* InstallerExe() const { return m_installerExe; }
  const char* DataFile() const { return m_dataFile; }
  const char* ConfigFile() const { return m_configFile; }
  const char* CommandFile() const { return m_commandFile; }
  const char* StringFileFormat() const { return m_stringFormat; }
  const char* StringFile() const { return m_stringFile; }
  const char* StringFileName() const { return m_stringFileName; }
  const char* SettingsFile() const { return m_settingsFile; }
  WORD LanguageId() const { return m_langId; }
  WORD SystemLanguageId() const { return m_sysLangId; }
  WORD OrgLanguageId() const { return m_orgLangId; }
  const char* SystemLanguageAbbr() const { return m_sysLangAbbr; }
  const char* OrgLanguageAbbr() const { return m_orgLangAbbr; }
  const char* LanguageDir() const { return m_langDir; }
  const char* OrgLanguageDir() const { return m_orgLangDir; }
  const char* WindowsDir() const { return m_winDir; }
  const char* SystemDir() const { return m_sysDir; }
  const char* InfDir() const { return m_infDir; }
  const char* ProgramFilesDir() const { return m_programFilesDir; }
  const char* TempDir() const { return m_tempDir; }
  bool Is64BitWindows() const { return m_wow64; }
  const char* Manufacturer() const { return m_mfg; }
  const char* Model() const { return m_mdl; }
  const char* VidPid() const { return m_vidpid; }
  const char* ProgramName() const { return m_programName; }
  const char* InstallingKey() const { return m_installingKey; }
  const char* InstalledKey() const { return m_installedKey; }
  const char* InstallingHistoryKey() const { return m_installingHistoryKey; }
  const char* InstalledHistoryKey() const { return m_installedHistoryKey; }
  const char* UninstallInfoKey() const { return m_uninstallInfoKey; }
  const char* ProgramDir() const { return m_programDir; }
  const char* Destination() const { return m_destDir; }
  const char* InitialDestination() const { return m_initialDestDir; }
  const char* InstallDir() const { return m_installDir; }
  const char* OsDir() const { return m_osDir; }
  const char* PrinterPort() const { return m_port; }
  const char* PrinterIp() const { return m_ip; }
  bool PrinterInstalled() const { return m_printerInstalled; }
  bool ItemsFound() const { return m_itemsFound; }
  bool NetworkPort() const { return m_networkPort; }
  bool Installed() const { return m_installed; }

 private:
  bool OpenProfiles();
  // path[size] is the full path of configured; false (logged, noted, out emptied) when it cannot be opened.
  bool RequireFile(const char* configured, char* out, size_t size);
  // Opens a reader; false (logged and noted) when the file does not load.
  bool OpenReader(CProfileReader& reader, const char* file, const char* stringFile, const char* messageFile,
                  bool escapes);
  // Notes the start failure "path: reason"; returns false.
  bool NoteUnreadable(const char* path, DWORD error);
  void ReadVersion();
  bool ReadProgramInfo();
  bool BuildRegistryKeys();
  void ReadSystemFolders();
  void ChooseConfigureFile(char* out, size_t size);
  bool LoadLanguageFiles();
  void ApplyLanguage(WORD langId);
  void LookupLanguageText(const char* section, WORD langId, char* out, size_t size);
  WORD CountryMapping(WORD langId);
  WORD SupportedLanguage(WORD langId);
  void FindOsDefine();
  void InitDestinationAndPort();
  void DumpToLog();
  // Expanded value of key in section of the data file; false when absent.
  bool DataString(const char* section, const char* key, char* out, size_t size, bool expand = true);

  CLog& m_log;
  std::unique_ptr<StartInfo> m_start;
  ILanguageListener* m_languageListener = nullptr;
  CProfileReader m_data, m_config, m_command, m_string;
  std::unique_ptr<CModuleTable> m_modules;
  InstallerOptions m_options;
  bool m_remoteInstall = false;
  bool m_wow64 = false;

  char m_sourceDir[kPath] = {};
  char m_version[kPath] = {};
  char m_installerExe[kPath] = {};
  char m_dataFile[kPath] = {};
  char m_configFile[kPath] = {};
  char m_commandFile[kPath] = {};
  char m_stringFormat[kPath] = {};
  char m_stringFile[kPath] = {};
  char m_stringFileName[kPath] = {};
  char m_settingsFile[kPath] = {};

  WORD m_langId = kEnglish;
  WORD m_sysLangId = 0;
  WORD m_orgLangId = kEnglish;
  char m_langAbbr[kPath] = "EN";
  char m_sysLangAbbr[kPath] = "EN";
  char m_orgLangAbbr[kPath] = "EN";
  char m_langDir[kPath] = {};
  char m_orgLangDir[kPath] = {};

  char m_winDir[kPath] = {};
  char m_sysDir[kPath] = {};
  char m_infDir[kPath] = {};
  char m_programFilesDir[kPath] = {};
  char m_tempDir[kPath] = {};

  char m_mfg[kPath] = {};
  char m_mdl[kPath] = {};
  char m_vidpid[kPath] = {};
  char m_programName[kPath] = "Corvane Printer Installer Program";

  char m_installingKey[kPath] = {};
  char m_installedKey[kPath] = {};
  char m_installingHistoryKey[kPath] = {};
  char m_installedHistoryKey[kPath] = {};
  char m_uninstallInfoKey[kPath] = {};

  char m_programDir[kPath] = {};
  char m_destDir[kPath] = {};
  char m_initialDestDir[kPath] = {};
  char m_installDir[kPath] = {};
  char m_osDir[kPath] = {};
  char m_osString[kPath] = {};
  char m_startFailure[1024] = {};
  char m_port[kPath] = {};
  char m_ip[kPath] = {};
  bool m_printerInstalled = false;
  bool m_itemsFound = false;
  bool m_networkPort = false;
  bool m_installed = false;
};
