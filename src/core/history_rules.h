// Text rules of the install history: the six counted lists and their value names, the 64-bit rewrite of
// file entries, the split of key and value entries into root, key path and value name, INF files, and the
// folders a destination-tree entry may never remove. Windows-free; the entries come from the registry,
// where other programs (the installer modules) write into the same lists.
#pragma once
#include <cstddef>
#include <cstdint>

namespace history {

// The lists of a history key, by kind.
enum Kind : int {
  kFile = 0,      // "NumOfFiles" / "File%u": a copied file
  kDir = 1,       // "NumOfDirs" / "Dir%u": a created directory
  kKey = 2,       // "NumOfKeys" / "Key%u": root name "\" key path
  kValue = 3,     // "NumOfValues" / "Value%u": root name "\" key path "\" value name
  kShortcut = 4,  // "NumOfShortcuts" / "Shortcut%u": a shortcut file
  kDestDir = 5,   // "NumOfDestDirs" / "DestDir%u": a directory whose whole tree belongs to the product
};
constexpr int kKinds = 6;
// Entries are at most 16383 characters (read through 16384-byte buffers).
constexpr size_t kEntrySize = 16384;

bool ValidKind(int kind);
// "NumOfFiles" and so on; null for a kind outside 0..5.
const char* CountName(int kind);
// "File", "Dir", "Key", "Value", "Shortcut", "DestDir"; null for a kind outside 0..5.
const char* EntryPrefix(int kind);
// The value name of entry n ("File%u") into out[size]; false for a kind outside 0..5.
bool EntryName(int kind, uint32_t n, char* out, size_t size);
// The number of an entry value name of kind: the prefix (without regard to case) followed by a decimal
// number without sign or leading zero that fits 32 bits ("File0", "file12"; not "File01", "File", "File-1").
bool ParseEntryName(int kind, const char* name, uint32_t* n);

// The order in which a history is moved to another key: values, keys, files, directories, destination
// directories, shortcuts.
extern const int kMoveOrder[kKinds];
// The order of removal: values, keys, files, destination directories, directories, shortcuts.
extern const int kUninstallOrder[kKinds];

// File entries on 64-bit Windows: the path upper-cased (single-byte characters) and every "\SYSTEM32\"
// replaced by "\SYSWOW64\", in place.
void Wow64FileEntry(char* path);

// A registry entry split into its parts; key and value point into the entry.
struct RegEntry {
  int root = -1;              // RegRootId of core/reg_line.h
  const char* key = nullptr;  // key path, keyLength bytes (not terminated inside the entry)
  size_t keyLength = 0;
  const char* value = nullptr;  // value name (to the end of the entry); value entries only
};
// A value entry: split at its first "\" (root name) and its last "\" (value name), the middle being the
// key path. False when first and last "\" are the same, the key path is empty, or the root name (compared
// without regard to case) is none of the seven predefined roots.
bool SplitValueEntry(const char* entry, RegEntry* out);
// A key entry: the root name is the text before the first "\" (a name that is none of the seven means
// HKEY_LOCAL_MACHINE) and the key path the rest. False when there is no "\" or the key path is empty.
bool SplitKeyEntry(const char* entry, RegEntry* out);

// True when the file name of path has the extension "inf" (without regard to case).
bool IsInfFile(const char* path);

// True when removing the directory tree at path could take something that is not the product's: a path
// that is not absolute ("X:\..." or "\\server\share\..."), a drive root, or a path equal to (without
// regard to case, one trailing backslash ignored) or above one of the protected folders.
bool IsProtectedTree(const char* path, const char* const* protectedDirs, size_t count);

}  // namespace history
