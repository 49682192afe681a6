/*
 * Finds an installable target in a folder tree: a setup.exe, or else an INF file, optionally only
 * one whose INF class matches cls. FindTarget looks in the folder itself first, then in subfolders
 * named by the data file's "<osDefine>_DIR" section and by the built-in directories for the OS,
 * taken in the order item_rules::SearchOrder gives for the language folder. Each folder is listed
 * at most once and the listing is cached, so subfolder existence, setup.exe and the INF names are
 * all answered from it; where a listing cannot decide, the file system is asked directly.
 * FindTarget, SearchTarget, FindFile and GetInfInfo run their work under base::GuardedCall, which
 * logs a "GPF" line on a caught fault and returns the fallback result. A hit fills TARGET_INFO
 * with the recorded path, directory, driver name and type.
 */
#include "install/collector.h"

#include <cstring>
#include <functional>

#include "base/fault_guard.h"
#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/item_rules.h"
#include "env/environment.h"
#include "install/inf_info.h"
#include "log/log.h"
#include "system/sysutil.h"

CCollector::CCollector(CEnvironment& env) : m_env(env) {}

// True only when the file opens for shared reading; ScopedFile closes the handle on return.
// Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileA fails on folders, so a directory gives false.
bool CCollector::IsExist(const char* path) {
  if (!path || !*path) return false;
  base::ScopedFile f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  return f.valid();
}

bool CCollector::IsDirectory(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !*path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The section name is built from osDefine, so "WIN10" reads section "WIN10_DIR". GetAllKey fills a
// list of strings that ends with an empty one, which the loop walks by strlen + 1. The data file's
// names come before the built-in ones.
std::vector<std::string> CCollector::DirectoryNames(const char* osDefine, int osCode, bool is64Bit) {
  std::vector<std::string> names;
  if (osDefine && *osDefine) {
    char section[CProfileReader::kSectionNameSize];
    bounded::Format(section, sizeof section, "%s_DIR", osDefine);
    std::vector<char> list(CProfileReader::kValueSize);
    if (m_env.DataReader().GetAllKey(section, list.data(), true))
      for (const char* e = list.data(); *e; e += strlen(e) + 1) names.emplace_back(e);
  }
  // osCode 0 means the running system: GetOsType supplies the code, and the environment's 64-bit
  // flag replaces is64Bit.
  if (osCode == 0) {
    int family = 0;
    if (!GetOsType(&osCode, &family)) osCode = 0;
    is64Bit = m_env.Is64BitWindows();
  }
  for (const std::string& n : item_rules::BuiltInDirectories(osCode, is64Bit)) names.push_back(n);
  return names;
}

// A null or empty dir, a null target or a folder that is not there gives false, and the last case
// is logged. names lives out here so its memory is released after the guarded search, even when
// that search faulted.
bool CCollector::FindTarget(const char* dir, const char* cls, const char* langDir, const char* osDefine,
                            TARGET_INFO* target, int osCode, bool is64Bit) {
  if (!dir || !*dir || !target) return false;
  if (!IsDirectory(dir)) {
    m_env.Log().Write("[%s] directory is not available!!!!", dir);
    return false;
  }
  std::vector<std::string> names;
  bool faulted = false;
  bool found = base::GuardedCall(
      [&] { return FindTargetUnguarded(dir, cls, langDir, osDefine, target, osCode, is64Bit, &names); }, false,
      &faulted);
  if (faulted) m_env.Log().Write("GPF in  CCollector::FindTarget()");
  // Swapping with an empty vector frees the storage. A fault while freeing is logged on its own
  // line and does not escape.
  if (!base::GuardedRun([&] { std::vector<std::string>().swap(names); }))
    m_env.Log().Write("GPF in  CCollector::FindTarget() - clear");
  return found;
}

// out is cleared first, so a folder that cannot be listed leaves no stale entries. The "." and
// ".." entries are dropped and folders are marked.
bool CCollector::ListFolder(const std::string& dir, Listing* out) {
  out->clear();
  WIN32_FIND_DATAA fd;
  base::ScopedFind find(FindFirstFileA((dir + "\\*").c_str(), &fd));
  if (!find.valid()) return false;
  do {
    if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
    out->push_back({fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(find.get(), &fd));
  return true;
}

// The match ignores case and also needs the same kind, so a folder named setup.exe is not taken
// for the file.
bool CCollector::Listed(const Listing& listing, const std::string& name, bool folder) {
  for (const FolderEntry& e : listing)
    if (e.folder == folder && lstrcmpiA(e.name.c_str(), name.c_str()) == 0) return true;
  return false;
}

bool CCollector::FindTargetUnguarded(const char* dir, const char* cls, const char* langDir, const char* osDefine,
                                     TARGET_INFO* target, int osCode, bool is64Bit,
                                     std::vector<std::string>* names) {
  // Listings of the folders looked at, by their path relative to dir (upper-cased); "" is dir itself.
  std::map<std::string, Listing> listings;
  // This remembers whether listing a folder worked, so a failed folder is not listed again. Keys
  // are upper-cased, so "x64" and "X64" share one entry.
  std::map<std::string, bool> listable;
  // Gives null when the folder could not be listed.
  auto listing = [&](const std::string& rel) -> const Listing* {
    std::string key = item_rules::Upper(rel);
    auto known = listable.find(key);
    if (known == listable.end())
      known = listable.emplace(key, ListFolder(rel.empty() ? dir : std::string(dir) + "\\" + rel, &listings[key])).first;
    return known->second ? &listings[key] : nullptr;
  };
  // A folder under dir exists when its parent's listing names it (every level checked the same way).
  std::function<int(const std::string&)> exists = [&](const std::string& rel) -> int {
    // Returns 1 when listed, 0 when absent, and -1 when the listings cannot tell. For "x64\EN",
    // "x64" is checked in dir's listing, then "EN" in the listing of "x64". An absent "x64"
    // returns 0 without listing it.
    size_t slash = rel.rfind('\\');
    std::string parent = slash == std::string::npos ? "" : rel.substr(0, slash);
    std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return -1;  // not a plain name: ask the file system
    if (!parent.empty()) {
      int up = exists(parent);
      if (up <= 0) return up;
    }
    const Listing* p = listing(parent);
    if (!p) return -1;
    return Listed(*p, name, true) ? 1 : 0;
  };

  // dir itself comes first. If its listing fails, the null listing makes SearchTargetIn search the
  // file system directly.
  if (SearchTargetIn(dir, cls, target, listing(""))) return true;
  *names = DirectoryNames(osDefine, osCode, is64Bit);
  // A null langDir is passed on as an empty name.
  for (const std::string& sub : item_rules::SearchOrder(*names, langDir ? langDir : "")) {
    char path[kPath];
    // A path that does not fit would name another folder: it is not tried. A folder that is not there holds
    // no target.
    if (bounded::Format(path, sizeof path, "%s\\%s", dir, sub.c_str()) != strlen(dir) + 1 + sub.size()) continue;
    int there = exists(sub);
    if (there == 0) continue;
    // Undecided: the real attributes are checked and the folder is searched without a listing.
    if (there < 0) {
      if (!IsDirectory(path)) continue;
      if (SearchTarget(path, cls, target)) return true;
      continue;
    }
    if (SearchTargetIn(path, cls, target, listing(sub))) return true;
  }
  return false;
}

bool CCollector::SearchTarget(const char* dir, const char* cls, TARGET_INFO* target) {
  return SearchTargetIn(dir, cls, target, nullptr);
}

// FindFileUnguarded has its own guard, so a fault there is logged under FindFile's name. A nonzero
// code or an unknown kind gives no hit. A setup target gets kTypeSetup and an empty name, because
// name starts zeroed.
bool CCollector::SearchTargetIn(const char* dir, const char* cls, TARGET_INFO* target, const Listing* listing) {
  bool faulted = false;
  bool hit = base::GuardedCall(
      [&] {
        char file[kPath];
        int kind = kKindNone;
        // With a class, the INF that FindFile read for its class is the one to type: it is not read again.
        CInfInfo read(m_env.Log());
        bool faultedFind = false;
        DWORD rc = base::GuardedCall(
            [&] { return FindFileUnguarded(dir, cls, file, sizeof file, &kind, &read, listing); },
            static_cast<DWORD>(ERROR_INVALID_FUNCTION), &faultedFind);
        if (faultedFind) m_env.Log().Write("GPF in  CCollector::FindFile(%s)", dir ? dir : "");
        if (rc != 0) return false;
        int type;
        char name[sizeof target->name] = {};
        if (kind == kKindInf) type = cls && *cls ? TypeOf(read, name, sizeof name) : GetInfInfo(file, name, sizeof name);
        else if (kind == kKindSetup) type = kTypeSetup;
        else return false;
        bounded::Copy(target->path, item_rules::RecordedPath(file, m_env.SourceDir()).c_str());
        bounded::Copy(target->directory, item_rules::DirectoryOf(file).c_str());
        bounded::Copy(target->name, name);
        target->type = type;
        return true;
      },
      false, &faulted);
  if (faulted) m_env.Log().Write("GPF in  CCollector::SearchTarget(%s)", dir ? dir : "");
  return hit;
}

// The public form keeps no INF data and uses no listing. A fault returns ERROR_INVALID_FUNCTION.
DWORD CCollector::FindFile(const char* dir, const char* cls, char* out, size_t size, int* kind) {
  bool faulted = false;
  DWORD rc = base::GuardedCall([&] { return FindFileUnguarded(dir, cls, out, size, kind, nullptr); },
                               static_cast<DWORD>(ERROR_INVALID_FUNCTION), &faulted);
  if (faulted) m_env.Log().Write("GPF in  CCollector::FindFile(%s)", dir ? dir : "");
  return rc;
}

// setup.exe wins over any INF. The result is 0 with out and *kind set, or else a Win32 error code.
DWORD CCollector::FindFileUnguarded(const char* dir, const char* cls, char* out, size_t size, int* kind,
                                    CInfInfo* read, const Listing* listing) {
  if (!dir || !*dir || !out || size == 0 || !kind) return ERROR_INVALID_PARAMETER;
  *kind = kKindNone;
  char folder[kPath];
  if (!bounded::Fits(dir, sizeof folder)) return ERROR_INSUFFICIENT_BUFFER;
  bounded::Copy(folder, dir);
  size_t len = strlen(folder);
  // A trailing backslash is stripped so "C:\drv\" and "C:\drv" build the same candidates, and len
  // tracks the trimmed length.
  if (len > 0 && folder[len - 1] == '\\') folder[--len] = 0;

  char candidate[kPath];
  size_t n = bounded::Format(candidate, sizeof candidate, "%s\\setup.exe", folder);
  bool setupListed = !listing || Listed(*listing, "setup.exe", false);
  // 10 is the length of "\setup.exe", so a shorter result means it was cut off. For "C:\drv" (6
  // characters) the candidate must be 16.
  if (n == len + 10 && setupListed && IsExist(candidate)) {
    if (!bounded::Fits(candidate, size)) return ERROR_INSUFFICIENT_BUFFER;
    bounded::Copy(out, size, candidate);
    *kind = kKindSetup;
    return 0;
  }
  // The INF files: from the listing when there is one, else "<dir>\*.inf".
  Listing own;
  if (!listing) {
    char pattern[kPath];
    // 6 is the length of "\*.inf". If nothing matches, the search ends with ERROR_FILE_NOT_FOUND.
    if (bounded::Format(pattern, sizeof pattern, "%s\\*.inf", folder) != len + 6) return ERROR_INSUFFICIENT_BUFFER;
    WIN32_FIND_DATAA fd;
    base::ScopedFind find(FindFirstFileA(pattern, &fd));
    if (!find.valid()) return ERROR_FILE_NOT_FOUND;
    do {
      own.push_back({fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find.get(), &fd));
    listing = &own;
  }
  // The first fitting entry in listing order is the one taken.
  for (const FolderEntry& e : *listing) {
    if (e.folder) continue;
    // The pattern also matches through short names ("x.info" as "X~1.INF"): only real INF names count.
    if (!item_rules::IsInfFile(e.name)) continue;
    size_t want = len + 1 + e.name.size();
    if (bounded::Format(candidate, sizeof candidate, "%s\\%s", folder, e.name.c_str()) != want) continue;
    if (cls && *cls) {
      CInfInfo own(m_env.Log());
      // With a caller's read, each candidate is loaded into it, so on success it holds the
      // matching INF for TypeOf.
      CInfInfo& inf = read ? *read : own;
      inf.Init(candidate, 0, "");
      if (lstrcmpiA(inf.Class(), cls) != 0) continue;
    }
    if (!bounded::Fits(candidate, size)) return ERROR_INSUFFICIENT_BUFFER;
    bounded::Copy(out, size, candidate);
    *kind = kKindInf;
    return 0;
  }
  return ERROR_FILE_NOT_FOUND;
}

// Printer and Image classes copy the driver name into name. Any other non-empty class is
// kTypeOtherInf, and an empty one is kTypeNoClass, with name left untouched in both cases.
int CCollector::TypeOf(const CInfInfo& inf, char* name, size_t size) {
  const char* cls = inf.Class();
  if (!lstrcmpiA(cls, "Printer") || !lstrcmpiA(cls, "Image")) {
    if (name && size) bounded::Copy(name, size, inf.DriverName());
    return lstrcmpiA(cls, "Printer") == 0 ? static_cast<int>(kTypePrinter) : static_cast<int>(kTypeImage);
  }
  return cls[0] ? static_cast<int>(kTypeOtherInf) : static_cast<int>(kTypeNoClass);
}

// Reads infPath afresh and types it. A fault is logged and gives 0.
int CCollector::GetInfInfo(const char* infPath, char* name, size_t size) {
  bool faulted = false;
  int type = base::GuardedCall(
      [&] {
        CInfInfo inf(m_env.Log());
        inf.Init(infPath, 0, "");
        return TypeOf(inf, name, size);
      },
      0, &faulted);
  if (faulted) m_env.Log().Write("GPF in  CCollector::GetInfInfo(%s)", infPath ? infPath : "");
  return type;
}
