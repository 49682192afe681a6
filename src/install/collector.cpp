#include "install/collector.h"

#include <cstring>

#include "base/fault_guard.h"
#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/item_rules.h"
#include "env/environment.h"
#include "install/inf_info.h"
#include "log/log.h"
#include "system/sysutil.h"

CCollector::CCollector(CEnvironment& env) : m_env(env) {}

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

std::vector<std::string> CCollector::DirectoryNames(const char* osDefine, int osCode, bool is64Bit) {
  std::vector<std::string> names;
  if (osDefine && *osDefine) {
    char section[CProfileReader::kSectionNameSize];
    bounded::Format(section, sizeof section, "%s_DIR", osDefine);
    std::vector<char> list(CProfileReader::kValueSize);
    if (m_env.DataReader().GetAllKey(section, list.data(), true))
      for (const char* e = list.data(); *e; e += strlen(e) + 1) names.emplace_back(e);
  }
  if (osCode == 0) {
    int family = 0;
    if (!GetOsType(&osCode, &family)) osCode = 0;
    is64Bit = m_env.Is64BitWindows();
  }
  for (const std::string& n : item_rules::BuiltInDirectories(osCode, is64Bit)) names.push_back(n);
  return names;
}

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
  if (!base::GuardedRun([&] { std::vector<std::string>().swap(names); }))
    m_env.Log().Write("GPF in  CCollector::FindTarget() - clear");
  return found;
}

bool CCollector::FindTargetUnguarded(const char* dir, const char* cls, const char* langDir, const char* osDefine,
                                     TARGET_INFO* target, int osCode, bool is64Bit,
                                     std::vector<std::string>* names) {
  if (SearchTarget(dir, cls, target)) return true;
  *names = DirectoryNames(osDefine, osCode, is64Bit);
  for (const std::string& sub : item_rules::SearchOrder(*names, langDir ? langDir : "")) {
    char path[kPath];
    // A path that does not fit would name another folder: it is not tried.
    if (bounded::Format(path, sizeof path, "%s\\%s", dir, sub.c_str()) != strlen(dir) + 1 + sub.size()) continue;
    if (SearchTarget(path, cls, target)) return true;
  }
  return false;
}

bool CCollector::SearchTarget(const char* dir, const char* cls, TARGET_INFO* target) {
  bool faulted = false;
  bool hit = base::GuardedCall(
      [&] {
        char file[kPath];
        int kind = kKindNone;
        if (FindFile(dir, cls, file, sizeof file, &kind) != 0) return false;
        int type;
        char name[sizeof target->name] = {};
        if (kind == kKindInf) type = GetInfInfo(file, name, sizeof name);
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

DWORD CCollector::FindFile(const char* dir, const char* cls, char* out, size_t size, int* kind) {
  bool faulted = false;
  DWORD rc = base::GuardedCall([&] { return FindFileUnguarded(dir, cls, out, size, kind); },
                               static_cast<DWORD>(ERROR_INVALID_FUNCTION), &faulted);
  if (faulted) m_env.Log().Write("GPF in  CCollector::FindFile(%s)", dir ? dir : "");
  return rc;
}

DWORD CCollector::FindFileUnguarded(const char* dir, const char* cls, char* out, size_t size, int* kind) {
  if (!dir || !*dir || !out || size == 0 || !kind) return ERROR_INVALID_PARAMETER;
  *kind = kKindNone;
  char folder[kPath];
  if (!bounded::Fits(dir, sizeof folder)) return ERROR_INSUFFICIENT_BUFFER;
  bounded::Copy(folder, dir);
  size_t len = strlen(folder);
  if (len > 0 && folder[len - 1] == '\\') folder[--len] = 0;

  char candidate[kPath];
  size_t n = bounded::Format(candidate, sizeof candidate, "%s\\setup.exe", folder);
  if (n == len + 10 && IsExist(candidate)) {
    if (!bounded::Fits(candidate, size)) return ERROR_INSUFFICIENT_BUFFER;
    bounded::Copy(out, size, candidate);
    *kind = kKindSetup;
    return 0;
  }
  char pattern[kPath];
  if (bounded::Format(pattern, sizeof pattern, "%s\\*.inf", folder) != len + 6) return ERROR_INSUFFICIENT_BUFFER;
  WIN32_FIND_DATAA fd;
  base::ScopedFind find(FindFirstFileA(pattern, &fd));
  if (!find.valid()) return ERROR_FILE_NOT_FOUND;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The pattern also matches through short names ("x.info" as "X~1.INF"): only real INF names count.
    if (!item_rules::IsInfFile(fd.cFileName)) continue;
    size_t want = len + 1 + strlen(fd.cFileName);
    if (bounded::Format(candidate, sizeof candidate, "%s\\%s", folder, fd.cFileName) != want) continue;
    if (cls && *cls) {
      CInfInfo inf(m_env.Log());
      char infClass[CInfInfo::kText];
      if (!inf.GetClass(candidate, infClass, sizeof infClass) || lstrcmpiA(infClass, cls) != 0) continue;
    }
    if (!bounded::Fits(candidate, size)) return ERROR_INSUFFICIENT_BUFFER;
    bounded::Copy(out, size, candidate);
    *kind = kKindInf;
    return 0;
  } while (FindNextFileA(find.get(), &fd));
  return ERROR_FILE_NOT_FOUND;
}

int CCollector::GetInfInfo(const char* infPath, char* name, size_t size) {
  bool faulted = false;
  int type = base::GuardedCall(
      [&] {
        CInfInfo inf(m_env.Log());
        inf.Init(infPath, 0, "");
        const char* cls = inf.Class();
        if (!lstrcmpiA(cls, "Printer") || !lstrcmpiA(cls, "Image")) {
          if (name && size) bounded::Copy(name, size, inf.DriverName());
          return lstrcmpiA(cls, "Printer") == 0 ? static_cast<int>(kTypePrinter) : static_cast<int>(kTypeImage);
        }
        return cls[0] ? static_cast<int>(kTypeOtherInf) : static_cast<int>(kTypeNoClass);
      },
      0, &faulted);
  if (faulted) m_env.Log().Write("GPF in  CCollector::GetInfInfo(%s)", infPath ? infPath : "");
  return type;
}
