#include "core/section_list.h"

#include <cstring>
#include <string>

#include "core/bounded.h"
#include "core/profile_text.h"

using profile_text::EqualNoCase;

namespace {

LINE_LIST* NewLine(SECTION_LIST* section, const char* key, const char* value) {
  // The fixed fields are not cleared in full: the texts are always terminated and nothing reads past them.
  LINE_LIST* line = new LINE_LIST;
  line->state = 0;
  line->section = section;
  line->prev = nullptr;
  line->next = nullptr;
  bounded::Copy(line->key, key);
  bounded::Copy(line->value, value);
  return line;
}

void FreeLines(SECTION_LIST* section) {
  LINE_LIST* line = section->firstLine;
  while (line) {
    LINE_LIST* next = line->next;
    delete line;
    line = next;
  }
  section->firstLine = nullptr;
}

}  // namespace

LINE_LIST* CSectionList::LastLine(const SECTION_LIST* section) const {
  // Parsing appends line after line to one section: remember its last line instead of walking to it.
  if (lastSection_ == section && lastLine_ && !lastLine_->next) return lastLine_;
  LINE_LIST* line = section->firstLine;
  while (line && line->next) line = line->next;
  return line;
}

CSectionList::CSectionList() = default;

CSectionList::~CSectionList() { ClearAll(); }

SECTION_LIST* CSectionList::AddSection(const char* name, const char* after) {
  char trimmed[profile_text::kNameSize];
  profile_text::HeaderName(name, trimmed, sizeof(trimmed));
  if (!trimmed[0]) return nullptr;
  if (SECTION_LIST* existing = FindSection(trimmed)) return existing;

  SECTION_LIST* section = new SECTION_LIST();
  section->state = 1;
  section->reserved = 0;
  bounded::Copy(section->name, trimmed);

  SECTION_LIST* anchor = (after && after[0]) ? FindSection(after) : nullptr;
  if (!anchor) anchor = tail_;
  section->prev = anchor;
  section->next = anchor ? anchor->next : nullptr;
  if (anchor) {
    if (anchor->next) anchor->next->prev = section;
    anchor->next = section;
  } else {
    head_ = section;
  }
  if (anchor == tail_) tail_ = section;
  Index(section);
  return section;
}

LINE_LIST* CSectionList::AddLine(const char* section, const char* line, bool replace, const char* after) {
  return AddLine(FindSection(section), line, replace, after);
}

LINE_LIST* CSectionList::AddLine(SECTION_LIST* section, const char* line, bool replace, const char* after) {
  if (!section || !line || !line[0]) return nullptr;
  LINE_LIST* created = NewLine(section, "", "");
  profile_text::SplitLine(line, created->key, sizeof(created->key), created->value, sizeof(created->value));
  if (replace) {
    if (LINE_LIST* existing = FindKey(section, created->key, 0)) {
      bounded::Copy(existing->value, created->value);
      delete created;
      return existing;
    }
  }
  LINE_LIST* anchor = (after && after[0]) ? FindKey(section, after, 0) : nullptr;
  if (!anchor) anchor = LastLine(section);
  created->prev = anchor;
  if (anchor) {
    created->next = anchor->next;
    if (anchor->next) anchor->next->prev = created;
    anchor->next = created;
  } else {
    section->firstLine = created;
  }
  if (!created->next) {
    lastSection_ = section;
    lastLine_ = created;
  }
  return created;
}

bool CSectionList::DeleteSection(const char* name) {
  ForgetLastLine();
  SECTION_LIST* section = FindSection(name);
  if (!section || !name) return false;
  FreeLines(section);
  Unindex(section);
  if (section->prev) section->prev->next = section->next;
  else head_ = section->next;
  if (section->next) section->next->prev = section->prev;
  else tail_ = section->prev;
  delete section;
  return true;
}

bool CSectionList::DeleteLine(const char* section, const char* key) {
  ForgetLastLine();
  SECTION_LIST* s = FindSection(section);
  if (!s || !section) return false;
  LINE_LIST* line = FindKey(s, key, 0);
  if (!line) return false;
  if (line->prev) line->prev->next = line->next;
  else s->firstLine = line->next;
  if (line->next) line->next->prev = line->prev;
  delete line;
  return true;
}

bool CSectionList::DeleteAllLines(const char* section) {
  ForgetLastLine();
  SECTION_LIST* s = FindSection(section);
  if (!s || !section) return false;
  FreeLines(s);
  return true;
}

void CSectionList::ClearAll() {
  ForgetLastLine();
  SECTION_LIST* section = head_;
  while (section) {
    SECTION_LIST* next = section->next;
    FreeLines(section);
    delete section;
    section = next;
  }
  head_ = tail_ = nullptr;
  index_.clear();
}

SECTION_LIST* CSectionList::FindSection(const char* name) const {
  if (!name) return head_;
  char trimmed[profile_text::kNameSize];
  profile_text::HeaderName(name, trimmed, sizeof(trimmed));
  return Lookup(trimmed);
}

SECTION_LIST* CSectionList::Lookup(const char* trimmedName) const {
  if (indexGeneration_ != profile_text::CharTableGeneration()) {
    index_.clear();
    std::string folded;
    for (SECTION_LIST* s = head_; s; s = s->next) {
      profile_text::FoldCase(s->name, folded);
      index_.emplace(folded, s);
    }
    indexGeneration_ = profile_text::CharTableGeneration();
  }
  std::string folded;
  profile_text::FoldCase(trimmedName, folded);
  auto it = index_.find(folded);
  return it == index_.end() ? nullptr : it->second;
}

void CSectionList::Index(SECTION_LIST* section) {
  Lookup("");  // brings the index up to date with the character table
  std::string folded;
  profile_text::FoldCase(section->name, folded);
  index_.emplace(folded, section);
}

void CSectionList::Unindex(const SECTION_LIST* section) {
  std::string folded;
  profile_text::FoldCase(section->name, folded);
  auto it = index_.find(folded);
  if (it != index_.end() && it->second == section) index_.erase(it);
}

LINE_LIST* CSectionList::FindKey(const SECTION_LIST* section, const char* key, int n) const {
  if (!section || !key || n < 0) return nullptr;
  for (LINE_LIST* line = section->firstLine; line; line = line->next) {
    if (EqualNoCase(line->key, key) && n-- == 0) return line;
  }
  return nullptr;
}

LINE_LIST* CSectionList::FindKey(const SECTION_LIST* section, int n) const {
  if (!section || n < 0) return nullptr;
  LINE_LIST* line = section->firstLine;
  while (line && n-- > 0) line = line->next;
  return line;
}

bool CSectionList::GetValue(const char* section, const char* key, char* buffer, size_t size, int n) const {
  LINE_LIST* line = FindKey(FindSection(section), key, n);
  if (!line || !section) return false;
  bounded::Copy(buffer, size, line->value);
  return true;
}

bool CSectionList::SetValue(const char* section, const char* key, const char* value, int n) {
  SECTION_LIST* s = AddSection(section);
  if (!s || !key) return false;
  if (LINE_LIST* line = FindKey(s, key, n)) {
    bounded::Copy(line->value, value ? value : "");
    return true;
  }
  std::string text = key;
  if (value && value[0]) {
    text += " = ";
    text += value;
  }
  AddLine(s, text.c_str(), true, nullptr);
  return true;
}

uint32_t CSectionList::GetAllKey(const char* section, char* buffer, size_t* size, int* count) const {
  if (!section || !buffer || !size || !count) return profile_text::kInvalidParameter;
  SECTION_LIST* s = FindSection(section);
  if (!s) return profile_text::kInvalidData;
  size_t need = 1;  // the list's closing terminator
  int keys = 0;
  for (LINE_LIST* line = s->firstLine; line; line = line->next) {
    need += strlen(line->key) + 1;
    ++keys;
  }
  *count = keys;
  size_t have = *size;
  *size = need;
  if (need > have || have == 0) {
    memset(buffer, 0, have);
    return profile_text::kOutOfMemory;
  }
  char* p = buffer;
  for (LINE_LIST* line = s->firstLine; line; line = line->next) {
    size_t len = strlen(line->key);
    memcpy(p, line->key, len + 1);
    p += len + 1;
  }
  *p = 0;
  if (keys == 0 && have > 1) p[1] = 0;
  return profile_text::kOk;
}

size_t CSectionList::SectionCount() const {
  size_t n = 0;
  for (SECTION_LIST* s = head_; s; s = s->next) ++n;
  return n;
}
