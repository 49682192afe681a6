/*
 * Thin wrappers over the ANSI registry calls; each opens or creates its key and closes it again
 * before returning. RegText turns any value into one text and DeleteRegTree removes keys child by
 * child. ScratchMachineRoot points HKEY_LOCAL_MACHINE of this process at a per-process scratch key
 * below HKEY_CURRENT_USER and removes it again on destruction.
 */
#include "test_registry.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace testing_support {
namespace {

// Opens root\path with access; null when it cannot be opened.
HKEY Open(HKEY root, const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// Creates missing keys along the path; null on failure, which callers turn into false.
HKEY Create(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// Formats only the first size bytes; the buffer may be longer.
std::string Hex(const std::vector<BYTE>& data, DWORD size) {
  std::string out;
  char b[4];
  for (DWORD i = 0; i < size; ++i) {
    snprintf(b, sizeof b, "%02x", data[i]);
    if (i) out += ',';
    out += b;
  }
  return out;
}

}  // namespace

std::string RegText(HKEY root, const std::string& path, const char* name) {
  HKEY key = Open(root, path, KEY_READ);
  if (!key) return "<no key>";
  DWORD type = 0, size = 0;
  // The first call only asks for the size; if it fails, the value is missing and the second call
  // is skipped.
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  // Room for a terminator the data may lack, and for a DWORD stored short.
  std::vector<BYTE> data(size + sizeof(DWORD) + 1, 0);
  // The zero-filled extra room lets a REG_SZ stored without a terminator still end, and makes a
  // REG_DWORD stored as the two bytes 10 00 read as 16.
  if (rc == ERROR_SUCCESS) rc = RegQueryValueExA(key, name, nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "<no value>";
  switch (type) {
    case REG_DWORD: {
      DWORD v = 0;
      memcpy(&v, data.data(), sizeof v);
      return "#" + std::to_string(v);
    }
    case REG_SZ:
      return reinterpret_cast<const char*>(data.data());
    case REG_EXPAND_SZ:
      return std::string("expand:") + reinterpret_cast<const char*>(data.data());
    case REG_BINARY:
      return "hex:" + Hex(data, size);
    default:
      return "hex(" + std::to_string(type) + "):" + Hex(data, size);
  }
}

bool RegKeyExists(HKEY root, const std::string& path) {
  HKEY key = Open(root, path, KEY_READ);
  if (!key) return false;
  RegCloseKey(key);
  return true;
}

bool RegValueExists(HKEY root, const std::string& path, const char* name) {
  HKEY key = Open(root, path, KEY_READ);
  if (!key) return false;
  bool found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

bool SetRegBytes(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = Create(root, path);
  if (!key) return false;
  LONG rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool SetRegString(HKEY root, const std::string& path, const char* name, const std::string& text, DWORD type) {
  // The size counts the terminator: "ab" is stored as 3 bytes.
  return SetRegBytes(root, path, name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool SetRegDword(HKEY root, const std::string& path, const char* name, DWORD value) {
  return SetRegBytes(root, path, name, REG_DWORD, &value, sizeof value);
}

bool DeleteRegValue(HKEY root, const std::string& path, const char* name) {
  HKEY key = Open(root, path, KEY_SET_VALUE);
  if (!key) return false;
  LONG rc = RegDeleteValueA(key, name);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

void DeleteRegTree(HKEY root, const std::string& path) {
  HKEY key = Open(root, path, KEY_ALL_ACCESS);
  if (!key) return;
  char name[260];
  // Always index 0, since deleting a child moves the next one into its place.
  while (RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS) {
    std::string child = path + "\\" + name;
    DeleteRegTree(root, child);
    if (RegKeyExists(root, child)) break;  // cannot go: stop rather than loop on it
  }
  RegCloseKey(key);
  // Removed only after the handle is closed and the children are gone, since a key with subkeys
  // cannot be deleted this way.
  RegDeleteKeyA(root, path.c_str());
}

ScratchMachineRoot::ScratchMachineRoot(const char* tag) {
  // Two objects in one process get the suffixes -1 and -2, so they never share a key.
  static int counter = 0;
  char path[200];
  snprintf(path, sizeof path, "Software\\%s\\%lu-%d", tag, GetCurrentProcessId(), ++counter);
  path_ = path;
  // Clears a tree left by an earlier process with the same id.
  DeleteRegTree(HKEY_CURRENT_USER, path_);
  key_ = Create(HKEY_CURRENT_USER, path_);
  // ok_ is false when the key could not be made or the override failed; the destructor still
  // cleans up.
  ok_ = key_ && RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_) == ERROR_SUCCESS;
}

void ScratchMachineRoot::EndOverride() {
  // A second call, or the destructor after it, does nothing.
  if (!key_) return;
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegCloseKey(key_);
  key_ = nullptr;
}

ScratchMachineRoot::~ScratchMachineRoot() {
  EndOverride();
  // Deleted through HKEY_CURRENT_USER by its real path, after the override has ended.
  DeleteRegTree(HKEY_CURRENT_USER, path_);
}

}  // namespace testing_support
