// Arbitrary bytes through the profile parser (comment removal, lines, headers, keys), then the lookups and
// expansions that run on what it produced: values, %NAME% definitions, @NAME@ messages, numbers, key lists,
// section variants and edits of the list. The first byte picks the single-byte or a two-byte code page.
// The one-pass parser must give what the two passes give (comment removal into a buffer, then Parsing),
// and its comment removal must match a plain byte-at-a-time reference.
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

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

// Comment removal one byte at a time, as the rules state it.
size_t ReferenceProcessData(const char* raw, size_t length, char* out, size_t outSize, bool* unterminatedComment) {
  if (unterminatedComment) *unterminatedComment = false;
  if (!out || outSize == 0) return 0;
  size_t o = 0;
  auto put = [&](char c) {
    if (o + 1 < outSize) out[o++] = c;
  };
  bool inQuotes = false;
  bool atLineStart = true;
  size_t i = 0;
  while (i < length) {
    char c = raw[i];
    if (!inQuotes && i + 1 < length && c == '/' && (raw[i + 1] == '/' || raw[i + 1] == '*')) {
      if (raw[i + 1] == '/') {
        i += 2;
        while (i < length && !LineEnd(raw[i])) ++i;
        while (i < length && LineEnd(raw[i])) ++i;
        if (!atLineStart) {
          put('\r');
          put('\n');
        }
        atLineStart = true;
        continue;
      }
      // Block comment: skip to the character after "*/"; none before the end drops the rest.
      i += 2;
      bool closed = false;
      while (i + 1 < length) {
        if (raw[i] == '*' && raw[i + 1] == '/') {
          i += 2;
          closed = true;
          break;
        }
        ++i;
      }
      if (!closed) {
        // The rest of the file is dropped; the text before the comment still ends its line.
        if (unterminatedComment) *unterminatedComment = true;
        if (!atLineStart) {
          put('\r');
          put('\n');
        }
        break;
      }
      continue;
    }
    if (LineEnd(c)) {
      put('\r');
      put('\n');
      while (i < length && LineEnd(raw[i])) ++i;
      atLineStart = true;
      continue;
    }
    if (c == '"') inQuotes = !inQuotes;
    // A two-byte character is copied whole so that its trail byte is never read as '/' or '"'.
    if (pt::Chars().lead[static_cast<unsigned char>(c)] && i + 1 < length && raw[i + 1] && !LineEnd(raw[i + 1])) {
      put(c);
      put(raw[i + 1]);
      i += 2;
    } else {
      put(c);
      ++i;
    }
    atLineStart = false;
  }
  out[o] = 0;
  return o;
}

// "[NAME]key=value|..." of every section, in list order.
std::string Dump(const CSectionList& list) {
  std::string out;
  for (const SECTION_LIST* s = list.Head(); s; s = s->next) {
    out += "[";
    out += s->name;
    out += "]";
    for (const LINE_LIST* l = s->firstLine; l; l = l->next) {
      out += l->key;
      out += "=";
      out += l->value;
      out += "|";
    }
  }
  return out;
}

// The one-pass parse against comment removal into a buffer followed by Parsing.
void CompareWithTwoPasses(const char* raw, size_t length, const CSectionList& list, const pt::ParseReport& report) {
  std::string data(raw, length);
  data += "\r\n";
  std::vector<char> ref(2 * data.size() + 1), out(2 * data.size() + 1);
  bool refOpen = false, open = false;
  size_t refLen = ReferenceProcessData(data.data(), data.size(), ref.data(), ref.size(), &refOpen);
  size_t outLen = pt::ProcessData(data.data(), data.size(), out.data(), out.size(), &open);
  if (refLen != outLen || memcmp(ref.data(), out.data(), refLen + 1) != 0 || refOpen != open) __builtin_trap();
  CSectionList twoPass;
  size_t tooLong = pt::Parsing(ref.data(), twoPass);
  if (tooLong != report.tooLongLine || refOpen != report.unterminatedComment) __builtin_trap();
  if (Dump(twoPass) != Dump(list)) __builtin_trap();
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
  pt::ParseReport report;
  pt::ParseProfile(raw, length, list, &report);
  CompareWithTwoPasses(raw, length, list, report);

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
