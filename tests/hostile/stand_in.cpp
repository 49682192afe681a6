// A stand-in for setup.exe in the damaged-CD test's check of itself: with /S it never ends; without, it
// ends at once by an access violation that nothing handles.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  if (commandLine && strstr(commandLine, "/S")) Sleep(INFINITE);
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}
