// Reference supplies module IQlmSupp_<LANG>.dll (IQlm98_<LANG>.dll for Windows 98): receives the serial
// number that launcher.exe read and the caller's supplier parameter.
#include <windows.h>

#include <cstring>

#include "core/bounded.h"
#include "launcher/launcher_modules.h"

#ifndef SUPPLIES_MODULE_NAME
#define SUPPLIES_MODULE_NAME "IQlmSupp_EN.dll"
#endif

namespace {

// Test seam: when IQLMSUPP_LOG names a file, every call is appended to it as one line.
void Record(const char* serial, const char* supplier) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("IQLMSUPP_LOG", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  char line[1400];
  bounded::Format(line, sizeof line, "GetSupplierInfo module=%s serial=%s supplier=%s\r\n", SUPPLIES_MODULE_NAME,
                  serial ? serial : "(null)", supplier ? supplier : "(null)");
  HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
  CloseHandle(f);
}

}  // namespace

// True when a serial number was given; the launcher does not use the result.
extern "C" __declspec(dllexport) BOOL LAUNCHER_MODULE_CALL GetSupplierInfo(const char* serialNumber,
                                                                          const char* supplierParam) {
  Record(serialNumber, supplierParam);
  return serialNumber && serialNumber[0] ? TRUE : FALSE;
}
