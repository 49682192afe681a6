// CItem: the one set of install items of a run. Loads every item of the data file's item list (ITEM_INFO)
// in list order (an item's index is its position in the set), answers questions about them, chooses the
// default printer, and writes the records that the install run, the copy engine and the uninstall record
// read later: item records, copy records of the items and of the command file, shortcut records and the
// list of failed items. The application owns it and hands it to the command engine and the pages.
//
// Every operation catches faults and logs its "GPF occurred in CItem::..." line. UI thread, and the INIT
// worker while it loads; no locks.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "install/installed_items.h"
#include "install/item_info.h"
#include "install/printer_table.h"

class CEnvironment;

// The commands the item set runs (CT_ADDREG, CT_DELREG, CT_SET_SETUP_TYPE with one parameter): the
// application passes the command engine in through this.
class IItemCommands {
 public:
  virtual bool RunItemCommand(const char* type, const char* parameter) = 0;

 protected:
  ~IItemCommands() = default;
};

class CItem : public IInstalledItems {
 public:
  // Init progress message to a progress window (WM_USER + 1019).
  static constexpr UINT kInitProgressMessage = WM_USER + 1019;
  // The item list is read into one buffer of this size, as a fixed list of the data file.
  static constexpr size_t kListSize = 16384;

  // env: the environment (not owned; it outlives the set).
  explicit CItem(CEnvironment& env);
  ~CItem();
  CItem(const CItem&) = delete;
  CItem& operator=(const CItem&) = delete;

  // Collaborators (not owned; null: none). Without a printer table the printer records are not handed over
  // (logged); without commands the registry and setup-type commands are not run (logged).
  void SetPrinterTable(IPrinterTable* table);
  void SetCommands(IItemCommands* commands) { m_commands = commands; }

  // Loads every item of the list section (empty: "ITEM_INFO"); progress (may be null) gets the init
  // progress messages. False when the list section cannot be read.
  bool Init(const char* section = "", HWND progress = nullptr);
  // Loads one item; true when it was loaded and added.
  bool AddItem(const char* key);
  // Destroys every item and loads the list again (after a language change).
  bool Refresh(HWND progress = nullptr);
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // The item at index, or the set's empty record when the index is out of range (never null).
  CItemInfo& GetItem(int index);
  // True when any item is installed with a printer queue of its driver (queue check).
  bool IsAnyInstalled();
  // True when Dest_Dir exists under the installed key and any item's installed flag is set.
  bool IsthereInstalledItem() override;
  // Item records, item copy records, command-file copy records, shortcut records, then the printer records
  // (only the offered printers). Always true.
  bool WriteAll();
  bool WriteCopyFileInfo(const char* section);
  bool WriteDefaultCopyFileInfo();
  bool WriteShortcutInfo();
  bool WriteAShortcutInfo(const char* section);
  bool DeleteInstallKey(int index);
  bool WriteFailItem(int index);
  DWORD GetFailCount();
  // Display name of the n-th failed item; empty when there is none.
  std::string GetFailItemName(int n);
  bool FindAndSetDefaultPrinter();
  // Makes the printer item whose driver or printer name is name (without regard to case) the default
  // printer, and no other; false (nothing changed) when there is none.
  bool SetDefaultPrinterByName(const char* name);
  // Empties table and adds a record for each printer item (with onlyOffered only types ALL, CHK, GRAYCHK).
  bool SetPrinterInfo(IPrinterTable* table, bool onlyOffered);
  // Selects every installed item, writes its record again and sets the setup type to uninstall.
  bool SetDeleteAll();
  void ClearSelection();
  // CT_ADDREG / CT_DELREG with the uninstall-registry section.
  bool AddUninstallRegistry();
  bool DeleteUninstallRegistry();

  // ---- For the command engine, the start-up and the pages ----
  // A page has chosen the selection (the component page sets this on Next): until then each item takes
  // its selection from its state when the item records are written.
  void SetSelectionChosen(bool chosen) { m_selectionChosen = chosen; }
  bool SelectionChosen() const { return m_selectionChosen; }
  // Each item takes its state (GetItemState for the recorded Install_Type) and is selected by it: ALL for
  // an install, CHK and GRAYCHK always. Nothing changes once a page has chosen.
  void SelectByState();
  // True when any item can be installed.
  bool AnyInstallValid() const;
  // True when a printer driver that a printer item names is installed (EnumPrinterDriversA level 3).
  bool AnyPrinterDriverInstalled();
  // Checks that the files of every selected item are on the source media (its component folder and the
  // command or INF of the run's setup type); logs each one that is not. True when all are there.
  bool CheckSourceMedia();
  // Display names of the selected items, in item order (the result lists).
  std::vector<std::string> SelectedDisplayNames() const;
  const char* SectionName() const { return m_section; }
  const char* UninstallRegistrySection() const { return m_uninstallRegistry; }
  // Shortcut sections written, in order.
  const std::vector<std::string>& Shortcuts() const { return m_shortcuts; }

 private:
  bool InitUnguarded(const char* section, HWND progress);
  bool RunCommand(const char* type, const char* parameter);
  DWORD SetupType();

  CEnvironment& m_env;
  IPrinterTable* m_printers = nullptr;
  IItemCommands* m_commands = nullptr;
  std::vector<std::unique_ptr<CItemInfo>> m_items;
  std::unique_ptr<CItemInfo> m_empty;
  char m_section[MAX_PATH] = "ITEM_INFO";
  char m_uninstallRegistry[MAX_PATH] = "ADD_REG.UNINSTKEY";
  std::vector<std::string> m_shortcuts;
  bool m_selectionChosen = false;
};
