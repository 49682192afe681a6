// setup.exe entry point: the application object runs the whole program.
#include <windows.h>

#include "setup/app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  CSetupApp app;
  return app.Run(commandLine ? commandLine : "");
}
