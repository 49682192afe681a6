// In-memory form of a profile file: an ordered, doubly linked list of sections, each holding an ordered,
// doubly linked list of lines (key and value). Windows-free: only SaveFile and WriteSection touch a file
// handle, and they are built with the Windows code (src/profile/section_list_io.cpp).
//
// Section names and keys are compared case-insensitively and multi-byte aware (see profile_text.h).
// Every text that enters a record is cut to the record's fixed field; nothing is written past a field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#if defined(_WIN32)
#define PROFILE_EXPORT __declspec(dllexport)
#else
#define PROFILE_EXPORT
#endif

struct LINE_LIST;

// One section; owned by its CSectionList.
struct SECTION_LIST {
  uint32_t state;          // 1 once created
  SECTION_LIST* prev;      // previous section in file order
  SECTION_LIST* next;      // next section in file order
  LINE_LIST* firstLine;    // first line of the section
  uint32_t reserved;       // always 0
  char name[256];          // section name, at most 255 characters
};

// One line of a section; owned by its section.
struct LINE_LIST {
  uint32_t state;          // 0
  SECTION_LIST* section;   // owning section
  LINE_LIST* prev;         // previous line in the section
  LINE_LIST* next;         // next line in the section
  char value[4096];        // value, at most 4095 characters
  char key[256];           // key, at most 255 characters
};

class PROFILE_EXPORT CSectionList {
 public:
  CSectionList();
  virtual ~CSectionList();
  CSectionList(const CSectionList&) = delete;
  CSectionList& operator=(const CSectionList&) = delete;

  // Returns the section named name (trimmed as a header name is), creating it when missing. A new section
  // is linked after the section named after when that exists, else at the end. Empty name: nullptr.
  SECTION_LIST* AddSection(const char* name, const char* after = nullptr);

  // Splits line at its first '=' into key and value (both trimmed). With replace set and the key present,
  // overwrites the value of the first line with that key and returns it. Otherwise adds a new line after the
  // first line whose key is after (when given and present), else at the end. Empty line or missing
  // section: nullptr.
  LINE_LIST* AddLine(const char* section, const char* line, bool replace = false, const char* after = nullptr);
  LINE_LIST* AddLine(SECTION_LIST* section, const char* line, bool replace = false, const char* after = nullptr);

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
  // adds "key = value" (or just key for an empty value) with replace set. Always true.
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
  size_t SectionCount() const;

 private:
  LINE_LIST* LastLine(const SECTION_LIST* section) const;
  // Name index: folded section name to section, rebuilt when the character table changes (which happens
  // once, before the first file loads). Lookups only read it, so lists may be read from several threads.
  void Index(SECTION_LIST* section);
  void Unindex(const SECTION_LIST* section);
  SECTION_LIST* Lookup(const char* trimmedName) const;
  void ForgetLastLine() { lastSection_ = nullptr; lastLine_ = nullptr; }

  SECTION_LIST* head_ = nullptr;
  SECTION_LIST* tail_ = nullptr;
  // Last line added at the end of a section (a shortcut for appending; cleared by every delete).
  const SECTION_LIST* lastSection_ = nullptr;
  LINE_LIST* lastLine_ = nullptr;
  mutable std::unordered_map<std::string, SECTION_LIST*> index_;
  mutable unsigned indexGeneration_ = 0;
};
