// System utilities: optional system functions bound at run time (with wrappers that fail quietly when a
// function is missing), the Windows version classification, the administrator test, the Plug and Play wait,
// restoring the Windows source path, and small text, file and port helpers. No state beyond the binding
// table, which is filled once at start-up (BindOptionalFunctions) before any worker thread runs.
#pragma once
#include <windows.h>
#include <setupapi.h>
#include <winnetwk.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/sysutil_text.h"

// ---- Binding table ---------------------------------------------------------------------------------------

// One optional function: its module, its name, and its address (null when the module or function is missing).
struct OPTIONAL_FUNCTION {
  const char* module;
  const char* name;
  FARPROC proc;
};

// Fills the binding table: loads each module ("MPR.dll", "Msimg32.dll", "Kernel32.dll", "User32.dll",
// "SetupAPI.dll", "Netapi32.dll", "Advapi32.dll") and looks up its functions. Always succeeds.
void BindOptionalFunctions();
// Empties the binding table and releases the modules (every wrapper then fails quietly).
void UnbindOptionalFunctions();
// The table's entries, for inspection.
size_t OptionalFunctionCount();
const OPTIONAL_FUNCTION* OptionalFunctionAt(size_t index);
// True when the named function is bound.
bool IsOptionalFunctionBound(const char* name);

// Wrappers with the arguments of the system functions. When the function is missing they do nothing, set
// the last error to ERROR_PROC_NOT_FOUND and return the function's failure value: FALSE / 0 / NULL,
// INVALID_HANDLE_VALUE for the handle-returning SetupAPI functions, -1 for SetupGetLineCountA and
// CMP_WaitNoPendingInstallEvents, ERROR_PROC_NOT_FOUND for WNetAddConnection2A and NetWkstaGetInfo (whose
// success value is 0), and the SID itself for FreeSid (whose success value is null).
namespace dyn {
DWORD WNetAddConnection2A(LPNETRESOURCEA resource, LPCSTR password, LPCSTR user, DWORD flags);
BOOL GradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode);
BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);
UINT GetWindowModuleFileNameA(HWND window, LPSTR fileName, UINT size);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* guid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data);
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size, PDWORD required,
                                      PSP_DEVINFO_DATA device);
HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data, DWORD reserved,
                                      REGSAM access);
HDEVINFO SetupDiGetClassDevsA(const GUID* guid, PCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA device);
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property, PDWORD type,
                                       PBYTE buffer, DWORD size, PDWORD required);
BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property,
                                       const BYTE* buffer, DWORD size);
BOOL SetupDiRemoveDevice(HDEVINFO set, PSP_DEVINFO_DATA device);
HINF SetupOpenInfFileA(PCSTR fileName, PCSTR infClass, DWORD style, PUINT errorLine);
BOOL SetupGetLineByIndexA(HINF inf, PCSTR section, DWORD index, PINFCONTEXT context);
BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD field, PSTR buffer, DWORD size, PDWORD required);
void SetupCloseInfFile(HINF inf);
LONG SetupGetLineCountA(HINF inf, PCSTR section);
BOOL SetupGetInfFileListA(PCSTR directory, DWORD style, PSTR buffer, DWORD size, PDWORD required);
BOOL SetupGetInfInformationA(LPCVOID source, DWORD search, PSP_INF_INFORMATION info, DWORD size, PDWORD required);
BOOL SetupQueryInfFileInformationA(PSP_INF_INFORMATION info, UINT index, PSTR buffer, DWORD size,
                                   PDWORD required);
BOOL SetupQueryInfVersionInformationA(PSP_INF_INFORMATION info, UINT index, PCSTR key, PSTR buffer, DWORD size,
                                      PDWORD required);
DWORD CMP_WaitNoPendingInstallEvents(DWORD timeoutMs);
DWORD NetWkstaGetInfo(LPWSTR server, DWORD level, LPBYTE* buffer);
// Security functions (Advapi32.dll).
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                              DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid);
BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision);
BOOL AddAccessAllowedObjectAce(PACL acl, DWORD revision, DWORD flags, DWORD mask, GUID* objectType,
                               GUID* inheritedObjectType, PSID sid);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL acl, BOOL defaulted);
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits);
PVOID FreeSid(PSID sid);
}  // namespace dyn

// ---- Version and rights ---------------------------------------------------------------------------------

// The running Windows' version record: GetVersionExA with the extended record first, the basic record as
// fallback (then hasProductType is false and productType 0). Every version test reads it through here.
struct WindowsVersion {
  DWORD platformId = 0;      // 0 Win32s, 1 Windows 9x, 2 Windows NT
  DWORD majorVersion = 0;
  DWORD minorVersion = 0;
  bool hasProductType = false;
  BYTE productType = 0;      // 1 workstation, 2 domain controller, 3 server
  char serviceText[128] = {};  // szCSDVersion, upper-cased
};
// False (out cleared) when the version cannot be read.
bool ReadWindowsVersion(WindowsVersion* out);
// Type and family of the running Windows (table in core/os_version.h), from ReadWindowsVersion and IsWow64.
// False when the version cannot be read.
bool GetOsType(int* type, int* family);
// True when IsWow64Process exists and reports a 32-bit process on 64-bit Windows.
bool IsWow64();
// True when HKLM\Software\Microsoft\Windows\CurrentVersion value VersionNumber contains "4.90.".
bool IsWindowsMe();
// True when the current user is a member of the local Administrators group; any failure counts as not.
bool IsAdmin();

// ---- Plug and Play and the source path -------------------------------------------------------------------

// Waits while Windows reports pending device installs (CMP_WaitNoPendingInstallEvents of Setupapi.dll):
// false when the function is missing or nothing is pending; true when it had to wait. Active: calls
// foreground(context) (the utility module's MySetForegroundNHWdDialog; may be null) between waits, without
// limit; passive: at most 60 s more.
bool WaitPnP(bool active, void (*foreground)(void* context) = nullptr, void* context = nullptr);
// Writes HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Setup value SourcePath_ORG back as SourcePath (same
// type) when it exists, then deletes SourcePath_ORG. Registry status (the deletion's result).
LONG RestoreSourcePath();

// ---- Files, ports, drives --------------------------------------------------------------------------------

// True when the file can be opened for reading (shared read, existing file only).
bool FileExists(const char* path);
// True when the local port list (EnumPortsA, level 2) holds a port of that name (case-insensitive).
bool PortExists(const char* name);
// Removes the folder, then each parent in turn, stopping at the first failure or at a drive root.
void RemoveEmptyFolders(const char* path);
// The folders that no removal may take, nor anything above them: the Windows, system and temporary
// folders, the folders the environment names (program files, program data, the profiles, application data,
// temp), and the shell folders of the user and of all users (desktop, start menu, programs, startup, ...).
std::vector<std::string> ProtectedFolders();
// GetDriveTypeA of the text of path up to and including its first backslash (null path: the running
// program's); 0 when the path holds no backslash.
UINT GetProgramDriveType(const char* path = nullptr);

// ---- Text -------------------------------------------------------------------------------------------------

inline bool GetToken(const char* text, const char* separators, int index, char* out, size_t size) {
  return sysutil::GetToken(text, separators, index, out, size);
}
inline bool ListContains(const char* list, const char* item, const char* separators) {
  return sysutil::ListContains(list, item, separators);
}
inline DWORD TextToNumber(const char* text) { return sysutil::TextToNumber(text); }

// True when the upper-cased device id contains the manufacturer, the model (the product's MFG and MDL) and
// the extra text.
bool DeviceIdMatches(const char* deviceId, const char* manufacturer, const char* model, const char* extra);
// Reads the device id of a port (or network address) with reader and matches it: DEVICE_ID_NONE (0) when
// none could be read, DEVICE_ID_MATCH (1), DEVICE_ID_MISMATCH (2).
int DeviceIdMatchesAt(const char* source, const char* manufacturer, const char* model, const char* extra,
                      sysutil::DeviceIdReader reader, void* context);

// System text of an error code (FormatMessageA, system table, inserts ignored, language neutral) into
// out[size], line breaks kept; empty when the system has none. Returns out.
const char* SystemErrorText(DWORD code, char* out, size_t size);
