// Runs one copy of the copy engine in a process of its own, so that Wine can report another Windows version
// to it (HKCU\Software\Wine\AppDefaults\copyhost.exe): copyhost <result file> <source> <destination>.
// Writes "result=<0|1>" and "win9x=<0|1>" lines to the result file.
#include <windows.h>

#include <cstdio>

#include "core/os_version.h"
#include "install/copy_file.h"
#include "log/log.h"
#include "system/sysutil.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  BindOptionalFunctions();
  CLog log;
  CCopyFile engine(log);
  bool ok = engine.CopyOneFile(argv[2], argv[3], false);
  int type = 0, family = 0;
  bool win9x = GetOsType(&type, &family) && family == OS_FAMILY_WIN9X;
  FILE* f = fopen(argv[1], "wb");
  if (!f) return 3;
  fprintf(f, "result=%d\nwin9x=%d\n", ok ? 1 : 0, win9x ? 1 : 0);
  fclose(f);
  return 0;
}
