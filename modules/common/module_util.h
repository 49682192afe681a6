// Small helpers shared by the companion modules and programs: registry values by key path, texts, paths and
// file removal. Registry paths are below a root key (HKEY_LOCAL_MACHINE unless one is given).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace modcommon {

// ---- Registry ----
// A REG_SZ (or REG_EXPAND_SZ, unexpanded) value of at most 16383 characters; false when missing or of
// another type.
bool ReadString(const std::string& key, const char* name, std::string* out, HKEY root = HKEY_LOCAL_MACHINE);
// The text of a REG_SZ value, or fallback when it is missing.
std::string StringOr(const std::string& key, const char* name, const std::string& fallback = "",
                     HKEY root = HKEY_LOCAL_MACHINE);
// A REG_DWORD value; false when missing or of another type.
bool ReadDword(const std::string& key, const char* name, DWORD* out, HKEY root = HKEY_LOCAL_MACHINE);
DWORD DwordOr(const std::string& key, const char* name, DWORD fallback, HKEY root = HKEY_LOCAL_MACHINE);
// Creates the key when needed; true when written. Text is written without its terminator counted, as
// setup writes its own values.
bool WriteString(const std::string& key, const char* name, const std::string& text, HKEY root = HKEY_LOCAL_MACHINE);
bool WriteDword(const std::string& key, const char* name, DWORD value, HKEY root = HKEY_LOCAL_MACHINE);
bool KeyExists(const std::string& key, HKEY root = HKEY_LOCAL_MACHINE);
bool ValueExists(const std::string& key, const char* name, HKEY root = HKEY_LOCAL_MACHINE);
bool DeleteValue(const std::string& key, const char* name, HKEY root = HKEY_LOCAL_MACHINE);
// Deletes the key with everything below it; true when it is gone afterwards.
bool DeleteTree(const std::string& key, HKEY root = HKEY_LOCAL_MACHINE);
// Names of the subkeys of a key (empty when it cannot be opened).
std::vector<std::string> SubKeys(const std::string& key, HKEY root = HKEY_LOCAL_MACHINE);
// "HKEY_LOCAL_MACHINE" and the other root names of install histories; null for another name.
HKEY RootFromName(const std::string& name);
// The key beside key: "Software\M\P\Installing" with sibling "Installed" gives "Software\M\P\Installed";
// empty when key has no parent.
std::string SiblingKey(const std::string& key, const char* sibling);
// The last path element of a key or file path.
std::string LastElement(const std::string& path);

// ---- Texts ----
bool SameText(const std::string& a, const std::string& b);
// True when text contains part, without regard to case (an empty part is contained everywhere).
bool ContainsNoCase(const std::string& text, const std::string& part);
// Trimmed of blanks and tabs, and of enclosing double quotes.
std::string Unquoted(const std::string& text);

// ---- Paths and files ----
std::string FolderOf(const std::string& path);        // up to (not including) the last "\"; empty when none
std::string JoinPath(const std::string& folder, const std::string& name);
std::string NoTrailingSlash(std::string path);
bool FileExists(const std::string& path);   // a file, not a folder
bool FolderExists(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Deletes a file; a file in use is scheduled for deletion at the next restart (MoveFileEx, or the rename
// section of wininit.ini on Windows 9x). True when it is gone or scheduled.
bool DeleteOrSchedule(const std::string& path);
// Deletes a folder tree (files in use are scheduled); true when the folder is gone.
bool DeleteFolderTree(const std::string& path);
// Removes the parents of path that are empty, upwards, stopping at the first that is not (never a drive root).
void RemoveEmptyParents(const std::string& path);
// True when removing the folder could take something that is not the product's: a path that is not
// absolute, a drive root, or a Windows, system, profile or shell folder (desktop, start menu, programs, ...)
// or one above them.
bool IsProtectedFolder(const std::string& path);
// Schedules a file for deletion at the next restart.
bool DeleteAtRestart(const std::string& path);
// This module's (or program's) own file path.
std::string ModulePath(HMODULE module);

}  // namespace modcommon
