// Child program for the version tests: writes what this process sees (raw version record, GetOsType,
// IsWow64) as one line to the file named by its argument. Wine reports the Windows version set for this
// program's name under HKCU\Software\Wine\AppDefaults.
#include <windows.h>

#include <cstdio>

#include "system/sysutil.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  OSVERSIONINFOEXA ex = {};
  ex.dwOSVersionInfoSize = sizeof ex;
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) return 3;
  int type = -1, family = -1;
  bool ok = GetOsType(&type, &family);
  FILE* f = fopen(argv[1], "wb");
  if (!f) return 4;
  fprintf(f, "%d %lu %lu.%lu product=%u type=%d family=%d wow64=%d csd=[%s] me=%d\n", ok ? 1 : 0, ex.dwPlatformId,
          ex.dwMajorVersion, ex.dwMinorVersion, ex.wProductType, type, family, IsWow64() ? 1 : 0, ex.szCSDVersion,
          IsWindowsMe() ? 1 : 0);
  fclose(f);
  return 0;
}
