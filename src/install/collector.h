// CCollector: the target search on the source media. An item names a component folder and a class; the
// search looks in that folder and in a list of subfolders per Windows version (the data file's "<OS>_DIR"
// section first, then the built-in names), with and without the language folder, for a setup.exe or an
// INF file of the class, and describes the first hit in a target record.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

class CEnvironment;
class CInfInfo;

// What the search found.
struct TARGET_INFO {
  char path[1024];       // the found file, upper-cased, the source folder written as $SRC_DIR$
  char directory[1024];  // the found path as found, up to (without) its last "\"
  char name[256];        // first driver name of a printer or image INF; else empty
  int type;              // CCollector::Type
};

class CCollector {
 public:
  static constexpr size_t kPath = 1024;
  // Kinds of FindFile.
  enum Kind { kKindNone = 0, kKindInf = 1, kKindSetup = 2 };
  // Types of a target.
  enum Type { kTypeNoClass = 0, kTypePrinter = 3, kTypeImage = 4, kTypeOtherInf = 5, kTypeSetup = 6 };

  // env: the environment (data file, source folder, log); not owned.
  explicit CCollector(CEnvironment& env);

  // Searches dir, then its subfolders in the search order for osDefine (may be empty), langDir (may be
  // empty) and the Windows version osCode (0: the running system, with its 64-bit state) with is64Bit.
  // True when a target was found (target filled); a search that finds nothing leaves target as it was.
  bool FindTarget(const char* dir, const char* cls, const char* langDir, const char* osDefine, TARGET_INFO* target,
                  int osCode = 0, bool is64Bit = false);
  // True when dir itself holds a target of the class.
  bool SearchTarget(const char* dir, const char* cls, TARGET_INFO* target);
  // The target file of dir: "<dir>\setup.exe" (kind 2) or the first INF of the class (kind 1; any INF
  // without a class). 0 on success; 87 bad arguments, 2 nothing found, 122 the path does not fit in
  // size, 1 a fault.
  DWORD FindFile(const char* dir, const char* cls, char* out, size_t size, int* kind);
  // Type of an INF: 3 Printer, 4 Image (the first driver name into name[size]), 5 another class, 0 none.
  int GetInfInfo(const char* infPath, char* name, size_t size);
  // The folder names tried after dir itself for osDefine and the Windows version (as FindTarget).
  std::vector<std::string> DirectoryNames(const char* osDefine, int osCode, bool is64Bit);

  // The file can be opened for reading.
  static bool IsExist(const char* path);
  // GetFileAttributesEx reports a folder.
  static bool IsDirectory(const char* path);

 private:
  // The entries of one folder, read once: a search asks a folder's listing instead of asking the file
  // system once per name it tries.
  struct FolderEntry {
    std::string name;
    bool folder;
  };
  using Listing = std::vector<FolderEntry>;
  // Lists dir; false when it cannot be listed.
  static bool ListFolder(const std::string& dir, Listing* out);
  static bool Listed(const Listing& listing, const std::string& name, bool folder);
  // SearchTarget on a folder whose listing is known (null: asks the file system).
  bool SearchTargetIn(const char* dir, const char* cls, TARGET_INFO* target, const Listing* listing);
  bool FindTargetUnguarded(const char* dir, const char* cls, const char* langDir, const char* osDefine,
                           TARGET_INFO* target, int osCode, bool is64Bit, std::vector<std::string>* names);
  // read (may be null): with a class, the INF read for its class (the chosen one's, on success).
  DWORD FindFileUnguarded(const char* dir, const char* cls, char* out, size_t size, int* kind, CInfInfo* read,
                          const Listing* listing = nullptr);
  // Type of an INF that was read: 3, 4 (its first driver name into name[size]), 5 or 0.
  static int TypeOf(const CInfInfo& inf, char* name, size_t size);

  CEnvironment& m_env;
};
