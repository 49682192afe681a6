// The resource module holds only resources; setup loads it by path and takes bitmaps from it by name.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
