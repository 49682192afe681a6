// A shortcut (.lnk) made from a shortcut record with the shell's link object.
#pragma once
#include <string>

#include "item_run.h"

namespace installer {

// Creates the shortcut of the record at shortcutKey, writes its path as Shortcut_Path into the record and,
// unless the record's Delete is 0, records it in the run's history.
bool CreateShortcut(const Run& run, const std::string& shortcutKey);

// The .lnk path of a record: folder by Group (1: the desktop, else the Programs menu and Folder_Name) and by
// Permission (0, the default: all users; else the current user), file Name + ".lnk". Empty (with the reason)
// when Name is missing or a name would leave its folder ("..", a drive, a root, a character that file names
// cannot hold).
std::string ShortcutPath(const std::string& shortcutKey, std::string* why);

}  // namespace installer
