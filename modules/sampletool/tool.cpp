// Stand-in for the programs an item of the sample product runs: appends its own path and command line to
// "<temporary folder>\CvInst.log" and ends with 0 (success).
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char temp[MAX_PATH], path[MAX_PATH + 16], self[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return 0;
  wsprintfA(path, "%sCvInst.log", temp);
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const char* line = GetCommandLineA();
  WriteFile(f, self, lstrlenA(self), &written, nullptr);
  WriteFile(f, " | ", 3, &written, nullptr);
  WriteFile(f, line, lstrlenA(line), &written, nullptr);
  WriteFile(f, "\r\n", 2, &written, nullptr);
  CloseHandle(f);
  return 0;
}
