/*
 * Gives the rest of setup system functions that may be absent on the Windows it runs on, plus
 * helpers for the version, administrator rights, Plug and Play waits, the setup source path,
 * ports, folders and error text. BindOptionalFunctions loads each listed library once and fills a
 * process-wide table of export addresses. The dyn wrappers call through that table, and when an
 * entry is empty they set ERROR_PROC_NOT_FOUND and return the failure value of the real function.
 * UnbindOptionalFunctions empties the table before it frees the libraries. The helpers below the
 * wrappers stand alone; each one opens and releases what it needs on every call.
 */
#include "system/sysutil.h"

#include <winspool.h>

#include <cstring>
#include <vector>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/os_version.h"

#ifndef KEY_WOW64_64KEY
// Older SDK headers may lack this access flag. The value matches the one the platform defines, so
// RestoreSourcePath can ask for the 64-bit registry view.
#define KEY_WOW64_64KEY 0x0100
#endif

namespace {

// ---- Binding table ----

enum ModuleId { kMpr, kMsimg32, kKernel32, kUser32, kSetupApi, kNetapi32, kAdvapi32, kModuleCount };

// Indexed by ModuleId, so the order here must match that enum. A new module needs an entry in both
// places, and kModuleCount sizes this array.
const char* const kModuleNames[kModuleCount] = {
    "MPR.dll", "Msimg32.dll", "Kernel32.dll", "User32.dll", "SetupAPI.dll", "Netapi32.dll", "Advapi32.dll",
};

// The only list of optional functions. Each X(module, name) pair gives an enum id, a table entry
// and the export name string, so these cannot fall out of step. A new entry still needs its own
// wrapper in dyn, written with the real signature.
#define OPTIONAL_FUNCTIONS(X)                 \
  X(kMpr, WNetAddConnection2A)                \
  X(kMsimg32, GradientFill)                   \
  X(kKernel32, GetDiskFreeSpaceExA)           \
  X(kKernel32, MoveFileExA)                   \
  X(kUser32, RegisterDeviceNotificationA)     \
  X(kUser32, UnregisterDeviceNotification)    \
  X(kUser32, GetWindowModuleFileNameA)        \
  X(kSetupApi, SetupDiEnumDeviceInterfaces)   \
  X(kSetupApi, SetupDiGetDeviceInterfaceDetailA) \
  X(kSetupApi, SetupDiOpenDeviceInterfaceRegKey) \
  X(kSetupApi, SetupDiGetClassDevsA)          \
  X(kSetupApi, SetupDiDestroyDeviceInfoList)  \
  X(kSetupApi, SetupDiEnumDeviceInfo)         \
  X(kSetupApi, SetupDiGetDeviceRegistryPropertyA) \
  X(kSetupApi, SetupDiSetDeviceRegistryPropertyA) \
  X(kSetupApi, SetupDiRemoveDevice)           \
  X(kSetupApi, SetupOpenInfFileA)             \
  X(kSetupApi, SetupGetLineByIndexA)          \
  X(kSetupApi, SetupGetStringFieldA)          \
  X(kSetupApi, SetupCloseInfFile)             \
  X(kSetupApi, SetupGetLineCountA)            \
  X(kSetupApi, SetupGetInfFileListA)          \
  X(kSetupApi, SetupGetInfInformationA)       \
  X(kSetupApi, SetupQueryInfFileInformationA) \
  X(kSetupApi, SetupQueryInfVersionInformationA) \
  X(kSetupApi, CMP_WaitNoPendingInstallEvents) \
  X(kNetapi32, NetWkstaGetInfo)               \
  X(kAdvapi32, InitializeSecurityDescriptor)  \
  X(kAdvapi32, AllocateAndInitializeSid)      \
  X(kAdvapi32, InitializeAcl)                 \
  X(kAdvapi32, AddAccessAllowedObjectAce)     \
  X(kAdvapi32, SetSecurityDescriptorDacl)     \
  X(kAdvapi32, SetSecurityDescriptorControl)  \
  X(kAdvapi32, FreeSid)

// Expands to kFn_WNetAddConnection2A, kFn_GradientFill and so on, in list order. The last value,
// kFunctionCount, is the number of entries.
#define FUNCTION_ID(module, name) kFn_##name,
enum FunctionId { OPTIONAL_FUNCTIONS(FUNCTION_ID) kFunctionCount };
#undef FUNCTION_ID

// #name turns the identifier into the export name that GetProcAddress looks up. Its index is the
// same as the FunctionId value.
#define FUNCTION_ENTRY(module, name) {module, #name},
const struct {
  ModuleId module;
  const char* name;
} kFunctions[kFunctionCount] = {OPTIONAL_FUNCTIONS(FUNCTION_ENTRY)};
#undef FUNCTION_ENTRY

// Process-wide state. A null slot means the library was never loaded, failed to load, or was freed
// by UnbindOptionalFunctions.
HMODULE g_modules[kModuleCount];
// One slot per FunctionId. A null proc means unbound, and each wrapper then reports the call as
// missing.
OPTIONAL_FUNCTION g_table[kFunctionCount];

template <class F>
F Bound(FunctionId id) {
  // Converts the stored address to the caller's function type F. The typedef in each wrapper must
  // match the real export exactly, because nothing here checks it.
  return reinterpret_cast<F>(reinterpret_cast<void*>(g_table[id].proc));
}

// Missing function: the last error says so, the caller gets the failure value.
template <class R>
R Missing(R failure) {
  // Callers that look at GetLastError after a failure can tell a missing export apart from a
  // failure of the function itself.
  SetLastError(ERROR_PROC_NOT_FOUND);
  return failure;
}


}  // namespace

// A second call does not reload a library that is already loaded, but it does look up every
// address again. A library that fails to load leaves all of its functions unbound, and the rest of
// the table still binds.
void BindOptionalFunctions() {
  for (int m = 0; m < kModuleCount; ++m) {
    if (!g_modules[m]) g_modules[m] = LoadLibraryA(kModuleNames[m]);
  }
  for (int i = 0; i < kFunctionCount; ++i) {
    HMODULE module = g_modules[kFunctions[i].module];
    g_table[i].module = kModuleNames[kFunctions[i].module];
    g_table[i].name = kFunctions[i].name;
    // When GetProcAddress finds no export, the slot stays null. This happens on systems whose
    // library lacks that function.
    g_table[i].proc = module ? GetProcAddress(module, kFunctions[i].name) : nullptr;
  }
}

// The addresses are cleared first, so no slot points into a library after it has been freed. After
// this, every dyn wrapper reports ERROR_PROC_NOT_FOUND until the table is bound again.
void UnbindOptionalFunctions() {
  for (int i = 0; i < kFunctionCount; ++i) g_table[i].proc = nullptr;
  for (int m = 0; m < kModuleCount; ++m) {
    if (g_modules[m]) FreeLibrary(g_modules[m]);
    g_modules[m] = nullptr;
  }
}

size_t OptionalFunctionCount() { return kFunctionCount; }

// An index past the end gives null. The module and name fields are filled here too, so a table
// that was never bound still lists its names, with a null proc.
const OPTIONAL_FUNCTION* OptionalFunctionAt(size_t index) {
  if (index >= static_cast<size_t>(kFunctionCount)) return nullptr;
  g_table[index].module = kModuleNames[kFunctions[index].module];
  g_table[index].name = kFunctions[index].name;
  return &g_table[index];
}

// Looks the name up with an exact, case-sensitive match against the export names. A null or
// unknown name gives false, just as an unbound one does.
bool IsOptionalFunctionBound(const char* name) {
  for (int i = 0; i < kFunctionCount; ++i) {
    if (name && strcmp(kFunctions[i].name, name) == 0) return g_table[i].proc != nullptr;
  }
  return false;
}

// ---- Wrappers ----

#define CALL_OR(name, failure, type, ...)                     \
  do {                                                        \
    type fn = Bound<type>(kFn_##name);                        \
    if (!fn) return Missing(failure);                         \
    return fn(__VA_ARGS__);                                   \
  } while (0)

namespace dyn {

// Each wrapper in dyn has the signature of the system function it stands for. Here the function
// returns an error code, so the failure value is ERROR_PROC_NOT_FOUND itself.
DWORD WNetAddConnection2A(LPNETRESOURCEA resource, LPCSTR password, LPCSTR user, DWORD flags) {
  typedef DWORD(WINAPI * F)(LPNETRESOURCEA, LPCSTR, LPCSTR, DWORD);
  CALL_OR(WNetAddConnection2A, static_cast<DWORD>(ERROR_PROC_NOT_FOUND), F, resource, password, user, flags);
}
BOOL GradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode) {
  typedef BOOL(WINAPI * F)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
  CALL_OR(GradientFill, FALSE, F, dc, vertices, vertexCount, mesh, meshCount, mode);
}
BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  typedef BOOL(WINAPI * F)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  CALL_OR(GetDiskFreeSpaceExA, FALSE, F, directory, freeToCaller, total, totalFree);
}
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  typedef BOOL(WINAPI * F)(LPCSTR, LPCSTR, DWORD);
  CALL_OR(MoveFileExA, FALSE, F, from, to, flags);
}
HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags) {
  typedef HDEVNOTIFY(WINAPI * F)(HANDLE, LPVOID, DWORD);
  // With no export, the caller gets a null notification handle, which is the same failure value
  // the real function uses.
  CALL_OR(RegisterDeviceNotificationA, static_cast<HDEVNOTIFY>(nullptr), F, recipient, filter, flags);
}
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
  typedef BOOL(WINAPI * F)(HDEVNOTIFY);
  CALL_OR(UnregisterDeviceNotification, FALSE, F, handle);
}
UINT GetWindowModuleFileNameA(HWND window, LPSTR fileName, UINT size) {
  typedef UINT(WINAPI * F)(HWND, LPSTR, UINT);
  CALL_OR(GetWindowModuleFileNameA, 0u, F, window, fileName, size);
}
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* guid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data) {
  typedef BOOL(WINAPI * F)(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD, PSP_DEVICE_INTERFACE_DATA);
  CALL_OR(SetupDiEnumDeviceInterfaces, FALSE, F, set, device, guid, index, data);
}
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size, PDWORD required,
                                      PSP_DEVINFO_DATA device) {
  typedef BOOL(WINAPI * F)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_A, DWORD,
                           PDWORD, PSP_DEVINFO_DATA);
  CALL_OR(SetupDiGetDeviceInterfaceDetailA, FALSE, F, set, data, detail, size, required, device);
}
HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data, DWORD reserved,
                                      REGSAM access) {
  typedef HKEY(WINAPI * F)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, DWORD, REGSAM);
  // This function reports failure as INVALID_HANDLE_VALUE, not null, so the missing case returns
  // that as well.
  CALL_OR(SetupDiOpenDeviceInterfaceRegKey, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE), F, set, data, reserved,
          access);
}
HDEVINFO SetupDiGetClassDevsA(const GUID* guid, PCSTR enumerator, HWND parent, DWORD flags) {
  typedef HDEVINFO(WINAPI * F)(const GUID*, PCSTR, HWND, DWORD);
  // The missing case returns INVALID_HANDLE_VALUE, the same failure value callers of the real
  // function test for.
  CALL_OR(SetupDiGetClassDevsA, static_cast<HDEVINFO>(INVALID_HANDLE_VALUE), F, guid, enumerator, parent, flags);
}
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  typedef BOOL(WINAPI * F)(HDEVINFO);
  CALL_OR(SetupDiDestroyDeviceInfoList, FALSE, F, set);
}
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA device) {
  typedef BOOL(WINAPI * F)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
  CALL_OR(SetupDiEnumDeviceInfo, FALSE, F, set, index, device);
}
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property, PDWORD type,
                                       PBYTE buffer, DWORD size, PDWORD required) {
  typedef BOOL(WINAPI * F)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
  CALL_OR(SetupDiGetDeviceRegistryPropertyA, FALSE, F, set, device, property, type, buffer, size, required);
}
BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                       const BYTE* buffer, DWORD size) {
  typedef BOOL(WINAPI * F)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, const BYTE*, DWORD);
  CALL_OR(SetupDiSetDeviceRegistryPropertyA, FALSE, F, set, device, property, buffer, size);
}
BOOL SetupDiRemoveDevice(HDEVINFO set, PSP_DEVINFO_DATA device) {
  typedef BOOL(WINAPI * F)(HDEVINFO, PSP_DEVINFO_DATA);
  CALL_OR(SetupDiRemoveDevice, FALSE, F, set, device);
}
HINF SetupOpenInfFileA(PCSTR fileName, PCSTR infClass, DWORD style, PUINT errorLine) {
  typedef HINF(WINAPI * F)(PCSTR, PCSTR, DWORD, PUINT);
  // Returns INVALID_HANDLE_VALUE when the export is missing, matching a failed open of the real
  // function.
  CALL_OR(SetupOpenInfFileA, static_cast<HINF>(INVALID_HANDLE_VALUE), F, fileName, infClass, style, errorLine);
}
BOOL SetupGetLineByIndexA(HINF inf, PCSTR section, DWORD index, PINFCONTEXT context) {
  typedef BOOL(WINAPI * F)(HINF, PCSTR, DWORD, PINFCONTEXT);
  CALL_OR(SetupGetLineByIndexA, FALSE, F, inf, section, index, context);
}
BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD field, PSTR buffer, DWORD size, PDWORD required) {
  typedef BOOL(WINAPI * F)(PINFCONTEXT, DWORD, PSTR, DWORD, PDWORD);
  CALL_OR(SetupGetStringFieldA, FALSE, F, context, field, buffer, size, required);
}
// No return value exists to report through, so a missing export makes this do nothing and leaves
// the last error as it was.
void SetupCloseInfFile(HINF inf) {
  typedef void(WINAPI * F)(HINF);
  F fn = Bound<F>(kFn_SetupCloseInfFile);
  if (fn) fn(inf);
}
LONG SetupGetLineCountA(HINF inf, PCSTR section) {
  typedef LONG(WINAPI * F)(HINF, PCSTR);
  // -1 is the failure value of the real function, used when a section is absent. The missing case
  // reuses it, so 0 still means an empty section.
  CALL_OR(SetupGetLineCountA, -1L, F, inf, section);
}
BOOL SetupGetInfFileListA(PCSTR directory, DWORD style, PSTR buffer, DWORD size, PDWORD required) {
  typedef BOOL(WINAPI * F)(PCSTR, DWORD, PSTR, DWORD, PDWORD);
  CALL_OR(SetupGetInfFileListA, FALSE, F, directory, style, buffer, size, required);
}
BOOL SetupGetInfInformationA(LPCVOID source, DWORD search, PSP_INF_INFORMATION info, DWORD size, PDWORD required) {
  typedef BOOL(WINAPI * F)(LPCVOID, DWORD, PSP_INF_INFORMATION, DWORD, PDWORD);
  CALL_OR(SetupGetInfInformationA, FALSE, F, source, search, info, size, required);
}
BOOL SetupQueryInfFileInformationA(PSP_INF_INFORMATION info, UINT index, PSTR buffer, DWORD size,
                                   PDWORD required) {
  typedef BOOL(WINAPI * F)(PSP_INF_INFORMATION, UINT, PSTR, DWORD, PDWORD);
  CALL_OR(SetupQueryInfFileInformationA, FALSE, F, info, index, buffer, size, required);
}
BOOL SetupQueryInfVersionInformationA(PSP_INF_INFORMATION info, UINT index, PCSTR key, PSTR buffer, DWORD size,
                                      PDWORD required) {
  typedef BOOL(WINAPI * F)(PSP_INF_INFORMATION, UINT, PCSTR, PSTR, DWORD, PDWORD);
  CALL_OR(SetupQueryInfVersionInformationA, FALSE, F, info, index, key, buffer, size, required);
}
DWORD CMP_WaitNoPendingInstallEvents(DWORD timeoutMs) {
  typedef DWORD(WINAPI * F)(DWORD);
  // WAIT_FAILED tells the caller that no wait took place.
  CALL_OR(CMP_WaitNoPendingInstallEvents, static_cast<DWORD>(WAIT_FAILED), F, timeoutMs);
}
DWORD NetWkstaGetInfo(LPWSTR server, DWORD level, LPBYTE* buffer) {
  typedef DWORD(WINAPI * F)(LPWSTR, DWORD, LPBYTE*);
  // Like WNetAddConnection2A, this returns a status code, so ERROR_PROC_NOT_FOUND is returned
  // directly.
  CALL_OR(NetWkstaGetInfo, static_cast<DWORD>(ERROR_PROC_NOT_FOUND), F, server, level, buffer);
}
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  typedef BOOL(WINAPI * F)(PSECURITY_DESCRIPTOR, DWORD);
  CALL_OR(InitializeSecurityDescriptor, FALSE, F, descriptor, revision);
}
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                              DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  typedef BOOL(WINAPI * F)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                           DWORD, PSID*);
  CALL_OR(AllocateAndInitializeSid, FALSE, F, authority, count, s0, s1, s2, s3, s4, s5, s6, s7, sid);
}
BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision) {
  typedef BOOL(WINAPI * F)(PACL, DWORD, DWORD);
  CALL_OR(InitializeAcl, FALSE, F, acl, size, revision);
}
BOOL AddAccessAllowedObjectAce(PACL acl, DWORD revision, DWORD flags, DWORD mask, GUID* objectType,
                               GUID* inheritedObjectType, PSID sid) {
  typedef BOOL(WINAPI * F)(PACL, DWORD, DWORD, DWORD, GUID*, GUID*, PSID);
  CALL_OR(AddAccessAllowedObjectAce, FALSE, F, acl, revision, flags, mask, objectType, inheritedObjectType, sid);
}
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL acl, BOOL defaulted) {
  typedef BOOL(WINAPI * F)(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL);
  CALL_OR(SetSecurityDescriptorDacl, FALSE, F, descriptor, present, acl, defaulted);
}
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits) {
  typedef BOOL(WINAPI * F)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL);
  CALL_OR(SetSecurityDescriptorControl, FALSE, F, descriptor, mask, bits);
}
PVOID FreeSid(PSID sid) {
  typedef PVOID(WINAPI * F)(PSID);
  // The real FreeSid returns null on success and the SID itself on failure. The missing case
  // returns the SID, so it reads as a failure and nothing is freed.
  CALL_OR(FreeSid, static_cast<PVOID>(sid), F, sid);
}

}  // namespace dyn

#undef CALL_OR

// ---- Version and rights ----

bool IsWow64() {
  // IsWow64Process is looked up at run time. When Kernel32 has no such export, the answer is
  // false, as it is for a native process.
  typedef BOOL(WINAPI * IsWow64ProcessFn)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleA("Kernel32.dll");
  if (!kernel) return false;
  IsWow64ProcessFn fn =
      reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  if (!fn) return false;
  BOOL wow64 = FALSE;
  return fn(GetCurrentProcess(), &wow64) && wow64;
}

bool ReadWindowsVersion(WindowsVersion* out) {
  if (!out) return false;
  *out = WindowsVersion{};
  OSVERSIONINFOEXA ex;
  memset(&ex, 0, sizeof ex);
  ex.dwOSVersionInfoSize = sizeof ex;
  // The extended structure is tried first. When the system rejects that size, the call is retried
  // with the basic structure, and in that case there is no product type.
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
    // Set only on the extended path. A fallback read leaves hasProductType false, and GetOsType
    // then passes 0.
    out->hasProductType = true;
    out->productType = ex.wProductType;
  } else {
    memset(&ex, 0, sizeof ex);
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) return false;
  }
  out->platformId = ex.dwPlatformId;
  out->majorVersion = ex.dwMajorVersion;
  out->minorVersion = ex.dwMinorVersion;
  // The service-pack text is copied within both buffer sizes and then upper-cased. Because out was
  // reset first, a failed read returns false with a zeroed record.
  bounded::CopyN(out->serviceText, sizeof out->serviceText, ex.szCSDVersion, sizeof ex.szCSDVersion);
  CharUpperA(out->serviceText);
  return true;
}

bool GetOsType(int* type, int* family) {
  WindowsVersion v;
  if (!ReadWindowsVersion(&v)) return false;
  OS_VERSION_RECORD record;
  memset(&record, 0, sizeof record);
  record.platformId = v.platformId;
  record.majorVersion = v.majorVersion;
  record.minorVersion = v.minorVersion;
  record.serviceText = v.serviceText;
  record.productType = v.hasProductType ? v.productType : 0;
  // The classification also depends on whether this is a 32-bit process on 64-bit Windows, so the
  // same version numbers can give a different type under WOW64.
  return ClassifyOsVersion(record, IsWow64(), type, family);
}

// True only when the VersionNumber string contains "4.90.". A missing key, a value that is not
// REG_SZ, or a failed read all give false.
bool IsWindowsMe() {
  base::ScopedKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ,
                    key.receive()) != ERROR_SUCCESS) {
    return false;
  }
  char value[MAX_PATH + 1] = {};
  DWORD type = 0;
  // The size is one byte short of the buffer, and the buffer starts zeroed, so the last byte stays
  // a terminator even for a value with no trailing null.
  DWORD size = MAX_PATH;
  if (RegQueryValueExA(key.get(), "VersionNumber", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  return strstr(value, "4.90.") != nullptr;
}

bool IsAdmin() {
  // AccessCheck needs an impersonation token. Impersonating self first means the thread token
  // opened below has one. Every exit path reverts when impersonation succeeded.
  bool impersonating = ImpersonateSelf(SecurityImpersonation) != FALSE;
  base::ScopedHandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.receive())) {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) {
      if (impersonating) RevertToSelf();
      return false;
    }
  }

  bool admin = false;
  PSID adminSid = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
  const DWORD kAccessRead = 1;
  const DWORD kAccessWrite = 2;
  // The do/while(false) loop lets any failed step break out to the single cleanup below. When that
  // happens, admin stays false.
  do {
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                  0, 0, 0, &adminSid)) {
      break;
    }
    descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (!descriptor || !InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) break;
    // The SidStart field of the ACE overlaps the first DWORD of the SID, so that DWORD is not
    // counted twice. For the Administrators SID, with 2 sub-authorities and a length of 16, this
    // gives 8 + 12 + 16 - 4 = 32 bytes.
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(adminSid) - sizeof(DWORD);
    acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
    if (!acl || !InitializeAcl(acl, aclSize, ACL_REVISION2)) break;
    if (!AddAccessAllowedAce(acl, ACL_REVISION2, kAccessRead | kAccessWrite, adminSid)) break;
    if (!SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE)) break;
    if (!SetSecurityDescriptorGroup(descriptor, adminSid, FALSE)) break;
    if (!SetSecurityDescriptorOwner(descriptor, adminSid, FALSE)) break;
    if (!IsValidSecurityDescriptor(descriptor)) break;

    // Maps generic read and generic write to the two private rights, and generic all to both.
    // Generic execute maps to nothing.
    GENERIC_MAPPING mapping = {kAccessRead, kAccessWrite, 0, kAccessRead | kAccessWrite};
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL status = FALSE;
    if (!AccessCheck(descriptor, token.get(), kAccessRead, &mapping, &privileges, &privilegesSize, &granted,
                     &status)) {
      break;
    }
    // The descriptor grants read only to Administrators, so a passing check means the token holds
    // that group as an enabled membership.
    admin = status != FALSE;
  } while (false);

  // Reverting comes before freeing, and each resource is released only if it was made. This lets a
  // break at any step clean up just what exists.
  if (impersonating) RevertToSelf();
  if (acl) LocalFree(acl);
  if (descriptor) LocalFree(descriptor);
  if (adminSid) FreeSid(adminSid);
  return admin;
}

// ---- Plug and Play and the source path ----

namespace {
// Holds the export and the caller's callback together, so RunPnPWait can work with plain function
// pointers and one context pointer.
struct PnPWait {
  FARPROC wait;
  void (*foreground)(void*);
  void* context;
};
uint32_t PnPWaitStep(uint32_t ms, void* p) {
  typedef DWORD(WINAPI * WaitFn)(DWORD);
  // Calls the wait export with a timeout of ms and passes its result back to RunPnPWait unchanged.
  return reinterpret_cast<WaitFn>(reinterpret_cast<void*>(static_cast<PnPWait*>(p)->wait))(ms);
}
void PnPForeground(void* p) {
  auto* w = static_cast<PnPWait*>(p);
  if (w->foreground) w->foreground(w->context);
}
}  // namespace

// Setupapi.dll is loaded here with its own reference, apart from the binding table. ScopedModule
// releases it when the function returns. A missing library or export gives false without any wait.
bool WaitPnP(bool active, void (*foreground)(void* context), void* context) {
  base::ScopedModule setupApi(LoadLibraryA("Setupapi.dll"));
  if (!setupApi) return false;
  FARPROC wait = GetProcAddress(setupApi.get(), "CMP_WaitNoPendingInstallEvents");
  if (!wait) return false;
  PnPWait w{wait, foreground, context};
  return sysutil::RunPnPWait(PnPWaitStep, PnPForeground, &w, active);
}

LONG RestoreSourcePath() {
  base::ScopedKey key;
  // On WOW64, the 64-bit view is asked for, so a 32-bit setup opens the same Setup key that 64-bit
  // Windows uses.
  REGSAM access = KEY_ALL_ACCESS | (IsWow64() ? KEY_WOW64_64KEY : 0);
  LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", 0, access,
                          key.receive());
  if (rc != ERROR_SUCCESS) return rc;
  BYTE data[MAX_PATH + 1] = {};
  DWORD type = 0;
  DWORD size = MAX_PATH;
  // Puts the saved value back under SourcePath with its original type and byte size. When no saved
  // value exists, SourcePath is left alone.
  if (RegQueryValueExA(key.get(), "SourcePath_ORG", nullptr, &type, data, &size) == ERROR_SUCCESS) {
    RegSetValueExA(key.get(), "SourcePath", 0, type, data, size);
  }
  // The result is that of the delete. When nothing was saved, this is the error for a missing
  // value, not ERROR_SUCCESS.
  return RegDeleteValueA(key.get(), "SourcePath_ORG");
}

// ---- Files, ports, drives ----

bool FileExists(const char* path) {
  if (!path || !*path) return false;
  // A file counts as present only if it can be opened for reading with read sharing. A file that
  // exists but is held exclusively, or that this process may not read, counts as absent.
  base::ScopedFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid();
}

bool PortExists(const char* name) {
  if (!name || !*name) return false;
  DWORD needed = 0;
  DWORD count = 0;
  // First call: no buffer, only the byte size needed for the level 2 port records. A size of 0
  // means there is nothing to list, or the call failed.
  EnumPortsA(nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPortsA(nullptr, 2, buffer.data(), needed, &needed, &count)) return false;
  const PORT_INFO_2A* ports = reinterpret_cast<const PORT_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // Port names are compared without regard to case, so "lpt1:" matches "LPT1:".
    if (ports[i].pPortName && lstrcmpiA(ports[i].pPortName, name) == 0) return true;
  }
  return false;
}

void RemoveEmptyFolders(const char* path) {
  if (!path || !*path) return;
  char folder[MAX_PATH];
  bounded::Copy(folder, path);
  size_t len = strlen(folder);
  while (len > 0 && folder[len - 1] == '\\') folder[--len] = 0;  // "C:\a\b\" is the folder C:\a\b
  // RemoveDirectory fails on a folder that is not empty. The climb therefore stops at the first
  // ancestor that still holds something, or at one this process cannot delete.
  if (!RemoveDirectoryA(folder)) return;
  char parent[MAX_PATH];
  while (sysutil::ParentPath(folder, parent, sizeof parent)) {
    size_t n = strlen(parent);
    // Stops when the parent is empty or ends in ':', such as "C:", so a drive root is never passed
    // to RemoveDirectory.
    if (n == 0 || parent[n - 1] == ':') return;  // drive root
    if (!RemoveDirectoryA(parent)) return;
    bounded::Copy(folder, parent);
  }
}

// A null path means this program's own file, so a run from a CD reports the drive type of that CD.
// When no path or root can be found, the result is 0, the unknown drive type.
UINT GetProgramDriveType(const char* path) {
  char program[MAX_PATH] = {};
  if (!path) {
    if (!GetModuleFileNameA(nullptr, program, sizeof program)) return 0;
    // GetModuleFileName can leave the buffer without a terminator when the path fills it, so the
    // last byte is forced to 0.
    program[sizeof program - 1] = 0;
    path = program;
  }
  char root[MAX_PATH];
  if (!sysutil::DriveRootOf(path, root, sizeof root)) return 0;
  return GetDriveTypeA(root);
}

// ---- Text ----

bool DeviceIdMatches(const char* deviceId, const char* manufacturer, const char* model, const char* extra) {
  return sysutil::DeviceIdContains(deviceId, manufacturer, model, extra);
}

int DeviceIdMatchesAt(const char* source, const char* manufacturer, const char* model, const char* extra,
                      sysutil::DeviceIdReader reader, void* context) {
  // Forwards the arguments in a different order: the reader and its context go before the three
  // strings.
  return sysutil::ProbeDeviceId(source, reader, context, manufacturer, model, extra);
}

const char* SystemErrorText(DWORD code, char* out, size_t size) {
  // A null buffer or a size of 0 gives back out untouched. Otherwise, an unknown code gives an
  // empty string.
  if (!out || size == 0) return out;
  out[0] = 0;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), out, static_cast<DWORD>(size), nullptr);
  if (n == 0) out[0] = 0;
  // Guarantees a terminator even when the message filled the buffer exactly. System messages often
  // end in a line break, which is kept.
  out[size - 1] = 0;
  return out;
}

// Gathers folders from three sources: the system directories, environment variables, and the Shell
// Folders values under the current user and the machine. Duplicates and differences in form are
// kept. For example, the temp path has a trailing backslash and the Windows folder does not.
std::vector<std::string> ProtectedFolders() {
  std::vector<std::string> folders;
  auto add = [&folders](const char* folder) {
    if (folder && folder[0]) folders.push_back(folder);
  };
  char path[MAX_PATH + 1];
  if (GetWindowsDirectoryA(path, MAX_PATH)) add(path);
  if (GetSystemDirectoryA(path, MAX_PATH)) add(path);
  if (GetTempPathA(MAX_PATH, path)) add(path);
  const char* vars[] = {"SystemRoot",  "windir",          "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432",
                        "CommonProgramFiles", "CommonProgramFiles(x86)", "CommonProgramW6432", "ProgramData",
                        "ALLUSERSPROFILE", "PUBLIC",     "USERPROFILE",  "APPDATA",           "LOCALAPPDATA",
                        "TEMP",        "TMP"};
  for (const char* v : vars) {
    DWORD n = GetEnvironmentVariableA(v, path, MAX_PATH);
    // When n is MAX_PATH or more, the value did not fit and path was not filled, so that variable
    // is skipped.
    if (n > 0 && n < MAX_PATH) add(path);
  }
  const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    base::ScopedKey k;
    if (RegOpenKeyExA(root, shell, 0, KEY_READ, k.receive()) != ERROR_SUCCESS) continue;
    for (DWORD i = 0;; ++i) {
      char name[MAX_PATH];
      // RegEnumValueA overwrites both sizes, so they are set again for each value. A value too
      // large for the buffer fails and is skipped, and the enumeration goes on.
      DWORD nameSize = sizeof name, type = 0, size = MAX_PATH;
      LONG rc = RegEnumValueA(k.get(), i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
      // Registry strings may be stored without a terminator. Cutting at the returned byte count,
      // capped at MAX_PATH, ends the string inside the buffer.
      path[size < MAX_PATH ? size : MAX_PATH] = 0;
      add(path);
    }
  }
  return folders;
}
