// launcher.exe entry point: no window of its own; the whole command line is one comma-separated text.
#include <windows.h>

#include "launcher/launcher.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) { return launcher::Run(commandLine); }
