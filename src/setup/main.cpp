// setup.exe entry point: the application object runs the whole program.
#include <windows.h>

#include "setup/app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  CSetupApp app;
  int code = 1;
  RunLoggingExceptions(app.Log(), "Setup", [&] { code = app.Run(commandLine ? commandLine : ""); });
  return code;
}
