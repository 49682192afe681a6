// Small text helpers shared by every layer: blanks, case, trimming and searching without regard to case.
// ASCII rules (the configuration's names and keys are ASCII); Windows-free.
#pragma once
#include <cstddef>
#include <string>

namespace text {

// Space or tab.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Null or empty.
inline bool Empty(const char* s) { return !s || !*s; }
// The text with ASCII letters upper-cased.
std::string Upper(std::string s);
// The text without the characters of set at both ends.
std::string Trimmed(const std::string& s, const char* set = " \t");
// True when text contains part, compared without regard to ASCII case. An empty or null part, or a null
// text, never matches.
bool ContainsNoCase(const char* text, const char* part);
// Copies text[0, n) without spaces and tabs at both ends into out[size] (cut, always terminated). Returns
// the length written.
size_t CopyTrimmed(char* out, size_t size, const char* text, size_t n);

}  // namespace text
