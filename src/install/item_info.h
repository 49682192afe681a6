// CItemInfo: one install item (a printer driver, a scanner driver or any other software), read from its
// section of the data file. Loading resolves where its files and commands are on the source media (the
// target search and the INF reader), decides whether it can be installed, removed or repaired and whether it
// is installed already, derives the printer values (driver, printer and share names, per-platform INF files)
// and dumps it to the log. Writing records the item, and the folders it copies, under the installing key.
//
// Texts are long texts (at most 16383 characters, longer values are cut) unless said otherwise. Every
// operation catches faults, logs "GPF in CItemInfo::<operation>" and reports failure. Used by the wizard
// thread and, during an install run, by its worker, one at a time.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "install/inf_info.h"

class CEnvironment;
class IPrinterTable;

class CItemInfo {
 public:
  // Kinds of CheckCommand.
  enum Kind { kInstall = 0, kUninstall = 1, kReinstall = 2 };

  // env: the environment (not owned; it outlives the item).
  explicit CItemInfo(CEnvironment& env);
  // Logs "[<key>] Item is being destoried!!" for a record that was given a key.
  ~CItemInfo();
  CItemInfo(const CItemInfo&) = delete;
  CItemInfo& operator=(const CItemInfo&) = delete;

  // Where the port of this item's printer record is kept (null: no table). Not owned.
  void SetPrinterTable(IPrinterTable* table) { m_printers = table; }

  // ---- Loading ----
  // Reads and resolves the whole item of that data-file section; true when it is usable (valid for at
  // least one of install, uninstall, reinstall).
  bool LoadItem(const char* key);
  // Key, texts, folder, copy flags, install type and class; false for an item whose section is missing or
  // whose UNSUPPORTED_OS names the running system.
  bool GetItemInfo(const char* key);
  bool GetItemLan(const char* key);
  bool SetItemLang(WORD langId);
  bool GetItemCommand(const char* key);
  bool GetParameters(const char* key);
  bool GetItemPrinter(const char* key);
  // Key of the item section (or of section when given): "<key>.<OS define>" first, then the key; for an empty
  // value the same with fallback. True when a value was found (*out set).
  bool GetData(const char* key, std::string* out, bool expand, const char* fallback = nullptr,
               const char* section = nullptr);
  bool GetData(const char* key, bool* out);
  bool GetData(const char* key, int* out);
  // The install type of a word (the device check for "DEVCHK").
  int GetInstallType(const char* word);
  // The install type for the recorded Install_Type (or the current one with useCurrent); stored.
  int GetItemState(bool useCurrent);
  bool CheckItemCmd();
  bool CheckCommand(int kind, bool checkInf);
  bool GetItemInfoFromInf();
  bool GetCommandFromItemType(const char* cls);
  void SetCommandFromTarget(const char* path);
  bool ModifyPrinterParameters(std::string* params, int driverIndex, const char* printerName);
  bool ModifyScanUninstParam(std::string* params, const char* modelName);
  // Adds "/P" with the port of this item's printer record; false (text unchanged) without one.
  bool ModifyPrinterPortCommand(std::string* params);
  bool CheckPrinterInformation();
  // OS define of a platform code ("0X00020600", ...), unless SYSTEM_REQUIREMENT / UNSUPPORTED_OS lists it.
  bool GetOSString(const char* platform, std::string* out);
  bool ModifyDisplayNameAndDescription();
  // $NAME$ variables with the item's language (and $INF$, $SRC_INF$, $DEST_INF$ with replaceInf). The
  // result is the item's one expansion buffer: valid until the next call.
  const std::string& GetRealData(const std::string& text, bool replaceInf);
  bool ConvertToDestination(const std::string& source, std::string* out);
  // Installed: printer driver (or, with queueCheck, a local printer using it), uninstall value, or
  // InstallNow 2 under the installed key. Stored in the installed flag.
  bool CheckInstallation(bool queueCheck);
  bool SetSharName();
  bool IsPrinterItem() const;

  // ---- Records ----
  bool WriteItemInfo();
  bool WriteCopyFileInfo();
  bool SetRegCopyFileInfo(const std::string& source, const std::string& dest, int number);
  bool DeleteInstallKey();
  bool ShowItemInfo();

  // ---- State ----
  const std::string& Key() const { return m_key; }
  bool Selected() const { return m_selected; }
  void SetSelected(bool on) { m_selected = on; }
  bool Installed() const { return m_installed; }
  void SetInstalled(bool on) { m_installed = on; }
  int InstallType() const { return m_installType; }
  void SetInstallType(int type) { m_installType = type; }
  int ItemIndex() const { return m_index; }
  void SetItemIndex(int index) { m_index = index; }
  bool InstallValid() const { return m_validInstall; }
  bool UninstallValid() const { return m_validUninstall; }
  bool ReinstallValid() const { return m_validReinstall; }
  bool DefaultPrinter() const { return m_defaultPrinter; }
  void SetDefaultPrinter(bool on) { m_defaultPrinter = on; }
  bool SharePrinter() const { return m_sharePrinter; }
  bool UniversalDriver() const { return m_uniDrv; }
  bool CopyFiles() const { return m_copyFiles; }
  bool CopyFilesSelected() const { return m_copyFilesSelected; }
  bool TypeCommandResolved() const { return m_typeResolved; }

  const std::string& DisplayName() const { return m_displayName; }
  const std::string& InstallDescription() const { return m_instDesc; }
  const std::string& RemoveDescription() const { return m_removeDesc; }
  const std::string& RepairDescription() const { return m_repairDesc; }
  const std::string& Tooltip() const { return m_tooltip; }
  const std::string& ComponentDir() const { return m_compDir; }
  const std::string& UnsupportedOs() const { return m_unsupportedOs; }
  const std::string& DeviceString() const { return m_deviceString; }
  const std::string& Class() const { return m_class; }
  const std::string& SearchDir() const { return m_searchDir; }
  const std::string& InstallCommand() const { return m_instCmd; }
  const std::string& InstallParameters() const { return m_instParam; }
  const std::string& UninstallCommand() const { return m_uninstCmd; }
  const std::string& UninstallParameters() const { return m_uninstParam; }
  const std::string& ReinstallCommand() const { return m_reinstCmd; }
  const std::string& ReinstallParameters() const { return m_reinstParam; }
  const std::string& UninstallKey() const { return m_uninstKey; }
  const std::string& ReinstallKey() const { return m_reinstKey; }
  const std::string& InfFile() const { return m_infFile; }
  const std::string& TargetInf() const { return m_targetInf; }
  int SuccessReturn() const { return m_successRet; }
  const std::string& PrinterName() const { return m_printerName; }
  void SetPrinterName(const std::string& name);
  const std::string& DriverName() const { return m_driverName; }
  const std::string& ShareName() const { return m_shareName; }
  void SetShareName(const std::string& name);
  const std::string& Inf9x() const { return m_inf9x; }
  const std::string& InfNt() const { return m_infNt; }
  const std::string& Inf32() const { return m_inf32; }
  const std::string& Inf64() const { return m_inf64; }
  int DriverIndex() const { return m_driverIndex; }
  WORD LanguageId() const { return m_langId; }
  const std::string& LanguageAbbr() const { return m_langAbbr; }
  const std::string& LanguageDir() const { return m_langDir; }
  const std::string& LanguageSection() const { return m_langSection; }
  const std::string& ModelName() const { return m_modelName; }
  const CInfInfo& Inf() const { return m_inf; }

 private:
  bool GetItemInfoUnguarded(const char* key);
  bool CheckItemCmdUnguarded();
  bool CheckPrinterInformationUnguarded();
  bool WriteItemInfoUnguarded();
  bool WriteCopyFileInfoUnguarded();
  // One raw lookup of section/key into *out (expanded with expand); false when absent.
  bool ReadKey(const char* section, const char* key, bool expand, std::string* out);
  // $NAME$ variables of text with the item's language.
  std::string Expand(const std::string& text);
  // Language abbreviation or folder of an id (LANGUAGE_ABBR / LANGUAGE_DIR, full id then primary language,
  // else the built-in abbreviation).
  std::string LanguageText(const char* section, WORD langId);
  int DeviceCheckType();
  std::string ItemsKey(const char* root) const;
  // The value of name under the uninstall-information key exists and is not empty.
  bool UninstallValueExists(const std::string& name);

  CEnvironment& m_env;
  IPrinterTable* m_printers = nullptr;
  std::unique_ptr<char[]> m_buffer;  // one configuration value (16384 bytes)

  // Identity and presentation.
  std::string m_key;
  bool m_selected = false;
  bool m_installed = false;
  std::string m_displayName, m_instDesc, m_removeDesc, m_repairDesc, m_tooltip;
  std::string m_compDir;
  bool m_copyFiles = false;
  bool m_copyFilesSelected = false;
  std::string m_unsupportedOs;
  int m_installType = 0;
  std::string m_deviceString;
  std::string m_class;  // path-sized

  // Command block.
  std::string m_searchDir;
  std::string m_instCmd, m_instParam, m_uninstCmd, m_uninstParam, m_reinstCmd, m_reinstParam;
  std::string m_uninstKey, m_reinstKey;
  std::string m_infFile, m_targetInf;
  int m_successRet = -1;

  // Printer block.
  std::string m_printerName, m_driverName, m_shareName;
  std::string m_inf9x, m_infNt, m_inf32, m_inf64;
  int m_driverIndex = 0;
  bool m_sharePrinter = false;
  bool m_defaultPrinter = false;
  bool m_uniDrv = false;

  // Language and run-time state.
  WORD m_langId = 9;
  std::string m_langAbbr, m_langDir;  // path-sized
  std::string m_langSection;
  CInfInfo m_inf;
  bool m_typeResolved = false;
  std::string m_modelName;  // path-sized
  std::string m_expansion;
  bool m_validInstall = false;
  bool m_validUninstall = false;
  bool m_validReinstall = false;
  int m_index = -1;
};
