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

#include <atomic>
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
  // A run of records into one history key from one thread, as the copy engine makes for its list: the key
  // stays open, and the count of each list is read once and then carried on, for as long as nothing else
  // records through this CUtl meanwhile (then the count is read again). Like AddHistory itself it relies on
  // one run writing a history at a time: no other program records into the key while a list is copied.
  class Writer {
   public:
    // key null or empty: the default key.
    Writer(CUtl& utl, const char* key);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // AddHistory's rules and result.
    bool Add(const char* entry, int kind);

   private:
    CUtl& utl_;
    char key_[MAX_PATH] = {};
    base::ScopedKey handle_;
    DWORD count_[history::kKinds] = {};
    bool known_[history::kKinds] = {};
    unsigned seen_ = 0;  // utl_'s record count after this writer's last record
  };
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
  // The history key opened (created when needed) for writing, or null.
  HKEY OpenHistoryKey(const char* key);
  // Writes entry as number count of kind and the count as count + 1 into the open key. 0 or the error.
  LONG WriteEntry(HKEY key, int kind, DWORD count, const char* entry);
  // The count of kind in the open key (0 when missing or of another type).
  static DWORD ReadCount(HKEY key, int kind);
  bool VisitEntries(const char* key, int kind, bool upwards, Visitor visit, void* context);
  const char* KeyOrDefault(const char* key) const;
  void GatherProtectedDirs();

  CLog& log_;
  char defaultKey_[MAX_PATH] = {};
  bool wow64_;
  base::ScopedModule setupapi_;
  UninstallOemInfFn uninstallOemInf_ = nullptr;
  std::vector<std::string> protected_;
  std::atomic<unsigned> records_{0};  // records written through this object (any thread)
};

template <class F>
bool CUtl::ForEachEntry(const char* key, int kind, bool upwards, F&& visit) {
  return VisitEntries(
      key, kind, upwards,
      [](void* c, uint32_t n, const char* e) { return (*static_cast<std::remove_reference_t<F>*>(c))(n, e); },
      &visit);
}
