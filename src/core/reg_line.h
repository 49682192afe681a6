// Lines and section names of the registry text files (written by CRegistry::SaveToFile, read by
// CRegistry::LoadFromFile). The files use the profile syntax: one section per key named "ROOT\key path",
// one line per value:
//   "Name" = "text"        string (REG_SZ)
//   "Name" = dword:0000001f 32-bit value (REG_DWORD), eight lower-case hexadecimal digits when written
//   "Name" = hex:          binary (REG_BINARY); the data is not kept, and reading writes nothing
// Windows-free.
#pragma once
#include <cstddef>
#include <cstdint>

enum RegLineType {
  REG_LINE_STRING = 1,
  REG_LINE_DWORD = 2,
  REG_LINE_BINARY = 3,  // "hex:": accepted, nothing to write
};

// One parsed value line.
struct REG_LINE {
  int type;             // RegLineType
  char name[260];       // value name, trimmed of blanks, tabs and double quotes
  char text[4096];      // string data without its quotes (REG_LINE_STRING)
  uint32_t dword;       // REG_LINE_DWORD
};

// Parses one line ("name = data"). 0 on success; 13 when there is no "=", the type is unknown, or the name
// or text does not fit its field. out is always initialised.
uint32_t ParseRegLine(const char* line, REG_LINE* out);

// Parses one line of a profile section given as its key and value (the profile has split it at its first
// "="): the line is "key = value", or the bare key when the value is empty. As ParseRegLine.
uint32_t ParseRegEntry(const char* key, const char* value, REG_LINE* out);

// Formats the data part of a value line into out[size]: "\"text\"", "dword:%08x" or "hex:".
size_t FormatRegString(char* out, size_t size, const char* text);
size_t FormatRegDword(char* out, size_t size, uint32_t value);
size_t FormatRegBinary(char* out, size_t size);
// "\"name\"" into out[size].
size_t FormatRegName(char* out, size_t size, const char* name);

// The predefined root keys by their names in the file.
enum RegRootId {
  REG_ROOT_NONE = -1,
  REG_ROOT_CLASSES_ROOT = 0,
  REG_ROOT_CURRENT_USER,
  REG_ROOT_LOCAL_MACHINE,
  REG_ROOT_USERS,
  REG_ROOT_PERFORMANCE_DATA,
  REG_ROOT_CURRENT_CONFIG,
  REG_ROOT_DYN_DATA,
};
// "HKEY_LOCAL_MACHINE" and so on; null for REG_ROOT_NONE or an unknown value.
const char* RegRootName(int root);
// Splits a section name: the text before the first "\" names the root (without regard to case) and the
// rest is the key path. A section that begins with no root name is a key path under HKEY_LOCAL_MACHINE.
// *keyPath points into section.
int SplitRegSection(const char* section, const char** keyPath);
