// One run of MyInstall or MyCreateShortCut: the keys it works on and the log it writes to.
#pragma once
#include <windows.h>

#include <string>

#include "history.h"
#include "module_log.h"

namespace installer {

enum class Action { kInstall, kReinstall, kUninstall };

// What MyInstall does with an item: setup type 2 (uninstall) removes it; any other setup type reinstalls an
// installed item and installs one that is not.
Action ChooseAction(DWORD setupType, bool installed);
const char* ActionName(Action action);

struct Run {
  Run(const modcommon::ModuleLog& log, const std::string& root);

  const modcommon::ModuleLog& log;
  std::string root;              // the Installing root: "Software\<maker>\<program>\Installing"
  std::string history;           // its install history: "<root>\InstHistory"
  std::string installedHistory;  // "Software\<maker>\<program>\Installed\InstHistory" (empty without a parent)
  std::string uninstallInfo;     // "Software\<maker>\<program>\UninstallInfo" (empty without a parent)

  // Records an entry in the run's history unless this history or the installed one lists it already.
  void Record(history::Kind kind, const std::string& entry) const;
  // True when this history or the installed one lists the entry.
  bool Recorded(history::Kind kind, const std::string& entry) const;
  // Takes the entries for which drop is true out of both histories.
  void Forget(history::Kind kind, const std::function<bool(const std::string&)>& drop) const;
};

}  // namespace installer
