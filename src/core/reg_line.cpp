/*
 * Parses and formats the value lines of registry text files and maps section names to root keys.
 * ParseRegLine trims the name before the first "=" of blanks and double quotes, then chooses the
 * type from the data: a quoted string, "dword:" with hexadecimal digits, or "hex:" whose data is
 * not read. ParseRegEntry rebuilds a line from a profile key and value and passes it to
 * ParseRegLine. The Format functions write the same forms back through bounded::Format.
 * kRootNames, indexed by RegRootId, serves both RegRootName and SplitRegSection.
 */
#include "core/reg_line.h"

#include <cstring>
#include <string>

#include "core/bounded.h"

namespace {

const uint32_t kInvalidData = 13;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBlankOrQuote(char c) { return c == ' ' || c == '\t' || c == '"'; }
// Folds only ASCII letters, so these comparisons do not depend on the profile character table.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Trims [*b, *e) of the characters that trim accepts.
void Trim(const char** b, const char** e, bool (*trim)(char)) {
  while (*b < *e && trim(**b)) ++*b;
  while (*e > *b && trim((*e)[-1])) --*e;
}

// Lengths must match first, so "dwordx" does not match "dword", while "DWORD" does.
bool EqualsNoCase(const char* b, const char* e, const char* word) {
  size_t n = static_cast<size_t>(e - b);
  if (strlen(word) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Lower(b[i]) != Lower(word[i])) return false;
  }
  return true;
}

// Up to eight hexadecimal digits read from the end; any other character counts as 0.
uint32_t HexFromEnd(const char* b, const char* e) {
  // Example: "1f" gives 0x1f, and "123456789" keeps its last eight digits, giving 0x23456789.
  uint32_t value = 0;
  for (unsigned k = 0; k < 8 && e > b; ++k) {
    char c = Lower(*--e);
    uint32_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    }
    value |= d << (4 * k);
  }
  return value;
}

// The order must follow RegRootId from 0 to 6, since the index is the id.
const char* const kRootNames[] = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

}  // namespace

uint32_t ParseRegLine(const char* line, REG_LINE* out) {
  // out is cleared before any check, so a failure leaves type 0 and empty fields.
  if (!out) return kInvalidData;
  out->type = 0;
  out->name[0] = 0;
  out->text[0] = 0;
  out->dword = 0;
  if (!line) return kInvalidData;
  // The first "=" divides name from data, so a name cannot contain one.
  const char* eq = strchr(line, '=');
  if (!eq) return kInvalidData;

  const char* nb = line;
  const char* ne = eq;
  Trim(&nb, &ne, IsBlankOrQuote);
  // A name of 260 or more characters fails before the data is looked at.
  if (static_cast<size_t>(ne - nb) >= sizeof out->name) return kInvalidData;

  const char* db = eq + 1;
  const char* de = db + strlen(db);
  Trim(&db, &de, IsBlank);
  // Quoted data is kept between its outer quotes with nothing unescaped: "Name" = "a b" gives text
  // a b.
  if (de - db >= 2 && *db == '"' && de[-1] == '"') {
    if (static_cast<size_t>(de - db - 2) >= sizeof out->text) return kInvalidData;
    bounded::CopyN(out->name, sizeof out->name, nb, static_cast<size_t>(ne - nb));
    bounded::CopyN(out->text, sizeof out->text, db + 1, static_cast<size_t>(de - db - 2));
    out->type = REG_LINE_STRING;
    return 0;
  }

  // The type word runs up to the colon untrimmed, so "dword :1" is rejected.
  const char* colon = static_cast<const char*>(memchr(db, ':', static_cast<size_t>(de - db)));
  if (!colon) return kInvalidData;
  if (EqualsNoCase(db, colon, "dword")) {
    const char* vb = colon + 1;
    const char* ve = de;
    // Example: dword:0000001f gives 31; quotes around the digits are dropped.
    Trim(&vb, &ve, IsBlankOrQuote);
    out->dword = HexFromEnd(vb, ve);
    out->type = REG_LINE_DWORD;
  } else if (EqualsNoCase(db, colon, "hex")) {
    out->type = REG_LINE_BINARY;
  } else {
    return kInvalidData;
  }
  // The name is copied only after the type is accepted, so an unknown type leaves it empty.
  bounded::CopyN(out->name, sizeof out->name, nb, static_cast<size_t>(ne - nb));
  return 0;
}

uint32_t ParseRegEntry(const char* key, const char* value, REG_LINE* out) {
  // Example: key "A" with value dword:1 becomes "A" = dword:1; an empty value leaves a bare key,
  // which fails for lack of "=".
  std::string entry(key ? key : "");
  if (value && *value) {
    entry += " = ";
    entry += value;
  }
  return ParseRegLine(entry.c_str(), out);
}

size_t FormatRegString(char* out, size_t size, const char* text) {
  return bounded::Format(out, size, "\"%s\"", text ? text : "");
}

size_t FormatRegDword(char* out, size_t size, uint32_t value) {
  // Zero-padded lower case: 31 is written as dword:0000001f.
  return bounded::Format(out, size, "%s:%08x", "dword", static_cast<unsigned>(value));
}

size_t FormatRegBinary(char* out, size_t size) { return bounded::Format(out, size, "%s:", "hex"); }

size_t FormatRegName(char* out, size_t size, const char* name) {
  return bounded::Format(out, size, "\"%s\"", name ? name : "");
}

const char* RegRootName(int root) {
  // The range check also turns REG_ROOT_NONE (-1) into null.
  if (root < 0 || root >= static_cast<int>(sizeof kRootNames / sizeof kRootNames[0])) return nullptr;
  return kRootNames[root];
}

int SplitRegSection(const char* section, const char** keyPath) {
  // With no section, the root is HKEY_LOCAL_MACHINE and the key path is empty.
  if (!section) {
    if (keyPath) *keyPath = "";
    return REG_ROOT_LOCAL_MACHINE;
  }
  const char* slash = strchr(section, '\\');
  const char* end = slash ? slash : section + strlen(section);
  // Example: "hkey_current_user\Software\X" gives 1 with key path "Software\X"; "HKEY_USERS" alone
  // gives 3 with an empty path, taken from its terminator.
  for (int i = 0; i < static_cast<int>(sizeof kRootNames / sizeof kRootNames[0]); ++i) {
    if (EqualsNoCase(section, end, kRootNames[i])) {
      if (keyPath) *keyPath = slash ? slash + 1 : end;
      return i;
    }
  }
  // Example: "Software\X" stays whole, under HKEY_LOCAL_MACHINE.
  if (keyPath) *keyPath = section;
  return REG_ROOT_LOCAL_MACHINE;
}
