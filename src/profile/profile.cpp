/*
 * Loads a settings file into an in-memory section list (m_list) and answers typed reads from that
 * copy: strings with %NAME% definitions expanded, DWORDs, sizes, points, rectangles, colours, and
 * lists of section names or keys. Definitions are looked up first in the STRINGS section kept from
 * a separate string file (m_strings), then in the main file's own STRINGS section. Writes go
 * through WritePrivateProfileStringA to the file on disk at m_path and do not change m_list, so a
 * value written is read back only after Reload. m_path is set only when Create loads its file, and
 * every write needs it.
 */
#include "profile/profile.h"

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/profile_text.h"
#include "log/log.h"

namespace {

// Installs the system code page's lead bytes and upper-case map for the text rules, once.
void InstallCharTable() {
  // The function-local static runs the lambda on the first CProfile only; later constructors reuse
  // the installed table.
  static const bool installed = [] {
    profile_text::CharTable table;
    for (int c = 0; c < 256; ++c) {
      table.lead[c] = IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
      char ch[2] = {static_cast<char>(c), 0};
      // A lead byte alone is not a character, so it keeps its own value in the upper map, as does
      // byte 0.
      if (!table.lead[c] && c != 0) CharUpperBuffA(ch, 1);
      table.upper[c] = static_cast<unsigned char>(ch[0]);
    }
    profile_text::SetCharTable(table);
    return true;
  }();
  (void)installed;
}

// Splits a typed value at ',' into at most count numbers; returns the number of fields present.
int ReadFields(const char* value, DWORD* fields, int count) {
  // Example: "10,20,30" with count 2 stores 10 and 20 and returns 3, and "" returns 1 (one empty
  // field). The callers reject only too few fields, so extra fields are ignored.
  int present = 0;
  const char* p = value;
  std::string field;
  for (;;) {
    const char* comma = profile_text::FindChar(p, ',');
    field.assign(p, comma ? static_cast<size_t>(comma - p) : strlen(p));
    if (present < count) fields[present] = profile_text::StringToDword(field.c_str());
    ++present;
    if (!comma) break;
    p = comma + 1;
  }
  return present;
}

bool Empty(const char* s) { return !s || !s[0]; }

struct DefinitionContext {
  const CSectionList* strings;  // nullptr when the string file is not loaded
  const CSectionList* main;
};

// Callback for profile_text::ConvertDefinedString and GetStringValue. Because the string file is
// searched before the main file, its definition wins when both define a token.
bool LookupDefinition(void* context, const char* token, char* value, size_t size) {
  auto* ctx = static_cast<DefinitionContext*>(context);
  const CSectionList* lists[] = {ctx->strings, ctx->main};
  for (const CSectionList* list : lists) {
    if (!list) continue;
    if (list->GetValue("STRINGS", token, value, size)) {
      // All leading and trailing double quotes go.
      size_t start = 0, len = strlen(value);
      while (start < len && value[start] == '"') ++start;
      while (len > start && value[len - 1] == '"') --len;
      // The source and destination overlap, hence memmove. Example: "\"\"x\"" becomes x, and a
      // value made only of quotes becomes empty.
      memmove(value, value + start, len - start);
      value[len - start] = 0;
      return true;
    }
  }
  return false;
}

}  // namespace

CProfile::CProfile() { InstallCharTable(); }

CProfile::CProfile(const char* file, const char* stringFile) : CProfile() { Create(file, stringFile, FALSE); }

CProfile::~CProfile() = default;

// Returns 0 even when the file does not load; only m_loaded tells. The third argument is not read.
DWORD CProfile::Create(const char* file, const char* stringFile, BOOL) {
  if (LoadFile(file, &m_list) == 0) {
    bounded::Copy(m_path, file);
    m_loaded = true;
    // Definitions are read only after the main file has loaded, because LoadDefinitions compares
    // the string file with m_path to reuse m_list.
    if (!Empty(stringFile) && LoadDefinitions(stringFile)) m_stringLoaded = true;
  }
  return 0;
}

bool CProfile::LoadDefinitions(const char* stringFile) {
  // Only the string file's STRINGS section is ever looked at, so only it is kept: a data file that is
  // every reader's string file is then held once, not once per reader.
  const CSectionList* source = &m_list;
  CSectionList whole;
  // The paths are compared as text, without regard to case; two different spellings of the same
  // file load it a second time.
  if (lstrcmpiA(stringFile, m_path) != 0) {
    if (LoadFile(stringFile, &whole) != 0) return false;
    source = &whole;
  }
  const SECTION_LIST* strings = source->FindSection("STRINGS");
  // A string file without a STRINGS section still counts as loaded.
  if (!strings) return true;
  SECTION_LIST* kept = m_strings.AddSection("STRINGS");
  std::string line;
  // Each line is rebuilt as "key = value", or as the bare key when it has no value, and parsed
  // again by AppendLine. A null section from AddSection ends the loop.
  for (const LINE_LIST* l = strings->firstLine; l && kept; l = l->next) {
    line.assign(l->key);
    if (l->value[0]) line.append(" = ").append(l->value);
    m_strings.AppendLine(kept, line.c_str(), line.size());
  }
  return true;
}

// m_path is not cleared here. Create replaces it only when the new file loads, so after a failed
// reload it still names the earlier file.
DWORD CProfile::Reload(const char* file, const char* stringFile) {
  m_loaded = false;
  m_stringLoaded = false;
  m_list.ClearAll();
  m_strings.ClearAll();
  return Create(file, stringFile, FALSE);
}

// Returns 0 or a Windows error. Parse problems are only logged, and whatever was parsed before
// them stays in the list.
DWORD CProfile::LoadFile(const char* path, CSectionList* list) {
  if (Empty(path) || !list) return ERROR_INVALID_PARAMETER;
  base::ScopedObject<base::FileHandleTraits> file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  DWORD high = 0;
  DWORD size = GetFileSize(file.get(), &high);
  // INVALID_FILE_SIZE can also be a real size, so only a set last error counts as failure.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return GetLastError();
  // Files of 4 GiB or more, or over 0x10000000 bytes, are refused without reading.
  if (high != 0 || size > 0x10000000) return ERROR_OUTOFMEMORY;
  // The file's bytes with CR LF appended, so that the last line always ends. Comment removal and line
  // splitting then go straight from this buffer into the list.
  std::unique_ptr<char[]> data(new (std::nothrow) char[static_cast<size_t>(size) + 2]);
  if (!data) return ERROR_OUTOFMEMORY;
  DWORD total = 0;
  // Short reads are repeated. A read of 0 bytes means the file shrank, and the CR LF is then
  // placed after the bytes actually read.
  while (total < size) {
    DWORD got = 0;
    if (!ReadFile(file.get(), data.get() + total, size - total, &got, nullptr)) return GetLastError();
    if (got == 0) break;
    total += got;
  }
  data[total] = '\r';
  data[total + 1] = '\n';
  // The handle is closed before parsing, so the file is not held open for it.
  file.reset();
  profile_text::ParseReport report;
  profile_text::ParseProfileData(data.get(), static_cast<size_t>(total) + 2, *list, &report);
  bool unterminated = report.unterminatedComment;
  size_t tooLong = report.tooLongLine;
  if (unterminated && m_log) m_log->Write("Profile %s: comment \"/*\" without end, the rest of the file is ignored", path);
  if (report.nulByteLine && m_log)
    m_log->Write("Profile %s: a NUL byte in line %u ends the text, the rest of the file is ignored", path,
                 static_cast<unsigned>(report.nulByteLine));
  // This looks at the last byte read, before the added CR LF. Example: "a=1" is logged, "a=1\r\n"
  // is not.
  if (total > 0 && data[total - 1] != '\n' && data[total - 1] != '\r' && !report.nulByteLine && m_log)
    m_log->Write("Profile %s: the file ends inside a line (no line end after its last line): it may be cut short",
                 path);
  if (report.outOfMemoryLine && m_log)
    m_log->Write("Profile %s: out of memory at line %u, the rest of the file is ignored", path,
                 static_cast<unsigned>(report.outOfMemoryLine));
  if (tooLong && m_log)
    m_log->Write("Profile %s: line %u (counting non-empty lines) is longer than %u characters, the rest of the "
                   "file is ignored", path,
                   static_cast<unsigned>(tooLong), static_cast<unsigned>(profile_text::kLineSize - 1));
  return 0;
}

BOOL CProfile::Parsing(const char* text, CSectionList* list) {
  if (list) profile_text::Parsing(text, *list);
  return TRUE;
}

BOOL CProfile::ProcessData(const char* raw, char* out, DWORD length) {
  // The caller's out must hold 2 * length + 1 bytes. That size is computed from length here, not
  // checked.
  profile_text::ProcessData(raw, length, out, 2 * static_cast<size_t>(length) + 1);
  return TRUE;
}

// *size gives the capacity on entry and holds the line's length on success; on failure it is
// unchanged.
DWORD CProfile::ReadOneLine(const char* text, char* out, DWORD* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  size_t n = *size;
  DWORD status = profile_text::ReadOneLine(text, out, &n);
  if (status == 0) *size = static_cast<DWORD>(n);
  return status;
}

BOOL CProfile::IsSection(const char* line) { return profile_text::IsSection(line) ? TRUE : FALSE; }

DWORD CProfile::StringToDword(const char* text) { return profile_text::StringToDword(text); }

BOOL CProfile::GetStringValue(const char* token, char* value, DWORD size) {
  DefinitionContext ctx{m_stringLoaded ? &m_strings : nullptr, &m_list};
  return LookupDefinition(&ctx, token, value, size) ? TRUE : FALSE;
}

DWORD CProfile::ConvertDefinedString(char* text, DWORD size, BOOL convertEscapes) {
  DefinitionContext ctx{m_stringLoaded ? &m_strings : nullptr, &m_list};
  return profile_text::ConvertDefinedString(text, size, convertEscapes != FALSE, &LookupDefinition, &ctx);
}

// Returns ERROR_INVALID_DATA for a null section or a missing key. It returns 0 even when the
// expansion gave up.
DWORD CProfile::GetString(const char* section, const char* key, char* buffer, DWORD size, BOOL convertEscapes) {
  if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
  const LINE_LIST* line = section ? m_list.FindKey(m_list.FindSection(section), key, 0) : nullptr;
  if (!line) return ERROR_INVALID_DATA;
  // Copied as CSectionList::GetValue does. Most values hold neither '%' nor a backslash, and then there is
  // nothing for ConvertDefinedString to expand or convert: noticed while copying.
  const char* value = line->value;
  bool plain = true;
  DWORD i = 0;
  // i + 1 < size keeps room for the terminator: a size of 1 gives an empty string, and longer
  // values are cut to size - 1 characters.
  for (; i + 1 < size && value[i]; ++i) {
    char c = value[i];
    buffer[i] = c;
    if (c == '%' || c == '\\') plain = false;
  }
  buffer[i] = 0;
  if (!plain && ConvertDefinedString(buffer, size, convertEscapes) == profile_text::kOutOfMemory) {
    // Definitions that never end (one defined by itself) or grow past the buffer: the value is used as it
    // stands. Said once per key, with the file, section and key.
    if (m_log && m_gaveUp.insert(std::string(section) + '\n' + key).second)
      m_log->Write("Profile %s: [%s] %s: its %%NAME%% definitions do not expand (defined by themselves or too "
                   "long); the value is used as it stands", m_path, section, key);
  }
  return 0;
}

// Returns ERROR_INVALID_DATA when the key is missing. Its text goes through StringToDword.
DWORD CProfile::GetDword(const char* section, const char* key, DWORD* out) {
  char value[profile_text::kValueSize];
  if (!out) return ERROR_INVALID_PARAMETER;
  if (!m_list.GetValue(section, key, value, sizeof(value))) return ERROR_INVALID_DATA;
  *out = StringToDword(value);
  return 0;
}

// Reads "cx,cy". Too few fields give ERROR_INVALID_PARAMETER, while a missing key gives
// ERROR_INVALID_DATA here; the POINT and RECT forms return ERROR_INVALID_PARAMETER for both.
DWORD CProfile::GetControl(const char* section, const char* key, SIZE* out) {
  char value[profile_text::kValueSize];
  DWORD f[2];
  if (!out) return ERROR_INVALID_PARAMETER;
  if (!m_list.GetValue(section, key, value, sizeof(value))) return ERROR_INVALID_DATA;
  if (ReadFields(value, f, 2) < 2) return ERROR_INVALID_PARAMETER;
  out->cx = static_cast<LONG>(f[0]);
  out->cy = static_cast<LONG>(f[1]);
  return 0;
}

DWORD CProfile::GetControl(const char* section, const char* key, POINT* out) {
  char value[profile_text::kValueSize];
  DWORD f[2];
  if (!out || !m_list.GetValue(section, key, value, sizeof(value))) return ERROR_INVALID_PARAMETER;
  if (ReadFields(value, f, 2) < 2) return ERROR_INVALID_PARAMETER;
  out->x = static_cast<LONG>(f[0]);
  out->y = static_cast<LONG>(f[1]);
  return 0;
}

DWORD CProfile::GetControl(const char* section, const char* key, RECT* out) {
  char value[profile_text::kValueSize];
  DWORD f[4];
  if (!out || !m_list.GetValue(section, key, value, sizeof(value))) return ERROR_INVALID_PARAMETER;
  if (ReadFields(value, f, 4) < 4) return ERROR_INVALID_PARAMETER;
  out->left = static_cast<LONG>(f[0]);
  out->top = static_cast<LONG>(f[1]);
  out->right = static_cast<LONG>(f[2]);
  out->bottom = static_cast<LONG>(f[3]);
  return 0;
}

// Reads "r,g,b" and packs red into the low byte, each field cut to 8 bits. Example: "255,128,0"
// gives 0x000080FF, and a field of 300 becomes 44.
DWORD CProfile::GetControl(const char* section, const char* key, DWORD* out) {
  char value[profile_text::kValueSize];
  DWORD f[3];
  if (!out) return ERROR_INVALID_PARAMETER;
  if (!m_list.GetValue(section, key, value, sizeof(value))) return ERROR_INVALID_DATA;
  if (ReadFields(value, f, 3) < 3) return ERROR_INVALID_PARAMETER;
  *out = (f[0] & 0xFF) | (f[1] & 0xFF) << 8 | (f[2] & 0xFF) << 16;
  return 0;
}

// With NULs, the zeroed buffer supplies the list's closing NUL. Example: sections A and BC need 1
// + 2 + 3 = 6 bytes and give "A\0BC\0\0". With spaces, the names are joined by single spaces and
// the rest of the buffer stays spaces up to the final NUL. With no sections, the buffer is left
// cleared and ERROR_INVALID_DATA is returned.
DWORD CProfile::GetSectionName(char* buffer, DWORD size, BOOL nulSeparated) {
  if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
  if (nulSeparated) {
    memset(buffer, 0, size);
  } else {
    memset(buffer, ' ', size);
    buffer[size - 1] = 0;
  }
  if (!m_list.Head()) return ERROR_INVALID_DATA;
  size_t need = 1;
  for (SECTION_LIST* s = m_list.Head(); s; s = s->next) need += strlen(s->name) + 1;
  if (need > size) return ERROR_OUTOFMEMORY;
  char* p = buffer;
  for (SECTION_LIST* s = m_list.Head(); s; s = s->next) {
    size_t len = strlen(s->name);
    memcpy(p, s->name, len);
    p += len;
    if (nulSeparated) *p++ = 0;
    else if (s->next) *p++ = ' ';
  }
  return 0;
}

// Gives NUL-separated entries, ended by the NUL left from the memset. A key with a value gives
// "key = value" with definitions expanded and escapes converted. A key without one gives the bare
// key, or nothing when skipKeysWithoutValue is set.
DWORD CProfile::GetAllKey(const char* section, char* buffer, DWORD size, BOOL skipKeysWithoutValue) {
  if (Empty(section) || !buffer || size == 0) return ERROR_INVALID_PARAMETER;
  SECTION_LIST* s = m_list.FindSection(section);
  if (!s) return ERROR_INVALID_DATA;
  std::unique_ptr<char[]> entry(new (std::nothrow) char[profile_text::kEntrySize]);
  if (!entry) return ERROR_OUTOFMEMORY;
  memset(buffer, 0, size);
  size_t used = 0;
  for (LINE_LIST* line = s->firstLine; line; line = line->next) {
    if (line->value[0]) {
      bounded::Format(entry.get(), profile_text::kEntrySize, "%s = %s", line->key, line->value);
      ConvertDefinedString(entry.get(), profile_text::kEntrySize, TRUE);
    } else if (skipKeysWithoutValue) {
      continue;
    } else {
      bounded::Copy(entry.get(), profile_text::kEntrySize, line->key);
    }
    size_t len = strlen(entry.get());
    // Example: with size 10, "a = 1" needs 7 (used becomes 6), then "b" needs 9 (used becomes 8),
    // and buffer[8] closes the list. On overflow the whole buffer is cleared rather than left with
    // a partial list.
    if (used + len + 2 > size) {  // the entry, its terminator and the list's closing terminator
      memset(buffer, 0, size);
      return ERROR_OUTOFMEMORY;
    }
    memcpy(buffer + used, entry.get(), len + 1);
    used += len + 1;
  }
  return 0;
}

// As with WritePrivateProfileStringA, a null key removes the whole section and a null text removes
// the key. m_list is not updated.
DWORD CProfile::SetData(const char* section, const char* key, const char* text) {
  if (!m_path[0]) return ERROR_INVALID_PARAMETER;  // no file: never fall back to win.ini
  if (!WritePrivateProfileStringA(section, key, text, m_path)) return GetLastError();
  return 0;
}

DWORD CProfile::WriteData(const char*, const char*, const char*) { return 0; }

// A non-null empty key empties the section but keeps its header. A null key, or a null text for a
// named key, is refused.
DWORD CProfile::SetValue(const char* section, const char* key, const char* text) {
  if (Empty(section)) return ERROR_INVALID_PARAMETER;
  if (Empty(key)) {
    if (!key) return ERROR_INVALID_PARAMETER;
    if (!m_path[0]) return ERROR_INVALID_PARAMETER;
    // An empty list of lines: the section stays, empty.
    if (!WritePrivateProfileSectionA(section, "\0", m_path)) return GetLastError();
    return 0;
  }
  if (!text) return ERROR_INVALID_PARAMETER;
  return SetData(section, key, text);
}

DWORD CProfile::SetValue(const char* section, const char* key, DWORD value) {
  char text[16];
  if (Empty(section) || Empty(key)) return ERROR_INVALID_PARAMETER;
  // The value is written signed. Example: 0xFFFFFFFF is written as "-1".
  bounded::Format(text, sizeof(text), "%d", static_cast<int>(value));
  return SetData(section, key, text);
}

DWORD CProfile::SetValue(const char* section, const char* key, const POINT* value) {
  char text[32];
  if (Empty(section) || Empty(key) || !value) return ERROR_INVALID_PARAMETER;
  bounded::Format(text, sizeof(text), "%d,%d", static_cast<int>(value->x), static_cast<int>(value->y));
  return SetData(section, key, text);
}

DWORD CProfile::SetValue(const char* section, const char* key, const RECT* value) {
  char text[64];
  if (Empty(section) || Empty(key) || !value) return ERROR_INVALID_PARAMETER;
  bounded::Format(text, sizeof(text), "%d,%d,%d,%d", static_cast<int>(value->left), static_cast<int>(value->top),
                  static_cast<int>(value->right), static_cast<int>(value->bottom));
  return SetData(section, key, text);
}

// This is the reverse of the colour GetControl. Example: 0x000080FF is written as "255,128,0", and
// the top byte is dropped.
DWORD CProfile::SetValue(const char* section, const char* key, const DWORD* colour) {
  char text[32];
  if (Empty(section) || Empty(key) || !colour) return ERROR_INVALID_PARAMETER;
  bounded::Format(text, sizeof(text), "%d,%d,%d", static_cast<int>(*colour & 0xFF),
                  static_cast<int>((*colour >> 8) & 0xFF), static_cast<int>((*colour >> 16) & 0xFF));
  return SetData(section, key, text);
}
