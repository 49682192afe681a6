// Path rules of the file copy engine: the parts of a path, joining without cutting, the directory levels
// that are created one by one, the file line of the copy page, the prefix of temporary names, the rename
// lines of wininit.ini, the FILE / DIRECTORY lines of copy and delete sections, and the geometry of the
// percent progress bar. Windows-free; the paths come from the CD and the registry.
//
// Paths are in the system code page: a backslash is only a separator when it is a character of its own,
// never the second byte of a two-byte character (see profile_text::CharLen).
#pragma once
#include <cstddef>
#include <cstdint>

namespace copy_rules {

// Path buffers of the engine (MAX_PATH).
constexpr size_t kPathSize = 260;

// The last backslash that is a character of its own, or nullptr.
const char* FindLastBackslash(const char* path);
// The file name: the text after the last backslash (the whole path when it has none).
const char* FileName(const char* path);
// The text before the last backslash into out[size]. False (out empty) when there is no backslash or the
// directory does not fit.
bool ParentDir(const char* path, char* out, size_t size);
// Removes one trailing backslash (a character of its own) in place.
void StripTrailingBackslash(char* path);
// path without spaces, tabs and double quotes at both ends into out[size]. False (out empty) when the
// result does not fit: a path is never cut, a cut path names another file.
bool TrimPath(const char* path, char* out, size_t size);
// dir "\" name into out[size]. False (out empty) when it does not fit.
bool JoinPath(const char* dir, const char* name, char* out, size_t size);
// True when the two paths are the same text without regard to case (two-byte characters compared exactly).
bool SamePath(const char* a, const char* b);

// The directory levels that creating path needs, as lengths of prefixes of "<path>\": the text is searched
// for backslashes from its second character on; every prefix up to and including a backslash after the
// first one found is a level ("C:\a\b" gives "C:\a\" and "C:\a\b\"; the drive root is never a level).
// Empty levels (two backslashes in a row) are left out. Writes at most max lengths into ends and returns
// the number of levels; 0 for an empty path or one without any level.
size_t DirectoryLevels(const char* path, size_t* ends, size_t max);

// Prefix of a temporary file name: the first three characters of the file name of path (fewer when it is
// shorter; a two-byte character is never split) into out[size] (at least 7 bytes for three two-byte
// characters). An empty name gives "cvt".
void TempPrefix(const char* path, char* out, size_t size);

// The file line of the copy page: "<destDir>\...\<file name of path>" into out[size] (cut at the buffer).
void FileLine(const char* destDir, const char* path, char* out, size_t size);

// A configured format with one text: the first "%s" of format takes text, "%%" gives "%", and everything
// else (other '%' sequences included) is copied as it stands, so a configured text is never handed to printf.
// Cut at the buffer. A null or empty format gives the text alone.
void FormatWithText(const char* format, const char* text, char* out, size_t size);

// True when destination and temporary file can be written as the line "destination=temporary" of the rename
// section of wininit.ini and read back as the same pair: both non-empty and shorter than kPathSize, no
// '=' in the destination, no line break in either, the destination not starting with ';' or '['.
bool WininitRenameEntry(const char* destination, const char* temporary);

// One line of a copy or delete section (key and value as the profile reader split them).
struct COPY_LINE {
  enum Kind { kNone = 0, kFile = 1, kDirectory = 2 };
  int kind = kNone;
  char source[kPathSize] = {};       // copy: source; delete: the target
  char destination[kPathSize] = {};  // copy only
  bool recurse = true;               // DIRECTORY: third field of a copy line, second of a delete line
  bool record = true;                // copy: FILE third field, DIRECTORY fourth field
};
// The outcome of ParseCopyLine.
enum CopyLineStatus {
  kLineOk = 0,
  kLineIgnored = 1,    // a key other than FILE or DIRECTORY
  kLineNoPath = 2,     // a path field is empty
  kLineTooLong = 3,    // a path does not fit kPathSize
};
// A copy section line: FILE = source, destination[, record]; DIRECTORY = source, destination[, recurse[,
// record]]. A delete section line (forDelete): FILE = target; DIRECTORY = target[, recurse]. Keys are
// compared without regard to case; fields are split at commas; paths are trimmed of spaces, tabs and
// double quotes; flags are numbers (default 1, "0" turns them off).
CopyLineStatus ParseCopyLine(const char* key, const char* value, bool forDelete, COPY_LINE* out);

// Geometry of the percent progress bar for a client area width pixels wide: the filled width (cut to
// whole pixels) and the percentage shown (cut to a whole number). A position outside the range counts as
// the nearer end; an empty or reversed range shows 0 %.
struct PercentBar {
  int fillWidth;
  int percent;
};
PercentBar PercentBarLayout(int32_t position, int32_t minimum, int32_t maximum, int32_t width);

}  // namespace copy_rules
