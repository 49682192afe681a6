/*
 * Runs the installer module for each selected item and records what each result changes. RunItems
 * only calls MyInstall and reports to the observer. ApplyResult is called separately for each item
 * with the setup type and updates the item set, the printer table and the environment, so the two
 * can run on different threads.
 */
#include "install/install_run.h"

#include "env/environment.h"
#include "install/item.h"
#include "install/printer_table.h"
#include "log/log.h"
#include "modhost/module_table.h"
#include "registry/registry.h"

CInstallRun::CInstallRun(CEnvironment& env, CItem& items, IPrinterTable* printers)
    : m_env(env), m_items(items), m_printers(printers) {}

int CInstallRun::ReadSetupType() const {
  DWORD type = kSetupInstall;
  if (CRegistry::GetValue(m_env.InstallingKey(), "Setup_Type", &type, HKEY_LOCAL_MACHINE) != 0) return kSetupInstall;
  return static_cast<int>(type);
}

const char* CInstallRun::Verb(int setupType) {
  if (setupType == kSetupInstall) return "Installation";
  if (setupType == kSetupUninstall) return "Uninstallation";
  return "ReInstallation";
}

std::string CInstallRun::ItemKey(int index) {
  return std::string(m_env.InstallingKey()) + "\\Items\\" + m_items.GetItem(index).Key();
}

int CInstallRun::RunItems(IInstallRunObserver* observer) {
  int failed = 0;
  CModuleTable* modules = m_env.Modules();
  int count = m_items.GetCount();
  for (int i = 0; i < count; ++i) {
    CItemInfo& item = m_items.GetItem(i);
    if (!item.Selected()) continue;
    if (observer) observer->ItemStarting(i);
    std::string key = ItemKey(i);
    // No installer module counts as a failed item, like a missing entry point.
    int result = modules ? modules->MyInstall(0, m_env.InstallingKey(), key.c_str(), item.Installed() ? 1 : 0) : 0;
    bool ok = result != 0;
    m_env.Log().Write(ok ? " %s Installation/ReInstallation/Uninstallation ==> Success"
                         : " %s Installation/ReInstallation/Uninstallation ==> Fail",
                      item.DisplayName().c_str());
    if (!ok) ++failed;
    if (observer) observer->ItemDone(i, ok);
  }
  return failed;
}

void CInstallRun::ApplyResult(int index, bool ok, int setupType) {
  // Indices outside the item set are ignored and are not counted.
  if (index < 0 || index >= m_items.GetCount()) return;
  CItemInfo& item = m_items.GetItem(index);
  if (!ok) {
    item.SetInstalled(false);
    return;
  }
  // Only successes are counted, so Succeeded stays 0 when every item failed.
  ++m_succeeded;
  if (setupType == kSetupUninstall) {
    item.SetInstalled(false);
    m_items.DeleteInstallKey(index);
    return;
  }
  item.SetInstalled(true);
  // Only printer items go on to the printer table and the environment's printer flag.
  if (!item.IsPrinterItem()) return;
  if (m_printers) m_printers->MarkInstalled(item.DriverName().c_str());
  m_env.SetPrinterInstalled(true);
}
