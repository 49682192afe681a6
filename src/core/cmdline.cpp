/*
 * Splits a setup command line into switch letters and their trimmed arguments, stored in a
 * caller's array.
 */
#include "core/cmdline.h"

#include <cctype>
#include <cstring>

#include "core/bounded.h"

namespace cmdline {

namespace {
// A quote counts as blank, so quotes at an argument's ends are stripped with the spaces.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '"'; }
}  // namespace

size_t Parse(const char* text, Switch* out, size_t max) {
  if (!text || !out) return 0;
  size_t count = 0;
  // Like strtok at "/-": runs of separators are skipped, text before the first one is a token too.
  const char* p = text;
  // Stops once max switches are stored, and the rest of the text is ignored.
  while (*p && count < max) {
    while (*p == '/' || *p == '-') ++p;
    if (!*p) break;
    const char* start = p;
    const char* end = strpbrk(start, "/-");
    size_t len = end ? static_cast<size_t>(end - start) : strlen(start);
    // Example: /a "foo" -b gives A with foo and B with an empty argument; text before the first
    // separator is taken the same way.
    if (len > 0 && !IsBlank(start[0])) {
      Switch& s = out[count];
      s.letter = static_cast<char>(toupper(static_cast<unsigned char>(start[0])));
      const char* a = start + 1;
      const char* b = start + len;
      while (a < b && IsBlank(*a)) ++a;
      while (b > a && IsBlank(b[-1])) --b;
      bounded::CopyN(s.argument, sizeof s.argument, a, static_cast<size_t>(b - a));
      ++count;
    }
    if (!end) break;
    p = end;
  }
  return count;
}

}  // namespace cmdline
