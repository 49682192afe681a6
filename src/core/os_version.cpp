/*
 * Maps a version record to an OS type and family. The platform id chooses Win32s, the 9x path or
 * the NT path. The 9x path reads the version numbers and the first non-blank service letter. The
 * NT path reads the version numbers, the product type and, for 5.2 only, the 64-bit flag.
 */
#include "core/os_version.h"

namespace {

const uint8_t kProductWorkstation = 1;

// First non-blank character of the service text, upper-cased (Windows 9x reports texts like " A ").
char ServiceLetter(const char* text) {
  // A null text gives 0, which matches no letter, so 4.0 becomes OS_WIN95 and 4.10 becomes
  // OS_WIN98.
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  char c = *text;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c;
}

bool Classify9x(const OS_VERSION_RECORD& v, int* type) {
  char letter = ServiceLetter(v.serviceText);
  if (v.majorVersion == 4 && v.minorVersion == 0) {
    *type = (letter == 'B' || letter == 'C') ? OS_WIN95_OSR2 : OS_WIN95;
  } else if (v.majorVersion == 4 && v.minorVersion == 10) {
    *type = letter == 'A' ? OS_WIN98_SE : OS_WIN98;
  } else if (v.majorVersion == 4 && v.minorVersion == 90) {
    *type = OS_WINME;
  } else {
    *type = OS_WIN9X_OTHER;
  }
  return true;
}

void ClassifyNt(const OS_VERSION_RECORD& v, bool is64BitWindows, int* type, int* family) {
  // A product type of 0 (only the basic record was read) is not workstation, so 6.x then
  // classifies as OS_NT6_SERVER.
  bool workstation = v.productType == kProductWorkstation;
  if (v.majorVersion <= 3) {
    *type = OS_NT3;
    *family = OS_FAMILY_NT4;
  } else if (v.majorVersion == 4) {
    *type = OS_NT4;
    *family = OS_FAMILY_NT4;
  } else if (v.majorVersion == 5) {
    *family = OS_FAMILY_NT5;
    if (v.minorVersion == 0) {
      *type = OS_WIN2000;
    } else if (v.minorVersion == 1) {
      *type = OS_WINXP;
    } else {
      *type = (workstation && is64BitWindows) ? OS_WINXP : OS_WIN2003;
    }
  } else if (v.majorVersion == 6) {
    *type = workstation ? OS_NT6_WORKSTATION : OS_NT6_SERVER;
    *family = OS_FAMILY_NT5;
  } else {
    *type = OS_WIN2000;
    *family = OS_FAMILY_NT5;
  }
}

}  // namespace

bool ClassifyOsVersion(const OS_VERSION_RECORD& record, bool is64BitWindows, int* type, int* family) {
  // Results go to locals first so that an unknown platform leaves the outputs untouched; null
  // output pointers are skipped.
  int t = 0;
  int f = 0;
  switch (record.platformId) {
    case 0:
      t = OS_WIN32S;
      f = OS_FAMILY_WIN32S;
      break;
    case 1:
      Classify9x(record, &t);
      f = OS_FAMILY_WIN9X;
      break;
    case 2:
      ClassifyNt(record, is64BitWindows, &t, &f);
      break;
    default:
      return false;
  }
  if (type) *type = t;
  if (family) *family = f;
  return true;
}
