// CUtl: the uninstall record. While a run installs, every copied file, created directory, added registry
// key and value, created shortcut and filled destination directory is appended to a history key under
// HKEY_LOCAL_MACHINE (six counted lists, see core/history_rules.h). A committed run's history is moved to
// the installed key; removal undoes a history in reverse order, INF files that Windows copied into its INF
// folder through SetupAPI first.
//
// Entries are read through 16384-byte buffers; a count that is missing means "no such list". Entries are
// found by their value names, so a count larger than the entries it numbers, or gaps between numbers, cost
// nothing. Used from one thread at a time (the thread that runs the command or the copy).
#pragma once
#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/scoped_handle.h"
#include "core/history_rules.h"

class CLog;

class CUtl {
 public:
  using UninstallOemInfFn = BOOL(WINAPI*)(PCSTR infFileName, DWORD flags, PVOID reserved);

  // log: the run's log (not owned). defaultKey: the history key used when a call names none (the
  // installing history). wow64: file entries are recorded the 64-bit way (upper case, SYSWOW64). Loads
  // Setupapi.dll and takes SetupUninstallOEMInfA from it; gathers the folders that removal never takes
  // (Windows, system, temporary, program and profile folders, the shell folders).
  CUtl(CLog& log, const char* defaultKey, bool wow64);
  ~CUtl();
  CUtl(const CUtl&) = delete;
  CUtl& operator=(const CUtl&) = delete;

  // Appends entry to the list of kind (0..5) in key (null or empty: the default key), creating the key.
  // False, with nothing written, for a kind outside 0..5, an entry of 16384 characters or more (it cannot
  // be read back whole, and a cut path names something else), or a key that cannot be created.
  bool AddHistory(const char* entry, int kind, const char* key = nullptr);
  // For callers that record many entries in a row from one thread (the copy engine): the history key opened
  // (created when needed) for AddHistoryToKey, or null; the caller closes it. key null or empty: the default.
  HKEY OpenHistoryKey(const char* key);
  // AddHistory into a history key the caller holds open: the same rules. 0, or the Windows error of the
  // failing call (ERROR_KEY_DELETED when the key was deleted meanwhile; 87 for a refused entry).
  LONG AddHistoryToKey(HKEY key, const char* entry, int kind);
  // Appends every readable entry of from to to (kinds in the order values, keys, files, directories,
  // destination directories, shortcuts; numbers upwards), then deletes from with its subkeys and its parents
  // that became empty. Nothing happens when from and to are the same key. Always true.
  bool MoveHistory(const char* from, const char* to);
  // Removes what the history in key lists: values, keys, files, destination directories, directories,
  // shortcuts, each from its highest number down. With deleteOwnProgram the running program's file goes
  // too (scheduled for deletion at restart when it cannot be deleted now). The history key stays. False
  // for an empty key or when the program's path cannot be read.
  bool Uninstall(const char* key, bool deleteOwnProgram);

  // One kind each; true when the list's count could be read.
  bool RemoveValues(const char* key);
  bool RemoveKeys(const char* key);
  bool RemoveFiles(const char* key);
  bool RemoveDirs(const char* key);
  bool RemoveDestDirs(const char* key);
  bool RemoveShortcuts(const char* key);

  // Calls visit(number, entry) for every readable entry of kind in key, numbers downwards (or upwards);
  // false when the key or its count cannot be read.
  template <class F>
  bool ForEachEntry(const char* key, int kind, bool upwards, F&& visit);

  // True when removing the tree at path could take something that is not the product's (a drive root, a
  // relative path, or a protected folder or one above it).
  bool IsProtectedTree(const char* path) const;
  const std::vector<std::string>& ProtectedDirs() const { return protected_; }

  const char* DefaultKey() const { return defaultKey_; }
  bool Wow64() const { return wow64_; }
  bool HaveUninstallOemInf() const { return uninstallOemInf_ != nullptr; }
  // Replaces the SetupAPI entry point (null: as on a system without it). For tests.
  void SetUninstallOemInf(UninstallOemInfFn fn) { uninstallOemInf_ = fn; }

 private:
  using Visitor = bool (*)(void* context, uint32_t number, const char* entry);
  bool VisitEntries(const char* key, int kind, bool upwards, Visitor visit, void* context);
  const char* KeyOrDefault(const char* key) const;
  void GatherProtectedDirs();

  CLog& log_;
  char defaultKey_[MAX_PATH] = {};
  bool wow64_;
  base::ScopedModule setupapi_;
  UninstallOemInfFn uninstallOemInf_ = nullptr;
  std::vector<std::string> protected_;
};

template <class F>
bool CUtl::ForEachEntry(const char* key, int kind, bool upwards, F&& visit) {
  return VisitEntries(
      key, kind, upwards,
      [](void* c, uint32_t n, const char* e) { return (*static_cast<std::remove_reference_t<F>*>(c))(n, e); },
      &visit);
}
