/*
 * Builds and works through a list of file copies read from registry records, and performs single
 * file and folder copies, creations and deletions. ReadCopyRecord expands one record into entries
 * through AddFile or AddDirectory, and Append keeps list_ and attributes_ in step, one slot each
 * per entry. CopyItem and CopyOneFile meet in Copy, which retries failed copies after clearing
 * attributes or creating folders, then hands files in use to ReplaceFile. Created folders and
 * copied files reach the history through Record, which opens one writer on first use and reuses it
 * for the object's lifetime. Deletion falls back to moving a file aside and deleting it at
 * restart.
 */
#include "install/copy_file.h"

#include <cstring>
#include <new>
#include <string>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/copy_rules.h"
#include "core/history_rules.h"
#include "core/os_version.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "system/sysutil.h"

namespace {

// MAX_PATH bounds every path buffer here, so a path holds at most 259 characters plus its
// terminator.
constexpr size_t kPath = MAX_PATH;
// The description is read into this larger buffer and then cut to fit the entry's MAX_PATH field
// by bounded::Copy.
constexpr size_t kDescription = 16384;

// A REG_SZ value of the open key into out[size]; empty when it is missing, of another type, or does not fit
// with its terminator.
void ReadText(HKEY key, const char* name, char* out, size_t size) {
  out[0] = 0;
  DWORD type = 0, bytes = static_cast<DWORD>(size);
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    out[0] = 0;
    return;
  }
  // The byte count includes any stored terminator. With size 260, a 259-character value stored
  // with its terminator gives bytes 260, and out[259] is already 0, so it is kept; a 260-character
  // value without one is cleared rather than left unterminated.
  if (bytes < size) {
    out[bytes] = 0;
  } else if (out[size - 1] != 0) {
    out[0] = 0;
  }
}

DWORD ReadNumber(HKEY key, const char* name) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    // A missing value or one of another type reads as 0, which ReadCopyRecord treats as off.
    return 0;
  }
  return value;
}

bool TempDir(char* out) {
  DWORD n = GetTempPathA(kPath, out);
  // GetTempPathA returns the needed length when the buffer is too small, so n >= kPath means the
  // path did not fit.
  return n > 0 && n < kPath;
}

bool IsWindows9x() {
  int type = 0, family = 0;
  // When GetOsType fails, the system is not treated as Windows 9x, so the wininit.ini route is not
  // taken.
  return GetOsType(&type, &family) && family == OS_FAMILY_WIN9X;
}

// The short form of path into out[kPath], or the path itself when there is none.
void ShortPath(const char* path, char* out) {
  DWORD n = GetShortPathNameA(path, out, kPath);
  // Without a short form, for example for a path that does not exist, the long path is used as it
  // stands.
  if (n == 0 || n >= kPath) bounded::Copy(out, kPath, path);
}

// Copy of path with one trailing backslash removed; false when it does not fit.
bool Normalised(const char* path, char* out) {
  if (!path || !bounded::Fits(path, kPath)) return false;
  bounded::Copy(out, kPath, path);
  copy_rules::StripTrailingBackslash(out);
  return true;
}

}  // namespace

CCopyFile::CCopyFile(CLog& log, CUtl* history, const char* historyKey) : log_(log), history_(history) {
  // A null historyKey is stored as an empty string.
  bounded::Copy(historyKey_, historyKey ? historyKey : "");
}

void CCopyFile::Record(const char* path, int kind) {
  if (!history_) return;
  // The writer is made on the first record and kept. If allocation fails, writer_ stays null and
  // this record is dropped; the next call tries again.
  if (!writer_) writer_.reset(new (std::nothrow) CUtl::Writer(*history_, historyKey_));
  if (writer_) writer_->Add(path, kind);
}

// ---- The list ----------------------------------------------------------------------------------------------

bool CCopyFile::LoadCopyInfo(const char* key) {
  base::ScopedKey k;
  if (!key || !key[0] || RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, k.receive()) != ERROR_SUCCESS)
    return false;
  // key_ changes only after the key has opened, so a failed load leaves the last loaded key in
  // place.
  bounded::Copy(key_, key);
  for (DWORD i = 0;; ++i) {
    char name[kPath + 1];
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(k.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A subkey name longer than the buffer fails with an error other than ERROR_NO_MORE_ITEMS and
    // is skipped, and enumeration goes on with the next index.
    if (rc != ERROR_SUCCESS) continue;
    char sub[2 * kPath + 2];
    if (copy_rules::JoinPath(key, name, sub, sizeof sub)) ReadCopyRecord(sub);
  }
  return true;
}

bool CCopyFile::ReadCopyRecord(const char* subkeyPath) {
  base::ScopedKey k;
  if (!subkeyPath || RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkeyPath, 0, KEY_READ, k.receive()) != ERROR_SUCCESS)
    return false;
  char source[kPath], destination[kPath];
  std::string description(kDescription, '\0');
  ReadText(k.get(), "Src", source, sizeof source);
  ReadText(k.get(), "Dest", destination, sizeof destination);
  ReadText(k.get(), "Description", &description[0], kDescription);
  bool recurse = ReadNumber(k.get(), "CopySubDir") != 0;
  bool record = ReadNumber(k.get(), "Delete") != 0;
  // The source must exist. Its attributes decide between a folder expansion and a single entry.
  DWORD attributes = source[0] ? GetFileAttributesA(source) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Without a destination the files would land in the root of the current drive.
  if (!destination[0]) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return AddDirectory(source, destination, description.c_str(), recurse, record);
  return AddFile(source, destination, description.c_str(), record);
}

bool CCopyFile::AddFile(const char* source, const char* destination, const char* description, bool record) {
  return Append(source, destination, description, record, INVALID_FILE_ATTRIBUTES);
}

bool CCopyFile::Append(const char* source, const char* destination, const char* description, bool record,
                       DWORD attributes) {
  if (!source || !destination || !source[0] || !destination[0]) return false;
  if (!bounded::Fits(source, kPath) || !bounded::Fits(destination, kPath)) return false;
  FILE_ENTRY entry;
  memset(&entry, 0, sizeof entry);
  bounded::Copy(entry.source, source);
  bounded::Copy(entry.destination, destination);
  bounded::Copy(entry.description, description ? description : "");
  entry.record = record ? 1 : 0;
  list_.push_back(entry);
  // attributes_ gets its slot in the same step as list_, so CopyItem can index both with one i.
  attributes_.push_back(attributes);
  return true;
}

bool CCopyFile::AddDirectory(const char* sourceDir, const char* destDir, const char* description, bool recurse,
                             bool record) {
  char source[kPath], dest[kPath], pattern[kPath];
  // One trailing backslash is removed from each side so JoinPath adds exactly one separator.
  if (!Normalised(sourceDir, source) || !Normalised(destDir, dest) || !source[0] || !dest[0]) return false;
  if (!copy_rules::JoinPath(source, "*.*", pattern, sizeof pattern)) return false;
  WIN32_FIND_DATAA fd;
  base::ScopedFind find(FindFirstFileA(pattern, &fd));
  if (!find) return false;
  do {
    if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
    char from[kPath], to[kPath];
    // A name whose joined path would not fit is left out rather than cut.
    if (!copy_rules::JoinPath(source, fd.cFileName, from, sizeof from) ||
        !copy_rules::JoinPath(dest, fd.cFileName, to, sizeof to)) {
      continue;
    }
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A subfolder that cannot be listed adds nothing, and its siblings are still listed.
      if (recurse) AddDirectory(from, to, description, recurse, record);
    } else {
      Append(from, to, description, record, fd.dwFileAttributes);
    }
  } while (FindNextFileA(find.get(), &fd));
  return true;
}

bool CCopyFile::CopyItem(size_t i) {
  if (i >= list_.size()) return false;
  FILE_ENTRY& e = list_[i];
  // The listing's attributes let Copy skip a GetFileAttributesA call for plain files.
  CopyResult r = Copy(e.source, e.destination, e.record != 0, attributes_[i]);
  // Only a file this run wrote is marked: the same-file case must never be deleted as a copy.
  if (r == kCopied) e.done = 1;
  return r != kCopyFailed;
}

bool CCopyFile::DeleteItem(size_t i) {
  if (i >= list_.size()) return false;
  return DeleteOneFile(list_[i].destination);
}

bool CCopyFile::CopyAll(const char* key) {
  if (!LoadCopyInfo(key)) {
    log_.Write("Copy file Initial fail!!");
    return false;
  }
  // Each entry is tried whatever the previous one returned, and CopyAll reports success once the
  // list was loaded.
  for (size_t i = 0; i < list_.size(); ++i) CopyItem(i);
  return true;
}

// ---- Copying -----------------------------------------------------------------------------------------------

bool CCopyFile::CopyOneFile(const char* source, const char* destination, bool record) {
  return CopyOneFileResult(source, destination, record) != kCopyFailed;
}

CCopyFile::CopyResult CCopyFile::CopyOneFileResult(const char* source, const char* destination, bool record) {
  return Copy(source, destination, record, INVALID_FILE_ATTRIBUTES);
}

CCopyFile::CopyResult CCopyFile::Copy(const char* source, const char* destination, bool record,
                                      DWORD sourceAttributes) {
  if (!source || !destination || !source[0] || !destination[0]) return kCopyFailed;
  if (!bounded::Fits(source, kPath) || !bounded::Fits(destination, kPath)) return kCopyFailed;
  // The same-file check comes before CopyFileA, so a file is never copied onto itself and
  // kSameFile is reported instead of kCopied.
  if (copy_rules::SamePath(source, destination)) return kSameFile;
  if (!CopyFileA(source, destination, FALSE)) {
    DWORD error = GetLastError();
    // A read-only destination refuses the overwrite. Its attributes are reset so the retry below
    // can write it.
    if (error == ERROR_ACCESS_DENIED) {
      SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
    } else if (error == ERROR_PATH_NOT_FOUND) {
      char dir[kPath];
      // Missing parent folders are created, and entered in the history with record, before the
      // retry.
      if (!copy_rules::ParentDir(destination, dir, sizeof dir) || !CreateDirectories(dir, record)) return kCopyFailed;
    }
    // Any other error gets one plain retry, then ReplaceFile for a destination that is in use.
    if (!CopyFileA(source, destination, FALSE) && !ReplaceFile(source, destination)) return kCopyFailed;
  }
  if (record) Record(destination, history::kFile);
  // Attributes the copy took over from the source (read-only from a CD, hidden, system) are cleared. The
  // archive bit CopyFile sets is left alone, so a destination without other attributes costs no call at all
  // when the folder listing told the source's attributes, and only a look otherwise (setting attributes
  // costs several times more than reading them, per file of a long list).
  const DWORD keep = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
  // A source with only ARCHIVE or NORMAL needs no call at all. A read-only source, for example, is
  // not within keep, so the destination is read, shows READONLY and is reset to NORMAL.
  DWORD attributes = sourceAttributes != INVALID_FILE_ATTRIBUTES && !(sourceAttributes & ~keep)
                         ? sourceAttributes
                         : GetFileAttributesA(destination);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & ~keep) != 0)
    SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
  return kCopied;
}

bool CCopyFile::ReplaceFile(const char* source, const char* destination) {
  if (!source || !destination || !source[0] || !destination[0]) return false;
  char temp[kPath + 1];
  bool haveTemp = TempDir(temp);
  char prefix[8];
  copy_rules::TempPrefix(destination, prefix, sizeof prefix);
  // Windows NT: the old file moves aside, the new one takes its place, the old one goes at restart.
  char aside[kPath];
  // GetTempFileNameA with 0 creates an empty file under a unique name, which the move below
  // replaces.
  if (haveTemp && GetTempFileNameA(temp, prefix, 0, aside)) {
    if (dyn::MoveFileExA(destination, aside, MOVEFILE_REPLACE_EXISTING)) {
      if (CopyFileA(source, destination, FALSE)) {
        // The displaced original stays in the temporary folder until the restart deletes it.
        dyn::MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return true;
      }
      // The copy failed after the move, so the original goes back to its place.
      dyn::MoveFileExA(aside, destination, MOVEFILE_REPLACE_EXISTING);
    } else {
      DeleteFileA(aside);  // the empty file that made the name unique
    }
  }
  // Windows 9x: the new file waits under a temporary name; wininit.ini renames it at restart.
  if (!haveTemp || !IsWindows9x()) return false;
  char staged[kPath] = {};
  bool copied = false;
  UINT seed = GetTickCount();
  for (UINT attempt = 0; attempt < 64 && !copied; ++attempt) {
    // Each attempt uses a different low 16-bit value, forced odd so it is never zero.
    UINT unique = ((seed + attempt * 7919u) & 0xFFFFu) | 1u;  // non-zero: the name only, no file made
    if (!GetTempFileNameA(temp, prefix, unique, staged)) return false;
    copied = CopyFileA(source, staged, TRUE) != FALSE;
    // ERROR_FILE_EXISTS means the name is taken and the next value is tried; any other failure
    // ends the attempt.
    if (!copied && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (!copied) return false;
  char shortStaged[kPath], shortDest[kPath];
  ShortPath(staged, shortStaged);
  ShortPath(destination, shortDest);
  // When copy_rules::WininitRenameEntry refuses the pair, the staged copy is removed so nothing is
  // left behind unused.
  if (!copy_rules::WininitRenameEntry(shortDest, shortStaged)) {
    DeleteFileA(staged);
    return false;
  }
  // The entry is written with short names, the destination as key and the staged file as value,
  // under the rename section.
  WritePrivateProfileStringA("rename", shortDest, shortStaged, "wininit.ini");
  return true;
}

bool CCopyFile::CreateDirectories(const char* path, bool record) {
  if (!path || !path[0] || !bounded::Fits(path, kPath)) return false;
  std::string withSlash = std::string(path) + "\\";
  size_t ends[kPath];
  // Each ends[i] is a length into withSlash, so each level is a prefix of the path with a closing
  // backslash.
  size_t levels = copy_rules::DirectoryLevels(path, ends, kPath);
  for (size_t i = 0; i < levels; ++i) {
    std::string level = withSlash.substr(0, ends[i]);
    if (CreateDirectoryA(level.c_str(), nullptr)) {
      if (record) {
        level.pop_back();  // recorded without the closing backslash
        Record(level.c_str(), history::kDir);
      }
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}

bool CCopyFile::CopyDirectory(const char* source, const char* destination, bool recurse, bool record) {
  if (!CreateDirectories(destination, record)) return false;
  char from[kPath], to[kPath], pattern[kPath];
  // Once the destination exists the result is true, even when the source cannot be listed or a
  // child copy fails.
  if (!Normalised(source, from) || !Normalised(destination, to)) return true;
  if (!copy_rules::JoinPath(from, "*.*", pattern, sizeof pattern)) return true;
  WIN32_FIND_DATAA fd;
  base::ScopedFind find(FindFirstFileA(pattern, &fd));
  if (!find) return true;
  do {
    if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
    char a[kPath], b[kPath];
    if (!copy_rules::JoinPath(from, fd.cFileName, a, sizeof a) || !copy_rules::JoinPath(to, fd.cFileName, b, sizeof b))
      continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (recurse) CopyDirectory(a, b, recurse, record);
    } else {
      CopyOneFile(a, b, record);
    }
  } while (FindNextFileA(find.get(), &fd));
  return true;
}

// ---- Deleting ----------------------------------------------------------------------------------------------

bool CCopyFile::DeleteOneFile(const char* path) {
  char file[kPath];
  // copy_rules::TrimPath removes blanks and double quotes at both ends. An empty result is refused
  // rather than passed to DeleteFileA.
  if (!copy_rules::TrimPath(path, file, sizeof file) || !file[0]) return false;
  DWORD attributes = GetFileAttributesA(file);
  // A folder is never taken for a file (it would be moved away whole).
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // The read-only bit is cleared first, because DeleteFileA refuses read-only files.
  SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(file)) return true;
  // A file already gone counts as deleted.
  if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
  // Any other failure, such as a file in use, leads to deletion at restart.
  return DeleteAfterReboot(file);
}

bool CCopyFile::DeleteAfterReboot(const char* path) {
  if (!path || !path[0]) return false;
  char temp[kPath + 1], aside[kPath], prefix[8];
  if (!TempDir(temp)) return false;
  copy_rules::TempPrefix(path, prefix, sizeof prefix);
  if (!GetTempFileNameA(temp, prefix, 0, aside)) return false;
  // The empty placeholder from GetTempFileNameA is removed when the move fails.
  if (!dyn::MoveFileExA(path, aside, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(aside);
    return false;
  }
  return dyn::MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool CCopyFile::DeleteDirectory(const char* path, bool recurse) {
  if (!path || !path[0]) return false;
  char dir[kPath];
  if (!Normalised(path, dir) || !dir[0]) return false;
  if (recurse) {
    char pattern[kPath];
    if (copy_rules::JoinPath(dir, "*.*", pattern, sizeof pattern)) {
      WIN32_FIND_DATAA fd;
      base::ScopedFind find(FindFirstFileA(pattern, &fd));
      if (find) {
        do {
          if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
          char entry[kPath];
          if (!copy_rules::JoinPath(dir, fd.cFileName, entry, sizeof entry)) continue;
          if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link to another folder is removed as a link; what it points to stays.
            if (!RemoveDirectoryA(entry) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
              DeleteDirectory(entry, true);
          } else {
            DeleteOneFile(entry);
          }
        } while (FindNextFileA(find.get(), &fd));
      }
    }
  }
  // Parents are tried only after a recursive delete that removed dir.
  if (RemoveDirectoryA(dir) && recurse) {
    char parent[kPath];
    bounded::Copy(parent, dir);
    char up[kPath];
    // The walk upward ends when ParentDir fails or returns fewer than 4 characters. A parent that
    // is not empty is simply not removed, and the walk still goes on to the next one up.
    while (copy_rules::ParentDir(parent, up, sizeof up) && strlen(up) >= 4) {
      RemoveDirectoryA(up);
      bounded::Copy(parent, up);
    }
  }
  // The result does not depend on whether anything was removed.
  return true;
}
