// setup.exe entry point.
#include <windows.h>

#include "env/environment.h"
#include "log/log.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  CLog log;
  log.CreateLogFile(-1);
  log.WriteHeader();
  SetAppLog(&log);
  int rc = 0;
  {
    CEnvironment env;
    SetEnv(&env);
    if (!env.InitEnvironment()) rc = 1;
    SetEnv(nullptr);
  }
  SetAppLog(nullptr);
  return rc;
}
