/*
 * Holds the product's items. Init reads a list of item keys from a data-file section (ITEM_INFO by
 * default), loads a CItemInfo for each key and picks a default printer among the printer items.
 * The set then answers questions over all items and selects items for the setup type stored under
 * the installing key. It writes the run's item, copy, shortcut and printer records under that key,
 * keeps a list of failed items, and passes registry and setup-type commands to a command engine.
 * Indices run from 0 to GetCount()-1; GetItem answers any other index with a shared placeholder
 * item.
 */
#include "install/item.h"

#include <cstring>

#include "base/fault_guard.h"
#include "core/bounded.h"
#include "core/item_rules.h"
#include "env/environment.h"
#include "install/collector.h"
#include "install/profile_lines.h"
#include "install/spooler_query.h"
#include "log/log.h"
#include "registry/registry.h"
#include "system/sysutil.h"

namespace {

constexpr size_t kValue = CProfileReader::kValueSize;
const HKEY kHklm = HKEY_LOCAL_MACHINE;

// Runs body under the fault guard; a fault writes line to the log and makes the result false.
template <class F>
bool Guarded(CLog& log, const char* line, F&& body) {
  bool faulted = false;
  bool ok = base::GuardedCall([&] { return body(); }, false, &faulted);
  if (faulted) log.Write("%s", line);
  return ok;
}

// The entries of a list section of reader (expanded), each a text.
bool ListEntries(CProfileReader& reader, const char* section, std::vector<std::string>* out) {
  std::vector<char> list(kValue);
  if (!reader.GetAllKey(section, list.data(), true)) return false;
  // The buffer holds NUL-separated entries; the walk ends at the first empty entry, and a
  // zero-filled buffer yields no entries.
  for (const char* e = list.data(); *e; e += strlen(e) + 1) out->emplace_back(e);
  return true;
}

}  // namespace

// m_empty is the placeholder that GetItem returns for an index outside the set; it is built from
// the same environment and is never loaded here.
CItem::CItem(CEnvironment& env) : m_env(env), m_empty(new CItemInfo(env)) {}

CItem::~CItem() = default;

void CItem::SetPrinterTable(IPrinterTable* table) {
  // Kept for items that AddItem adds later, and passed on to the items already loaded.
  m_printers = table;
  for (auto& item : m_items) item->SetPrinterTable(table);
}

// ---- Loading ----------------------------------------------------------------------------------------------

bool CItem::Init(const char* section, HWND progress) {
  return Guarded(m_env.Log(), "GPF occurred in CItem::Init!!!", [&] { return InitUnguarded(section, progress); });
}

bool CItem::InitUnguarded(const char* section, HWND progress) {
  CLog& log = m_env.Log();
  // A null or empty section means ITEM_INFO; the name is kept in m_section, which is emptied when
  // the list cannot be read.
  bounded::Copy(m_section, section && *section ? section : "ITEM_INFO");
  std::vector<std::string> entries;
  size_t left = 0;
  // left reports how many entries did not fit in kListSize bytes; those items are skipped and only
  // logged.
  bool read = ReadSectionLines(m_env.DataReader(), m_section, true, &entries, kListSize, &left);
  if (!read) {
    m_section[0] = 0;
  } else {
    if (left)
      log.Write("[%s] The item list does not fit in %u bytes: the last %u item(s) are left out", m_section,
                static_cast<unsigned>(kListSize), static_cast<unsigned>(left));
    // The first message carries 10 or 70, depending on the precreateDlg option, together with the
    // item count; each item loaded then sends kInitProgressMessage with zeros and repaints the
    // window.
    if (progress)
      SendMessageA(progress, kInitProgressMessage, m_env.Options().precreateDlg ? 10 : 70,
                   static_cast<LPARAM>(entries.size()));
    for (const std::string& key : entries) {
      AddItem(key.c_str());
      if (progress) {
        SendMessageA(progress, kInitProgressMessage, 0, 0);
        UpdateWindow(progress);
      }
    }
  }
  // The uninstall registry section and the default printer are set even when the list was not
  // read; an empty OS_UNINST_REG_KEY also falls back to ADD_REG.UNINSTKEY.
  std::vector<char> value(kValue);
  if (m_env.DataReader().GetString("PROGRAM_INFO", "OS_UNINST_REG_KEY", value.data(), true) && value[0])
    bounded::Copy(m_uninstallRegistry, value.data());
  else
    bounded::Copy(m_uninstallRegistry, "ADD_REG.UNINSTKEY");
  FindAndSetDefaultPrinter();
  return read;
}

bool CItem::AddItem(const char* key) {
  std::unique_ptr<CItemInfo> item(new CItemInfo(m_env));
  item->SetPrinterTable(m_printers);
  // A key that fails to load adds nothing, so item indices stay equal to positions in m_items.
  if (!item->LoadItem(key)) return false;
  item->SetItemIndex(GetCount());
  // The first TALO driver switches the TALO option on, but only when the options hold neither
  // taloPresent nor talo.
  if (!m_env.Options().taloPresent && !m_env.Options().talo && item_rules::IsTaloDriver(item->DriverName())) {
    m_env.SetTaloOption(true);
    m_env.Log().Write("TALO Option is ON");
  }
  m_items.push_back(std::move(item));
  return true;
}

bool CItem::Refresh(HWND progress) {
  return Guarded(m_env.Log(), "GPF occurrred in CItem::Refresh!!!", [&] {
    // Reloads from ITEM_INFO, whatever section Init was given before; the items are dropped first,
    // so indices restart at 0.
    m_items.clear();
    return Init("", progress);
  });
}

CItemInfo& CItem::GetItem(int index) {
  if (index < 0 || index >= GetCount()) return *m_empty;
  return *m_items[static_cast<size_t>(index)];
}

// ---- Questions --------------------------------------------------------------------------------------------

bool CItem::IsAnyInstalled() {
  bool any = false;
  // Calls CheckInstallation(true) on every item without stopping early, so each item's check runs.
  for (auto& item : m_items)
    if (item->CheckInstallation(true)) any = true;
  return any;
}

bool CItem::IsthereInstalledItem() {
  char dest[4096] = {};
  // Without a readable Dest_Dir under the installed key the answer is false, whatever the items'
  // flags say.
  if (CRegistry::GetValue(m_env.InstalledKey(), "Dest_Dir", dest, kHklm, sizeof dest) != 0) return false;
  for (auto& item : m_items)
    if (item->Installed()) return true;
  return false;
}

bool CItem::AnyInstallValid() const {
  for (auto& item : m_items)
    if (item->InstallValid()) return true;
  return false;
}

bool CItem::AnyPrinterDriverInstalled() {
  // The system's driver list is fetched once, and only when a printer item with a driver name
  // exists; names are compared ignoring case.
  std::vector<std::string> installed;
  bool listed = false;
  for (auto& item : m_items) {
    if (!item->IsPrinterItem() || item->DriverName().empty()) continue;
    if (!listed) {
      installed = InstalledPrinterDrivers(3);
      listed = true;
    }
    for (const std::string& name : installed)
      if (lstrcmpiA(name.c_str(), item->DriverName().c_str()) == 0) return true;
  }
  return false;
}

std::vector<std::string> CItem::SelectedDisplayNames() const {
  std::vector<std::string> names;
  for (auto& item : m_items)
    if (item->Selected()) names.push_back(item->DisplayName());
  return names;
}

DWORD CItem::SetupType() {
  DWORD type = 0;
  // 0 when Setup_Type is missing; 0 takes the install branch in SelectByState and
  // CheckSourceMedia, because only 2 and values of 3 or more choose the other branches.
  if (CRegistry::GetValue(m_env.InstallingKey(), "Setup_Type", &type, kHklm) != 0) type = 0;
  return type;
}

void CItem::SelectByState() {
  // Once m_selectionChosen is set, a selection already made is left alone.
  if (m_selectionChosen) return;
  DWORD setupType = SetupType();
  for (auto& item : m_items) {
    int type = item->GetItemState(false);
    // An item is chosen for the run only in the direction it is valid for, as the component page lists it.
    bool valid = setupType == 2 ? item->UninstallValid() : setupType >= 3 ? item->ReinstallValid() : item->InstallValid();
    // Example: with setup type 2, an item is selected only when UninstallValid holds and
    // TypeSelects accepts its state for type 2; every other item is deselected.
    item->SetSelected(valid && item_rules::TypeSelects(type, static_cast<int>(setupType)));
  }
}

void CItem::ClearSelection() {
  for (auto& item : m_items) item->SetSelected(false);
}

bool CItem::CheckSourceMedia() {
  CLog& log = m_env.Log();
  DWORD setupType = SetupType();
  int missing = 0;
  for (auto& item : m_items) {
    if (!item->Selected()) continue;
    const char* key = item->Key().c_str();
    // A component directory that is missing from the media counts the item once and skips the
    // command check.
    if (!item->ComponentDir().empty()) {
      std::string dir = item->GetRealData(item->ComponentDir(), false);
      if (!CCollector::IsDirectory(dir.c_str())) {
        log.Write("[%s] Component directory is not on the source media (%s)", key, dir.c_str());
        ++missing;
        continue;
      }
    }
    // The command checked matches the setup type, as in SelectByState; the item passes when either
    // the expanded command or its INF file exists.
    const std::string& command = setupType == 2   ? item->UninstallCommand()
                                 : setupType >= 3 ? item->ReinstallCommand()
                                                  : item->InstallCommand();
    std::string program = item->GetRealData(command, false);
    std::string inf = item->GetRealData(item->InfFile(), false);
    if (!FileExists(program.c_str()) && !FileExists(inf.c_str())) {
      log.Write("[%s] Neither command nor INF is on the source media ([%s], [%s])", key, program.c_str(), inf.c_str());
      ++missing;
    }
  }
  if (missing) log.Write("Source media check ==> %d item(s) not found", missing);
  else log.Write("Source media check ==> OK");
  return missing == 0;
}

// ---- Records ----------------------------------------------------------------------------------------------

bool CItem::WriteAll() {
  // All item records are written before any copy records; the default copy sections and the
  // shortcuts follow, then the printer records of offered printer items. The result is true even
  // when a step fails.
  for (auto& item : m_items) item->WriteItemInfo();
  for (auto& item : m_items) item->WriteCopyFileInfo();
  WriteDefaultCopyFileInfo();
  WriteShortcutInfo();
  if (m_printers) SetPrinterInfo(m_printers, true);
  else m_env.Log().Write("No printer table given: the printer items are not handed over");
  return true;
}

bool CItem::WriteCopyFileInfo(const char* section) {
  return Guarded(m_env.Log(), "GPF occurrred in CItem::WriteCopyFileInfo!!!", [&] {
    CProfileReader& commands = m_env.CommandReader();
    // The copy section can have an OS-specific variant: with name FILES and OsString X, a section
    // FILES.X in the command file is read instead, but the registry key still uses FILES.
    std::string name = item_rules::TrimBlanks(section ? section : "");
    std::string read = name;
    const char* os = m_env.OsString();
    if (os && *os && commands.HasSection((name + "." + os).c_str())) read = name + "." + os;
    if (name.empty() || !commands.HasSection(read.c_str())) {
      m_env.Log().Write("Copy section [%s] is not in the command file", name.c_str());
      return false;
    }
    std::string key = std::string(m_env.InstallingKey()) + "\\CopyFiles\\" + name;
    std::vector<char> value(kValue);
    const struct {
      const char* key;
      const char* name;
    } texts[] = {{"DESCRIPTION", "Description"}, {"SOURCE", "Src"}, {"DESTINATION", "Dest"}};
    for (const auto& t : texts)
      if (commands.GetString(read.c_str(), t.key, value.data(), true))
        CRegistry::SetValue(key.c_str(), t.name, value.data(), kHklm);
    DWORD number = 0;
    // CopySubDir is written only when the section has COPY_SUBDIR; Delete is always written, and
    // is 1 when DELETE is absent.
    if (commands.GetDword(read.c_str(), "COPY_SUBDIR", &number)) CRegistry::SetValue(key.c_str(), "CopySubDir", number, kHklm);
    if (!commands.GetDword(read.c_str(), "DELETE", &number)) number = 1;
    CRegistry::SetValue(key.c_str(), "Delete", number, kHklm);
    return true;
  });
}

bool CItem::WriteDefaultCopyFileInfo() {
  return Guarded(m_env.Log(), "GPF occurrred in CItem::WriteDefaultCopyFileInfo!!!", [&] {
    std::vector<std::string> sections;
    // A command file without COPY_FILE_INFO is not an error; each listed section is written on its
    // own, and a failed one does not stop the rest.
    if (!ListEntries(m_env.CommandReader(), "COPY_FILE_INFO", &sections)) return true;
    for (const std::string& s : sections) WriteCopyFileInfo(s.c_str());
    return true;
  });
}

bool CItem::WriteShortcutInfo() {
  return Guarded(m_env.Log(), "GPF occurrred in CItem::GetItemIndex!!!", [&] {
    std::vector<std::string> sections;
    // The list comes from the data file, while each shortcut section is read from the command
    // file; a missing SHORTCUT_INFO list gives false.
    if (!ListEntries(m_env.DataReader(), "SHORTCUT_INFO", &sections)) return false;
    for (const std::string& s : sections) WriteAShortcutInfo(s.c_str());
    return true;
  });
}

bool CItem::WriteAShortcutInfo(const char* section) {
  return Guarded(m_env.Log(), "GPF occurrred in CItem::WriteAShortcutInfo!!!", [&] {
    CProfileReader& commands = m_env.CommandReader();
    std::vector<char> value(kValue);
    auto text = [&](const char* key, std::string* out) {
      if (!commands.GetString(section, key, value.data(), true)) return false;
      *out = value.data();
      return true;
    };
    auto number = [&](const char* key, DWORD fallback) {
      DWORD n = 0;
      return commands.GetDword(section, key, &n) ? n : fallback;
    };
    std::string name;
    // NAME is the only required key; a missing START_IN is derived from TARGET by ShortcutStartIn.
    if (!section || !*section || !text("NAME", &name)) {
      m_env.Log().Write("Shortcut [%s] has no NAME: not recorded", section ? section : "");
      return false;
    }
    std::string target, startIn, argument, iconFile, folder, group, description;
    text("TARGET", &target);
    if (!text("START_IN", &startIn)) startIn = item_rules::ShortcutStartIn(target);
    text("ARGUMENT", &argument);
    text("ICON_FILE", &iconFile);
    text("FOLDER_NAME", &folder);
    text("GROUP", &group);
    text("DESCRIPTION", &description);
    std::string key = std::string(m_env.InstallingKey()) + "\\Shortcut\\" + section;
    const char* k = key.c_str();
    CRegistry::SetValue(k, "Name", name.c_str(), kHklm);
    CRegistry::SetValue(k, "Target", target.c_str(), kHklm);
    CRegistry::SetValue(k, "Start_in", startIn.c_str(), kHklm);
    CRegistry::SetValue(k, "Argument", argument.c_str(), kHklm);
    CRegistry::SetValue(k, "Icon_File", iconFile.c_str(), kHklm);
    CRegistry::SetValue(k, "Folder_Name", folder.c_str(), kHklm);
    // Icon_Index and Permission default to 0 and Delete to 1; Group is 1 only when GROUP, trimmed,
    // reads DESKTOP in any case, and 0 otherwise.
    CRegistry::SetValue(k, "Icon_Index", number("ICON_INDEX", 0), kHklm);
    CRegistry::SetValue(k, "Permission", number("PERMISSION", 0), kHklm);
    CRegistry::SetValue(k, "Group", static_cast<DWORD>(lstrcmpiA(item_rules::TrimBlanks(group).c_str(), "DESKTOP") == 0),
                        kHklm);
    CRegistry::SetValue(k, "Icon_Description", description.c_str(), kHklm);
    CRegistry::SetValue(k, "Delete", number("DELETE", 1), kHklm);
    // Written again when the records are written again: listed once, or its shortcut would be made twice.
    for (const std::string& s : m_shortcuts)
      if (lstrcmpiA(s.c_str(), section) == 0) return true;
    m_shortcuts.emplace_back(section);
    return true;
  });
}

bool CItem::DeleteInstallKey(int index) {
  // Out-of-range indices fail here instead of reaching the placeholder item.
  if (index < 0 || index >= GetCount()) return false;
  return m_items[static_cast<size_t>(index)]->DeleteInstallKey();
}

bool CItem::WriteFailItem(int index) {
  return Guarded(m_env.Log(), "GPF occurrred in CItem::WriteFailItem!!!", [&] {
    std::string key = std::string(m_env.InstallingKey()) + "\\InstallFail";
    DWORD count = 0;
    // Appends at the current count: with Count 2 the key goes to value "2" and Count becomes 3;
    // without Count it goes to "0" and Count becomes 1. The result reflects only the Count write.
    DWORD next = CRegistry::GetValue(key.c_str(), "Count", &count, kHklm) == 0 ? count + 1 : 1;
    std::string name = std::to_string(next - 1);
    CRegistry::SetValue(key.c_str(), name.c_str(), GetItem(index).Key().c_str(), kHklm);
    return CRegistry::SetValue(key.c_str(), "Count", next, kHklm) == 0;
  });
}

DWORD CItem::GetFailCount() {
  DWORD count = 0;
  std::string key = std::string(m_env.InstallingKey()) + "\\InstallFail";
  // 0 when the InstallFail key or its Count is missing.
  if (CRegistry::GetValue(key.c_str(), "Count", &count, kHklm) != 0) count = 0;
  return count;
}

std::string CItem::GetFailItemName(int n) {
  std::string name;
  Guarded(m_env.Log(), "GPF occurrred in CItem::GetFailItemName!!!", [&] {
    std::string key = std::string(m_env.InstallingKey()) + "\\InstallFail";
    char itemKey[4096] = {};
    // Value n holds an item key; the result is the display name of the item with that key, matched
    // ignoring case, or an empty text when the value or the item is missing or a fault occurs.
    if (CRegistry::GetValue(key.c_str(), std::to_string(n).c_str(), itemKey, kHklm, sizeof itemKey) != 0) return false;
    for (auto& item : m_items) {
      if (lstrcmpiA(item->Key().c_str(), itemKey) == 0) {
        name = item->DisplayName();
        return true;
      }
    }
    return false;
  });
  return name;
}

// ---- Printers ---------------------------------------------------------------------------------------------

bool CItem::FindAndSetDefaultPrinter() {
  return Guarded(m_env.Log(), "GPF occurrred in CItem::FindAndSetDefaultPrinter!!!", [&] {
    std::vector<item_rules::PrinterChoice> printers;
    // items runs parallel to printers, so the index that ChooseDefaultPrinter returns maps back to
    // its item; a negative index means no choice and no change. The other items' default flags are
    // not cleared here.
    std::vector<CItemInfo*> items;
    for (auto& item : m_items) {
      if (!item->IsPrinterItem()) continue;
      printers.push_back({item->DriverName(), item->DefaultPrinter()});
      items.push_back(item.get());
    }
    int chosen = item_rules::ChooseDefaultPrinter(printers);
    if (chosen < 0) return false;
    items[static_cast<size_t>(chosen)]->SetDefaultPrinter(true);
    m_env.Log().Write("%s driver was set as default printer", items[static_cast<size_t>(chosen)]->DriverName().c_str());
    return true;
  });
}

bool CItem::SetDefaultPrinterByName(const char* name) {
  CItemInfo* chosen = nullptr;
  for (auto& item : m_items) {
    // The first printer item whose driver or printer name equals name, ignoring case, is chosen; a
    // null name chooses none.
    if (chosen || !item->IsPrinterItem() || !name) continue;
    if (!lstrcmpiA(item->DriverName().c_str(), name) || !lstrcmpiA(item->PrinterName().c_str(), name)) chosen = item.get();
  }
  if (!chosen) return false;
  // Every printer item gets the flag, true only for the chosen one, so exactly one default
  // remains.
  for (auto& item : m_items)
    if (item->IsPrinterItem()) item->SetDefaultPrinter(item.get() == chosen);
  m_env.Log().Write("%s driver was set as default printer", chosen->DriverName().c_str());
  return true;
}

bool CItem::SetPrinterInfo(IPrinterTable* table, bool onlyOffered) {
  if (!table) return false;
  return Guarded(m_env.Log(), "GPF occurrred in CItem::SetPrinterInfo!!!", [&] {
    // The table is emptied first; number counts only the records the table accepted, so records
    // are numbered 0, 1, 2 without gaps. With onlyOffered, items whose state TypeOffered rejects
    // are left out.
    table->ResetPrinterRecords();
    int number = 0;
    for (auto& item : m_items) {
      if (!item->IsPrinterItem()) continue;
      int type = item->GetItemState(true);
      if (onlyOffered && !item_rules::TypeOffered(type)) continue;
      PRINTER_ENTRY e;
      e.driverName = item->DriverName();
      e.printerName = item->PrinterName();
      e.shareName = item->ShareName();
      e.infPath = item->TargetInf();
      e.port = m_env.PrinterPort();
      e.isDefault = item->DefaultPrinter();
      e.shared = item->SharePrinter();
      e.networkPort = m_env.NetworkPort();
      e.number = number;
      e.itemIndex = item->ItemIndex();
      if (table->AddPrinterRecord(e)) ++number;
    }
    return true;
  });
}

// ---- Delete-all and the registry commands -----------------------------------------------------------------

bool CItem::RunCommand(const char* type, const char* parameter) {
  // Without a command engine, every registry or setup-type command logs and fails.
  if (!m_commands) {
    m_env.Log().Write("Item set: no command engine to run %s (%s)", type, parameter);
    return false;
  }
  return m_commands->RunItemCommand(type, parameter);
}

bool CItem::SetDeleteAll() {
  // Every installed item is selected and its record rewritten, while the other items keep their
  // selection; then the run is switched to UNINST.
  for (auto& item : m_items) {
    if (!item->Installed()) continue;
    item->SetSelected(true);
    item->WriteItemInfo();
  }
  return RunCommand("CT_SET_SETUP_TYPE", "UNINST");
}

// Both commands take m_uninstallRegistry, which Init sets from OS_UNINST_REG_KEY or to
// ADD_REG.UNINSTKEY.
bool CItem::AddUninstallRegistry() { return RunCommand("CT_ADDREG", m_uninstallRegistry); }
bool CItem::DeleteUninstallRegistry() { return RunCommand("CT_DELREG", m_uninstallRegistry); }
