// CSectionList's writers: the only part of the list that needs a Windows file handle.
#include <windows.h>

#include <string>

#include "core/section_list.h"

namespace {

// Writes the whole text in one WriteFile call at the handle's current position.
void WriteText(HANDLE file, const std::string& text) {
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

// Writes every section in list order and returns 0 whatever the writes do.
uint32_t CSectionList::SaveFile(void* file) const {
  for (SECTION_LIST* section = head_; section; section = section->next) WriteSection(file, section);
  return 0;
}

// Builds one section in memory: a "[name]" line, then each line as "key = value", or as the bare
// key when the value is empty, with CRLF endings and a blank line after. Nothing is written for a
// null section or for a null or invalid handle.
void CSectionList::WriteSection(void* file, const SECTION_LIST* section) const {
  if (!section || !file || file == INVALID_HANDLE_VALUE) return;
  HANDLE h = static_cast<HANDLE>(file);
  std::string text = "[";
  text += section->name;
  text += "]\r\n";
  for (LINE_LIST* line = section->firstLine; line; line = line->next) {
    text += line->key;
    if (line->value[0]) {
      text += " = ";
      text += line->value;
    }
    text += "\r\n";
  }
  text += "\r\n";
  WriteText(h, text);
}
