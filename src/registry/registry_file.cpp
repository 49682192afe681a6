// CRegistry::SaveToFile and LoadFromFile: key trees to and from registry text files in the profile syntax.
#include <cstring>
#include <string>

#include "base/scoped_handle.h"
#include "core/reg_line.h"
#include "profile/profile.h"
#include "registry/registry.h"

#ifndef HKEY_DYN_DATA
// Defined only when the Windows headers lack it, so RootKey can still map REG_ROOT_DYN_DATA to a
// handle.
#define HKEY_DYN_DATA ((HKEY)(ULONG_PTR)((LONG)0x80000006))
#endif

namespace {

const DWORD kDataSize = 4096;
const DWORD kNameSize = 260;
// A section name over 255 characters, a quoted value name over 255 or a formatted value over 4095
// is not saved, since the profile could not hold it.
const size_t kSectionNameMax = 255;  // profile limits
const size_t kKeyMax = 255;
const size_t kValueMax = 4095;

// Maps a profile root id to its predefined key; any id not listed here gives nullptr.
HKEY RootKey(int id) {
  switch (id) {
    case REG_ROOT_CLASSES_ROOT: return HKEY_CLASSES_ROOT;
    case REG_ROOT_CURRENT_USER: return HKEY_CURRENT_USER;
    case REG_ROOT_LOCAL_MACHINE: return HKEY_LOCAL_MACHINE;
    case REG_ROOT_USERS: return HKEY_USERS;
    case REG_ROOT_PERFORMANCE_DATA: return HKEY_PERFORMANCE_DATA;
    case REG_ROOT_CURRENT_CONFIG: return HKEY_CURRENT_CONFIG;
    case REG_ROOT_DYN_DATA: return HKEY_DYN_DATA;
    default: return nullptr;
  }
}

// Reverse of RootKey, found by scanning the ids from REG_ROOT_CLASSES_ROOT to REG_ROOT_DYN_DATA; a
// handle that matches none of them gives REG_ROOT_NONE.
int RootId(HKEY root) {
  for (int id = REG_ROOT_CLASSES_ROOT; id <= REG_ROOT_DYN_DATA; ++id) {
    if (RootKey(id) == root) return id;
  }
  return REG_ROOT_NONE;
}

// Adds the section of one key, then its subkeys (enumeration order), then its values. Keys that cannot be
// opened or whose section name does not fit are left out; the last such error is returned.
LONG AddKey(CSectionList* list, const char* rootName, HKEY root, const std::string& path) {
  base::ScopedKey key;
  // Besides read access it asks for create-subkey and set-value rights, so a key the caller may
  // only read fails here and is left out with its whole subtree.
  LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  // For example, rootName R and path Software\A give the section R\Software\A; subkeys extend the
  // same path, so each section names its key in full.
  std::string sectionName = std::string(rootName) + "\\" + path;
  if (sectionName.size() > kSectionNameMax) return ERROR_OUTOFMEMORY;
  list->AddSection(sectionName.c_str());

  LONG result = ERROR_SUCCESS;
  // A subkey that fails to enumerate is skipped, its error is kept and the next index is tried;
  // only ERROR_NO_MORE_ITEMS ends the loop.
  for (DWORD i = 0;; ++i) {
    char name[kNameSize] = {};
    DWORD nameSize = kNameSize;
    rc = RegEnumKeyExA(key.get(), i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      result = rc;
      continue;
    }
    rc = AddKey(list, rootName, root, path + "\\" + name);
    if (rc != ERROR_SUCCESS) result = rc;
  }

  for (DWORD i = 0;; ++i) {
    char name[kNameSize] = {};
    DWORD nameSize = kNameSize;
    // One byte larger than dataSize allows and zeroed, so string data filling all 4096 bytes
    // without a terminator still ends in a zero.
    BYTE data[kDataSize + 1];
    memset(data, 0, sizeof data);
    DWORD dataSize = kDataSize;
    DWORD type = REG_NONE;
    rc = RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data, &dataSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;  // a value that does not fit the buffers is left out
    const char* text = reinterpret_cast<const char*>(data);
    char formatted[kDataSize + 16];
    if (type == REG_SZ) {
      if (strpbrk(text, "\r\n")) continue;  // a line break cannot be kept in a line
      FormatRegString(formatted, sizeof formatted, text);
    } else if (type == REG_DWORD) {
      DWORD value = 0;
      // Copied rather than cast, since the byte buffer need not be aligned for a DWORD.
      memcpy(&value, data, sizeof value);
      FormatRegDword(formatted, sizeof formatted, value);
    } else if (type == REG_BINARY) {
      FormatRegBinary(formatted, sizeof formatted);
    } else {
      continue;
    }
    char quotedName[kNameSize + 8];
    FormatRegName(quotedName, sizeof quotedName, name);
    // The line is split at its first "=": a name holding one, or a part beyond the profile's limits,
    // could not be read back as it was.
    if (strchr(name, '=') || strlen(quotedName) > kKeyMax || strlen(formatted) > kValueMax) continue;
    std::string line = std::string(quotedName) + " = " + formatted;
    list->AddLine(sectionName.c_str(), line.c_str());
  }
  return result;
}

}  // namespace

LONG CRegistry::SaveToFile(const char* keyPath, const char* fileName, HKEY root) {
  if (!keyPath || !*keyPath || !fileName || !*fileName) return ERROR_INVALID_PARAMETER;
  const char* rootName = RegRootName(RootId(root));
  if (!rootName) return ERROR_INVALID_PARAMETER;
  base::ScopedFile file(
      CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return static_cast<LONG>(GetLastError());
  CSectionList list;
  LONG rc = AddKey(&list, rootName, root, keyPath);
  // The file is written even when AddKey reports an error, so a non-zero result can come with a
  // file holding the sections that could be read.
  list.SaveFile(file.get());
  return rc;
}

LONG CRegistry::LoadFromFile(const char* fileName) {
  if (!fileName || !*fileName) return ERROR_INVALID_PARAMETER;
  // Checked first so that a missing or unreachable file gives its system error, such as 2 for a
  // missing file, rather than 13.
  if (GetFileAttributesA(fileName) == INVALID_FILE_ATTRIBUTES) return static_cast<LONG>(GetLastError());
  CProfile profile(fileName, nullptr);
  const CSectionList& list = profile.List();
  if (!profile.IsLoaded() || !list.Head()) return ERROR_INVALID_DATA;

  LONG result = ERROR_SUCCESS;
  for (const SECTION_LIST* section = list.Head(); section; section = section->next) {
    const char* path = nullptr;
    // SplitRegSection gives the root id and points path at the key path inside the section name.
    HKEY root = RootKey(SplitRegSection(section->name, &path));
    base::ScopedKey key;
    // Creates any missing keys along the path; when this fails, the section's lines are skipped
    // and the error is kept.
    LONG rc = RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, key.receive(), nullptr);
    if (rc != ERROR_SUCCESS) {
      result = rc;
      continue;
    }
    for (const LINE_LIST* line = section->firstLine; line; line = line->next) {
      REG_LINE value;
      // Binary lines parse without error but match neither branch below, so they write nothing and
      // leave rc at 0.
      rc = static_cast<LONG>(ParseRegEntry(line->key, line->value, &value));
      if (rc == ERROR_SUCCESS && value.type == REG_LINE_STRING) {
        rc = RegSetValueExA(key.get(), value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text),
                            static_cast<DWORD>(strlen(value.text) + 1));
      } else if (rc == ERROR_SUCCESS && value.type == REG_LINE_DWORD) {
        DWORD dword = value.dword;
        rc = RegSetValueExA(key.get(), value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                            sizeof dword);
      }
      if (rc != ERROR_SUCCESS) result = rc;
    }
  }
  return result;
}
