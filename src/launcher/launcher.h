// launcher.exe: reads a printer's serial number over SNMP (network printer) or USB (local printer) and
// hands it to the supplies module of the chosen language. When no serial number can be read it sends
// WM_COMMAND 1046 to the window of the program that started it. No window, log or message box of its own.
#pragma once
#include <cstddef>

namespace launcher {

constexpr size_t kFieldSize = 512;       // caller window, model identifier, supplier parameter, printer, address
constexpr size_t kLanguageSize = 12;     // at most kLanguageChars used
constexpr size_t kLanguageChars = 9;
constexpr size_t kCommunitySize = 260;
constexpr size_t kUsbPortSize = 260;
constexpr size_t kSerialSize = 128;
constexpr size_t kDeviceIdSize = 512;
constexpr unsigned kCallerCommand = 1046;  // WM_COMMAND identifier sent when no serial number was read
constexpr unsigned long kUsbGetSerialCode = 0x0022003C;  // device 0x22, function 15, buffered, any access

// The program's global buffers, cleared at start.
struct Buffers {
  char callerWindow[kFieldSize];
  char modelId[kFieldSize];
  char supplierParam[kFieldSize];
  char printerName[kFieldSize];
  char language[kLanguageSize];
  char printerAddress[kFieldSize];
  char community[kCommunitySize];
  char usbPort[kUsbPortSize];
  char serial[kSerialSize];
};

enum class Mode { kFailure, kUsb, kNetwork };

// Clears b, sets the language to "EN" and fills the fields from the comma-separated line: caller window,
// model identifier, supplier parameter, printer name, language, printer address (each cut to 511
// characters, the language to 9; an empty language keeps "EN"). Five fields: USB mode; six (or more; the
// rest is ignored): network mode; fewer: failure.
Mode ParseCommandLine(const char* line, Buffers* b);

// Resolves a host name or address text to numeric text: the first IPv4 result wins, else the first IPv6
// one. Uses getaddrinfo/getnameinfo bound from ws2_32.dll or wship6.dll. False when it does not resolve.
bool ResolveNumeric(const char* host, char* numeric, size_t size);

// The SNMP community for the printer address: the "SNMP Community" of the first Standard TCP/IP (or HP
// Standard TCP/IP) port whose IPAddress (or HostName) resolves to the same numeric address; else "public".
void LookupCommunity(const char* address, char* community, size_t size);

// Network mode: device check then serial number over SNMP. True with b->serial filled when read.
bool ReadSerialSnmp(Buffers* b);

// USB mode: the port of the printer named in b (false: no such printer or no port), then the serial
// number through UsbIo.dll and DeviceIoControl (true with b->serial filled when read).
bool FindUsbPort(Buffers* b);
bool ReadSerialUsb(Buffers* b);

// Loads IQlmSupp_<language>.dll (IQlm98_<language>.dll on Windows 98) beside the program, falling back to
// the EN module when the language is not EN, and calls GetSupplierInfo(serial, supplier parameter).
// False when no module loaded.
bool LaunchSuppliesModule(const Buffers& b);

// Sends WM_COMMAND kCallerCommand to the top-level window whose class and title are both name.
void NotifyCaller(const char* name);

// The whole program; returns the exit code (always 0).
int Run(const char* commandLine);

}  // namespace launcher
