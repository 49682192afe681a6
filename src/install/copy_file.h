// CCopyFile: the file copy engine. Expands the copy records under a registry key (written by the item set
// under the installing key) into a flat list of files, copies them one by one, creates missing folders
// level by level, records the copied files and the created folders in the install history (CUtl), and
// replaces files in use after the next restart: on Windows NT by moving the old file aside and deleting it
// at restart, on Windows 9x through the rename section of wininit.ini. The same file and folder operations
// serve the copy and delete commands and the uninstall record.
//
// Single files that cannot be copied or deleted do not stop a list and are not logged. Paths are at most
// 259 characters; a path that would not fit is refused, never cut.
#pragma once
#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "install/uninstall_record.h"

class CLog;

// One file to copy.
struct FILE_ENTRY {
  char source[MAX_PATH];       // full source path
  char destination[MAX_PATH];  // full destination path
  char description[MAX_PATH];  // text shown while copying (cut to fit)
  DWORD done;                  // 0; 1 once CopyItem has written the destination
  DWORD record;                // 1: the copied file and the folders created for it go into the history
};

class CCopyFile {
 public:
  // How CopyOneFile ended.
  enum CopyResult { kCopyFailed = 0, kCopied = 1, kSameFile = 2 };

  // log: the run's log (not owned). history: where copied files and created folders are recorded (not
  // owned; null: nowhere). historyKey: the history key to record into (null or empty: the history's
  // default key).
  explicit CCopyFile(CLog& log, CUtl* history = nullptr, const char* historyKey = nullptr);
  CCopyFile(const CCopyFile&) = delete;
  CCopyFile& operator=(const CCopyFile&) = delete;

  // Reads every copy record (subkey) of key under HKEY_LOCAL_MACHINE into the list, appending; false when
  // the key cannot be opened for reading.
  bool LoadCopyInfo(const char* key);
  // Appends the files of one copy record (a subkey path under HKEY_LOCAL_MACHINE). A record whose source
  // does not exist, or whose destination is empty or unreadable, adds nothing. True when it added files.
  bool ReadCopyRecord(const char* subkeyPath);
  // Appends one entry; false when a path is empty or does not fit.
  bool AddFile(const char* source, const char* destination, const char* description, bool record);
  // Appends one entry per file of the source folder (and of its subfolders with recurse), with the same
  // relative path under the destination folder. False when the folder cannot be listed.
  bool AddDirectory(const char* sourceDir, const char* destDir, const char* description, bool recurse,
                    bool record);
  // CopyOneFile of entry i; marks it done when the destination was written.
  bool CopyItem(size_t i);
  // DeleteOneFile of entry i's destination.
  bool DeleteItem(size_t i);
  // LoadCopyInfo (logging "Copy file Initial fail!!" when the key cannot be opened), then CopyItem for every
  // entry. Silent installs use it.
  bool CopyAll(const char* key);

  // Copies source over destination (read-only destinations included; missing folders created; a file in use
  // replaced after restart). True when copied, or when both name the same file (then nothing is copied).
  // With record the destination, and the folders created for it, enter the history.
  bool CopyOneFile(const char* source, const char* destination, bool record);
  // The same, telling apart a copy from the same-file case.
  CopyResult CopyOneFileResult(const char* source, const char* destination, bool record);
  // Creates destination (levels as CreateDirectories) and copies every file of source into it, subfolders
  // too with recurse. True when the destination folder exists or was created.
  bool CopyDirectory(const char* source, const char* destination, bool recurse, bool record);
  // Creates every missing level of path (never the drive root); each level created enters the history with
  // record. False for an empty path or when a level cannot be created.
  bool CreateDirectories(const char* path, bool record);

  // Deletes a file (blanks and double quotes at both ends ignored; read-only files too). True when it is
  // gone, was missing, or is scheduled for deletion at restart.
  static bool DeleteOneFile(const char* path);
  // Removes a folder (one trailing backslash ignored): with recurse, its content first and afterwards the
  // parents that became empty (up to a parent shorter than 4 characters); without, only when it is empty.
  // True for a non-empty path.
  static bool DeleteDirectory(const char* path, bool recurse);
  // Moves the file to a new name in the temporary folder and schedules that for deletion at restart; true
  // when both moves succeeded.
  static bool DeleteAfterReboot(const char* path);
  // Copies source over a destination that is in use: the Windows NT way (old file aside, new file in
  // place, old file deleted at restart), else on Windows 9x through the rename section of wininit.ini.
  // True when the new file is in place, or (Windows 9x) staged for the rename at restart.
  static bool ReplaceFile(const char* source, const char* destination);

  size_t GetCount() const { return list_.size(); }
  const FILE_ENTRY& Entry(size_t i) const { return list_[i]; }
  // The key the list was last loaded from.
  const char* Key() const { return key_; }
  // Bytes the list holds (entries, the sources' attributes, and reserve).
  size_t ListBytes() const { return list_.capacity() * sizeof(FILE_ENTRY) + attributes_.capacity() * sizeof(DWORD); }

 private:
  void Record(const char* path, int kind);
  // AddFile with the source's attributes when the folder listing gave them (INVALID_FILE_ATTRIBUTES: unknown).
  bool Append(const char* source, const char* destination, const char* description, bool record, DWORD attributes);
  // CopyOneFileResult; sourceAttributes (when known) tells whether the copy took over attributes to clear.
  CopyResult Copy(const char* source, const char* destination, bool record, DWORD sourceAttributes);

  CLog& log_;
  CUtl* history_;
  std::unique_ptr<CUtl::Writer> writer_;  // the records of this object's copies
  char historyKey_[MAX_PATH] = {};
  char key_[MAX_PATH] = {};
  std::vector<FILE_ENTRY> list_;
  std::vector<DWORD> attributes_;  // per entry: the source's attributes from the folder listing, if known
};
