// CVDelAll.exe, the reference uninstaller program that setup's delete-all copies to the temporary folder and
// starts with /P"<install folder>" /I0x<setup's process id>. See README.md.
#include <windows.h>

#include "base/scoped_handle.h"
#include "history.h"
#include "module_log.h"
#include "module_util.h"
#include "uninstaller.h"

namespace {

const char kUninstallEntries[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Waits for the installer to end: the folder may hold the running setup.exe itself.
void WaitForInstaller(const modcommon::ModuleLog& log, DWORD process) {
  if (process == 0 || process == GetCurrentProcessId()) return;
  base::ScopedHandle h(OpenProcess(SYNCHRONIZE, FALSE, process));
  if (!h) return;  // it has ended already
  log.Write("Wait for the installer (process 0x%lx) to end", static_cast<unsigned long>(process));
  WaitForSingleObject(h.get(), INFINITE);
}

// The add/remove entries of the product: InstallLocation is the install folder or the destination, or the
// program of UninstallString lies in the install folder.
void RemoveAddRemoveEntries(const modcommon::ModuleLog& log, const std::string& folder, const std::string& destination) {
  for (const std::string& name : modcommon::SubKeys(kUninstallEntries)) {
    std::string key = std::string(kUninstallEntries) + "\\" + name;
    std::string location = modcommon::NoTrailingSlash(modcommon::Unquoted(modcommon::StringOr(key, "InstallLocation")));
    std::string command = modcommon::StringOr(key, "UninstallString");
    std::string program = command;
    if (!command.empty() && command[0] == '"') {
      program = command.substr(1, command.find('"', 1) - 1);
    }
    bool ours = (!folder.empty() && (modcommon::SameText(location, folder) ||
                                     modcommon::SameText(modcommon::FolderOf(program), folder))) ||
                (!destination.empty() && modcommon::SameText(location, destination));
    if (ours && modcommon::DeleteTree(key)) log.Write("Add/remove entry %s removed", name.c_str());
  }
}

// The parents of a removed key that are left without subkeys and values (the product's and the maker's
// keys), never a top-level key such as Software.
void RemoveEmptyParentKeys(std::string key) {
  for (;;) {
    size_t cut = key.rfind('\\');
    if (cut == std::string::npos) return;
    key.erase(cut);
    if (key.find('\\') == std::string::npos) return;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
    DWORD subkeys = 0, values = 0;
    LONG rc = RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || subkeys || values) return;
    if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()) != ERROR_SUCCESS) return;
  }
}

int Uninstall(const modcommon::ModuleLog& log, const uninstaller::Arguments& args) {
  log.Write("Uninstaller: install folder [%s], installer process 0x%lx", args.folder.c_str(),
            static_cast<unsigned long>(args.process));
  if (args.folder.empty() && args.history.empty()) {
    log.Write("Nothing to remove: neither an install folder (/P) nor a history (/H) was given");
    return 1;
  }
  // The history is read at once: the installer that started this program goes on to delete its keys.
  std::string destination;
  std::string historyKey = args.history.empty() ? uninstaller::FindHistory(args.folder, &destination) : args.history;
  history::Lists lists = history::Read(historyKey);
  log.Write("Install history [%s]%s", historyKey.c_str(), lists.Empty() ? ": none" : "");
  WaitForInstaller(log, args.process);
  if (!historyKey.empty() && modcommon::KeyExists(historyKey)) {
    history::Lists now = history::Read(historyKey);
    if (!now.Empty()) lists = now;
  }
  history::RemoveAll(lists, log);
  // A history handed over with /H is the program's own: it goes once its entries are removed.
  if (!args.history.empty() && modcommon::KeyExists(args.history) && modcommon::DeleteTree(args.history)) {
    log.Write("Install history %s removed", args.history.c_str());
    RemoveEmptyParentKeys(args.history);
  }
  // Only an install folder (a product's, or one named so): another folder (a typing error, a system folder)
  // is left alone, and so are the add/remove entries that point at it.
  if (args.folder.empty()) return 0;
  if (destination.empty() && !modcommon::SameText(modcommon::LastElement(args.folder), "Install")) {
    log.Write("[%s] is no install folder: left in place", args.folder.c_str());
    return 0;
  }
  // The install folder is "<destination>\Install": without a product record its parent is the destination.
  if (destination.empty()) destination = modcommon::FolderOf(args.folder);
  RemoveAddRemoveEntries(log, args.folder, destination);
  if (!modcommon::FolderExists(args.folder)) return 0;
  if (modcommon::DeleteFolderTree(args.folder)) {
    modcommon::RemoveEmptyParents(args.folder);
    log.Write("Install folder %s removed", args.folder.c_str());
  } else {
    log.Write("Install folder %s: what is in use goes at the next restart", args.folder.c_str());
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  modcommon::ModuleLog log("CVDelAll.log");
  int result = 1;
  try {
    result = Uninstall(log, uninstaller::ParseArguments(GetCommandLineA()));
  } catch (...) {
    log.Write("Uninstaller: out of memory");
  }
  // This copy of the program goes at the next restart.
  std::string self = modcommon::ModulePath(nullptr);
  if (modcommon::DeleteAtRestart(self)) {
    log.Write("%s is deleted at the next restart", self.c_str());
  } else {
    log.WriteError(GetLastError(), "Cannot schedule %s for deletion", self.c_str());
  }
  return result;
}
