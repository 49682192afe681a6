/*
 * ASCII text helpers with no shared state: upper-casing, trimming a set of characters from both
 * ends, searching for a substring without regard to case, and copying a trimmed slice into a
 * bounded buffer.
 */
#include "core/text.h"

#include <cstring>

#include "core/bounded.h"

namespace text {

namespace {
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string Upper(std::string s) {
  for (char& c : s) c = UpperChar(c);
  return s;
}

std::string Trimmed(const std::string& s, const char* set) {
  size_t b = s.find_first_not_of(set);
  // Text made only of set characters, or empty text, gives an empty string.
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(set);
  return s.substr(b, e - b + 1);
}

bool ContainsNoCase(const char* text, const char* part) {
  if (!text || Empty(part)) return false;
  size_t n = strlen(part);
  for (; *text; ++text) {
    size_t i = 0;
    while (i < n && text[i] && UpperChar(text[i]) == UpperChar(part[i])) ++i;
    if (i == n) return true;
  }
  return false;
}

size_t CopyTrimmed(char* out, size_t size, const char* text, size_t n) {
  // Null text is taken as empty, so out gets an empty string.
  if (!text) n = 0;
  while (n > 0 && IsBlank(*text)) {
    ++text;
    --n;
  }
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return bounded::CopyN(out, size, text ? text : "", n);
}

}  // namespace text
