// Registry text-file lines and section names: any bytes must parse or be refused with 13, never read or
// write past a field.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/reg_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  // Each line of the input, as LoadFromFile hands them over one by one.
  char* p = text.data();
  while (p) {
    char* nl = strpbrk(p, "\r\n");
    if (nl) *nl = 0;
    REG_LINE line;
    uint32_t rc = ParseRegLine(p, &line);
    if (rc != 0 && rc != 13) __builtin_trap();
    if (rc == 0) {
      if (strnlen(line.name, sizeof line.name) >= sizeof line.name) __builtin_trap();
      if (strnlen(line.text, sizeof line.text) >= sizeof line.text) __builtin_trap();
      char formatted[4200];
      if (line.type == REG_LINE_STRING) FormatRegString(formatted, sizeof formatted, line.text);
      if (line.type == REG_LINE_DWORD) FormatRegDword(formatted, sizeof formatted, line.dword);
    }
    const char* path = nullptr;
    int root = SplitRegSection(p, &path);
    if (root < 0 || !RegRootName(root) || !path) __builtin_trap();
    p = nl ? nl + 1 : nullptr;
  }
  return 0;
}
