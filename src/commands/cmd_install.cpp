// The commands that finish and undo an install: CT_INSTALL_UPDATE (shortcuts, registry records, the
// install folder's record, the printer settings, the installing key committed to the installed key),
// CT_DELETE_ALL (the uninstaller program started, the product's records removed), and the printer queries
// CT_FIND_LOCAL_PRINTER and CT_OPEN_TEST_PAGE.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/cmd_operator.h"
#include "core/bounded.h"
#include "core/text.h"
#include "env/environment.h"
#include "install/item.h"
#include "install/spooler_query.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "modhost/module_table.h"
#include "printer/my_printer.h"
#include "registry/registry.h"
#include "system/sysutil.h"

namespace {
const HKEY kHklm = HKEY_LOCAL_MACHINE;
}  // namespace

// ---- CT_INSTALL_UPDATE ------------------------------------------------------------------------------------

bool CCmdOperator::CreateItemShortcuts() {
  CEnvironment& env = m_env;
  if (!m_items) return true;
  CModuleTable* modules = env.Modules();
  bool ok = true;
  for (const std::string& section : m_items->Shortcuts()) {
    if (!SectionApplies(env.CommandReader(), section.c_str(), env.OsString(), env.LanguageAbbr())) continue;
    std::string key = std::string(env.InstallingKey()) + "\\Shortcut\\" + section;
    // The installer module records the shortcut in the installing history (unless its Delete value is 0),
    // so the uninstall removes it.
    if (!modules || !modules->MyCreateShortCut(0, env.InstallingKey(), key.c_str())) {
      Log().Write("Shortcut [%s] was not created", section.c_str());
      ok = false;
    }
  }
  return ok;
}

bool CCmdOperator::ModelPrinterPresent() {
  CModuleTable* modules = m_env.Modules();
  if (!modules) return false;
  char ports[MAX_PATH] = {};
  DWORD count = 0;
  modules->GetDevicePort(m_env.Manufacturer(), m_env.Model(), m_env.VidPid(), ports, sizeof ports, &count);
  return count != 0 && count != static_cast<DWORD>(-1);
}

bool CCmdOperator::InstallUpdate(const COMMAND_RECORD&) {
  CEnvironment& env = m_env;
  bool ok = true;
  // 1. Shortcuts of the items.
  if (!CreateItemShortcuts()) ok = false;
  // 2. Registry records of the items and the install folder's record.
  // (A product without an uninstall-registry section has no such records.)
  if (m_items && env.CommandReader().HasSection(m_items->UninstallRegistrySection()) && !m_items->AddUninstallRegistry())
    ok = false;
  Log().Write("Save Installed Registry Key");
  RecordDestinationDir();
  // 3. Device steps.
  bool printerInstalled = env.PrinterInstalled();
  if (env.Options().deviceInstall) {
    if (printerInstalled && m_printers) {
      m_printers->SetDefaultFromTable(false);
      m_printers->ShareAll();
    }
    if (ModelPrinterPresent()) {
      if (m_deviceThreads) m_deviceThreads->StopCompressPnP();
      Execute("CT_REFRESH_SYSTEM");
      if (m_deviceThreads) m_deviceThreads->StartActivePnP();
      env.WaitPnP(true);
      if (printerInstalled && m_printers) m_printers->DiagnoseAll();
    }
  }
  // 4. The final printer settings: ports, names, default printer (and the share when the device steps did
  // not run).
  if (printerInstalled && m_printers) {
    if (!env.Options().deviceInstall) m_printers->ShareAll();
    m_printers->ApplyPorts();
    m_printers->RenameAll();
    m_printers->SetDefaultFromTable(true);
  }
  // 5. Commit: the installing history joins the installed one, the installing key is copied over.
  InstallRecord().MoveHistory(env.InstallingHistoryKey(), env.InstalledHistoryKey());
  LONG rc = CRegistry::CopyKey(env.InstallingKey(), env.InstalledKey(), TRUE, kHklm);
  if (rc != 0) {
    Log().WriteError(rc, "Copy Key (%s -> %s) fail", env.InstallingKey(), env.InstalledKey());
    ok = false;
  }
  return ok;
}

// ---- CT_DELETE_ALL ----------------------------------------------------------------------------------------

bool CCmdOperator::DeleteAll(const COMMAND_RECORD&) {
  CEnvironment& env = m_env;
  if (m_installed && m_installed->IsthereInstalledItem()) {
    Log().Write("CT_DELETE_ALL : items are still installed");
    return false;
  }
  // The installed history goes to a key of the uninstaller's own before the product's keys are deleted:
  // the program reads it after this process has ended.
  std::string handOver = std::string(env.InstalledKey()) + "_DeleteAll";
  CRegistry::DeleteKey(handOver.c_str(), FALSE, kHklm);
  InstallRecord().MoveHistory(env.InstalledHistoryKey(), handOver.c_str());

  const char* uninstaller = env.Modules() ? env.Modules()->UninstallerPath() : "";
  char copy[MAX_PATH] = {};
  const char* base = strrchr(uninstaller, '\\');
  base = base ? base + 1 : uninstaller;
  bool copied = false;
  if (uninstaller[0]) {
    bounded::Format(copy, sizeof copy, "%s\\%s", env.TempDir(), base);
    copied = CopyFileA(uninstaller, copy, FALSE) != 0;
    if (!copied) {
      bounded::Format(copy, sizeof copy, "%s\\UnInstEE.exe", env.WindowsDir());
      copied = CopyFileA(uninstaller, copy, FALSE) != 0;
    }
  }
  bool ok = true;
  if (!copied) {
    Log().Write("Copy uninstaller fail. create uninstall process fail!!");
    ok = false;
  } else {
    char args[3 * MAX_PATH];
    bounded::Format(args, sizeof args, "/P\"%s\" /I0x%x /H\"%s\"", env.InstallDir(),
                    static_cast<unsigned>(GetCurrentProcessId()), handOver.c_str());
    if (!StartProgram(copy, args)) ok = false;
  }
  if (m_items && env.CommandReader().HasSection(m_items->UninstallRegistrySection())) m_items->DeleteUninstallRegistry();
  LONG rc = CRegistry::DeleteKey(env.InstalledKey(), FALSE, kHklm);
  if (rc != 0 && rc != ERROR_FILE_NOT_FOUND) Log().WriteError(rc, "Delete Key (%s) fail", env.InstalledKey());
  RestoreSourcePath();
  return ok;
}

// ---- Printer queries ----------------------------------------------------------------------------------------

bool CCmdOperator::FindLocalPrinter(const COMMAND_RECORD& c) {
  CEnvironment& env = m_env;
  bool found = false;
  // A printer item's driver that is installed, or a local queue whose driver names this model.
  if (m_items) {
    for (int i = 0; i < m_items->GetCount() && !found; ++i) {
      CItemInfo& item = m_items->GetItem(i);
      if (item.IsPrinterItem() && !item.DriverName().empty() && PrinterDriverInstalled(item.DriverName().c_str()))
        found = true;
    }
  }
  if (!found && env.Model()[0]) found = ModelPrinterPresent();
  Log().Write("CT_FIND_LOCAL_PRINTER : a printer of this model is %s", found ? "installed" : "not installed");
  if (found) env.SetItemsFound(true);
  const char* action = found ? c.CMD_PARAM1 : c.CMD_PARAM2;
  if (!action[0]) return true;
  return RunAction(action);
}

bool CCmdOperator::OpenTestPage(const COMMAND_RECORD& c) {
  char printer[MAX_PATH] = {};
  bool installed = InstalledPrinterName(printer, sizeof printer) && m_env.PrinterInstalled();
  const char* page = installed || !c.CMD_PARAM2[0] ? c.CMD_PARAM1 : c.CMD_PARAM2;
  return Execute("CT_OPEN_DLG", page);
}

// The printer of this model that the install created: the default record of the printer table, else its
// first installed record, else the one recorded as Default_Printer under the installing key.
bool CCmdOperator::InstalledPrinterName(char* out, size_t size) {
  if (!size) return false;
  out[0] = 0;
  if (m_printers) {
    std::string name = m_printers->GetDefaultPrinterName();
    if (name.empty()) {
      std::string list(CMyPrinter::kListSize, '\0');
      if (m_printers->MyGetInstalledPrinter(&list[0]) > 0) name = list.c_str();
    }
    if (!name.empty()) {
      bounded::Copy(out, size, name.c_str());
      return true;
    }
  }
  char name[4096] = {};
  if (CRegistry::GetValue(m_env.InstallingKey(), "Default_Printer", name, kHklm, sizeof name) != 0) return false;
  bounded::Copy(out, size, name);
  return out[0] != 0;
}
