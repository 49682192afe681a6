/*
 * Chooses the action for an item and keeps the install history of one run. Run derives its keys
 * from the Installing root: its own InstHistory, the InstHistory of the Installed sibling unless
 * that sibling is the root itself, and the UninstallInfo sibling. Record adds only entries that
 * neither history lists, and Forget drops matching entries from both.
 */
#include "item_run.h"

#include "module_util.h"

namespace installer {

Action ChooseAction(DWORD setupType, bool installed) {
  // For example, setup type 1 with installed true gives kReinstall.
  if (setupType == 2) return Action::kUninstall;
  return installed ? Action::kReinstall : Action::kInstall;
}

const char* ActionName(Action action) {
  switch (action) {
    case Action::kInstall: return "Installation";
    case Action::kReinstall: return "ReInstallation";
    case Action::kUninstall: return "Uninstallation";
  }
  // This is reached only for a value outside the enum.
  return "";
}

Run::Run(const modcommon::ModuleLog& log, const std::string& root)
    : log(log), root(modcommon::NoTrailingSlash(root)), history(this->root + "\\InstHistory") {
  std::string installed = modcommon::SiblingKey(this->root, "Installed");
  // A sibling that names the root itself, compared without regard to case, adds no second history.
  if (!installed.empty() && !modcommon::SameText(installed, this->root)) installedHistory = installed + "\\InstHistory";
  uninstallInfo = modcommon::SiblingKey(this->root, "UninstallInfo");
}

bool Run::Recorded(history::Kind kind, const std::string& entry) const {
  return history::Contains(history, kind, entry) ||
         (!installedHistory.empty() && history::Contains(installedHistory, kind, entry));
}

void Run::Record(history::Kind kind, const std::string& entry) const {
  if (Recorded(kind, entry)) return;
  // A failed add is only logged; the caller gets no result.
  if (!history::Add(history, kind, entry)) log.Write("Cannot record [%s] in the install history %s", entry.c_str(),
                                                     history.c_str());
}

void Run::Forget(history::Kind kind, const std::function<bool(const std::string&)>& drop) const {
  history::Drop(history, kind, drop);
  if (!installedHistory.empty()) history::Drop(installedHistory, kind, drop);
}

}  // namespace installer
