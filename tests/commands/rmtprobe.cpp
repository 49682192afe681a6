// Stand-in remote-install module for the command tests: DoRemoteInstall appends one line with its
// arguments to the file named by PROBE_LOG:
//   <module file>|DoRemoteInstall|<owner 0/1>|<computers joined by ;>|<count>|<user>|<password>|<domain>|
//   <command line>|<reg file>|<program folder>
#include <windows.h>

#include <string>
#include <type_traits>

#include "commands/cmd_operator.h"

namespace {
// Set from DllMain so that GetModuleFileNameA names this module itself rather than the executable
// that loaded it.
HMODULE g_self = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  return TRUE;
}

// `computers` holds `count` NUL-terminated names packed back to back; the loop steps by strlen+1.
// For example, "pc1\0pc2\0" with count 2 gives "pc1;pc2". The other strings are appended as they
// come, and the result is 1 whether or not the line was written.
extern "C" __declspec(dllexport) int MODULE_CALL DoRemoteInstall(HWND owner, const char* computers, int count,
                                                                 const char* user, const char* password,
                                                                 const char* domain, const char* commandLine,
                                                                 const char* regFile, const char* programDir) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(g_self, self, sizeof self - 1);
  const char* base = strrchr(self, '\\');
  std::string line = std::string(base ? base + 1 : self) + "|DoRemoteInstall|" + (owner ? "1" : "0") + "|";
  const char* p = computers;
  for (int i = 0; p && i < count; ++i) {
    if (i) line += ";";
    line += p;
    p += strlen(p) + 1;
  }
  line += "|" + std::to_string(count) + "|" + user + "|" + password + "|" + domain + "|" + commandLine + "|" +
          regFile + "|" + programDir + "\r\n";
  char path[MAX_PATH] = {};
  // Nothing is written when PROBE_LOG is unset or empty. OPEN_ALWAYS with FILE_APPEND_DATA creates
  // the file on the first call and appends on later ones.
  if (GetEnvironmentVariableA("PROBE_LOG", path, sizeof path) && path[0]) {
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(h);
    }
  }
  return 1;
}
// Fails the build if this export's signature differs from the engine's PFN_DoRemoteInstall.
static_assert(std::is_same<decltype(&DoRemoteInstall), PFN_DoRemoteInstall>::value, "DoRemoteInstall");
