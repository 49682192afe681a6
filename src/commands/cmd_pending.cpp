// The commands and command steps of CCmdOperator whose engines come with later parts of the installer: the
// target search, the uninstall record and printer management. Each command logs that its engine is not there yet and fails, so a configuration that uses it
// sees the failure in the log instead of a silent success.
#include <cstdio>
#include <cstring>

#include "commands/cmd_operator.h"
#include "core/bounded.h"
#include "env/environment.h"
#include "install/item.h"
#include "log/log.h"
#include "registry/registry.h"

namespace {

bool NotThereYet(CLog& log, const char* type, const char* engine) {
  log.Write("%s : the %s is not there yet", type, engine);
  return false;
}

}  // namespace

// Install run and uninstall record.
bool CCmdOperator::InstallUpdate(const COMMAND_RECORD& c) {
  return NotThereYet(Log(), "CT_INSTALL_UPDATE", "install update");
}
bool CCmdOperator::DeleteAll(const COMMAND_RECORD& c) { return NotThereYet(Log(), "CT_DELETE_ALL", "uninstall record"); }
// Target search and printer management.
bool CCmdOperator::FindLocalPrinter(const COMMAND_RECORD& c) {
  return NotThereYet(Log(), "CT_FIND_LOCAL_PRINTER", "target search");
}
bool CCmdOperator::OpenTestPage(const COMMAND_RECORD& c) {
  return NotThereYet(Log(), "CT_OPEN_TEST_PAGE", "printer management");
}

// Until printer management keeps the printer table, the installed printer is the one recorded as
// Default_Printer under the installing key (the name the system test page uses too).
bool CCmdOperator::InstalledPrinterName(char* out, size_t size) {
  if (!size) return false;
  out[0] = 0;
  char name[4096] = {};
  if (CRegistry::GetValue(m_env.InstallingKey(), "Default_Printer", name, HKEY_LOCAL_MACHINE,
                          sizeof name) != 0) {
    return false;
  }
  bounded::Copy(out, size, name);
  return out[0] != 0;
}
