/*
 * CUtl keeps an install history under a key of HKEY_LOCAL_MACHINE: for each kind of entry, a DWORD
 * count value plus entries named by kind and number. AddHistory and Writer append at the current
 * count, VisitEntries reads the numbered entries back in either order, and MoveHistory appends one
 * history to another before deleting the source. Uninstall walks each kind newest first and
 * removes what the entries name. Shared state: records_ counts write attempts, so that a Writer
 * can detect other writers. The protected folder list is gathered once at construction.
 * SetupUninstallOEMInfA is looked up only when Setupapi.dll loads.
 */
#include "install/uninstall_record.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/bounded.h"
#include "core/copy_rules.h"
#include "core/reg_line.h"
#include "install/copy_file.h"
#include "log/log.h"
#include "registry/registry.h"
#include "system/sysutil.h"

namespace {

constexpr size_t kEntry = history::kEntrySize;
constexpr DWORD kForceDelete = 1;  // SUOI_FORCEDELETE

// Any root code not listed maps to HKEY_LOCAL_MACHINE.
HKEY RootKey(int root) {
  switch (root) {
    case REG_ROOT_CLASSES_ROOT: return HKEY_CLASSES_ROOT;
    case REG_ROOT_CURRENT_USER: return HKEY_CURRENT_USER;
    case REG_ROOT_USERS: return HKEY_USERS;
    case REG_ROOT_PERFORMANCE_DATA: return HKEY_PERFORMANCE_DATA;
    case REG_ROOT_CURRENT_CONFIG: return HKEY_CURRENT_CONFIG;
    case REG_ROOT_DYN_DATA: return HKEY_DYN_DATA;
    default: return HKEY_LOCAL_MACHINE;
  }
}

// Reads a REG_SZ of at most 16383 characters into out[kEntry]; false for anything else (missing, another
// type, larger, or filling the buffer without a terminator).
bool ReadEntry(HKEY key, const char* name, char* out) {
  DWORD type = 0, size = kEntry;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  // Entries are stored without a terminator, so one is added after the data: "abc" gives size 3
  // and out[3] = 0. A full buffer is accepted only when its last byte is already zero.
  if (size < kEntry) {
    out[size] = 0;
  } else if (out[kEntry - 1] != 0) {
    return false;
  }
  return true;
}

bool ReadDword(HKEY key, const char* name, DWORD* value) {
  DWORD type = 0, size = sizeof *value;
  // The size check rejects a DWORD value that returned fewer bytes.
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof *value;
}

}  // namespace

CUtl::CUtl(CLog& log, const char* defaultKey, bool wow64) : log_(log), wow64_(wow64) {
  // With an empty default key, KeyOrDefault can give "" and OpenHistoryKey then refuses to open
  // anything.
  bounded::Copy(defaultKey_, defaultKey ? defaultKey : "");
  setupapi_.reset(LoadLibraryA("Setupapi.dll"));
  if (setupapi_) {
    uninstallOemInf_ = reinterpret_cast<UninstallOemInfFn>(
        reinterpret_cast<void*>(GetProcAddress(setupapi_.get(), "SetupUninstallOEMInfA")));
  }
  GatherProtectedDirs();
}

CUtl::~CUtl() = default;

const char* CUtl::KeyOrDefault(const char* key) const { return key && key[0] ? key : defaultKey_; }

void CUtl::GatherProtectedDirs() { protected_ = ProtectedFolders(); }

bool CUtl::IsProtectedTree(const char* path) const {
  // history::IsProtectedTree takes an array of C strings; these pointers stay valid only while
  // protected_ is not changed.
  std::vector<const char*> dirs;
  dirs.reserve(protected_.size());
  for (const std::string& d : protected_) dirs.push_back(d.c_str());
  return history::IsProtectedTree(path, dirs.data(), dirs.size());
}

// ---- Recording -----------------------------------------------------------------------------------------

bool CUtl::AddHistory(const char* entry, int kind, const char* key) {
  if (!history::ValidKind(kind) || !entry) return false;
  base::ScopedKey k(OpenHistoryKey(key));
  // The new entry takes number count, and the count is then raised by one.
  return k && WriteEntry(k.get(), kind, ReadCount(k.get(), kind), entry) == ERROR_SUCCESS;
}

HKEY CUtl::OpenHistoryKey(const char* key) {
  key = KeyOrDefault(key);
  if (!key[0]) return nullptr;
  HKEY k = nullptr;
  // The key is created when absent, so the first entry of a new history gets number 0.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &k,
                      nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return k;
}

DWORD CUtl::ReadCount(HKEY key, int kind) {
  DWORD count = 0;
  const char* countName = history::CountName(kind);
  // A missing count, or one that is not a DWORD, reads as 0.
  if (!countName || !ReadDword(key, countName, &count)) count = 0;
  return count;
}

LONG CUtl::WriteEntry(HKEY key, int kind, DWORD count, const char* entry) {
  const char* countName = history::CountName(kind);
  if (!countName || !entry || !key) return ERROR_INVALID_PARAMETER;
  size_t length = strlen(entry);
  // The length limit keeps every entry readable by ReadEntry; the maximum count is refused so that
  // count + 1 cannot wrap.
  if (length >= kEntry || count == 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  const char* text = entry;
  std::unique_ptr<char[]> rewritten;
  // Under WOW64, file entries are rewritten on a private copy, so the caller's text is left
  // untouched.
  if (kind == history::kFile && wow64_) {
    rewritten.reset(new (std::nothrow) char[length + 1]);
    if (!rewritten) return ERROR_OUTOFMEMORY;
    memcpy(rewritten.get(), entry, length + 1);
    history::Wow64FileEntry(rewritten.get());
    text = rewritten.get();
  }
  // Raised on every attempt, even one that then fails; a Writer only needs to know that someone
  // wrote.
  ++records_;
  char name[32];
  history::EntryName(kind, count, name, sizeof name);
  // The length is the data size: the terminating zero is not stored.
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(length));
  if (rc != ERROR_SUCCESS) return rc;
  // The count is written after the entry; if this write fails, the next AddHistory reuses the same
  // number and overwrites the entry.
  DWORD next = count + 1;
  return RegSetValueExA(key, countName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), sizeof next);
}

CUtl::Writer::Writer(CUtl& utl, const char* key) : utl_(utl) { bounded::Copy(key_, key ? key : ""); }

// Keeps one open handle and a cached count per kind, so that repeated adds skip reading the count.
bool CUtl::Writer::Add(const char* entry, int kind) {
  if (!history::ValidKind(kind) || !entry) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!handle_) {
      handle_.reset(utl_.OpenHistoryKey(key_));
      // A freshly opened key invalidates every cached count.
      for (bool& k : known_) k = false;
    }
    if (!handle_) return false;
    // Example: seen_ and records_ are both 5; this write makes records_ 6 and seen_ 6. If another
    // write came in between, records_ would be 7, not 6, and the next Add would read the counts
    // again.
    unsigned before = utl_.records_.load();
    // Somebody else recorded through this object since: every count is read again.
    if (before != seen_)
      for (bool& k : known_) k = false;
    DWORD count = known_[kind] ? count_[kind] : ReadCount(handle_.get(), kind);
    LONG rc = utl_.WriteEntry(handle_.get(), kind, count, entry);
    // The loop allows one reopen: a second ERROR_KEY_DELETED ends in false.
    if (rc == ERROR_KEY_DELETED) {  // the history was moved or removed meanwhile: open it again once
      handle_.reset();
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      // After a failure the cached count of this kind is dropped and read again next time.
      known_[kind] = false;
      return false;
    }
    count_[kind] = count + 1;
    known_[kind] = true;
    seen_ = before + 1;
    return true;
  }
  return false;
}

bool CUtl::VisitEntries(const char* key, int kind, bool upwards, Visitor visit, void* context) {
  const char* countName = history::CountName(kind);
  if (!countName || !key || !key[0]) return false;
  base::ScopedKey k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, k.receive()) != ERROR_SUCCESS) return false;
  DWORD count = 0;
  // A history without a count for this kind is reported as a failure.
  if (!ReadDword(k.get(), countName, &count)) return false;
  // The numbers present below the count, found by name: a count far beyond its entries costs nothing.
  std::vector<uint32_t> numbers;
  DWORD values = 0, maxName = 0;
  if (RegQueryInfoKeyA(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &maxName, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    // When the key information cannot be read, the walk visits nothing and still reports true.
    return true;
  }
  // maxName excludes the terminator, so 2 bytes are added for room.
  std::vector<char> name(maxName + 2);
  for (DWORD i = 0; i < values; ++i) {
    DWORD size = static_cast<DWORD>(name.size());
    if (RegEnumValueA(k.get(), i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
    uint32_t n = 0;
    // Numbers at or above the count are ignored; duplicates from names parsing to the same number
    // are removed below.
    if (history::ParseEntryName(kind, name.data(), &n) && n < count) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  // Descending order visits the newest entries first, as every removal does.
  if (!upwards) std::reverse(numbers.begin(), numbers.end());
  std::unique_ptr<char[]> entry(new (std::nothrow) char[kEntry]);
  if (!entry) return true;
  for (uint32_t n : numbers) {
    char valueName[32];
    history::EntryName(kind, n, valueName, sizeof valueName);
    // Entries that are not readable strings are skipped without stopping the walk.
    if (!ReadEntry(k.get(), valueName, entry.get())) continue;
    if (!visit(context, n, entry.get())) break;
  }
  return true;
}

namespace {

// Appends the counted list countName / prefix%u of from to that of to (the installer module's printer
// queue and driver lists, which live in the same history key). Entries that cannot be read are skipped.
void MoveCountedList(const char* from, const char* to, const char* countName, const char* prefix) {
  DWORD count = 0;
  if (CRegistry::GetValue(from, countName, &count, HKEY_LOCAL_MACHINE) != 0 || count == 0) return;
  DWORD next = 0;
  CRegistry::GetValue(to, countName, &next, HKEY_LOCAL_MACHINE);
  std::unique_ptr<char[]> entry(new (std::nothrow) char[history::kEntrySize]);
  if (!entry) return;
  // The cap of 100000 bounds the loop when a count is far too large.
  for (DWORD n = 0; n < count && n < 100000; ++n) {
    char name[64];
    bounded::Format(name, sizeof name, "%s%lu", prefix, static_cast<unsigned long>(n));
    entry[0] = 0;
    if (CRegistry::GetValue(from, name, entry.get(), HKEY_LOCAL_MACHINE, history::kEntrySize) != 0 || !entry[0])
      continue;
    bounded::Format(name, sizeof name, "%s%lu", prefix, static_cast<unsigned long>(next));
    // next rises only on a successful write, so the copies are numbered without gaps: source
    // Printer0 and Printer2 with count 3, and a destination count of 4, give Printer4, Printer5
    // and a count of 6.
    if (CRegistry::SetValue(to, name, entry.get(), HKEY_LOCAL_MACHINE) == 0) ++next;
  }
  CRegistry::SetValue(to, countName, next, HKEY_LOCAL_MACHINE);
}

}  // namespace

bool CUtl::MoveHistory(const char* from, const char* to) {
  // Empty names, or the same key in any case, leave nothing to move.
  if (!from || !to || !from[0] || !to[0] || _stricmp(from, to) == 0) return true;
  for (int kind : history::kMoveOrder) {
    // Oldest first, and each entry is appended after the destination's count, so the source order
    // is kept behind the existing entries.
    ForEachEntry(from, kind, true, [&](uint32_t, const char* entry) {
      AddHistory(entry, kind, to);
      return true;
    });
  }
  // The installer module keeps the queues and drivers it created in the same key: they move along, or the
  // uninstall would not know them.
  MoveCountedList(from, to, "NumOfPrinters", "Printer");
  MoveCountedList(from, to, "NumOfDrivers", "Driver");
  // The source key is deleted even when some entries could not be copied.
  CRegistry::DeleteKey(from, FALSE, HKEY_LOCAL_MACHINE);
  return true;
}

// ---- Removal --------------------------------------------------------------------------------------------

bool CUtl::Uninstall(const char* key, bool deleteOwnProgram) {
  if (!key || !key[0]) return false;
  // Registry values go before their keys, and files before the folders that held them, so that
  // those folders can be empty when their turn comes.
  RemoveValues(key);
  RemoveKeys(key);
  RemoveFiles(key);
  RemoveDestDirs(key);
  RemoveDirs(key);
  RemoveShortcuts(key);
  if (!deleteOwnProgram) return true;
  char self[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  // A path that filled the buffer may be cut off, so nothing is deleted then.
  if (n == 0 || n >= MAX_PATH) return false;
  CCopyFile::DeleteOneFile(self);
  return true;
}

bool CUtl::RemoveValues(const char* key) {
  return ForEachEntry(key, history::kValue, false, [&](uint32_t, const char* entry) {
    history::RegEntry e;
    // A malformed entry is skipped and the walk goes on.
    if (!history::SplitValueEntry(entry, &e)) return true;
    std::string path(e.key, e.keyLength);
    CRegistry::DeleteValue(path.c_str(), e.value, RootKey(e.root));
    return true;
  });
}

bool CUtl::RemoveKeys(const char* key) {
  return ForEachEntry(key, history::kKey, false, [&](uint32_t, const char* entry) {
    history::RegEntry e;
    if (!history::SplitKeyEntry(entry, &e)) return true;
    std::string path(e.key, e.keyLength);
    CRegistry::DeleteKey(path.c_str(), TRUE, RootKey(e.root));
    return true;
  });
}

namespace {

// True when path names a file directly in Windows' INF folder, where SetupAPI keeps the INFs it installed.
bool InInfFolder(const char* path) {
  char folder[MAX_PATH + 8] = {};
  UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  bounded::Append(folder, sizeof folder, "\\inf");
  const char* name = copy_rules::FileName(path);
  size_t length = strlen(folder);
  // The name must start right after the folder and its backslash: "C:\Windows\inf\oem3.inf" with a
  // folder of length 14 has its name at offset 15.
  return static_cast<size_t>(name - path) == length + 1 && _strnicmp(path, folder, length) == 0;
}

}  // namespace

bool CUtl::RemoveFiles(const char* key) {
  return ForEachEntry(key, history::kFile, false, [&](uint32_t, const char* entry) {
    // SetupAPI uninstalls by file name in its INF folder: an INF recorded elsewhere (a copy in the product's
    // folder) is only deleted, or a same-named INF of the INF folder would go with it.
    if (uninstallOemInf_ && history::IsInfFile(entry) && InInfFolder(entry)) {
      const char* name = copy_rules::FileName(entry);
      if (uninstallOemInf_(name, kForceDelete, nullptr)) {
        log_.Write("%s file uninstalled", entry);
      } else {
        log_.WriteError(GetLastError(), "%s", name);
      }
    }
    // The recorded file is deleted whether or not SetupAPI handled it.
    CCopyFile::DeleteOneFile(entry);
    return true;
  });
}

bool CUtl::RemoveDestDirs(const char* key) {
  return ForEachEntry(key, history::kDestDir, false, [&](uint32_t, const char* entry) {
    // Drive roots and system folders are never deleted, even when they were recorded as a
    // destination.
    if (IsProtectedTree(entry)) {
      log_.Write("Destination directory (%s) not removed: a drive root or a system folder", entry);
      return true;
    }
    CCopyFile::DeleteDirectory(entry, true);
    return true;
  });
}

bool CUtl::RemoveDirs(const char* key) {
  return ForEachEntry(key, history::kDir, false, [&](uint32_t, const char* entry) {
    CCopyFile::DeleteDirectory(entry, false);
    return true;
  });
}

bool CUtl::RemoveShortcuts(const char* key) {
  return ForEachEntry(key, history::kShortcut, false, [&](uint32_t, const char* entry) {
    char path[MAX_PATH];
    // An entry that does not trim to a path is skipped.
    if (!copy_rules::TrimPath(entry, path, sizeof path) || !path[0]) return true;
    CCopyFile::DeleteOneFile(path);
    char folder[MAX_PATH];
    // The shortcut's folder goes when it became empty, unless it is one of the shell's own folders.
    if (copy_rules::ParentDir(path, folder, sizeof folder) && !IsProtectedTree(folder)) RemoveDirectoryA(folder);
    return true;
  });
}
