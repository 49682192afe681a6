// CRegistry: every registry access of the installer, as static operations that take a key path, a value
// name and a root key and answer with a Windows error code (0 success). Value data goes through 4096-byte
// buffers, key and value names through 260-byte buffers. setup.exe exports the class so that external
// modules can use the same operations.
//
// Registry text files (SaveToFile / LoadFromFile) use the profile syntax: one section "ROOT\key path" per
// key, one line per value: "name" = "text", "name" = dword:0000001f, or "name" = hex: (binary; the data is
// not kept and loading writes nothing). See core/reg_line.h.
#pragma once
#include <windows.h>

class __declspec(dllexport) CRegistry {
 public:
  CRegistry();
  virtual ~CRegistry();
  CRegistry& operator=(const CRegistry& other);

  // Reads a REG_SZ value into out (the text with its terminator). size (DWORD)-1: not checked; otherwise
  // a value whose data is larger than size gives 122. 87 for missing or empty path or name or a value of
  // another type; 234 for data beyond 4096 bytes; else the open or query error.
  static LONG GetValue(const char* keyPath, const char* valueName, char* out, HKEY root = HKEY_LOCAL_MACHINE,
                       DWORD size = static_cast<DWORD>(-1));
  // Reads a REG_DWORD value. size is ignored. 87 for missing arguments or a value of another type.
  static LONG GetValue(const char* keyPath, const char* valueName, DWORD* out, HKEY root = HKEY_LOCAL_MACHINE,
                       DWORD size = sizeof(DWORD));
  // Creates or opens the key and writes text as REG_SZ (terminator included). 87 for missing arguments.
  static LONG SetValue(const char* keyPath, const char* valueName, const char* text,
                       HKEY root = HKEY_LOCAL_MACHINE);
  // Creates or opens the key and writes a REG_DWORD. 87 for a missing or empty path or name.
  static LONG SetValue(const char* keyPath, const char* valueName, DWORD value, HKEY root = HKEY_LOCAL_MACHINE);
  // thisKeyOnly: deletes the key (which must have no subkeys). Otherwise deletes the key with its whole tree,
  // then its parents that became empty (never a top-level key). Access denied: the key's DACL is replaced
  // (Everyone: full control) and the deletion tried once more.
  static LONG DeleteKey(const char* keyPath, BOOL thisKeyOnly, HKEY root = HKEY_LOCAL_MACHINE);
  // Deletes one value; the open error or RegDeleteValue's result.
  static LONG DeleteValue(const char* keyPath, const char* valueName, HKEY root = HKEY_LOCAL_MACHINE);
  // Copies the string and dword values of a key (with recurse, its subkeys first); other types are
  // skipped. The first error ends the copy. 87 for a missing or empty path.
  static LONG CopyKey(const char* sourcePath, const char* destPath, BOOL recurse,
                      HKEY sourceRoot = HKEY_LOCAL_MACHINE, HKEY destRoot = HKEY_LOCAL_MACHINE);
  // Writes the key tree to a new file (an existing file gives 80 and is left alone).
  static LONG SaveToFile(const char* keyPath, const char* fileName, HKEY root = HKEY_LOCAL_MACHINE);
  // Writes every section of a registry text file to the registry. Lines that cannot be written do not stop
  // the rest; the result is the last error (13 for an unparsable line), or 0.
  static LONG LoadFromFile(const char* fileName);

 protected:
  // Deletes the key and its subkeys, depth first.
  static LONG DeleteSubKey(const char* keyPath, HKEY root);
  // Deletes the parents of keyPath that have neither subkeys nor values, up to (not including) the top-level
  // key. 0 when it stops at a parent that is not empty.
  static LONG DeleteEmptyParent(const char* keyPath, HKEY root);
  // Gives Everyone full control of the key (DACL). 50 when the security functions are not available.
  static LONG SetDaclPermission(const char* keyPath, HKEY root);
  // Copies numValues values of the open key source to destPath under destRoot.
  static LONG CopyValue(HKEY source, DWORD numValues, const char* destPath, HKEY destRoot);
};
