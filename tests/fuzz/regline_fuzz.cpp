// Registry text files: any bytes go through the profile parser and then, section by section and line by
// line, through the registry line parser, as CRegistry::LoadFromFile reads them. Every line must parse or be
// refused with 13, and nothing may be read or written past a field.
#include <cstdint>
#include <cstring>

#include "core/profile_text.h"
#include "core/reg_line.h"
#include "core/section_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CSectionList list;
  profile_text::ParseProfile(reinterpret_cast<const char*>(data), size, list);
  for (const SECTION_LIST* section = list.Head(); section; section = section->next) {
    const char* path = nullptr;
    int root = SplitRegSection(section->name, &path);
    if (root < 0 || !RegRootName(root) || !path) __builtin_trap();
    for (const LINE_LIST* line = section->firstLine; line; line = line->next) {
      REG_LINE value;
      uint32_t rc = ParseRegEntry(line->key, line->value, &value);
      if (rc != 0 && rc != 13) __builtin_trap();
      if (rc != 0) continue;
      if (strnlen(value.name, sizeof value.name) >= sizeof value.name) __builtin_trap();
      if (strnlen(value.text, sizeof value.text) >= sizeof value.text) __builtin_trap();
      // What is written back must read the same.
      char name[300], formatted[4200];
      FormatRegName(name, sizeof name, value.name);
      if (value.type == REG_LINE_DWORD) {
        FormatRegDword(formatted, sizeof formatted, value.dword);
        REG_LINE again;
        if (ParseRegEntry(name, formatted, &again) != 0 || again.dword != value.dword) __builtin_trap();
      }
    }
  }
  return 0;
}
