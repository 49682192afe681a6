/*
 * Names, numbers and checks the entries of the install history's six lists; each kind indexes the
 * parallel kCountNames and kPrefixes tables. Entry names are built as prefix plus decimal number
 * and parsed back strictly, so each number has one name. Registry entries are split in place into
 * root, key path and value name, with RootOf matching the root against RegRootName
 * case-insensitively. File paths are rewritten for 64-bit systems and INF files recognised.
 * IsProtectedTree compares case-folded paths to decide whether a destination tree may be removed.
 */
#include "core/history_rules.h"

#include <cstring>
#include <string>

#include "core/bounded.h"
#include "core/copy_rules.h"
#include "core/profile_text.h"
#include "core/reg_line.h"

namespace history {

namespace {

// Indexed by Kind, in the enum's order.
const char* const kCountNames[kKinds] = {"NumOfFiles",  "NumOfDirs",      "NumOfKeys",
                                         "NumOfValues", "NumOfShortcuts", "NumOfDestDirs"};
const char* const kPrefixes[kKinds] = {"File", "Dir", "Key", "Value", "Shortcut", "DestDir"};

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The root whose name is text[0, n) without regard to case, or REG_ROOT_NONE.
int RootOf(const char* text, size_t n) {
  for (int r = REG_ROOT_CLASSES_ROOT; r <= REG_ROOT_DYN_DATA; ++r) {
    const char* name = RegRootName(r);
    // Lengths must match first, so a prefix of a root name never matches; only text is upper-cased
    // before comparing.
    if (name && strlen(name) == n) {
      size_t i = 0;
      while (i < n && AsciiUpper(text[i]) == name[i]) ++i;
      if (i == n) return r;
    }
  }
  return REG_ROOT_NONE;
}

// Normalised comparison copy: upper-cased, one trailing backslash removed.
std::string Folded(const char* path) {
  std::string s;
  profile_text::FoldCase(path, s);
  // size > 1 keeps a lone "\" as it is.
  if (s.size() > 1 && s.back() == '\\') s.pop_back();
  return s;
}

}  // namespace

const int kMoveOrder[kKinds] = {kValue, kKey, kFile, kDir, kDestDir, kShortcut};
const int kUninstallOrder[kKinds] = {kValue, kKey, kFile, kDestDir, kDir, kShortcut};

bool ValidKind(int kind) { return kind >= 0 && kind < kKinds; }

const char* CountName(int kind) { return ValidKind(kind) ? kCountNames[kind] : nullptr; }

const char* EntryPrefix(int kind) { return ValidKind(kind) ? kPrefixes[kind] : nullptr; }

bool EntryName(int kind, uint32_t n, char* out, size_t size) {
  if (!ValidKind(kind)) {
    if (size) out[0] = 0;
    return false;
  }
  // Cast to unsigned long so any 32-bit number prints with %lu: kKey and 7 give "Key7".
  bounded::Format(out, size, "%s%lu", kPrefixes[kind], static_cast<unsigned long>(n));
  return true;
}

bool ParseEntryName(int kind, const char* name, uint32_t* n) {
  if (!ValidKind(kind) || !name) return false;
  const char* prefix = kPrefixes[kind];
  size_t p = strlen(prefix);
  for (size_t i = 0; i < p; ++i)
    if (AsciiUpper(name[i]) != AsciiUpper(prefix[i])) return false;
  const char* digits = name + p;
  // Rejects an empty number and a leading zero, but allows "File0".
  if (!*digits || (digits[0] == '0' && digits[1])) return false;
  uint64_t value = 0;
  for (const char* d = digits; *d; ++d) {
    if (*d < '0' || *d > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*d - '0');
    // Checked after each digit, so the 64-bit value is rejected long before it could overflow.
    if (value > 0xFFFFFFFFull) return false;
  }
  if (n) *n = static_cast<uint32_t>(value);
  return true;
}

void Wow64FileEntry(char* path) {
  if (!path) return;
  profile_text::UpperCase(path);
  static const char kFrom[] = "\\SYSTEM32\\";
  static const char kTo[] = "\\SYSWOW64\\";
  const size_t n = sizeof kFrom - 1;
  // Walk whole characters so that a backslash that is the second byte of a two-byte character never starts
  // a match; the match itself is single-byte text.
  char* p = path;
  while (size_t len = profile_text::CharLen(p)) {
    if (len == 1 && strncmp(p, kFrom, n) == 0) {
      memcpy(p, kTo, n);
      // "\SYSTEM32\SYSTEM32\" has both parts replaced, because the next pass starts on the shared
      // backslash.
      p += n - 1;  // the closing backslash may open the next match
      continue;
    }
    p += len;
  }
}

bool SplitValueEntry(const char* entry, RegEntry* out) {
  *out = RegEntry();
  if (!entry) return false;
  const char* first = profile_text::FindChar(entry, '\\');
  const char* last = copy_rules::FindLastBackslash(entry);
  // With a single backslash there is no room for both a key path and a value name. For
  // "ROOT\a\b\v" the root is "ROOT", the key path "a\b" and the value "v".
  if (!first || first == last) return false;
  int root = RootOf(entry, static_cast<size_t>(first - entry));
  if (root == REG_ROOT_NONE) return false;
  // Catches adjacent backslashes such as "ROOT\\v", where the key path would be empty.
  if (last - first - 1 <= 0) return false;
  out->root = root;
  out->key = first + 1;
  out->keyLength = static_cast<size_t>(last - first - 1);
  out->value = last + 1;
  return true;
}

bool SplitKeyEntry(const char* entry, RegEntry* out) {
  *out = RegEntry();
  if (!entry) return false;
  const char* first = profile_text::FindChar(entry, '\\');
  if (!first || !first[1]) return false;
  int root = RootOf(entry, static_cast<size_t>(first - entry));
  // An unknown root falls back to local machine; the key path runs to the end of the entry.
  out->root = root == REG_ROOT_NONE ? REG_ROOT_LOCAL_MACHINE : root;
  out->key = first + 1;
  out->keyLength = strlen(first + 1);
  return true;
}

bool IsInfFile(const char* path) {
  const char* name = copy_rules::FileName(path);
  const char* dot = nullptr;
  for (const char* p = name; size_t n = profile_text::CharLen(p); p += n)
    if (n == 1 && *p == '.') dot = p;
  return dot && profile_text::EqualNoCase(dot + 1, "inf");
}

bool IsProtectedTree(const char* path, const char* const* protectedDirs, size_t count) {
  // A null path is treated as protected.
  if (!path) return true;
  std::string p = Folded(path);
  bool drive = p.size() >= 3 && p[1] == ':' && p[2] == '\\';
  bool unc = p.size() > 2 && p[0] == '\\' && p[1] == '\\';
  if (!drive && !unc) return true;
  if (drive && p.size() <= 3) return true;
  if (unc) {
    // "\\server\share" is the root of a share: at least one folder must follow it.
    size_t server = p.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : p.find('\\', server + 1);
    // "\\server\share" and "\\server\share\" are share roots and count as protected.
    if (share == std::string::npos || share + 1 >= p.size()) return true;
  }
  for (size_t i = 0; i < count; ++i) {
    // Null and empty protected entries are skipped.
    if (!protectedDirs || !protectedDirs[i] || !protectedDirs[i][0]) continue;
    std::string d = Folded(protectedDirs[i]);
    if (d == p) return true;
    // The path lies above a protected folder: "C:\PROG" above "C:\PROG\COMMON" is protected, while
    // "C:\PROG\X" is not caught by this test.
    if (d.size() > p.size() && d.compare(0, p.size(), p) == 0 && d[p.size()] == '\\') return true;
  }
  return false;
}

}  // namespace history
