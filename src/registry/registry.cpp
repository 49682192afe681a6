/*
 * Reads, writes, copies and deletes registry keys and values through the ANSI Win32 registry
 * calls, and handles only REG_SZ and REG_DWORD data. Each method opens its own key through
 * base::ScopedKey and returns the Win32 status, with ERROR_INVALID_PARAMETER for missing arguments
 * or a wrong value type. Deletion recurses through DeleteSubKey, then DeleteEmptyParent removes
 * parents left empty. On ERROR_ACCESS_DENIED, a delete or open is retried once after
 * SetDaclPermission has given Everyone full access to the key. CopyKey recurses over subkeys
 * before copying the key's own values with CopyValue.
 */
#include "registry/registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "core/sysutil_text.h"
#include "system/sysutil.h"

namespace {

const DWORD kDataSize = 4096;  // value data buffers
const DWORD kNameSize = 260;   // key and value name buffers

bool Empty(const char* s) { return !s || !*s; }

// "a\b" without doubling a trailing backslash of a.
std::string Join(const char* a, const char* b) {
  std::string s(a);
  if (s.empty() || s.back() != '\\') s += '\\';
  s += b;
  return s;
}

// Adds the access-allowed object ACE (no object types) granting KEY_ALL_ACCESS to sid. Where the system
// cannot add an object ACE (Wine fails the call), the same grant goes in as a plain access-allowed ACE with
// the same flags, which every access check honours.
BOOL AddEveryoneAce(PACL acl, DWORD flags, PSID sid) {
  if (dyn::AddAccessAllowedObjectAce(acl, ACL_REVISION_DS, flags, KEY_ALL_ACCESS, nullptr, nullptr, sid)) {
    return TRUE;
  }
  // AddAccessAllowedAceEx is looked up at run time in the already loaded Advapi32.dll; a missing
  // module or export makes the result FALSE.
  typedef BOOL(WINAPI * AddAceExFn)(PACL, DWORD, DWORD, DWORD, PSID);
  HMODULE advapi = GetModuleHandleA("Advapi32.dll");
  AddAceExFn addAceEx = advapi ? reinterpret_cast<AddAceExFn>(reinterpret_cast<void*>(
                                     GetProcAddress(advapi, "AddAccessAllowedAceEx")))
                               : nullptr;
  return addAceEx && addAceEx(acl, ACL_REVISION_DS, flags, KEY_ALL_ACCESS, sid);
}

}  // namespace

CRegistry::CRegistry() {}
CRegistry::~CRegistry() {}
CRegistry& CRegistry::operator=(const CRegistry&) { return *this; }

// Reads a REG_SZ value into out, where size is out's capacity and (DWORD)-1 means unbounded, so
// the whole text is copied. Data larger than 4096 bytes gives ERROR_MORE_DATA.
LONG CRegistry::GetValue(const char* keyPath, const char* valueName, char* out, HKEY root, DWORD size) {
  if (Empty(keyPath) || Empty(valueName) || !out) return ERROR_INVALID_PARAMETER;
  base::ScopedKey key;
  LONG rc = RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  // The byte past kDataSize stays 0, so strlen stops even when the stored text has no terminator.
  char data[kDataSize + 1];
  memset(data, 0, sizeof data);
  DWORD type = REG_NONE;
  DWORD dataSize = kDataSize;
  rc = RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  // The type is checked before the ERROR_MORE_DATA status, so an oversized value of another type
  // reports ERROR_INVALID_PARAMETER.
  if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
  if (rc != ERROR_SUCCESS) return rc;
  // dataSize counts a stored terminator: "abc" stored with it is 4 bytes, so size 4 passes and
  // size 3 returns ERROR_INSUFFICIENT_BUFFER.
  if (size != static_cast<DWORD>(-1) && size < dataSize) return ERROR_INSUFFICIENT_BUFFER;
  size_t len = strlen(data);  // data[kDataSize] is always 0
  if (size == static_cast<DWORD>(-1)) {
    memcpy(out, data, len + 1);
  } else if (size > 0) {
    if (len >= size) len = size - 1;  // data stored without its terminator
    memcpy(out, data, len);
    out[len] = 0;
  }
  return ERROR_SUCCESS;
}

// The trailing size is ignored. Only a REG_DWORD value is accepted, and *out is written only on
// success.
LONG CRegistry::GetValue(const char* keyPath, const char* valueName, DWORD* out, HKEY root, DWORD) {
  if (Empty(keyPath) || Empty(valueName) || !out) return ERROR_INVALID_PARAMETER;
  base::ScopedKey key;
  LONG rc = RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  DWORD value = 0;
  DWORD type = REG_NONE;
  DWORD dataSize = sizeof value;
  rc = RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &dataSize);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  if (type != REG_DWORD) return ERROR_INVALID_PARAMETER;
  if (rc != ERROR_SUCCESS) return rc;
  *out = value;
  return ERROR_SUCCESS;
}

LONG CRegistry::SetValue(const char* keyPath, const char* valueName, const char* text, HKEY root) {
  if (Empty(keyPath) || Empty(valueName) || !text) return ERROR_INVALID_PARAMETER;
  base::ScopedKey key;
  // RegCreateKeyExA opens the key, or creates it together with any missing parents, so writing a
  // value is how new keys come to exist.
  LONG rc = RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, key.receive(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The terminator is part of the data, so that readers with an exact-size buffer get a terminated text.
  return RegSetValueExA(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(strlen(text) + 1));
}

LONG CRegistry::SetValue(const char* keyPath, const char* valueName, DWORD value, HKEY root) {
  if (Empty(keyPath) || Empty(valueName)) return ERROR_INVALID_PARAMETER;
  base::ScopedKey key;
  LONG rc = RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, key.receive(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  return RegSetValueExA(key.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// With thisKeyOnly, only keyPath itself is deleted, which RegDeleteKeyA does not do while it has
// subkeys. Otherwise the whole tree is deleted, and then any parents it leaves empty.
LONG CRegistry::DeleteKey(const char* keyPath, BOOL thisKeyOnly, HKEY root) {
  // An empty path would name the root itself.
  if (Empty(keyPath)) return ERROR_INVALID_PARAMETER;
  if (thisKeyOnly) {
    LONG rc = RegDeleteKeyA(root, keyPath);
    // One retry follows a successful SetDaclPermission; otherwise the first status is returned.
    if (rc == ERROR_ACCESS_DENIED && SetDaclPermission(keyPath, root) == ERROR_SUCCESS) {
      rc = RegDeleteKeyA(root, keyPath);
    }
    return rc;
  }
  LONG rc = DeleteSubKey(keyPath, root);
  if (rc != ERROR_SUCCESS) return rc;
  return DeleteEmptyParent(keyPath, root);
}

// Unlike the other methods, this one lets an empty keyPath or valueName through the check; an
// empty valueName names the key's default value.
LONG CRegistry::DeleteValue(const char* keyPath, const char* valueName, HKEY root) {
  if (!keyPath || !valueName) return ERROR_INVALID_PARAMETER;
  base::ScopedKey key;
  LONG rc = RegOpenKeyExA(root, keyPath, 0, KEY_ALL_ACCESS, key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  return RegDeleteValueA(key.get(), valueName);
}

// Deletes keyPath and everything under it depth first, returning the first failing status. The
// open asks for KEY_ALL_ACCESS and is retried once after SetDaclPermission on access denied.
LONG CRegistry::DeleteSubKey(const char* keyPath, HKEY root) {
  if (Empty(keyPath)) return ERROR_INVALID_PARAMETER;
  base::ScopedKey key;
  LONG rc = RegOpenKeyExA(root, keyPath, 0, KEY_ALL_ACCESS, key.receive());
  if (rc == ERROR_ACCESS_DENIED && SetDaclPermission(keyPath, root) == ERROR_SUCCESS) {
    rc = RegOpenKeyExA(root, keyPath, 0, KEY_ALL_ACCESS, key.receive());
  }
  if (rc != ERROR_SUCCESS) return rc;
  DWORD subKeys = 0;
  rc = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // Index 0 is read every time because the previous subkey has been deleted, which moves the next
  // one to the front; subKeys was counted once, before the loop.
  for (DWORD i = 0; i < subKeys; ++i) {
    char name[kNameSize] = {};
    DWORD nameSize = kNameSize;
    rc = RegEnumKeyExA(key.get(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = DeleteSubKey(Join(keyPath, name).c_str(), root);
    if (rc != ERROR_SUCCESS) return rc;
  }
  // The handle is closed before the key is deleted by path.
  key.reset();
  rc = RegDeleteKeyA(root, keyPath);
  if (rc == ERROR_ACCESS_DENIED && SetDaclPermission(keyPath, root) == ERROR_SUCCESS) {
    rc = RegDeleteKeyA(root, keyPath);
  }
  return rc;
}

// Walks up from keyPath, deleting each parent that has no subkey and no value. The first parent
// with content, or any failing call, stops the walk.
LONG CRegistry::DeleteEmptyParent(const char* keyPath, HKEY root) {
  if (Empty(keyPath)) return ERROR_INVALID_PARAMETER;
  std::string current(keyPath);
  std::vector<char> parent(current.size() + 1);
  while (sysutil::ParentPath(current.c_str(), parent.data(), parent.size())) {
    if (!strchr(parent.data(), '\\')) return ERROR_SUCCESS;  // a top-level key is never deleted
    base::ScopedKey key;
    // KEY_READ is enough for RegQueryInfoKeyA; the deletion itself goes by path from root.
    LONG rc = RegOpenKeyExA(root, parent.data(), 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, key.receive());
    if (rc != ERROR_SUCCESS) return rc;
    DWORD subKeys = 0;
    DWORD values = 0;
    rc = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                          nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    if (subKeys != 0 || values != 0) return ERROR_SUCCESS;
    key.reset();
    rc = RegDeleteKeyA(root, parent.data());
    if (rc != ERROR_SUCCESS) return rc;
    // The deleted parent takes the child's place for the next round.
    current = parent.data();
  }
  return ERROR_SUCCESS;
}

// Gives the Everyone group full control of keyPath by replacing its DACL with a single allow
// entry. Every listed optional function must be bound, or the call returns ERROR_NOT_SUPPORTED
// before any argument is checked.
LONG CRegistry::SetDaclPermission(const char* keyPath, HKEY root) {
  static const char* const kNeeded[] = {
      "InitializeSecurityDescriptor", "AllocateAndInitializeSid",     "InitializeAcl", "AddAccessAllowedObjectAce",
      "SetSecurityDescriptorDacl",    "SetSecurityDescriptorControl", "FreeSid",
  };
  for (const char* name : kNeeded) {
    if (!IsOptionalFunctionBound(name)) return ERROR_NOT_SUPPORTED;
  }
  if (!keyPath) return ERROR_INVALID_PARAMETER;

  // The world authority with the single subauthority 0 is the well-known Everyone SID.
  SID_IDENTIFIER_AUTHORITY world = {{0, 0, 0, 0, 0, 1}};
  PSID everyone = nullptr;
  if (!dyn::AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone)) return GetLastError();

  LONG rc = ERROR_SUCCESS;
  DWORD aclSize = GetLengthSid(everyone) + 52;
  PACL acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
  SECURITY_DESCRIPTOR descriptor;
  memset(&descriptor, 0, sizeof descriptor);
  const DWORD kAceFlags = CONTAINER_INHERIT_ACE | INHERITED_ACE;  // 18
  if (!acl) {
    rc = ERROR_NOT_ENOUGH_MEMORY;
  } else if (!dyn::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
             !dyn::InitializeAcl(acl, aclSize, ACL_REVISION_DS) || !AddEveryoneAce(acl, kAceFlags, everyone) ||
             !dyn::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
             !dyn::SetSecurityDescriptorControl(&descriptor, SE_DACL_AUTO_INHERITED, SE_DACL_AUTO_INHERITED)) {
    // A failing step whose last error is 0 still reports failure, as ERROR_INVALID_PARAMETER.
    rc = static_cast<LONG>(GetLastError());
    if (rc == ERROR_SUCCESS) rc = ERROR_INVALID_PARAMETER;
  } else {
    base::ScopedKey key;
    // WRITE_DAC is the only right RegSetKeySecurity needs to replace the DACL.
    rc = RegOpenKeyExA(root, keyPath, 0, WRITE_DAC, key.receive());
    if (rc == ERROR_SUCCESS) rc = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor);
  }
  // The SID and the ACL are freed on every path once the SID has been allocated.
  dyn::FreeSid(everyone);
  if (acl) LocalFree(acl);
  return rc;
}

// Copies sourcePath's values into destPath, and with recurse copies its whole subtree first.
// Destination keys are created only when SetValue writes into them or below them.
LONG CRegistry::CopyKey(const char* sourcePath, const char* destPath, BOOL recurse, HKEY sourceRoot,
                        HKEY destRoot) {
  if (Empty(sourcePath) || Empty(destPath)) return ERROR_INVALID_PARAMETER;
  base::ScopedKey key;
  LONG rc = RegOpenKeyExA(sourceRoot, sourcePath, 0, KEY_READ, key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  DWORD subKeys = 0;
  DWORD values = 0;
  rc = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                        nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  if (recurse) {
    for (DWORD i = 0; i < subKeys; ++i) {
      char name[kNameSize] = {};
      DWORD nameSize = kNameSize;
      rc = RegEnumKeyExA(key.get(), i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
      if (rc != ERROR_SUCCESS) return rc;
      rc = CopyKey(Join(sourcePath, name).c_str(), Join(destPath, name).c_str(), recurse, sourceRoot, destRoot);
      if (rc != ERROR_SUCCESS) return rc;
    }
  }
  return CopyValue(key.get(), values, destPath, destRoot);
}

// Copies the first numValues values of the open source key. REG_SZ and REG_DWORD values go through
// SetValue, and other types are skipped. Data over 4096 bytes makes RegEnumValueA fail, which ends
// the copy with that status.
LONG CRegistry::CopyValue(HKEY source, DWORD numValues, const char* destPath, HKEY destRoot) {
  for (DWORD i = 0; i < numValues; ++i) {
    char name[kNameSize] = {};
    DWORD nameSize = kNameSize;
    // The extra zero byte ends a REG_SZ that was stored without its terminator.
    BYTE data[kDataSize + 1];
    memset(data, 0, sizeof data);
    DWORD dataSize = kDataSize;
    DWORD type = REG_NONE;
    LONG rc = RegEnumValueA(source, i, name, &nameSize, nullptr, &type, data, &dataSize);
    if (rc != ERROR_SUCCESS) return rc;
    if (type == REG_SZ) {
      rc = SetValue(destPath, name, reinterpret_cast<const char*>(data), destRoot);
    } else if (type == REG_DWORD) {
      DWORD value = 0;
      memcpy(&value, data, sizeof value);
      rc = SetValue(destPath, name, value, destRoot);
    } else {
      continue;
    }
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}
