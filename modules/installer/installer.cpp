// Cvrun.dll, the reference installer module: MyInstall installs, repairs or removes one item from its
// registry record; MyCreateShortCut makes one shortcut from its record. See README.md.
#include <windows.h>

#include <type_traits>

#include "base/module_api.h"
#include "command_item.h"
#include "item_run.h"
#include "module_util.h"
#include "printer_item.h"
#include "shortcut.h"

#define INSTALLER_EXPORT extern "C" __declspec(dllexport)

INSTALLER_EXPORT int MODULE_CALL MyInstall(int reserved, const char* root, const char* itemKey, int installed);
INSTALLER_EXPORT int MODULE_CALL MyCreateShortCut(int reserved, const char* root, const char* shortcutKey);
static_assert(std::is_same<decltype(&MyInstall), PFN_MyInstall>::value, "MyInstall");
static_assert(std::is_same<decltype(&MyCreateShortCut), PFN_MyCreateShortCut>::value, "MyCreateShortCut");

namespace {

const char kLogName[] = "Cvrun.log";

bool Given(const char* text) { return text && *text; }

int InstallItem(const modcommon::ModuleLog& log, const char* root, const char* itemKey, int installed) {
  if (!Given(root) || !Given(itemKey)) {
    log.Write("MyInstall: the installing key and the item key must be given");
    return 0;
  }
  if (!modcommon::KeyExists(itemKey)) {
    log.Write("[%s] The item record does not exist", itemKey);
    return 0;
  }
  installer::Run run(log, root);
  installer::Action action = installer::ChooseAction(modcommon::DwordOr(run.root, "Setup_Type", 1), installed != 0);
  std::string name = modcommon::StringOr(itemKey, "Item_Name", modcommon::LastElement(itemKey));
  bool printer = modcommon::DwordOr(itemKey, "Printer", 0) == 1;
  log.Write("MyInstall [%s]: %s of a %s item", name.c_str(), installer::ActionName(action),
            printer ? "printer" : "command");
  bool ok;
  if (printer) {
    ok = action == installer::Action::kUninstall ? installer::UninstallPrinterItem(run, itemKey)
                                                 : installer::InstallPrinterItem(run, itemKey);
  } else {
    ok = installer::RunCommandItem(run, itemKey, action);
  }
  // An installed item without an uninstall key is known to setup by InstallNow = 2.
  if (ok && action != installer::Action::kUninstall) modcommon::WriteDword(itemKey, "InstallNow", 2);
  log.Write(" %s %s ==> %s", name.c_str(), installer::ActionName(action), ok ? "Success" : "Fail");
  return ok ? 1 : 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// reserved: 0. root: the Installing key ("Software\<maker>\<program>\Installing"). itemKey: "<root>\Items\<key>".
// installed: the item's installed flag. Nonzero: the item was installed, repaired or removed.
int MODULE_CALL MyInstall(int reserved, const char* root, const char* itemKey, int installed) {
  modcommon::ModuleLog log(kLogName);
  try {
    return InstallItem(log, root, itemKey, installed);
  } catch (...) {
    log.Write("MyInstall [%s]: out of memory", Given(itemKey) ? itemKey : "");
    return 0;
  }
}

// shortcutKey: "<root>\Shortcut\<section>". Nonzero: the shortcut was created.
int MODULE_CALL MyCreateShortCut(int reserved, const char* root, const char* shortcutKey) {
  modcommon::ModuleLog log(kLogName);
  try {
    if (!Given(root) || !Given(shortcutKey)) {
      log.Write("MyCreateShortCut: the installing key and the shortcut key must be given");
      return 0;
    }
    if (!modcommon::KeyExists(shortcutKey)) {
      log.Write("[%s] The shortcut record does not exist", shortcutKey);
      return 0;
    }
    installer::Run run(log, root);
    return installer::CreateShortcut(run, shortcutKey) ? 1 : 0;
  } catch (...) {
    log.Write("MyCreateShortCut [%s]: out of memory", shortcutKey);
    return 0;
  }
}
