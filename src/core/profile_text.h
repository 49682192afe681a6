// Text rules of profile files, free of Windows: comment removal, line reading and trimming, section
// headers, key/value split, numbers, %NAME% definitions, @NAME@ messages and the order of section-variant
// candidates. CProfile (src/profile) calls these; the native tests and the fuzzer call them directly.
//
// Multi-byte text: the character table says which bytes lead a two-byte character and how single bytes
// upper-case. The default is single-byte ASCII; on Windows the profile code installs the system code
// page's table (IsDBCSLeadByte, CharUpperBuffA) before the first parse.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CSectionList;

namespace profile_text {

// Status values (Windows error codes).
constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidData = 13;       // ERROR_INVALID_DATA
constexpr uint32_t kOutOfMemory = 14;       // ERROR_OUTOFMEMORY
constexpr uint32_t kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr uint32_t kNoMoreItems = 259;      // ERROR_NO_MORE_ITEMS

// Fixed sizes of the data model (buffer sizes including the terminator).
constexpr size_t kLineSize = 4096;     // physical line after comment removal
constexpr size_t kNameSize = 256;      // section name
constexpr size_t kKeySize = 256;       // key
constexpr size_t kValueSize = 4096;    // value
constexpr size_t kEntrySize = 32768;   // one "key = value" entry of CProfile::GetAllKey

// Self-containing %NAME% definitions would expand without end: ConvertDefinedString gives up (text left
// unchanged, status 14, as for any overflow) after this many replacements, or as soon as the working text
// grows past twice its buffer.
constexpr int kMaxDefinitionExpansions = 1000;

struct CharTable {
  bool lead[256];            // true for the first byte of a two-byte character
  unsigned char upper[256];  // upper case of a single-byte character
};
// Installs the table used by every function here (copied).
void SetCharTable(const CharTable& table);
const CharTable& Chars();
// Bytes of the character at p: 2 for a lead byte followed by a non-NUL byte, else 1 (0 at the terminator).
size_t CharLen(const char* p);
// Case-insensitive equality, two-byte characters compared exactly.
bool EqualNoCase(const char* a, const char* b);
// A hash that is the same for texts EqualNoCase holds for (under the current table).
uint32_t HashNoCase(const char* text);
// The text with single-byte characters upper-cased (two-byte characters kept): equal folds are EqualNoCase.
void FoldCase(const char* text, std::string& out);
// Changes with every SetCharTable (folded texts made under another table are stale).
unsigned CharTableGeneration();
// Upper-cases single-byte characters in place.
void UpperCase(char* text);
// Pointer to the first single-byte character c in text (not a trail byte), or nullptr.
const char* FindChar(const char* text, char c);

// Removes "//" and "/* */" comments outside double quotes and folds every run of CR/LF into one CR LF.
// Writes at most outSize - 1 bytes and terminates out; an out of 2 * length + 1 bytes always suffices.
// Returns the bytes written; *unterminatedComment (if given) tells whether a "/*" had no "*/".
size_t ProcessData(const char* raw, size_t length, char* out, size_t outSize, bool* unterminatedComment = nullptr);

// Takes one line (up to NUL, CR LF or LF) from text, trimmed of spaces and tabs, into out[*size].
// Returns 0 with *size = bytes consumed including the line end; 14 when the line holds more than
// *size - 1 characters; 259 at the end of the text.
uint32_t ReadOneLine(const char* text, char* out, size_t* size);

// Trims spaces and tabs at both ends, in place. Returns the new length.
size_t Trim(char* text);
// First character '[' and last character ']'.
bool IsSection(const char* line);
// Section name of a header line (or of a name given to a lookup): leading spaces, tabs, double quotes and
// '[' and trailing spaces, tabs, double quotes and ']' removed; cut to size - 1.
void HeaderName(const char* line, char* name, size_t size);
// The same name without a copy where none is needed: line itself when nothing is trimmed or cut, else
// name[size] filled by HeaderName.
const char* HeaderNameView(const char* line, char* name, size_t size);
// Splits at the first '=' into trimmed key and value (no '=': the whole line is the key, value empty);
// each cut to its buffer.
void SplitLine(const char* line, char* key, size_t keySize, char* value, size_t valueSize);
// The same split as spans of line: trimmed, neither cut nor terminated.
struct LineSpans {
  const char* key;
  size_t keyLength;
  const char* value;
  size_t valueLength;
};
LineSpans SplitSpans(const char* line);
// The same over line[length] (no terminator needed; no NUL inside).
LineSpans SplitSpans(const char* line, size_t length);

// "0x" anywhere: hexadecimal of the last 8 characters once every 0X is removed; otherwise atoi.
uint32_t StringToDword(const char* text);

// Looks up name; copies its value into value[size] and returns true when defined.
using Lookup = bool (*)(void* context, const char* name, char* value, size_t size);

// Expands %NAME% tokens (the token, percent signs included, is what lookup receives) in text[size].
// With convertEscapes the sequences \r and \n become CR and LF. 0, 13 (last token looked up was not
// defined), 14 (result would not fit, or expansion did not end: text unchanged) or 87.
uint32_t ConvertDefinedString(char* text, size_t size, bool convertEscapes, Lookup lookup, void* context);

// Replaces @NAME@ references in text[size] with lookup(NAME); a replacement that would not fit in size - 1
// characters is not made.
void ExpandMessages(char* text, size_t size, Lookup lookup, void* context);

// Splits processed text into lines and fills list: headers open (or re-open) sections, other lines go to
// the current section, lines before the first header are dropped, a too-long line ends the parse.
// Returns the number (from 1) of the too-long line that ended the parse, or 0.
size_t Parsing(const char* text, CSectionList& list);

// What a parse dropped, for the log.
struct ParseReport {
  size_t tooLongLine = 0;            // line number (after comment removal) that ended the parse, or 0
  bool unterminatedComment = false;  // a "/*" without "*/" dropped the rest of the file
  size_t outOfMemoryLine = 0;        // line number that found no memory (the parse ended there), or 0
  size_t nulByteLine = 0;            // line number in which a NUL byte ended the text, or 0
};
// ProcessData and Parsing over raw file bytes (the file's data without the appended CR LF).
void ParseProfile(const char* raw, size_t length, CSectionList& list, ParseReport* report = nullptr);
// The same over data that already ends with the appended CR LF (a loaded file), in one pass: the lines go
// from comment removal straight into the list, without a processed copy of the text.
void ParseProfileData(const char* data, size_t length, CSectionList& list, ParseReport* report = nullptr);

// Calls visit with each candidate name for the most specific variant of base, most specific first:
// base + "." + each suffix whose bit is set, from 2^k - 1 down to 0, the first suffix being the most
// significant bit; upper-cased and cut to nameSize - 1. Stops when visit returns true and returns true then.
constexpr size_t kMaxSuffixes = 8;
using CandidateVisitor = bool (*)(void* context, const char* candidate);
bool VisitSectionCandidates(const char* base, const char* const* suffixes, size_t count, size_t nameSize,
                            CandidateVisitor visit, void* context);

}  // namespace profile_text
