/*
 * Merges one run's install history into the installed history under HKEY_LOCAL_MACHINE through
 * CRegistry, list by list, and then deletes the run's key.
 */
#include "install/install_history.h"

#include <windows.h>

#include "core/bounded.h"
#include "registry/registry.h"

void MergeInstallHistory(const char* from, const char* to) {
  if (!from || !to || !from[0] || !to[0]) return;
  struct Kind {
    const char* count;
    const char* entry;  // entry i is named entry followed by i
  } kinds[] = {{"NumOfValues", "Value"}, {"NumOfKeys", "Key"},         {"NumOfFiles", "File"},
               {"NumOfDirs", "Dir"},     {"NumOfDestDirs", "DestDir"}, {"NumOfShortcuts", "Shortcut"}};
  bool any = false;
  char text[4096];
  for (const Kind& k : kinds) {
    DWORD count = 0;
    // A list whose count value is missing is skipped; any count that is found, even 0, later lets
    // the from key be deleted.
    if (CRegistry::GetValue(from, k.count, &count, HKEY_LOCAL_MACHINE) != 0) continue;
    any = true;
    for (DWORD i = 0; i < count; ++i) {
      char name[32];
      bounded::Format(name, sizeof name, "%s%lu", k.entry, static_cast<unsigned long>(i));
      if (CRegistry::GetValue(from, name, text, HKEY_LOCAL_MACHINE, sizeof text) != 0) continue;
      DWORD next = 0;
      // The target count is read again for each entry: if to holds NumOfFiles 3 and from holds
      // File0 and File1, these become File3 and File4 and NumOfFiles ends at 5. Unreadable entries
      // are skipped.
      if (CRegistry::GetValue(to, k.count, &next, HKEY_LOCAL_MACHINE) != 0) next = 0;
      bounded::Format(name, sizeof name, "%s%lu", k.entry, static_cast<unsigned long>(next));
      if (CRegistry::SetValue(to, name, text, HKEY_LOCAL_MACHINE) != 0) continue;
      CRegistry::SetValue(to, k.count, next + 1, HKEY_LOCAL_MACHINE);
    }
  }
  if (any) CRegistry::DeleteKey(from, FALSE, HKEY_LOCAL_MACHINE);
}
