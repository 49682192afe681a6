// Spooler questions of the item engine: is a printer driver of that name installed, does a local printer
// use it. Names are compared without regard to case. Any failure of the spooler counts as "no".
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Names of the installed printer drivers (EnumPrinterDriversA of this computer, at level 1 or 3).
std::vector<std::string> InstalledPrinterDrivers(DWORD level = 1);
// True when a printer driver of that name is installed.
bool PrinterDriverInstalled(const char* driverName, DWORD level = 1);
// True when a local printer (EnumPrintersA, level 2) uses a driver of that name.
bool LocalPrinterUsesDriver(const char* driverName);
