// Helper program for the program-start tests: cmdtool [sleep=<ms>] [write=<file>] [exit=<code>], or
// cmdtool /T <file> <extra> as the document opener (recorded in opener.out).
// Sleeps, then writes <file> (relative to its working folder) with its working folder and command line,
// then exits with the code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  DWORD sleepMs = 0;
  const char* write = nullptr;
  int code = 0;
  for (int i = 1; i < argc; ++i) {
    if (!strncmp(argv[i], "sleep=", 6)) sleepMs = strtoul(argv[i] + 6, nullptr, 10);
    else if (!strncmp(argv[i], "write=", 6)) write = argv[i] + 6;
    else if (!strncmp(argv[i], "exit=", 5)) code = atoi(argv[i] + 5);
  }
  // Started as the document opener ("/T <file> <extra>"): the call is recorded in opener.out.
  if (argc > 1 && !strcmp(argv[1], "/T")) write = "opener.out";
  if (sleepMs) Sleep(sleepMs);
  if (write) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    FILE* f = fopen(write, "wb");
    if (f) {
      fprintf(f, "cwd=%s\nargs=", cwd);
      for (int i = 1; i < argc; ++i) fprintf(f, "%s%s", i > 1 ? " " : "", argv[i]);
      fprintf(f, "\n");
      fclose(f);
    }
  }
  return code;
}
