/*
 * Registry, text and file helpers shared by the companion modules. Registry reads go through
 * QueryValue, which opens the key for each call. Writes create the key when needed. File removal
 * falls back to deletion at restart: through MoveFileExA on NT, and through wininit.ini on Windows
 * 9x.
 */
#include "module_util.h"

#include <cstring>

#include "base/scoped_handle.h"
#include "core/history_rules.h"
#include "system/sysutil.h"

namespace modcommon {

namespace {

const DWORD kLongText = 16384;  // value texts are read through buffers of this size

bool QueryValue(const std::string& key, const char* name, DWORD* type, BYTE* data, DWORD* size, HKEY root) {
  base::ScopedKey k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.receive()) != ERROR_SUCCESS) return false;
  return RegQueryValueExA(k.get(), name, nullptr, type, data, size) == ERROR_SUCCESS;
}

// The high bit of GetVersion is set on the Windows 9x family.
bool IsWindows9x() { return (GetVersion() & 0x80000000u) != 0; }

// Adds "NUL=<path>" to the rename section of wininit.ini, keeping the lines already there (the profile API
// would replace an earlier NUL line instead of adding one).
bool AddWininitDeletion(const std::string& path) {
  char windows[MAX_PATH];
  UINT n = GetWindowsDirectoryA(windows, sizeof windows);
  if (n == 0 || n >= sizeof windows) return false;
  std::string ini = JoinPath(windows, "wininit.ini");
  char shortPath[MAX_PATH];
  DWORD s = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
  // The short form of the path is used when GetShortPathNameA succeeds and fits, and the long path
  // otherwise.
  std::string entry = "NUL=" + std::string(s > 0 && s < sizeof shortPath ? shortPath : path.c_str()) + "\r\n";
  std::string text;
  {
    base::ScopedFile in(CreateFileA(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (in) {
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(in.get(), buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    }
  }
  std::string upper = text;
  // toupper keeps the length, so offsets found in upper are valid in text.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  size_t at = upper.find("[RENAME]");
  if (at == std::string::npos) {
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += "[rename]\r\n" + entry;
  } else {
    size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string::npos) {
      text += "\r\n" + entry;
    } else {
      // Inserted right after the section header line, so the new entry comes first in the section
      // and the lines already there are kept.
      text.insert(lineEnd + 1, entry);
    }
  }
  // The whole file is written again with the merged text.
  base::ScopedFile out(CreateFileA(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!out) return false;
  DWORD written = 0;
  return WriteFile(out.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

// ---- Registry ----

bool ReadString(const std::string& key, const char* name, std::string* out, HKEY root) {
  // One byte more than the size passed in, so a terminator always fits. A value longer than
  // kLongText fails the query.
  std::vector<char> buf(kLongText + 1, 0);
  DWORD type = 0, size = kLongText;
  if (!QueryValue(key, name, &type, reinterpret_cast<BYTE*>(buf.data()), &size, root)) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // Terminates at the returned size, so the text ends there even when the stored data has no
  // terminator.
  buf[size < kLongText ? size : kLongText] = 0;
  *out = buf.data();
  return true;
}

std::string StringOr(const std::string& key, const char* name, const std::string& fallback, HKEY root) {
  std::string text;
  return ReadString(key, name, &text, root) ? text : fallback;
}

bool ReadDword(const std::string& key, const char* name, DWORD* out, HKEY root) {
  DWORD type = 0, value = 0, size = sizeof value;
  // Only a REG_DWORD value counts; any other type gives false and leaves out unchanged.
  if (!QueryValue(key, name, &type, reinterpret_cast<BYTE*>(&value), &size, root) || type != REG_DWORD) return false;
  *out = value;
  return true;
}

DWORD DwordOr(const std::string& key, const char* name, DWORD fallback, HKEY root) {
  DWORD value = 0;
  return ReadDword(key, name, &value, root) ? value : fallback;
}

bool WriteString(const std::string& key, const char* name, const std::string& text, HKEY root) {
  base::ScopedKey k;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.receive(), nullptr) != ERROR_SUCCESS)
    return false;
  return RegSetValueExA(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

bool WriteDword(const std::string& key, const char* name, DWORD value, HKEY root) {
  base::ScopedKey k;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.receive(), nullptr) != ERROR_SUCCESS)
    return false;
  return RegSetValueExA(k.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

bool KeyExists(const std::string& key, HKEY root) {
  base::ScopedKey k;
  // An empty key gives false rather than opening the root itself.
  return !key.empty() && RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.receive()) == ERROR_SUCCESS;
}

bool ValueExists(const std::string& key, const char* name, HKEY root) {
  DWORD type = 0;
  // With null data and size, the query only tests that the value exists.
  return QueryValue(key, name, &type, nullptr, nullptr, root);
}

bool DeleteValue(const std::string& key, const char* name, HKEY root) {
  base::ScopedKey k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, k.receive()) != ERROR_SUCCESS) return false;
  return RegDeleteValueA(k.get(), name) == ERROR_SUCCESS;
}

bool DeleteTree(const std::string& key, HKEY root) {
  if (key.empty()) return false;
  // Subkey names are collected before any deletion, and children go first, since RegDeleteKeyA
  // does not remove a key that still has subkeys. Results below are not checked; success is judged
  // by whether the key is gone afterwards.
  for (const std::string& sub : SubKeys(key, root)) DeleteTree(key + "\\" + sub, root);
  RegDeleteKeyA(root, key.c_str());
  return !KeyExists(key, root);
}

std::vector<std::string> SubKeys(const std::string& key, HKEY root) {
  std::vector<std::string> names;
  base::ScopedKey k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, k.receive()) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[MAX_PATH];
    DWORD size = sizeof name;
    LONG r = RegEnumKeyExA(k.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the buffer is skipped and enumeration goes on with the next index.
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  return names;
}

HKEY RootFromName(const std::string& name) {
  static const struct {
    const char* name;
    HKEY root;
  } roots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
               {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
               {"HKEY_USERS", HKEY_USERS},                   {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
               {"HKEY_DYN_DATA", HKEY_DYN_DATA}};
  for (const auto& r : roots)
    if (SameText(name, r.name)) return r.root;
  // Matched without regard to case; an unknown name gives null.
  return nullptr;
}

std::string SiblingKey(const std::string& key, const char* sibling) {
  std::string k = NoTrailingSlash(key);
  size_t slash = k.rfind('\\');
  if (slash == std::string::npos) return "";
  // For example "Software\A\B\" and "C" give "Software\A\C". A key with no backslash gives "".
  return k.substr(0, slash + 1) + sibling;
}

std::string LastElement(const std::string& path) {
  std::string p = NoTrailingSlash(path);
  size_t slash = p.rfind('\\');
  // For example "C:\P\Setup.exe" gives "Setup.exe", and a path without a backslash comes back
  // whole.
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// ---- Texts ----

bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

bool ContainsNoCase(const std::string& text, const std::string& part) {
  // An empty part is found in any text.
  if (part.empty()) return true;
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (_strnicmp(text.c_str() + i, part.c_str(), part.size()) == 0) return true;
  return false;
}

std::string Unquoted(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\"");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t\"");
  // Only spaces, tabs and quotes at both ends are taken off; for example " \"C:\x y\" " gives
  // "C:\x y".
  return text.substr(b, e - b + 1);
}

// ---- Paths and files ----

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('\\');
  // No backslash gives "", not the path itself.
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the name alone.
  if (folder.empty()) return name;
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string NoTrailingSlash(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::string& path) {
  std::string p = NoTrailingSlash(path);
  if (p.empty()) return false;
  if (FolderExists(p)) return true;
  std::string parent = FolderOf(p);
  // size > 2 stops the recursion at the drive, for example at "C:" for "C:\A\B".
  if (!parent.empty() && parent.size() > 2 && !FolderExists(parent)) MakeFolders(parent);
  CreateDirectoryA(p.c_str(), nullptr);
  // Existence decides the result, so a folder created elsewhere in the meantime also counts as
  // success.
  return FolderExists(p);
}

bool DeleteAtRestart(const std::string& path) {
  if (IsWindows9x()) return AddWininitDeletion(path);
  return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool DeleteOrSchedule(const std::string& path) {
  // Clears read-only and similar attributes that would make DeleteFileA fail.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(path.c_str())) return true;
  DWORD error = GetLastError();
  // A file that is already gone counts as removed.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  // In use: move it out of its folder (so that the folder can go) and delete it at the next restart.
  char temp[MAX_PATH], aside[MAX_PATH];
  DWORD n = GetTempPathA(sizeof temp, temp);
  // GetTempFileNameA creates an empty file under a new name, which MOVEFILE_REPLACE_EXISTING lets
  // the move overwrite.
  if (n > 0 && n < sizeof temp && GetTempFileNameA(temp, "cvd", 0, aside) &&
      MoveFileExA(path.c_str(), aside, MOVEFILE_REPLACE_EXISTING))
    return DeleteAtRestart(aside);
  return DeleteAtRestart(path);
}

bool DeleteFolderTree(const std::string& path) {
  std::string folder = NoTrailingSlash(path);
  if (folder.size() <= 3) return false;  // never a drive root
  WIN32_FIND_DATAA found;
  // Children are deleted first: subfolders recursively, files through DeleteOrSchedule, so files
  // in use are moved aside.
  base::ScopedFind find(FindFirstFileA(JoinPath(folder, "*").c_str(), &found));
  if (find) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = JoinPath(folder, name);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteFolderTree(child);
      } else {
        DeleteOrSchedule(child);
      }
    } while (FindNextFileA(find.get(), &found));
  }
  // The search handle is closed before the folder itself is removed.
  find.reset();
  RemoveDirectoryA(folder.c_str());
  return !FolderExists(folder);
}

void RemoveEmptyParents(const std::string& path) {
  // For example "C:\P\Q\R" tries "C:\P\Q" and then "C:\P", and stops at the first folder that
  // cannot be removed (still holding something) or at the drive.
  for (std::string parent = FolderOf(NoTrailingSlash(path)); parent.size() > 3; parent = FolderOf(parent))
    if (!RemoveDirectoryA(parent.c_str())) break;
}

bool IsProtectedFolder(const std::string& path) {
  const std::vector<std::string> folders = ProtectedFolders();
  std::vector<const char*> list;
  // The pointers refer into folders, which lives until the call returns.
  for (const std::string& f : folders) list.push_back(f.c_str());
  return history::IsProtectedTree(path.c_str(), list.data(), list.size());
}

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  // An empty string when the name could not be read or did not fit.
  return n > 0 && n < sizeof path ? path : "";
}

}  // namespace modcommon
