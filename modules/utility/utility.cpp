// Cvutil.dll, the reference utility module: the ports of the model's printers, free disk space, a registry
// key saved as a text file, a port's device ID, and the Plug and Play helpers as harmless successes. See
// README.md.
#include <windows.h>

#include <string>
#include <type_traits>

#include "base/module_api.h"
#include "core/bounded.h"
#include "device_ports.h"
#include "module_log.h"
#include "module_util.h"
#include "registry/registry.h"

#define UTILITY_EXPORT extern "C" __declspec(dllexport)

UTILITY_EXPORT int MODULE_CALL GetDevicePort(const char* mfg, const char* mdl, const char* vidpid, char* ports,
                                             DWORD* count);
UTILITY_EXPORT int MODULE_CALL StartPreventPnP(const char* mfgMdl);
UTILITY_EXPORT int MODULE_CALL EndPreventPnP(const char* mfgMdl);
UTILITY_EXPORT int MODULE_CALL RemoveHardwareWizardDialog(void);
UTILITY_EXPORT int MODULE_CALL MySetForegroundNHWdDialog(void);
UTILITY_EXPORT int MODULE_CALL SystemRefresh(const char* mfgMdl, const char* vidpid);
UTILITY_EXPORT int MODULE_CALL RemoveUnknownDev(const char* mfgMdl, const char* vidpid);
UTILITY_EXPORT int MODULE_CALL SaveFile(const char* regFile, const char* keyPath, int reserved);
UTILITY_EXPORT DWORD MODULE_CALL GetDiskFreeSpaceCV(const char* directory);
UTILITY_EXPORT int MODULE_CALL MyGetDeviceIDFromPort(const char* port, char* deviceId);

#define CHECK_TYPE(name) static_assert(std::is_same<decltype(&name), PFN_##name>::value, #name)
CHECK_TYPE(GetDevicePort);
CHECK_TYPE(StartPreventPnP);
CHECK_TYPE(EndPreventPnP);
CHECK_TYPE(RemoveHardwareWizardDialog);
CHECK_TYPE(MySetForegroundNHWdDialog);
CHECK_TYPE(SystemRefresh);
CHECK_TYPE(RemoveUnknownDev);
CHECK_TYPE(SaveFile);
CHECK_TYPE(GetDiskFreeSpaceCV);
CHECK_TYPE(MyGetDeviceIDFromPort);

namespace {

const char kLogName[] = "Cvutil.log";
// setup hands GetDevicePort an out buffer of 260 or 16384 bytes: the list never takes more than the smaller.
const size_t kPortBufferSize = MAX_PATH;

std::string Text(const char* s) { return s ? s : ""; }

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// The ports of the model's printers: *count of them, each NUL-terminated, one after another. Returns the count.
int MODULE_CALL GetDevicePort(const char* mfg, const char* mdl, const char* vidpid, char* ports, DWORD* count) {
  if (!ports || !count) return 0;
  *count = 0;
  ports[0] = 0;
  try {
    size_t used = 0;
    for (const std::string& port : utility::ModelPorts(Text(mfg), Text(mdl))) {
      if (used + port.size() + 2 > kPortBufferSize) break;  // room for the name, its NUL and the list's end
      memcpy(ports + used, port.c_str(), port.size() + 1);
      used += port.size() + 1;
      ports[used] = 0;
      ++*count;
    }
    modcommon::ModuleLog(kLogName).Write("GetDevicePort(%s,%s,%s): %lu port(s)", Text(mfg).c_str(), Text(mdl).c_str(),
                                         Text(vidpid).c_str(), static_cast<unsigned long>(*count));
  } catch (...) {
    *count = 0;
    ports[0] = 0;
  }
  return static_cast<int>(*count);
}

// The Windows hardware wizard and device refreshes are Windows' own business here: harmless successes.
int MODULE_CALL StartPreventPnP(const char*) { return 1; }
int MODULE_CALL EndPreventPnP(const char*) { return 1; }
int MODULE_CALL RemoveHardwareWizardDialog(void) { return 1; }
int MODULE_CALL MySetForegroundNHWdDialog(void) { return 1; }
int MODULE_CALL SystemRefresh(const char*, const char*) { return 1; }
int MODULE_CALL RemoveUnknownDev(const char*, const char*) { return 1; }

// The key (below HKEY_LOCAL_MACHINE) as a registry text file; a file that exists already is left alone.
int MODULE_CALL SaveFile(const char* regFile, const char* keyPath, int) {
  modcommon::ModuleLog log(kLogName);
  if (!regFile || !*regFile || !keyPath || !*keyPath) {
    log.Write("SaveFile: the file and the key must be given");
    return 0;
  }
  LONG error = CRegistry::SaveToFile(keyPath, regFile, HKEY_LOCAL_MACHINE);
  if (error != ERROR_SUCCESS) {
    log.WriteError(static_cast<unsigned long>(error), "SaveFile (%s to %s)", keyPath, regFile);
    if (error != ERROR_FILE_EXISTS) DeleteFileA(regFile);  // no half-written file of this call stays
    return 0;
  }
  return 1;
}

// Free space in megabytes of the drive that holds the directory (an empty one: the Windows folder's drive);
// 0 when there is no answer. Less than a megabyte free is 1, as 0 would count as enough.
DWORD MODULE_CALL GetDiskFreeSpaceCV(const char* directory) {
  if (!directory) return 0;
  std::string folder = directory;
  if (folder.empty()) {
    char windows[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows) return 0;
    folder = windows;
  }
  // A folder that does not exist yet (the destination) is on the drive of its nearest existing parent.
  folder = modcommon::NoTrailingSlash(modcommon::Unquoted(folder));
  while (!folder.empty() && !modcommon::FolderExists(folder)) folder = modcommon::FolderOf(folder);
  if (folder.empty()) return 0;
  ULARGE_INTEGER available = {}, total = {}, free = {};
  if (!GetDiskFreeSpaceExA(modcommon::JoinPath(folder, "").c_str(), &available, &total, &free)) return 0;
  unsigned long long megabytes = available.QuadPart >> 20;
  if (megabytes == 0) return 1;
  return megabytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(megabytes);
}

// deviceId: module_api::kDeviceIdSize bytes. 1 when Windows knows the device ID of the printer on the port.
int MODULE_CALL MyGetDeviceIDFromPort(const char* port, char* deviceId) {
  if (!port || !deviceId) return 0;
  try {
    std::string id = utility::PortDeviceId(port);
    if (id.empty()) return 0;
    bounded::Copy(deviceId, module_api::kDeviceIdSize, id.c_str());
    return 1;
  } catch (...) {
    return 0;
  }
}
