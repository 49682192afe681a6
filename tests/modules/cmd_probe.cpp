// A program that items of the installer-module tests run: appends its command line to
// "<temporary folder>\cmdprobe.log" and ends with the number after "/EXIT=" on its command line (else 0).
#include <windows.h>

#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* line = GetCommandLineA();
  char temp[MAX_PATH], path[MAX_PATH + 16];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n > 0 && n < MAX_PATH) {
    wsprintfA(path, "%scmdprobe.log", temp);
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(f, line, lstrlenA(line), &written, nullptr);
      WriteFile(f, "\r\n", 2, &written, nullptr);
      CloseHandle(f);
    }
  }
  const char* exit = strstr(line, "/EXIT=");
  return exit ? atoi(exit + 6) : 0;
}
