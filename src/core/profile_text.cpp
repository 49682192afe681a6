#include "core/profile_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bounded.h"
#include "core/section_list.h"

namespace profile_text {

namespace {

CharTable MakeAsciiTable() {
  CharTable t;
  for (int c = 0; c < 256; ++c) {
    t.lead[c] = false;
    t.upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return t;
}

CharTable g_chars = MakeAsciiTable();
bool g_anyLead = false;
unsigned g_generation = 0;  // false for single-byte code pages: searches need not walk characters

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
// Characters trimmed off a section name: blanks, double quotes and the bracket of that end.
inline bool IsNameEdge(char c, char bracket) { return c == ' ' || c == '\t' || c == '"' || c == bracket; }

// Position of the character that starts at or before end - 1 and is the last one of text[0, end).
size_t LastCharStart(const char* text, size_t end) {
  if (!g_anyLead) return end ? end - 1 : 0;
  size_t i = 0, last = 0;
  while (i < end) {
    last = i;
    size_t n = CharLen(text + i);
    i += n ? n : 1;
  }
  return last;
}

}  // namespace

void SetCharTable(const CharTable& table) {
  g_chars = table;
  ++g_generation;
  g_anyLead = false;
  for (bool lead : table.lead) g_anyLead = g_anyLead || lead;
}
const CharTable& Chars() { return g_chars; }
unsigned CharTableGeneration() { return g_generation; }

void FoldCase(const char* text, std::string& out) {
  out.clear();
  if (!text) return;
  while (size_t n = CharLen(text)) {
    if (n == 1) out += static_cast<char>(g_chars.upper[static_cast<unsigned char>(*text)]);
    else out.append(text, 2);
    text += n;
  }
}

size_t CharLen(const char* p) {
  if (!*p) return 0;
  if (g_chars.lead[static_cast<unsigned char>(*p)] && p[1]) return 2;
  return 1;
}

bool EqualNoCase(const char* a, const char* b) {
  if (!a || !b) return a == b;
  if (!g_anyLead) {  // every character is one byte
    for (;; ++a, ++b) {
      unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
      if (!ca || !cb) return ca == cb;
      if (ca != cb && g_chars.upper[ca] != g_chars.upper[cb]) return false;
    }
  }
  for (;;) {
    size_t la = CharLen(a), lb = CharLen(b);
    if (la != lb) return false;
    if (la == 0) return true;
    if (la == 2) {
      if (a[0] != b[0] || a[1] != b[1]) return false;
    } else if (g_chars.upper[static_cast<unsigned char>(*a)] != g_chars.upper[static_cast<unsigned char>(*b)]) {
      return false;
    }
    a += la;
    b += lb;
  }
}

uint32_t HashNoCase(const char* text) {
  // Rotate and xor per folded byte (two cheap operations, no multiplication chain), then a finish that
  // spreads every bit into the low ones that pick an index slot.
  uint32_t hash = 0;
  auto mix = [&hash](unsigned char c) { hash = ((hash << 5) | (hash >> 27)) ^ c; };
  if (text) {
    if (!g_anyLead) {
      for (; *text; ++text) mix(g_chars.upper[static_cast<unsigned char>(*text)]);
    } else {
      while (size_t n = CharLen(text)) {
        if (n == 1) {
          mix(g_chars.upper[static_cast<unsigned char>(*text)]);
        } else {
          mix(static_cast<unsigned char>(text[0]));
          mix(static_cast<unsigned char>(text[1]));
        }
        text += n;
      }
    }
  }
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  return hash;
}

void UpperCase(char* text) {
  if (!text) return;
  while (size_t n = CharLen(text)) {
    if (n == 1) *text = static_cast<char>(g_chars.upper[static_cast<unsigned char>(*text)]);
    text += n;
  }
}

const char* FindChar(const char* text, char c) {
  if (!text) return nullptr;
  if (!g_anyLead) return c ? strchr(text, c) : nullptr;
  while (size_t n = CharLen(text)) {
    if (n == 1 && *text == c) return text;
    text += n;
  }
  return nullptr;
}

namespace {

// Comment removal and line-end folding, one pass over raw[length], handing the processed text to sink:
// Put(p, n) for runs of bytes that need no decision (never CR, LF, NUL, '/', '"' or a lead byte),
// PutChar(p, n) for one character of 1 or 2 bytes, EndLine() for each CR LF written. Returns true when a
// "/*" had no "*/" (the rest of the data is dropped).
template <class Sink>
bool Process(const char* raw, size_t length, Sink& sink) {
  bool special[256];
  for (int c = 0; c < 256; ++c) special[c] = g_chars.lead[c];
  for (unsigned char c : {'/', '"', '\r', '\n', '\0'}) special[c] = true;

  // Data that ends in a byte that needs a decision (a loaded file ends in CR LF) stops every run by
  // itself: the runs then need no bound.
  const bool stopsItself = length > 0 && special[static_cast<unsigned char>(raw[length - 1])];

  bool inQuotes = false;
  bool atLineStart = true;
  size_t i = 0;
  while (i < length) {
    size_t run = i;
    if (stopsItself) {
      // Four bytes a step, each looked at only while those before it needed no decision.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(raw);
      for (;; run += 4) {
        if (special[p[run]]) break;
        if (special[p[run + 1]]) {
          run += 1;
          break;
        }
        if (special[p[run + 2]]) {
          run += 2;
          break;
        }
        if (special[p[run + 3]]) {
          run += 3;
          break;
        }
      }
    } else {
      while (run < length && !special[static_cast<unsigned char>(raw[run])]) ++run;
    }
    if (run > i) {
      sink.Put(raw + i, run - i);
      atLineStart = false;
      i = run;
      if (i >= length) break;
    }
    char c = raw[i];
    if (!inQuotes && i + 1 < length && c == '/' && (raw[i + 1] == '/' || raw[i + 1] == '*')) {
      if (raw[i + 1] == '/') {
        i += 2;
        while (i < length && !IsLineEnd(raw[i])) ++i;
        while (i < length && IsLineEnd(raw[i])) ++i;
        if (!atLineStart) sink.EndLine();
        atLineStart = true;
        continue;
      }
      // Block comment: skip to the character after "*/"; none before the end drops the rest.
      i += 2;
      bool closed = false;
      while (i + 1 < length) {
        const void* star = memchr(raw + i, '*', length - 1 - i);
        if (!star) break;
        i = static_cast<size_t>(static_cast<const char*>(star) - raw);
        if (raw[i + 1] == '/') {
          i += 2;
          closed = true;
          break;
        }
        ++i;
      }
      if (!closed) {
        // The rest of the file is dropped; the text before the comment still ends its line.
        if (!atLineStart) sink.EndLine();
        return true;
      }
      continue;
    }
    if (IsLineEnd(c)) {
      sink.EndLine();
      while (i < length && IsLineEnd(raw[i])) ++i;
      atLineStart = true;
      continue;
    }
    if (c == '"') inQuotes = !inQuotes;
    // A two-byte character is handed on whole so that its trail byte is never read as '/' or '"'.
    if (g_chars.lead[static_cast<unsigned char>(c)] && i + 1 < length && raw[i + 1] && !IsLineEnd(raw[i + 1])) {
      sink.PutChar(raw + i, 2);
      i += 2;
    } else {
      sink.PutChar(raw + i, 1);
      ++i;
    }
    atLineStart = false;
  }
  return false;
}

// Processed text into a buffer, cut at outSize - 1 bytes.
struct BufferSink {
  char* out;
  size_t size;
  size_t used;
  void Put(const char* p, size_t n) {
    size_t room = size - 1 - used;
    if (n > room) n = room;
    memcpy(out + used, p, n);
    used += n;
  }
  void PutChar(const char* p, size_t n) { Put(p, n); }
  void EndLine() { Put("\r\n", 2); }
};

// Processed text split into lines as Parsing reads them with ReadOneLine: a line of more than
// kLineSize - 1 characters ends the parse (reported), a NUL byte ends the text (silently, its line
// unread). A line that arrives in one piece is used where it lies in the data; only a line that comment
// removal has cut into pieces is put together in a buffer.
class LineSink {
 public:
  explicit LineSink(CSectionList& list) : list_(list) {}
  void Put(const char* p, size_t n) {
    if (!done_ && !overflow_) Append(p, n);
  }
  void PutChar(const char* p, size_t n) {
    if (done_) return;
    if (p[0] == 0 || (n == 2 && p[1] == 0)) {
      nulLine_ = number_;
      done_ = true;
      return;
    }
    if (!overflow_) Append(p, n);
  }
  void EndLine() {
    if (done_) return;
    if (overflow_) {
      tooLong_ = number_;
      done_ = true;
      return;
    }
    ++number_;
    const char* begin = start_;
    const char* end = start_ + length_;
    start_ = nullptr;
    length_ = 0;
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    if (begin == end) return;
    size_t n = static_cast<size_t>(end - begin);
    if (*begin == '[') {
      // A header needs the line's own end: checked and added from a terminated copy.
      memmove(line_, begin, n);
      line_[n] = 0;
      if (IsSection(line_)) {
        current_ = list_.AddSection(line_);
        if (!current_) {
          // Only an empty name opens no section; any other header does unless memory ran out.
          char name[kNameSize];
          HeaderName(line_, name, sizeof name);
          if (name[0]) NoMemory();
        }
        return;
      }
      begin = line_;
    }
    if (current_ && !list_.AppendLine(current_, begin, n)) NoMemory();
  }
  size_t TooLongLine() const { return tooLong_; }
  size_t OutOfMemoryLine() const { return outOfMemory_; }
  size_t NulByteLine() const { return nulLine_; }

 private:
  // The line just ended could not be stored: the parse ends there, as for a line too long.
  void NoMemory() {
    outOfMemory_ = number_ - 1;
    done_ = true;
  }
  void Append(const char* p, size_t n) {
    if (length_ + n > kLineSize - 1) {
      overflow_ = true;  // reported at its line end, unless a NUL ends the text first
      return;
    }
    if (length_ == 0) {
      start_ = p;
    } else if (start_ != line_ && start_ + length_ != p) {
      memmove(line_, start_, length_);
      start_ = line_;
    }
    if (start_ == line_) memcpy(line_ + length_, p, n);
    length_ += n;
  }

  CSectionList& list_;
  SECTION_LIST* current_ = nullptr;
  char line_[kLineSize];
  const char* start_ = nullptr;  // the line so far: in the data, or in line_
  size_t length_ = 0;
  size_t number_ = 1;  // of the line being read, counting every line of the processed text
  size_t tooLong_ = 0;
  size_t outOfMemory_ = 0;
  size_t nulLine_ = 0;
  bool overflow_ = false;
  bool done_ = false;
};

}  // namespace

size_t ProcessData(const char* raw, size_t length, char* out, size_t outSize, bool* unterminatedComment) {
  if (unterminatedComment) *unterminatedComment = false;
  if (!out || outSize == 0) return 0;
  BufferSink sink{out, outSize, 0};
  bool unterminated = raw ? Process(raw, length, sink) : false;
  if (unterminatedComment) *unterminatedComment = unterminated;
  out[sink.used] = 0;
  return sink.used;
}

uint32_t ReadOneLine(const char* text, char* out, size_t* size) {
  if (!text || !out || !size || *size == 0) return kInvalidParameter;
  size_t len = 0;
  while (text[len] && text[len] != '\n' && !(text[len] == '\r' && text[len + 1] == '\n')) ++len;
  if (!text[len]) return kNoMoreItems;
  if (len > *size - 1) return kOutOfMemory;
  size_t consumed = len + (text[len] == '\r' ? 2 : 1);
  memcpy(out, text, len);
  out[len] = 0;
  Trim(out);
  *size = consumed;
  return kOk;
}

size_t Trim(char* text) {
  if (!text) return 0;
  size_t start = 0;
  while (IsBlank(text[start])) ++start;
  size_t len = strlen(text + start);
  if (start) memmove(text, text + start, len + 1);
  while (len > 0 && IsBlank(text[len - 1])) --len;  // blanks are never trail bytes
  text[len] = 0;
  return len;
}

bool IsSection(const char* line) {
  if (!line || line[0] != '[') return false;
  size_t len = strlen(line);
  if (len < 2) return false;
  size_t last = LastCharStart(line, len);
  return last == len - 1 && line[last] == ']';
}

namespace {

// Most names need no trimming: nothing to take off at either end (a last byte that is none of the trimmed
// ones ends the trim whether or not it is a trail byte), and short enough to fit in size bytes. Their
// length, or 0.
size_t PlainNameLength(const char* line, size_t size) {
  size_t length = 0;
  while (length < size && line[length]) ++length;
  if (length == 0 || length >= size || IsNameEdge(line[0], '[') || IsNameEdge(line[length - 1], ']')) return 0;
  return length;
}

}  // namespace

const char* HeaderNameView(const char* line, char* name, size_t size) {
  if (line && size && PlainNameLength(line, size)) return line;
  HeaderName(line, name, size);
  return name;
}

void HeaderName(const char* line, char* name, size_t size) {
  if (!name || size == 0) return;
  name[0] = 0;
  if (!line) return;
  if (size_t plain = PlainNameLength(line, size)) {
    memcpy(name, line, plain + 1);
    return;
  }
  while (*line == ' ' || *line == '\t' || *line == '"' || *line == '[') ++line;
  // Trailing spaces, tabs, quotes and ']' of the first len bytes removed: the new length.
  auto trimEnd = [line](size_t len) {
    while (len > 0) {
      size_t last = LastCharStart(line, len);
      char c = line[last];
      if (last != len - 1 || !(c == ' ' || c == '\t' || c == '"' || c == ']')) break;
      len = last;
    }
    return len;
  };
  size_t len = trimEnd(strlen(line));
  if (len > size - 1) {
    // Cut at a character boundary, then trim again: a stored name looks itself up unchanged.
    size_t pos = 0;
    while (pos < size - 1) {
      size_t n = CharLen(line + pos);
      if (n == 0 || pos + n > size - 1) break;
      pos += n;
    }
    len = trimEnd(pos);
  }
  bounded::CopyN(name, size, line, len);
}

LineSpans SplitSpans(const char* line) { return line ? SplitSpans(line, strlen(line)) : LineSpans{"", 0, "", 0}; }

LineSpans SplitSpans(const char* line, size_t length) {
  LineSpans spans{"", 0, "", 0};
  if (!line) return spans;
  // The first single-byte '=' (a trail byte never counts).
  const char* eq = nullptr;
  if (!g_anyLead) {
    for (size_t i = 0; i < length; ++i) {
      if (line[i] == '=') {
        eq = line + i;
        break;
      }
    }
  } else {
    for (size_t i = 0; i < length;) {
      bool pair = g_chars.lead[static_cast<unsigned char>(line[i])] && i + 1 < length && line[i + 1];
      if (!pair && line[i] == '=') {
        eq = line + i;
        break;
      }
      i += pair ? 2 : 1;
    }
  }
  size_t keyLen = eq ? static_cast<size_t>(eq - line) : length;
  // Trimmed before any cut, so that a cut keeps the leading text.
  const char* k = line;
  while (keyLen > 0 && IsBlank(*k)) {
    ++k;
    --keyLen;
  }
  while (keyLen > 0 && IsBlank(k[keyLen - 1])) --keyLen;
  spans.key = k;
  spans.keyLength = keyLen;
  if (eq) {
    const char* v = eq + 1;
    const char* end = line + length;
    while (v < end && IsBlank(*v)) ++v;
    while (end > v && IsBlank(end[-1])) --end;
    spans.value = v;
    spans.valueLength = static_cast<size_t>(end - v);
  }
  return spans;
}

void SplitLine(const char* line, char* key, size_t keySize, char* value, size_t valueSize) {
  if (key && keySize) key[0] = 0;
  if (value && valueSize) value[0] = 0;
  if (!line) return;
  LineSpans spans = SplitSpans(line);
  if (key && keySize) bounded::CopyN(key, keySize, spans.key, spans.keyLength);
  if (value && valueSize) bounded::CopyN(value, valueSize, spans.value, spans.valueLength);
}

uint32_t StringToDword(const char* text) {
  if (!text) return 0;
  std::string upper(text);
  UpperCase(&upper[0]);
  if (upper.find("0X") != std::string::npos) {
    std::string digits;
    digits.reserve(upper.size());
    for (size_t i = 0; i < upper.size();) {
      if (upper[i] == '0' && i + 1 < upper.size() && upper[i + 1] == 'X') {
        i += 2;
      } else {
        digits += upper[i++];
      }
    }
    uint32_t result = 0;
    size_t used = 0;
    for (size_t i = digits.size(); i > 0 && used < 8; --i, ++used) {
      char c = digits[i - 1];
      uint32_t v = 0;
      if (c >= 'A' && c <= 'F') v = static_cast<uint32_t>(c - 'A' + 10);
      else if (c >= '0' && c <= '9') v = static_cast<uint32_t>(c - '0');
      result |= v << (4 * used);
    }
    return result;
  }
  // atoi, with the out-of-range results of the Windows runtime (clamped to the int range).
  errno = 0;
  long long v = strtoll(upper.c_str(), nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

namespace {

// Replaces every occurrence of token in work with value; returns the count.
size_t ReplaceAll(std::string& work, const std::string& token, const char* value, size_t from = 0) {
  size_t count = 0;
  size_t valueLen = strlen(value);
  size_t pos = work.find(token, from);
  while (pos != std::string::npos) {
    work.replace(pos, token.size(), value, valueLen);
    ++count;
    pos = work.find(token, pos + valueLen);
  }
  return count;
}

// Next single-byte c at or after pos (not a trail byte), or npos.
size_t FindFrom(const std::string& s, size_t pos, char c) {
  if (!g_anyLead) return s.find(c, pos);
  const char* base = s.c_str();
  // Walk from the start so that pos is known to be at a character boundary.
  size_t i = 0;
  while (i < s.size()) {
    size_t n = CharLen(base + i);
    if (n == 0) break;
    if (i >= pos && n == 1 && base[i] == c) return i;
    i += n;
  }
  return std::string::npos;
}

// True when text holds a \r or \n sequence (what ConvertEscapes changes).
bool HasEscape(const char* text) {
  for (const char* p = FindChar(text, '\\'); p; p = FindChar(p + 1, '\\')) {
    if (p[1] == 'r' || p[1] == 'n') return true;
  }
  return false;
}

// True when the terminated text[size] holds nothing to expand or convert: no '%', and no \r or \n
// sequence when escapes are converted. Most values are such: one pass, and no copy.
bool IsOwnResult(const char* text, size_t size, bool convertEscapes) {
  if (g_anyLead) {
    return strnlen(text, size) < size && !FindChar(text, '%') && !(convertEscapes && HasEscape(text));
  }
  for (size_t i = 0; i < size; ++i) {
    char c = text[i];
    if (c == 0) return true;
    if (c == '%') return false;
    if (c == '\\' && convertEscapes && i + 1 < size && (text[i + 1] == 'r' || text[i + 1] == 'n')) return false;
  }
  return false;  // not terminated within size
}

void ConvertEscapes(std::string& s) {
  std::string out;
  out.reserve(s.size());
  const char* p = s.c_str();
  const char* end = p + s.size();
  while (p < end) {
    size_t n = *p ? CharLen(p) : 1;
    if (n == 1 && *p == '\\' && p + 1 < end && (p[1] == 'r' || p[1] == 'n')) {
      out += p[1] == 'r' ? '\r' : '\n';
      p += 2;
      continue;
    }
    out.append(p, n);
    p += n;
  }
  s.swap(out);
}

}  // namespace

uint32_t ConvertDefinedString(char* text, size_t size, bool convertEscapes, Lookup lookup, void* context) {
  if (!text || size == 0 || !text[0]) return kInvalidParameter;
  if (IsOwnResult(text, size, convertEscapes)) return kOk;
  size_t length = strnlen(text, size);
  std::string work(text, length);
  const size_t growthLimit = 2 * size + kValueSize;
  std::string value;
  bool lastUndefined = false;
  int expansions = 0;
  size_t pos = 0;
  for (;;) {
    size_t open = FindFrom(work, pos, '%');
    if (open == std::string::npos) break;
    size_t close = FindFrom(work, open + 1, '%');
    if (close == std::string::npos) break;
    std::string token = work.substr(open, close - open + 1);
    if (value.empty()) value.assign(kValueSize, '\0');
    value[0] = 0;
    bool found = lookup && token.size() < kKeySize && lookup(context, token.c_str(), &value[0], value.size());
    if (found) {
      lastUndefined = false;
      ReplaceAll(work, token, value.c_str());
      if (++expansions > kMaxDefinitionExpansions || work.size() > growthLimit) return kOutOfMemory;
      pos = open;
    } else {
      lastUndefined = true;
      pos = open + 1;
    }
  }
  if (convertEscapes) ConvertEscapes(work);
  if (work.size() >= size) return kOutOfMemory;
  memset(text, 0, size);
  memcpy(text, work.data(), work.size());
  return lastUndefined ? kInvalidData : kOk;
}

void ExpandMessages(char* text, size_t size, Lookup lookup, void* context) {
  if (!text || size == 0 || !lookup) return;
  std::string work(text, strnlen(text, size - 1));
  std::string message(size, '\0');
  size_t pos = 0;
  for (;;) {
    size_t open = FindFrom(work, pos, '@');
    if (open == std::string::npos) break;
    size_t close = FindFrom(work, open + 1, '@');
    if (close == std::string::npos) break;
    std::string name = work.substr(open + 1, close - open - 1);
    message[0] = 0;
    if (!name.empty() && name.size() < kKeySize && lookup(context, name.c_str(), &message[0], message.size())) {
      std::string reference = "@" + name + "@";
      std::string candidate = work;
      ReplaceAll(candidate, reference, message.c_str());
      if (candidate.size() < size) work.swap(candidate);
    }
    pos = close + 1;
  }
  memcpy(text, work.c_str(), work.size() + 1);
}

size_t Parsing(const char* text, CSectionList& list) {
  if (!text) return 0;
  char line[kLineSize];
  SECTION_LIST* current = nullptr;
  for (size_t number = 1;; ++number) {
    size_t size = sizeof(line);
    uint32_t status = ReadOneLine(text, line, &size);
    if (status == kOutOfMemory) return number;
    if (status != kOk) return 0;
    text += size;
    if (!line[0]) continue;
    if (IsSection(line)) {
      current = list.AddSection(line);
    } else if (current) {
      list.AddLine(current, line, false, nullptr);
    }
  }
}

void ParseProfile(const char* raw, size_t length, CSectionList& list, ParseReport* report) {
  // The file's data with CR LF appended, so that the last line always ends.
  std::string data(raw ? raw : "", raw ? length : 0);
  data += "\r\n";
  ParseProfileData(data.data(), data.size(), list, report);
}

void ParseProfileData(const char* data, size_t length, CSectionList& list, ParseReport* report) {
  LineSink sink(list);
  bool unterminated = data ? Process(data, length, sink) : false;
  if (report) {
    report->tooLongLine = sink.TooLongLine();
    report->unterminatedComment = unterminated;
    report->outOfMemoryLine = sink.OutOfMemoryLine();
    report->nulByteLine = sink.NulByteLine();
  }
}

bool VisitSectionCandidates(const char* base, const char* const* suffixes, size_t count, size_t nameSize,
                            CandidateVisitor visit, void* context) {
  if (!base || !visit || nameSize == 0) return false;
  if (count > kMaxSuffixes) count = kMaxSuffixes;
  std::string candidate;
  for (unsigned long m = (1ul << count); m-- > 0;) {
    candidate = base;
    for (size_t i = 0; i < count; ++i) {
      if (m & (1ul << (count - 1 - i))) {
        candidate += '.';
        candidate += suffixes[i] ? suffixes[i] : "";
      }
    }
    if (candidate.size() > nameSize - 1) candidate.resize(nameSize - 1);
    UpperCase(&candidate[0]);
    if (visit(context, candidate.c_str())) return true;
  }
  return false;
}

}  // namespace profile_text
