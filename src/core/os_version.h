// Windows version classification as a pure function of the version record (GetVersionExA's fields).
// Windows-free, so that every row of the table can be checked from records on any machine.
#pragma once
#include <cstdint>

// Operating-system types answered by GetOsType.
enum OsType {
  OS_WIN32S = 2,
  OS_WIN95 = 3,
  OS_WIN95_OSR2 = 4,        // Windows 95 with service text "B" or "C"
  OS_WIN98 = 6,
  OS_WIN98_SE = 7,          // Windows 98 with service text "A"
  OS_WINME = 9,
  OS_WIN9X_OTHER = 10,      // any other version of the Windows 9x family
  OS_NT3 = 11,
  OS_NT4 = 12,
  OS_WIN2000 = 13,          // 5.0, and NT versions above 6
  OS_WINXP = 14,            // 5.1, and 5.2 workstation under 64-bit Windows
  OS_WIN2003 = 16,          // other 5.2
  OS_NT6_WORKSTATION = 18,  // 6.x workstation (Vista, 7, ...)
  OS_NT6_SERVER = 19,       // 6.x server
};

// Families answered by GetOsType.
enum OsFamily {
  OS_FAMILY_WIN32S = 2,
  OS_FAMILY_WIN9X = 10,
  OS_FAMILY_NT4 = 15,       // NT 3.x and 4.0
  OS_FAMILY_NT5 = 17,       // 2000 and later
};

// The fields of the version record that the classification reads.
struct OS_VERSION_RECORD {
  uint32_t platformId;      // 0 Win32s, 1 Windows 9x, 2 Windows NT
  uint32_t majorVersion;
  uint32_t minorVersion;
  const char* serviceText;  // szCSDVersion (may be null)
  uint8_t productType;      // 1 workstation, 2 domain controller, 3 server; 0 when only the basic record was read
};

// Classifies the record. is64BitWindows tells whether the system is 64-bit Windows (only 5.2 looks at it).
// False (outputs untouched) for a platform outside the table.
bool ClassifyOsVersion(const OS_VERSION_RECORD& record, bool is64BitWindows, int* type, int* family);
