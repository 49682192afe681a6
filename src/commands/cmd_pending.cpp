// The commands and command steps of CCmdOperator whose engines come with later parts of the installer: the
// item set, the target search, the copy engine, the uninstall record, printer management and the wireless
// set-up. Each command logs that its engine is not there yet and fails, so a configuration that uses it
// sees the failure in the log instead of a silent success.
#include <cstdio>
#include <cstring>

#include "commands/cmd_operator.h"
#include "core/bounded.h"
#include "env/environment.h"
#include "log/log.h"
#include "registry/registry.h"

namespace {

bool NotThereYet(const char* type, const char* engine) {
  AppLog().Write("%s : the %s is not there yet", type, engine);
  return false;
}

}  // namespace

// Copy engine.
bool CCmdOperator::CopyFileSection(const COMMAND_RECORD& c) { return NotThereYet("CT_COPY_FILE", "copy engine"); }
bool CCmdOperator::DeleteFileSection(const COMMAND_RECORD& c) {
  return NotThereYet("CT_DELETE_FILE", "copy engine");
}
// Item set.
bool CCmdOperator::WriteItemInfo(const COMMAND_RECORD& c) { return NotThereYet("CT_WRITE_ITEM_INFO", "item set"); }
bool CCmdOperator::CheckItem(const COMMAND_RECORD& c) { return NotThereYet("CT_CHECK_ITEM", "item set"); }
// Install run and uninstall record.
bool CCmdOperator::InstallUpdate(const COMMAND_RECORD& c) {
  return NotThereYet("CT_INSTALL_UPDATE", "install update");
}
bool CCmdOperator::DeleteAll(const COMMAND_RECORD& c) { return NotThereYet("CT_DELETE_ALL", "uninstall record"); }
// Target search and printer management.
bool CCmdOperator::FindLocalPrinter(const COMMAND_RECORD& c) {
  return NotThereYet("CT_FIND_LOCAL_PRINTER", "target search");
}
bool CCmdOperator::OpenTestPage(const COMMAND_RECORD& c) {
  return NotThereYet("CT_OPEN_TEST_PAGE", "printer management");
}
// Wireless set-up (needs the port creation of the network part).
bool CCmdOperator::OpenWireless(const COMMAND_RECORD& c) {
  return NotThereYet("CT_OPEN_WIRELESS", "wireless set-up");
}

// Until the item set can say whether anything is installed, the installed key is kept: removing it on a
// guess could lose the record of a real install.
void CCmdOperator::CleanUpWhenNothingInstalled(bool cancelForm) {
  AppLog().Write("Terminate : the item set is not there yet; installed key kept");
}

// Until printer management keeps the printer table, the installed printer is the one recorded as
// Default_Printer under the installing key (the name the system test page uses too).
bool CCmdOperator::InstalledPrinterName(char* out, size_t size) {
  if (!size) return false;
  out[0] = 0;
  char name[4096] = {};
  if (CRegistry::GetValue(Environment().InstallingKey(), "Default_Printer", name, HKEY_LOCAL_MACHINE,
                          sizeof name) != 0) {
    return false;
  }
  bounded::Copy(out, size, name);
  return out[0] != 0;
}

// The install history of this run joins the installed history: for each list (values, keys, files,
// directories, destination directories, shortcuts) every entry of the installing history is appended to
// the installed history, then the installing history key goes. Entries go through the registry helper's
// 4096-byte buffers.
void CCmdOperator::MergeInstallHistory() {
  CEnvironment& env = Environment();
  const char* from = env.InstallingHistoryKey();
  const char* to = env.InstalledHistoryKey();
  if (!from[0] || !to[0]) return;
  struct Kind {
    const char* count;
    const char* entry;
  } kinds[] = {{"NumOfValues", "Value%lu"}, {"NumOfKeys", "Key%lu"},         {"NumOfFiles", "File%lu"},
               {"NumOfDirs", "Dir%lu"},     {"NumOfDestDirs", "DestDir%lu"}, {"NumOfShortcuts", "Shortcut%lu"}};
  bool any = false;
  char text[4096];
  for (const Kind& k : kinds) {
    DWORD count = 0;
    if (CRegistry::GetValue(from, k.count, &count, HKEY_LOCAL_MACHINE) != 0) continue;
    any = true;
    for (DWORD i = 0; i < count; ++i) {
      char name[32];
      bounded::Format(name, sizeof name, k.entry, static_cast<unsigned long>(i));
      if (CRegistry::GetValue(from, name, text, HKEY_LOCAL_MACHINE, sizeof text) != 0) continue;
      DWORD next = 0;
      if (CRegistry::GetValue(to, k.count, &next, HKEY_LOCAL_MACHINE) != 0) next = 0;
      bounded::Format(name, sizeof name, k.entry, static_cast<unsigned long>(next));
      if (CRegistry::SetValue(to, name, text, HKEY_LOCAL_MACHINE) != 0) continue;
      CRegistry::SetValue(to, k.count, next + 1, HKEY_LOCAL_MACHINE);
    }
  }
  if (any) CRegistry::DeleteKey(from, FALSE, HKEY_LOCAL_MACHINE);
}
