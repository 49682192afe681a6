// In-memory form of a profile file: an ordered, doubly linked list of sections, each holding an ordered,
// doubly linked list of lines (key and value). Windows-free: only SaveFile and WriteSection touch a file
// handle, and they are built with the Windows code (src/profile/section_list_io.cpp).
//
// Section names and keys are compared case-insensitively and multi-byte aware (see profile_text.h).
// Every text that enters a record is cut to the record's fixed field: names and keys to 255 characters,
// values to 4095.
//
// Storage: the records and their texts are packed into blocks that the list owns, each text taking its
// own length plus a terminator, so a list costs about twice the text it holds rather than a fixed 4 KB per
// line. Records stay where they are until ClearAll or the list's destruction (deleting a section or line
// unlinks it; its bytes are reused only after ClearAll), so a record pointer stays valid while the list
// lives and is not cleared.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(_WIN32)
#define PROFILE_EXPORT __declspec(dllexport)
#else
#define PROFILE_EXPORT
#endif

struct LINE_LIST;

// One section; owned by its CSectionList, which alone creates it.
struct SECTION_LIST {
  uint32_t state;          // 1 once created
  SECTION_LIST* prev;      // previous section in file order
  SECTION_LIST* next;      // next section in file order
  LINE_LIST* firstLine;    // first line of the section
  uint32_t reserved;       // always 0
  // Section name, at most 255 characters, terminated. A read-only view typed with the field's size (so
  // sizeof(name) is 256): only the name's own bytes are stored, never write to or read past its terminator.
  const char (&name)[256];

  SECTION_LIST(const SECTION_LIST&) = delete;
  SECTION_LIST& operator=(const SECTION_LIST&) = delete;

 protected:
  explicit SECTION_LIST(const char* storedName);
  ~SECTION_LIST() = default;
};

// One line of a section; owned by its section's list, which alone creates it.
struct LINE_LIST {
  uint32_t state;          // 0
  SECTION_LIST* section;   // owning section
  LINE_LIST* prev;         // previous line in the section
  LINE_LIST* next;         // next line in the section
  // Value (at most 4095 characters) and key (at most 255), terminated: read-only views typed with their
  // field sizes, like SECTION_LIST::name.
  const char (&value)[4096];
  const char (&key)[256];

  LINE_LIST(const LINE_LIST&) = delete;
  LINE_LIST& operator=(const LINE_LIST&) = delete;

 protected:
  LINE_LIST(SECTION_LIST* owner, const char* storedValue, const char* storedKey);
  ~LINE_LIST() = default;
};

class PROFILE_EXPORT CSectionList {
 public:
  CSectionList();
  virtual ~CSectionList();
  CSectionList(const CSectionList&) = delete;
  CSectionList& operator=(const CSectionList&) = delete;

  // Returns the section named name (trimmed as a header name is), creating it when missing. A new section
  // is linked after the section named after when that exists, else at the end. Empty name (or no memory):
  // nullptr.
  SECTION_LIST* AddSection(const char* name, const char* after = nullptr);

  // Splits line at its first '=' into key and value (both trimmed). With replace set and the key present,
  // overwrites the value of the first line with that key and returns it. Otherwise adds a new line after the
  // first line whose key is after (when given and present), else at the end. Empty line, missing section
  // (or no memory): nullptr.
  LINE_LIST* AddLine(const char* section, const char* line, bool replace = false, const char* after = nullptr);
  LINE_LIST* AddLine(SECTION_LIST* section, const char* line, bool replace = false, const char* after = nullptr);
  // AddLine(section, line) without replace or anchor, over line[length] (no terminator needed, no NUL
  // inside): a new line at the end of the section, which is what parsing adds for every line.
  LINE_LIST* AppendLine(SECTION_LIST* section, const char* line, size_t length);

  // Removes the section and its lines; false when missing.
  bool DeleteSection(const char* name);
  // Removes the first line with key; false when the section or key is missing.
  bool DeleteLine(const char* section, const char* key);
  // Removes every line of the section; false when the section is missing.
  bool DeleteAllLines(const char* section);
  // Frees every section and line.
  void ClearAll();

  // Section by name (trimmed as a header name, case-insensitive). nullptr name: the first section.
  SECTION_LIST* FindSection(const char* name) const;
  // The n-th line (from 0) whose key is key; nullptr when there is none.
  LINE_LIST* FindKey(const SECTION_LIST* section, const char* key, int n = 0) const;
  // The n-th line of the section (n < 0: nullptr).
  LINE_LIST* FindKey(const SECTION_LIST* section, int n) const;

  // Copies the value of the n-th line with key into buffer[size], cut to size - 1 characters and always
  // terminated. True when found.
  bool GetValue(const char* section, const char* key, char* buffer, size_t size, int n = 0) const;

  // Creates the section if missing. Replaces the value of the n-th line with key when it exists; otherwise
  // adds "key = value" (or just key for an empty value) with replace set. True unless the section cannot be
  // made (empty name, no memory).
  bool SetValue(const char* section, const char* key, const char* value, int n = 0);

  // Writes every key of the section, each terminated, into buffer (a double-terminated list); count gets
  // the number of keys and *size the bytes needed. 0, 87 (missing argument), 13 (missing section) or
  // 14 (does not fit: buffer cleared, *size still the full need).
  uint32_t GetAllKey(const char* section, char* buffer, size_t* size, int* count) const;

  // Writes every section with WriteSection to an open file handle (a Windows HANDLE). Returns 0.
  uint32_t SaveFile(void* file) const;
  // Writes "[name]\r\n", then "key = value\r\n" or "key\r\n" per line, then "\r\n".
  void WriteSection(void* file, const SECTION_LIST* section) const;

  // First section in file order (nullptr when empty).
  SECTION_LIST* Head() const { return head_; }
  // Number of sections.
  size_t SectionCount() const { return sectionCount_; }
  // Bytes of the blocks that hold the records and texts, and of the name index.
  size_t StorageBytes() const;

 private:
  struct Block;
  // Bytes for one record from the blocks (aligned for a record); nullptr when memory runs out.
  void* Allocate(size_t bytes);
  // A new, unlinked line of section with the key and value of line[length], cut to their fields.
  LINE_LIST* NewLine(SECTION_LIST* section, const char* line, size_t length);
  // Links line after anchor (nullptr: at the start) in its section.
  static void Link(LINE_LIST* line, LINE_LIST* anchor);
  // Hashes of names and keys follow the character table: recomputed (and the index rebuilt) when it has
  // changed since they were made, which happens once, before the first file loads. Lookups otherwise only
  // read, so lists may be read from several threads.
  void RefreshHashes() const;
  bool IndexInsert(SECTION_LIST* section) const;
  // Slot of the section named trimmedName (of that hash) in a non-empty index, or the empty slot where
  // it would go.
  size_t Probe(uint32_t hash, const char* trimmedName) const;
  void IndexRemove(const SECTION_LIST* section);
  SECTION_LIST* Lookup(const char* trimmedName) const;
  // Replaces a line's value with text (cut to the field), in place when it fits; false when memory runs out.
  bool ReplaceValue(LINE_LIST* line, const char* text);

  SECTION_LIST* head_ = nullptr;
  SECTION_LIST* tail_ = nullptr;
  size_t sectionCount_ = 0;
  Block* blocks_ = nullptr;  // newest first
  char* free_ = nullptr;     // unused bytes of the newest block
  size_t freeBytes_ = 0;
  size_t blockBytes_ = 0;    // total size of the blocks
  // Open-addressing (linear probing) index of the sections by name hash; size a power of two or 0.
  mutable std::vector<SECTION_LIST*> index_;
  mutable unsigned hashGeneration_ = 0;
  // The section found last: queries mostly ask for several keys of one section in a row. Atomic because
  // lists are read from several threads; cleared by every change that removes a section.
  mutable std::atomic<SECTION_LIST*> lastFound_{nullptr};
};
