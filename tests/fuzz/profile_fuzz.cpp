// Arbitrary bytes through the profile parser (comment removal, lines, headers, keys), then the lookups and
// expansions that run on what it produced: values, %NAME% definitions, @NAME@ messages, numbers, key lists,
// section variants and edits of the list. The first byte picks the single-byte or a two-byte code page.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/profile_text.h"
#include "core/section_list.h"

namespace pt = profile_text;

namespace {

bool LookupIn(const CSectionList* list, const char* section, const char* name, char* value, size_t size) {
  return list->GetValue(section, name, value, size);
}

bool Definition(void* ctx, const char* name, char* value, size_t size) {
  return LookupIn(static_cast<const CSectionList*>(ctx), "STRINGS", name, value, size);
}

bool Message(void* ctx, const char* name, char* value, size_t size) {
  return LookupIn(static_cast<const CSectionList*>(ctx), "MESSAGES", name, value, size);
}

bool Exists(void* ctx, const char* candidate) {
  return static_cast<const CSectionList*>(ctx)->FindSection(candidate) != nullptr;
}

pt::CharTable Table(bool twoByte) {
  pt::CharTable t;
  for (int c = 0; c < 256; ++c) {
    t.lead[c] = twoByte && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
    t.upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const pt::CharTable single = Table(false), twoByte = Table(true);
  pt::SetCharTable((data[0] & 1) ? twoByte : single);
  const char* raw = reinterpret_cast<const char*>(data + 1);
  size_t length = size - 1;

  CSectionList list;
  pt::ParseProfile(raw, length, list);

  std::vector<char> value(16384);
  int lines = 0;
  for (SECTION_LIST* s = list.Head(); s && lines < 64; s = s->next) {
    std::vector<char> keys(512);
    size_t need = keys.size();
    int count = 0;
    list.GetAllKey(s->name, keys.data(), &need, &count);
    for (LINE_LIST* l = s->firstLine; l && lines < 64; l = l->next, ++lines) {
      if (!list.GetValue(s->name, l->key, value.data(), value.size())) __builtin_trap();
      pt::StringToDword(value.data());
      pt::ConvertDefinedString(value.data(), value.size(), true, &Definition, &list);
      if (strlen(value.data()) >= value.size()) __builtin_trap();
      pt::ExpandMessages(value.data(), value.size(), &Message, &list);
      if (strlen(value.data()) >= value.size()) __builtin_trap();
      // A small buffer: the result must stay inside it.
      char small[24];
      list.GetValue(s->name, l->key, small, sizeof(small));
      pt::ConvertDefinedString(small, sizeof(small), false, &Definition, &list);
      pt::ExpandMessages(small, sizeof(small), &Message, &list);
    }
    const char* suffixes[] = {s->name, "EN", "NETWORK"};
    pt::VisitSectionCandidates(s->name, suffixes, 3, 260, &Exists, &list);
  }

  // Edits on what was parsed, with the input's first bytes as new texts.
  std::string text(raw, length < 300 ? length : 300);
  if (SECTION_LIST* first = list.Head()) {
    std::string name = first->name;
    if (LINE_LIST* line = first->firstLine) {
      std::string key = line->key;
      list.SetValue(name.c_str(), key.c_str(), text.c_str(), 1);
      list.AddLine(first, text.c_str(), true, key.c_str());
      list.DeleteLine(name.c_str(), key.c_str());
    }
    list.AddSection(text.c_str(), name.c_str());
    list.DeleteAllLines(name.c_str());
    list.DeleteSection(name.c_str());
  }
  return 0;
}
