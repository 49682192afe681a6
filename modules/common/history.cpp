/*
 * Keeps the install history lists in the registry and undoes what they record. Each list is a
 * dword count under kNames' count name plus string values named by EntryName, numbered from 0. Add
 * appends by writing the next number and then raising the count. Drop reads a list, filters it and
 * rewrites it through WriteList. RemoveAll takes lists that Read returned and removes their
 * objects one kind after another, each list newest entry first.
 */
#include "history.h"

#include <windows.h>
#include <setupapi.h>
#include <winspool.h>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "module_util.h"

namespace history {

namespace {

// Value names of one list: the count value and the prefix of its numbered entries.
struct ListNames {
  const char* count;
  const char* entry;
};
// Indexed by Kind, so the order of the rows must match the enum's order.
const ListNames kNames[kKindCount] = {{"NumOfFiles", "File"},         {"NumOfDirs", "Dir"},
                                      {"NumOfKeys", "Key"},           {"NumOfValues", "Value"},
                                      {"NumOfShortcuts", "Shortcut"}, {"NumOfDestDirs", "DestDir"},
                                      {"NumOfPrinters", "Printer"},   {"NumOfDrivers", "Driver"}};

// For example kFile and 3 give "File3".
std::string EntryName(Kind kind, DWORD n) {
  char name[48];
  bounded::Format(name, sizeof name, "%s%lu", kNames[kind].entry, static_cast<unsigned long>(n));
  return name;
}

// An entry that cannot be read as a string is left out, and the later ones move up by one. A
// missing count gives an empty list.
std::vector<std::string> ReadList(const std::string& key, Kind kind) {
  std::vector<std::string> entries;
  DWORD count = 0;
  if (!modcommon::ReadDword(key, kNames[kind].count, &count)) return entries;
  for (DWORD i = 0; i < count; ++i) {
    std::string text;
    if (modcommon::ReadString(key, EntryName(kind, i).c_str(), &text)) entries.push_back(text);
  }
  return entries;
}

// Rewrites one list with exactly these entries.
void WriteList(const std::string& key, Kind kind, const std::vector<std::string>& entries) {
  // The old count says how many numbered values may be left over from the longer list before.
  DWORD old = modcommon::DwordOr(key, kNames[kind].count, 0);
  DWORD n = 0;
  for (const std::string& e : entries)
    if (modcommon::WriteString(key, EntryName(kind, n).c_str(), e)) ++n;
  // For example, an old count of 5 and 3 kept entries write File0 to File2, delete File3 and
  // File4, and set the count to 3.
  for (DWORD i = n; i < old; ++i) modcommon::DeleteValue(key, EntryName(kind, i).c_str());
  modcommon::WriteDword(key, kNames[kind].count, n);
}

// More than four characters, so a bare ".inf" name does not count.
bool HasInfExtension(const std::string& path) {
  return path.size() > 4 && modcommon::SameText(path.substr(path.size() - 4), ".inf");
}

// "ROOT\key path\value name"; false when the root is unknown or the key path is missing.
bool SplitValue(const std::string& entry, HKEY* root, std::string* key, std::string* value) {
  // For example "HKEY_CURRENT_USER\Software\P\Name" gives HKEY_CURRENT_USER, "Software\P" and
  // "Name". At least two backslashes are needed.
  size_t first = entry.find('\\'), last = entry.rfind('\\');
  if (first == std::string::npos || first == last) return false;
  *root = modcommon::RootFromName(entry.substr(0, first));
  *key = entry.substr(first + 1, last - first - 1);
  *value = entry.substr(last + 1);
  return *root != nullptr && !key->empty();
}

void RemovePrinter(const std::string& name, const modcommon::ModuleLog& log) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &printer, &access)) return;  // already gone
  bool ok = DeletePrinter(printer) != FALSE;
  // Saved before ClosePrinter, which may change the last error.
  DWORD error = GetLastError();
  ClosePrinter(printer);
  if (ok) {
    log.Write("Printer %s removed", name.c_str());
  } else {
    log.WriteError(error, "DeletePrinter (%s)", name.c_str());
  }
}

void RemoveDriver(const std::string& name, const modcommon::ModuleLog& log) {
  if (DeletePrinterDriverA(nullptr, nullptr, const_cast<char*>(name.c_str()))) {
    log.Write("Printer driver %s removed", name.c_str());
  } else if (GetLastError() != ERROR_UNKNOWN_PRINTER_DRIVER) {
    log.WriteError(GetLastError(), "DeletePrinterDriver (%s)", name.c_str());
  }
}

// SetupUninstallOEMInfA, which Windows before XP lacks (null then).
typedef BOOL(WINAPI* UninstallOemInfFn)(PCSTR, DWORD, PVOID);

void RemoveFile(const std::string& path, UninstallOemInfFn uninstall, const modcommon::ModuleLog& log) {
  // SetupAPI uninstalls by file name in its INF folder: only an INF of that folder goes to it (a copy in the
  // product's folder is only deleted, or a same-named INF of the INF folder would go with it).
  char windows[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(windows, sizeof windows);
  // n < sizeof windows rules out a truncated folder name. The folder is compared without regard to
  // case.
  bool inInfFolder = n > 0 && n < sizeof windows &&
                     modcommon::SameText(modcommon::FolderOf(path), std::string(windows) + "\\inf");
  if (uninstall && inInfFolder && HasInfExtension(path) && modcommon::FileExists(path)) {
    std::string name = modcommon::LastElement(path);
    if (uninstall(name.c_str(), SUOI_FORCEDELETE, nullptr)) {
      log.Write("%s file uninstalled", path.c_str());
    } else {
      log.WriteError(GetLastError(), "%s", name.c_str());
    }
  }
  // Deletion runs whether or not SetupAPI uninstalled the INF.
  modcommon::DeleteOrSchedule(path);
}

}  // namespace

bool Lists::Empty() const {
  for (const auto& list : of)
    if (!list.empty()) return false;
  return true;
}

bool Add(const std::string& key, Kind kind, const std::string& entry) {
  // Rejects an empty key and a kind outside the enum, which would index past kNames.
  if (key.empty() || kind < 0 || kind >= kKindCount) return false;
  DWORD count = modcommon::DwordOr(key, kNames[kind].count, 0);
  // The entry is written before the count. If raising the count fails, the count stays the same
  // and the next Add writes over that entry.
  if (!modcommon::WriteString(key, EntryName(kind, count).c_str(), entry)) return false;
  return modcommon::WriteDword(key, kNames[kind].count, count + 1);
}

Lists Read(const std::string& key) {
  Lists lists;
  for (int k = 0; k < kKindCount; ++k) lists.of[k] = ReadList(key, static_cast<Kind>(k));
  return lists;
}

bool Contains(const std::string& key, Kind kind, const std::string& entry) {
  for (const std::string& e : ReadList(key, kind))
    if (modcommon::SameText(e, entry)) return true;
  return false;
}

int Drop(const std::string& key, Kind kind, const std::function<bool(const std::string&)>& drop) {
  // When the list has no count value, the key is left untouched and 0 is returned.
  if (!modcommon::ValueExists(key, kNames[kind].count)) return 0;
  std::vector<std::string> kept;
  int dropped = 0;
  for (const std::string& e : ReadList(key, kind)) {
    if (drop(e)) {
      ++dropped;
    } else {
      kept.push_back(e);
    }
  }
  // The list is rewritten only when something was taken out.
  if (dropped) WriteList(key, kind, kept);
  return dropped;
}

void Move(const std::string& from, const std::string& to) {
  // Moving a key onto itself (compared without regard to case) would delete it, so that case
  // returns at once.
  if (from.empty() || to.empty() || modcommon::SameText(from, to)) return;
  Lists lists = Read(from);
  for (int k = 0; k < kKindCount; ++k)
    for (const std::string& e : lists.of[k]) Add(to, static_cast<Kind>(k), e);
  modcommon::DeleteTree(from);
}

void RemoveAll(const Lists& lists, const modcommon::ModuleLog& log) {
  auto newestFirst = [&](Kind kind, const std::function<void(const std::string&)>& remove) {
    const std::vector<std::string>& list = lists.of[kind];
    for (auto it = list.rbegin(); it != list.rend(); ++it) remove(*it);
  };
  // Queues go before drivers, as a driver still used by a queue cannot be deleted.
  newestFirst(kPrinter, [&](const std::string& e) { RemovePrinter(e, log); });
  newestFirst(kDriver, [&](const std::string& e) { RemoveDriver(e, log); });
  // Values go before keys, and files before folders, so that the containers are as empty as
  // possible by the time they are removed.
  newestFirst(kValue, [&](const std::string& e) {
    HKEY root = nullptr;
    std::string key, value;
    if (SplitValue(e, &root, &key, &value)) modcommon::DeleteValue(key, value.c_str(), root);
  });
  newestFirst(kKey, [&](const std::string& e) {
    size_t first = e.find('\\');
    if (first == std::string::npos) return;
    HKEY root = modcommon::RootFromName(e.substr(0, first));
    // An unknown root name falls back to HKEY_LOCAL_MACHINE. Newest first removes subkeys that
    // were recorded later before their parents.
    RegDeleteKeyA(root ? root : HKEY_LOCAL_MACHINE, e.substr(first + 1).c_str());  // the key alone
  });
  // Loaded once for all files. The module stays loaded until RemoveAll returns, which keeps the
  // function pointer valid for the file lambda.
  base::ScopedModule setupApi(LoadLibraryA("setupapi.dll"));
  auto uninstall = setupApi ? reinterpret_cast<UninstallOemInfFn>(reinterpret_cast<void*>(
                                  GetProcAddress(setupApi.get(), "SetupUninstallOEMInfA")))
                            : nullptr;
  newestFirst(kFile, [&](const std::string& e) { RemoveFile(e, uninstall, log); });
  newestFirst(kDestDir, [&](const std::string& e) {
    if (modcommon::IsProtectedFolder(e)) {
      log.Write("Destination folder %s not removed: a drive root or a system folder", e.c_str());
      return;
    }
    // Parents of the tree are removed only when the tree itself is gone.
    if (modcommon::DeleteFolderTree(e)) modcommon::RemoveEmptyParents(e);
  });
  // RemoveDirectoryA removes only an empty folder, so a folder still holding files stays.
  newestFirst(kDir, [&](const std::string& e) { RemoveDirectoryA(modcommon::NoTrailingSlash(e).c_str()); });
  newestFirst(kShortcut, [&](const std::string& e) {
    modcommon::DeleteOrSchedule(e);
    // The shortcut's own folder goes when it became empty; the desktop and the menus themselves stay.
    const std::string folder = modcommon::FolderOf(e);
    if (!modcommon::IsProtectedFolder(folder)) RemoveDirectoryA(folder.c_str());
  });
}

}  // namespace history
