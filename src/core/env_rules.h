// Rules of the installer environment that need no Windows: language abbreviations, the OS-define search
// order, and $NAME$ variable replacement.
#pragma once
#include <cstddef>
#include <cstdint>

namespace env_rules {

// Built-in abbreviation of a language id (by its primary language; "EN" for anything unknown).
const char* BuiltInLanguageAbbr(uint16_t langId);

// The parts of the Windows version record the OS define depends on.
struct OsVersion {
  uint32_t platform = 0;   // 1 Windows 9x, 2 NT
  uint32_t major = 0;
  uint32_t minor = 0;
  bool hasProductType = false;
  uint8_t productType = 0;  // 1 workstation, 2 domain controller, 3 server
  bool wow64 = false;       // 32-bit process on 64-bit Windows
  bool windowsMe = false;   // 9x 4.10 whose VersionNumber holds "4.90."
};

// Looks up an OS_DEFINE key; copies its value to value[size] and returns true when present.
using DefineLookup = bool (*)(void* context, const char* key, char* value, size_t size);
using LogLine = void (*)(void* context, const char* line);

// Finds the OS string for the version: the ".64" keys under 64-bit Windows (then .64.PRO, .64.DOM/.64.SER
// or .64.SER by product type), the platform key "0X%04X%02X%02X" (Windows Me: 0X0001045A), and on NT the
// search through older versions. Writes the log lines of the search through log. False: no OS string.
bool FindOsDefine(const OsVersion& v, DefineLookup lookup, void* context, LogLine log, void* logContext,
                  char* out, size_t size);

// A file-name pattern of the CD (such as STRING_FILE_FORMAT ".\data\String\Lang_%s.str") filled with value
// into out[size]: the first "%s" is replaced by value; every other character, '%' included, is kept as it
// stands (the pattern is never a printf format). Cut at the buffer, always terminated. Returns the number
// of "%s" markers in the pattern (0 when value was not placed).
int FillFilePattern(const char* pattern, const char* value, char* out, size_t size);

// True when text still holds a definition or variable marker that was not replaced: "%NAME%" or "$NAME$"
// with NAME of 1 to 64 letters, digits, '_', '.' or '!'. The first such marker is copied to marker[size]
// (when given). A folder or registry key name with one is not the name its configuration meant.
bool FindUnexpandedMarker(const char* text, char* marker, size_t size);

// Replaces every occurrence of token (case-sensitive) in text[size] by value. The result is cut at the
// buffer (and always terminated). Returns the number of replacements.
int ReplaceAll(char* text, size_t size, const char* token, const char* value);

}  // namespace env_rules
