// Texts from the CD: any bytes as a command line of a command section, a registry line, the page text of a
// navigation, an ITEM_TYPE value, an object-section key and a file-name pattern (STRING_FILE_FORMAT). Every
// field must come back terminated within its buffer, and what the split gives must be consistent with the
// line.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/command_text.h"
#include "core/env_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  const char* text = line.c_str();  // stops at the first NUL, as a profile value would

  static std::unique_ptr<COMMAND_RECORD> record(new COMMAND_RECORD);
  memset(record.get(), 'x', sizeof *record);
  int dropped = -1;
  int count = command_text::SplitCommandLine(text, record.get(), &dropped);
  if (count < 0 || count > 3 || dropped < 0) __builtin_trap();
  for (int i = 0; i < 6; ++i) {
    if (!memchr(record->Field(i), 0, COMMAND_RECORD::kFieldSize)) __builtin_trap();
    if (i > count && record->Field(i)[0]) __builtin_trap();  // fields beyond the count stay empty
  }
  if (!strchr(text, '=') && count != 0) __builtin_trap();

  char type[8], name[8], value[16];
  bool named = command_text::SplitRegistryValue(text, type, sizeof type, name, sizeof name, value, sizeof value);
  if (!memchr(type, 0, sizeof type) || !memchr(name, 0, sizeof name) || !memchr(value, 0, sizeof value))
    __builtin_trap();
  if (named != (name[0] != 0)) __builtin_trap();

  std::string page, parameter;
  command_text::SplitPageText(text, &page, &parameter);
  if (page.size() + parameter.size() > strlen(text)) __builtin_trap();

  uint32_t flags = command_text::ParseItemType(text);
  if ((flags & 0xF) > 3 || (flags & ~0x33Fu) != 0) __builtin_trap();

  bool only64 = false;
  int param = command_text::CommandParamOfKey(text, &only64);
  if (param < 0 || param > 5 || (only64 && param == 0)) __builtin_trap();
  char file[64];
  memset(file, 'x', sizeof file);
  int markers = env_rules::FillFilePattern(text, "EN", file, sizeof file);
  if (!memchr(file, 0, sizeof file) || markers < 0) __builtin_trap();
  if (markers == 0 && strncmp(file, text, sizeof file - 1) != 0) __builtin_trap();
  return 0;
}
