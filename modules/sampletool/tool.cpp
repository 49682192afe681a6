// Stand-in for the programs an item of the sample product runs: appends its own path and command line to
// "<temporary folder>\CvInst.log" and ends with the success code of the program it stands for: 1 as the
// driver installer CvInst.exe (the sample's item types give SUCCESS_RET_VAL = 1), 0 under any other name (the
// utility's setup.exe).
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char temp[MAX_PATH], path[MAX_PATH + 16], self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH - 1);
  const char* base = strrchr(self, '\\');
  const int success = lstrcmpiA(base ? base + 1 : self, "CvInst.exe") == 0 ? 1 : 0;
  DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return success;
  wsprintfA(path, "%sCvInst.log", temp);
  HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return success;
  DWORD written = 0;
  const char* line = GetCommandLineA();
  WriteFile(f, self, lstrlenA(self), &written, nullptr);
  WriteFile(f, " | ", 3, &written, nullptr);
  WriteFile(f, line, lstrlenA(line), &written, nullptr);
  WriteFile(f, "\r\n", 2, &written, nullptr);
  CloseHandle(f);
  return success;
}
