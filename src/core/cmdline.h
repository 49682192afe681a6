// The setup command line: tokens split at every '/' and '-'; a token's first letter is the switch, the
// rest (trimmed of spaces, tabs and double quotes) its argument. Windows-free.
#pragma once
#include <cstddef>

namespace cmdline {

struct Switch {
  char letter;        // upper-cased first character of the token (0 for an empty token)
  char argument[260]; // cut to the buffer
};

// Splits text into at most max switches; returns how many were found. Runs of separators make no empty
// token, and a token that starts with a blank or a quote has no switch letter and is skipped.
size_t Parse(const char* text, Switch* out, size_t max);

}  // namespace cmdline
