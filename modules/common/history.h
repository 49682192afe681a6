// Install histories as the companion modules write and remove them: a history key under
// HKEY_LOCAL_MACHINE holds counted lists, a dword count and string entries numbered from 0 without gaps.
//
//   kind       count            entries      content
//   kFile      NumOfFiles       File%d       full path of a file that was created
//   kDir       NumOfDirs        Dir%d        a folder that was created (removed when empty)
//   kKey       NumOfKeys        Key%d        root name, "\", key path (the key alone is removed)
//   kValue     NumOfValues      Value%d      root name, "\", key path, "\", value name
//   kShortcut  NumOfShortcuts   Shortcut%d   full path of a shortcut file
//   kDestDir   NumOfDestDirs    DestDir%d    a folder whose whole tree belongs to the product
//   kPrinter   NumOfPrinters    Printer%d    name of a printer queue that was created
//   kDriver    NumOfDrivers     Driver%d     name of a printer driver that was installed
//
// The first six are the lists that setup itself writes; the last two are the installer module's, for what
// only the spooler can remove.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "module_log.h"

namespace history {

enum Kind { kFile, kDir, kKey, kValue, kShortcut, kDestDir, kPrinter, kDriver, kKindCount };

// Every list of a history, entries in recorded order (unreadable numbers left out).
struct Lists {
  std::vector<std::string> of[kKindCount];
  bool Empty() const;
};

// Appends entry to the list of its kind (the key is created when needed). False when it cannot be written.
bool Add(const std::string& key, Kind kind, const std::string& entry);
// Reads all lists; a missing key gives empty lists.
Lists Read(const std::string& key);
// True when the list holds entry (compared without regard to case).
bool Contains(const std::string& key, Kind kind, const std::string& entry);
// Takes every entry for which drop is true out of the list and numbers the others again from 0, in their
// order. Returns the number taken out.
int Drop(const std::string& key, Kind kind, const std::function<bool(const std::string&)>& drop);
// Appends every entry of from to the same list of to, then deletes from with everything below it.
void Move(const std::string& from, const std::string& to);

// Removes what the lists name, each list newest entry first: printer queues, printer drivers, then values,
// keys, files (an INF file in the Windows INF folder through SetupUninstallOEMInf first), destination folders
// (whole trees), folders (when empty) and shortcuts (and their folder when it became empty). Entries that are
// already gone or cannot be removed are skipped; what was removed is logged.
void RemoveAll(const Lists& lists, const modcommon::ModuleLog& log);

}  // namespace history
