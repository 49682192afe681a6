/*
 * Asks the local print spooler with the usual two-call pattern: a first call with no buffer learns
 * the size, and a second call fills a buffer of that size. Names are copied into strings before
 * the buffer is freed, and both checks compare names with lstrcmpiA.
 */
#include "install/spooler_query.h"

#include <winspool.h>

#include <vector>

std::vector<std::string> InstalledPrinterDrivers(DWORD level) {
  std::vector<std::string> names;
  // Only levels 1 and 3 are read, since those are the two structures cast below; any other level
  // gives an empty list.
  if (level != 1 && level != 3) return names;
  DWORD needed = 0, count = 0;
  EnumPrinterDriversA(nullptr, nullptr, level, nullptr, 0, &needed, &count);
  // A needed size of 0 means nothing to list or a failed sizing call; either way the result is
  // empty.
  if (needed == 0) return names;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrinterDriversA(nullptr, nullptr, level, buffer.data(), needed, &needed, &count)) return names;
  for (DWORD i = 0; i < count; ++i) {
    const char* name = level == 1 ? reinterpret_cast<DRIVER_INFO_1A*>(buffer.data())[i].pName
                                  : reinterpret_cast<DRIVER_INFO_3A*>(buffer.data())[i].pName;
    if (name) names.emplace_back(name);
  }
  return names;
}

bool PrinterDriverInstalled(const char* driverName, DWORD level) {
  if (!driverName || !*driverName) return false;
  for (const std::string& n : InstalledPrinterDrivers(level))
    if (lstrcmpiA(n.c_str(), driverName) == 0) return true;
  return false;
}

bool LocalPrinterUsesDriver(const char* driverName) {
  if (!driverName || !*driverName) return false;
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  // As with drivers, a zero size gives "no" without a second call.
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return false;
  auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (printers[i].pDriverName && lstrcmpiA(printers[i].pDriverName, driverName) == 0) return true;
  return false;
}
