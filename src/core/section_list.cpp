/*
 * Holds a parsed profile as a doubly linked list of sections, each holding a doubly linked list of
 * lines, with every record and its texts carved from memory blocks that only ClearAll frees. Each
 * section carries a case-insensitive hash and sits in an open-addressing index (linear probing,
 * power-of-two size, at most half full) that FindSection and AddSection search; line hashes let
 * FindKey skip most string comparisons. Hashes depend on the character table, so lookups call
 * RefreshHashes first. Deleting only unlinks records, and a longer value gets new bytes while its
 * record is rebuilt at the same address, so record pointers stay valid until ClearAll.
 */
#include "core/section_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/profile_text.h"

using profile_text::EqualNoCase;
using profile_text::HashNoCase;

// Cut limits stored texts by these same sizes, so the asserts keep the fields and the profile_text
// limits in step.
static_assert(sizeof(SECTION_LIST::name) == profile_text::kNameSize, "name field");
static_assert(sizeof(LINE_LIST::key) == profile_text::kKeySize, "key field");
static_assert(sizeof(LINE_LIST::value) == profile_text::kValueSize, "value field");

SECTION_LIST::SECTION_LIST(const char* storedName)
    : state(1),
      prev(nullptr),
      next(nullptr),
      firstLine(nullptr),
      reserved(0),
      name(*reinterpret_cast<const char(*)[sizeof(SECTION_LIST::name)]>(storedName)) {}

LINE_LIST::LINE_LIST(SECTION_LIST* owner, const char* storedValue, const char* storedKey)
    : state(0),
      section(owner),
      prev(nullptr),
      next(nullptr),
      value(*reinterpret_cast<const char(*)[sizeof(LINE_LIST::value)]>(storedValue)),
      key(*reinterpret_cast<const char(*)[sizeof(LINE_LIST::key)]>(storedKey)) {}

namespace {

// What the list keeps beside the public fields. Every SECTION_LIST and LINE_LIST of a list is one of these,
// followed in its block by its texts.
struct SectionRecord : SECTION_LIST {
  explicit SectionRecord(const char* storedName) : SECTION_LIST(storedName) {}
  uint32_t hash = 0;             // HashNoCase(name)
  LINE_LIST* lastLine = nullptr;  // last line of the section (appending is what parsing does)
};

struct LineRecord : LINE_LIST {
  LineRecord(SECTION_LIST* owner, const char* storedValue, const char* storedKey, uint32_t keyHash)
      : LINE_LIST(owner, storedValue, storedKey), hash(keyHash) {}
  uint32_t hash;  // HashNoCase(key)
};

SectionRecord* Rec(SECTION_LIST* s) { return static_cast<SectionRecord*>(s); }
const SectionRecord* Rec(const SECTION_LIST* s) { return static_cast<const SectionRecord*>(s); }
LineRecord* Rec(LINE_LIST* l) { return static_cast<LineRecord*>(l); }

// Alignments are powers of two, so RoundUp can mask: with kAlign 8, 13 bytes become 16.
constexpr size_t kAlign = alignof(LineRecord) > alignof(SectionRecord) ? alignof(LineRecord) : alignof(SectionRecord);
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
constexpr size_t kSmallestBlock = 4096;
constexpr size_t kLargestBlock = 1 << 20;

// Length of a text cut to a field of size bytes (size - 1 characters at most).
size_t Cut(size_t length, size_t size) { return length < size ? length : size - 1; }

void Store(char* dst, const char* src, size_t length) {
  for (size_t i = 0; i < length; ++i) dst[i] = src[i];
  dst[length] = 0;
}

}  // namespace

struct CSectionList::Block {
  Block* next;
  size_t size;  // bytes including this header
};

CSectionList::CSectionList() = default;

CSectionList::~CSectionList() { ClearAll(); }

// Hands out rounded pieces of the newest block; when a piece does not fit, a new block is taken
// and the rest of the old one is left unused. Returns nullptr when no memory is found.
void* CSectionList::Allocate(size_t bytes) {
  bytes = RoundUp(bytes);
  if (bytes > freeBytes_) {
    const size_t header = RoundUp(sizeof(Block));
    // Blocks grow with the list, by a quarter of what it holds (a small file takes one small block, and
    // the unused end of the newest block stays a small part of the whole), up to a fixed size.
    size_t size = blockBytes_ / 4;
    // Example: with 64 KiB in blocks the next block is 16 KiB; the first block is 4096 bytes, and
    // a single 5000-byte request gets a block of header + 5000.
    if (size < kSmallestBlock) size = kSmallestBlock;
    if (size > kLargestBlock) size = kLargestBlock;
    if (size < header + bytes) size = header + bytes;
    char* memory = static_cast<char*>(::operator new(size, std::nothrow));
    if (!memory) return nullptr;
    Block* block = reinterpret_cast<Block*>(memory);
    block->next = blocks_;
    block->size = size;
    blocks_ = block;
    blockBytes_ += size;
    free_ = memory + header;
    freeBytes_ = size - header;
  }
  void* p = free_;
  free_ += bytes;
  freeBytes_ -= bytes;
  return p;
}

// Counts the whole blocks, unused ends included, plus the index capacity.
size_t CSectionList::StorageBytes() const { return blockBytes_ + index_.capacity() * sizeof(SECTION_LIST*); }

void CSectionList::RefreshHashes() const {
  // Hashes follow the character table, so they are recomputed only when its generation has changed
  // since the last refresh.
  if (hashGeneration_ == profile_text::CharTableGeneration()) return;
  hashGeneration_ = profile_text::CharTableGeneration();
  // Slot positions come from the old hashes, so the index is emptied and every section inserted
  // again.
  std::fill(index_.begin(), index_.end(), nullptr);
  for (SECTION_LIST* s = head_; s; s = s->next) {
    Rec(s)->hash = HashNoCase(s->name);
    IndexInsert(s);
    for (LINE_LIST* l = s->firstLine; l; l = l->next) Rec(l)->hash = HashNoCase(l->key);
  }
}

bool CSectionList::IndexInsert(SECTION_LIST* section) const {
  // Kept at most half full, so that probes stay short.
  if ((sectionCount_ + 1) * 2 > index_.size()) {
    std::vector<SECTION_LIST*> bigger;
    // Sizes are powers of two from 16, so hash & (size - 1) picks a slot: 16 slots take 8
    // sections, and the 9th doubles the table to 32.
    size_t size = index_.empty() ? 16 : index_.size() * 2;
    try {
      bigger.assign(size, nullptr);
    } catch (const std::bad_alloc&) {
      // When the bigger table cannot be allocated, the insert goes on in the old one while it
      // still leaves an empty slot, which ends every probe.
      if (sectionCount_ + 1 >= index_.size()) return false;  // no free slot left
      size = 0;
    }
    if (size) {
      for (SECTION_LIST* s : index_) {
        if (!s) continue;
        size_t i = Rec(s)->hash & (size - 1);
        while (bigger[i]) i = (i + 1) & (size - 1);
        bigger[i] = s;
      }
      index_.swap(bigger);
    }
  }
  const size_t mask = index_.size() - 1;
  size_t i = Rec(section)->hash & mask;
  while (index_[i]) i = (i + 1) & mask;
  index_[i] = section;
  return true;
}

void CSectionList::IndexRemove(const SECTION_LIST* section) {
  // Searches the probe run from the section's home slot; a section not found there changes
  // nothing.
  if (index_.empty()) return;
  const size_t mask = index_.size() - 1;
  size_t i = Rec(section)->hash & mask;
  while (index_[i] && index_[i] != section) i = (i + 1) & mask;
  if (!index_[i]) return;
  // Backward-shift deletion: move later members of the probe run into the hole when their home allows.
  index_[i] = nullptr;
  for (size_t j = (i + 1) & mask; index_[j]; j = (j + 1) & mask) {
    size_t home = Rec(index_[j])->hash & mask;
    // Example with 16 slots and a hole at 3: an entry at 5 whose home is 2 moves into 3, while one
    // whose home is 4 stays, since it would then sit before its home. The second test covers a run
    // that wraps past slot 15.
    bool movable = (i <= j) ? (home <= i || home > j) : (home <= i && home > j);
    if (movable) {
      index_[i] = index_[j];
      index_[j] = nullptr;
      i = j;
    }
  }
}

// Returns the slot holding a section with this name, or the empty slot that ends the run; the
// index must be non-empty with at least one empty slot.
size_t CSectionList::Probe(uint32_t hash, const char* trimmedName) const {
  const size_t mask = index_.size() - 1;
  size_t i = hash & mask;
  while (index_[i] && !(Rec(index_[i])->hash == hash && EqualNoCase(index_[i]->name, trimmedName))) i = (i + 1) & mask;
  return i;
}

SECTION_LIST* CSectionList::Lookup(const char* trimmedName) const {
  RefreshHashes();
  if (index_.empty()) return nullptr;
  return index_[Probe(HashNoCase(trimmedName), trimmedName)];
}

SECTION_LIST* CSectionList::AddSection(const char* name, const char* after) {
  // The name is trimmed as a header is; an empty result creates nothing, and an existing section
  // is returned unmoved, whatever after says.
  char trimmed[profile_text::kNameSize];
  profile_text::HeaderName(name, trimmed, sizeof(trimmed));
  if (!trimmed[0]) return nullptr;
  RefreshHashes();
  const uint32_t hash = HashNoCase(trimmed);
  size_t slot = 0;
  if (!index_.empty()) {
    slot = Probe(hash, trimmed);
    if (index_[slot]) return index_[slot];
  }

  size_t length = strlen(trimmed);
  char* memory = static_cast<char*>(Allocate(sizeof(SectionRecord) + length + 1));
  if (!memory) return nullptr;
  char* text = memory + sizeof(SectionRecord);
  Store(text, trimmed, length);
  SectionRecord* section = new (memory) SectionRecord(text);
  section->hash = hash;
  // This is the growth test of IndexInsert, so when it holds, the slot the probe ended on is still
  // empty.
  if ((sectionCount_ + 1) * 2 <= index_.size()) {
    index_[slot] = section;  // the free slot the probe ended on
  } else if (!IndexInsert(section)) {
    return nullptr;  // its bytes stay unused in the block
  }
  ++sectionCount_;

  // The new section goes after the one named by after, else at the end; on an empty list, anchor
  // and tail_ are both null, so it becomes head and tail.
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
  return section;
}

LINE_LIST* CSectionList::AddLine(const char* section, const char* line, bool replace, const char* after) {
  return AddLine(FindSection(section), line, replace, after);
}

LINE_LIST* CSectionList::NewLine(SECTION_LIST* section, const char* line, size_t length) {
  RefreshHashes();
  profile_text::LineSpans spans = profile_text::SplitSpans(line, length);
  // Key and value are cut to their field sizes and stored right after the record, key first, each
  // terminated.
  size_t keyLength = Cut(spans.keyLength, profile_text::kKeySize);
  size_t valueLength = Cut(spans.valueLength, profile_text::kValueSize);
  char* memory = static_cast<char*>(Allocate(sizeof(LineRecord) + keyLength + 1 + valueLength + 1));
  if (!memory) return nullptr;
  char* keyText = memory + sizeof(LineRecord);
  char* valueText = keyText + keyLength + 1;
  Store(keyText, spans.key, keyLength);
  Store(valueText, spans.value, valueLength);
  return new (memory) LineRecord(section, valueText, keyText, HashNoCase(keyText));
}

void CSectionList::Link(LINE_LIST* line, LINE_LIST* anchor) {
  SECTION_LIST* section = line->section;
  line->prev = anchor;
  // Refers to the pointer to overwrite: the anchor's next, or the section's first line when anchor
  // is null, so a null anchor puts the line at the front.
  LINE_LIST*& follower = anchor ? anchor->next : section->firstLine;
  line->next = follower;
  if (follower) follower->prev = line;
  follower = line;
  if (!line->next) Rec(section)->lastLine = line;
}

LINE_LIST* CSectionList::AppendLine(SECTION_LIST* section, const char* line, size_t length) {
  // An empty section has no lastLine, so its first appended line goes to the front, which is also
  // its end.
  if (!section || !line || length == 0) return nullptr;
  LINE_LIST* created = NewLine(section, line, length);
  if (created) Link(created, Rec(section)->lastLine);
  return created;
}

LINE_LIST* CSectionList::AddLine(SECTION_LIST* section, const char* line, bool replace, const char* after) {
  if (!section || !line || !line[0]) return nullptr;
  if (replace) {
    profile_text::LineSpans spans = profile_text::SplitSpans(line);
    // The key is cut as a stored key would be, so a key longer than 255 characters still finds its
    // stored line.
    std::string key(spans.key, Cut(spans.keyLength, profile_text::kKeySize));
    if (LINE_LIST* existing = FindKey(section, key.c_str(), 0)) {
      std::string value(spans.value, Cut(spans.valueLength, profile_text::kValueSize));
      return ReplaceValue(existing, value.c_str()) ? existing : nullptr;
    }
  }
  LINE_LIST* created = NewLine(section, line, strlen(line));
  if (!created) return nullptr;
  // after names the first line with that key; without it the line is appended.
  LINE_LIST* anchor = (after && after[0]) ? FindKey(section, after, 0) : nullptr;
  Link(created, anchor ? anchor : Rec(section)->lastLine);
  return created;
}

bool CSectionList::ReplaceValue(LINE_LIST* line, const char* text) {
  LineRecord* record = Rec(line);
  size_t length = Cut(strlen(text), profile_text::kValueSize);
  // A value no longer than the current one is overwritten in place.
  if (length <= strlen(record->value)) {
    // The list owns the bytes behind the read-only view.
    memmove(const_cast<char*>(&record->value[0]), text, length);
    const_cast<char*>(&record->value[0])[length] = 0;
    return true;
  }
  char* valueText = static_cast<char*>(Allocate(length + 1));
  if (!valueText) return false;
  Store(valueText, text, length);
  // The view cannot be re-seated: the record is made again in its own place, keeping its links, so that
  // every pointer to it stays valid.
  LINE_LIST* prev = record->prev;
  LINE_LIST* next = record->next;
  SECTION_LIST* owner = record->section;
  const char* keyText = record->key;
  uint32_t hash = record->hash;
  // The constructor clears the links, so they are restored after it; the old value bytes stay
  // unused in their block.
  LineRecord* again = new (record) LineRecord(owner, valueText, keyText, hash);
  again->prev = prev;
  again->next = next;
  return true;
}

bool CSectionList::DeleteSection(const char* name) {
  SECTION_LIST* section = FindSection(name);
  // FindSection(nullptr) answers the first section, so the null check keeps a null name from
  // deleting it.
  if (!section || !name) return false;
  // The cache may point at this section, so it is cleared before the section leaves the list.
  lastFound_.store(nullptr, std::memory_order_relaxed);
  IndexRemove(section);
  --sectionCount_;
  if (section->prev) section->prev->next = section->next;
  else head_ = section->next;
  if (section->next) section->next->prev = section->prev;
  else tail_ = section->prev;
  return true;
}

bool CSectionList::DeleteLine(const char* section, const char* key) {
  SECTION_LIST* s = FindSection(section);
  if (!s || !section) return false;
  LINE_LIST* line = FindKey(s, key, 0);
  if (!line) return false;
  // Only the first line with the key is unlinked; its bytes stay until ClearAll.
  if (line->prev) line->prev->next = line->next;
  else s->firstLine = line->next;
  if (line->next) line->next->prev = line->prev;
  else Rec(s)->lastLine = line->prev;
  return true;
}

bool CSectionList::DeleteAllLines(const char* section) {
  SECTION_LIST* s = FindSection(section);
  if (!s || !section) return false;
  s->firstLine = nullptr;
  Rec(s)->lastLine = nullptr;
  return true;
}

void CSectionList::ClearAll() {
  while (blocks_) {
    Block* next = blocks_->next;
    ::operator delete(static_cast<void*>(blocks_));
    blocks_ = next;
  }
  free_ = nullptr;
  freeBytes_ = 0;
  blockBytes_ = 0;
  head_ = tail_ = nullptr;
  sectionCount_ = 0;
  std::vector<SECTION_LIST*>().swap(index_);
  lastFound_.store(nullptr, std::memory_order_relaxed);
}

SECTION_LIST* CSectionList::FindSection(const char* name) const {
  if (!name) return head_;
  // A name equal to a stored one needs no trimming, so the last section found answers it directly.
  SECTION_LIST* last = lastFound_.load(std::memory_order_relaxed);
  // The stored name equals its trimmed form, so a match needs no trimming; after a table change
  // the cache is passed over and Lookup refreshes the hashes.
  if (last && EqualNoCase(last->name, name) && hashGeneration_ == profile_text::CharTableGeneration()) return last;
  char trimmed[profile_text::kNameSize];
  SECTION_LIST* found = Lookup(profile_text::HeaderNameView(name, trimmed, sizeof(trimmed)));
  if (found) lastFound_.store(found, std::memory_order_relaxed);
  return found;
}

LINE_LIST* CSectionList::FindKey(const SECTION_LIST* section, const char* key, int n) const {
  if (!section || !key || n < 0) return nullptr;
  RefreshHashes();
  const uint32_t hash = HashNoCase(key);
  for (LINE_LIST* line = section->firstLine; line; line = line->next) {
    // n counts matches from 0: n = 1 returns the second line with this key.
    if (Rec(line)->hash == hash && EqualNoCase(line->key, key) && n-- == 0) return line;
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
  // A null section is refused here, because FindSection would have answered the first section.
  if (!line || !section) return false;
  // With no buffer or a zero size, this only tells whether the key exists; otherwise the value is
  // cut to size - 1 characters.
  if (buffer && size) {
    // Values are short: a plain loop beats two calls.
    const char* value = line->value;
    size_t i = 0;
    for (; i + 1 < size && value[i]; ++i) buffer[i] = value[i];
    buffer[i] = 0;
  }
  return true;
}

bool CSectionList::SetValue(const char* section, const char* key, const char* value, int n) {
  // AddSection creates a missing section.
  SECTION_LIST* s = AddSection(section);
  if (!s || !key) return false;
  if (LINE_LIST* line = FindKey(s, key, n)) return ReplaceValue(line, value ? value : "");
  std::string text = key;
  if (value && value[0]) {
    text += " = ";
    text += value;
  }
  // When there is no n-th match, replace still overwrites the first line with this key: with n = 1
  // and a single line "A", that line gets the new value.
  AddLine(s, text.c_str(), true, nullptr);
  return true;
}

uint32_t CSectionList::GetAllKey(const char* section, char* buffer, size_t* size, int* count) const {
  if (!section || !buffer || !size || !count) return profile_text::kInvalidParameter;
  SECTION_LIST* s = FindSection(section);
  if (!s) return profile_text::kInvalidData;
  // Example: keys A and BC need 2 + 3 + 1 = 6 bytes, written as A, NUL, BC, NUL, NUL.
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
  // An empty section still gets two terminators when the buffer has room for them.
  if (keys == 0 && have > 1) p[1] = 0;
  return profile_text::kOk;
}
