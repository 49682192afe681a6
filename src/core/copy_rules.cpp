/*
 * Splits, trims and joins code-page paths without ever cutting them, counts the directory levels
 * to create, builds the copy page's file line, temporary-name prefix and progress-bar geometry,
 * checks rename pairs and parses FILE and DIRECTORY section lines. Path walks step by
 * profile_text::CharLen, so a backslash inside a two-byte character is never taken for a
 * separator. FindLastBackslash underlies FileName, ParentDir and StripTrailingBackslash. FileName
 * in turn feeds TempPrefix and FileLine. ParseCopyLine rests on the private Field and Flag
 * helpers, which split a value at commas.
 */
#include "core/copy_rules.h"

#include <cstring>
#include <string>

#include "core/bounded.h"
#include "core/profile_text.h"
#include "core/text.h"

namespace copy_rules {

namespace {

// Characters TrimPath strips from both ends; Field has its own test because stripping quotes is
// optional there.
bool IsPathTrim(char c) { return c == ' ' || c == '\t' || c == '"'; }

// One comma-separated field of value (index from 0) into out[size], trimmed of spaces and tabs (and
// double quotes when quotes is set). False when the field does not exist. *fits tells whether it fitted.
bool Field(const char* value, int index, bool quotes, char* out, size_t size, bool* fits) {
  *fits = true;
  if (size) out[0] = 0;
  const char* p = value ? value : "";
  // Skips index commas: for "a,b" and index 2 the second search finds no comma, so the field does
  // not exist.
  for (int i = 0; i < index; ++i) {
    const char* comma = profile_text::FindChar(p, ',');
    if (!comma) return false;
    p = comma + 1;
  }
  const char* end = profile_text::FindChar(p, ',');
  size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
  auto trim = [&](char c) { return c == ' ' || c == '\t' || (quotes && c == '"'); };
  while (n > 0 && trim(*p)) {
    ++p;
    --n;
  }
  while (n > 0 && trim(p[n - 1])) --n;
  // A field that does not fit still returns true, with *fits false and out empty, so callers can
  // tell a missing field from one too long; the field is never cut.
  if (n >= size) {
    *fits = false;
    if (size) out[0] = 0;
    return true;
  }
  bounded::CopyN(out, size, p, n);
  return true;
}

bool Flag(const char* value, int index) {
  char field[64];
  bool fits = true;
  // A missing, oversized (64 bytes or more) or empty field leaves the flag on; otherwise the flag
  // is on only when StringToDword gives a nonzero number.
  if (!Field(value, index, true, field, sizeof field, &fits) || !fits || !field[0]) return true;
  return profile_text::StringToDword(field) != 0;
}

}  // namespace

const char* FindLastBackslash(const char* path) {
  if (!path) return nullptr;
  const char* last = nullptr;
  // Steps whole characters, so only a one-byte backslash is recorded; the loop ends when CharLen
  // gives 0.
  while (size_t n = profile_text::CharLen(path)) {
    if (n == 1 && *path == '\\') last = path;
    path += n;
  }
  return last;
}

const char* FileName(const char* path) {
  if (!path) return "";
  const char* slash = FindLastBackslash(path);
  return slash ? slash + 1 : path;
}

bool ParentDir(const char* path, char* out, size_t size) {
  if (size) out[0] = 0;
  const char* slash = FindLastBackslash(path);
  if (!slash) return false;
  // n is the byte count before the backslash: "C:\a\b.txt" gives "C:\a", and "C:\x" gives "C:"
  // without its backslash.
  size_t n = static_cast<size_t>(slash - path);
  if (n >= size) return false;
  bounded::CopyN(out, size, path, n);
  return true;
}

void StripTrailingBackslash(char* path) {
  if (!path || !*path) return;
  const char* slash = FindLastBackslash(path);
  // Only a backslash that is the last character is removed: "C:\a\" becomes "C:\a".
  if (slash && slash[1] == 0) path[slash - path] = 0;
}

bool TrimPath(const char* path, char* out, size_t size) {
  if (size) out[0] = 0;
  // A null path yields an empty result, successful whenever there is room for the terminator.
  if (!path) return size > 0;
  size_t n = strlen(path);
  while (n > 0 && IsPathTrim(*path)) {
    ++path;
    --n;
  }
  while (n > 0 && IsPathTrim(path[n - 1])) --n;
  if (n >= size) return false;
  bounded::CopyN(out, size, path, n);
  return true;
}

bool JoinPath(const char* dir, const char* name, char* out, size_t size) {
  if (size) out[0] = 0;
  if (!dir || !name) return false;
  size_t a = strlen(dir), b = strlen(name);
  // The terminator needs a byte too: dir "C:\a" and name "b" need size 7.
  if (a + 1 + b >= size) return false;
  memcpy(out, dir, a);
  out[a] = '\\';
  memcpy(out + a + 1, name, b);
  out[a + 1 + b] = 0;
  return true;
}

bool SamePath(const char* a, const char* b) { return a && b && profile_text::EqualNoCase(a, b); }

size_t DirectoryLevels(const char* path, size_t* ends, size_t max) {
  if (!path || !*path) return 0;
  size_t length = strlen(path);
  size_t count = 0;
  bool first = true;
  size_t previous = 0;  // end of the previous level (or of the first backslash)
  // Walk the characters of "<path>\" from the second one on; the appended backslash ends the last level.
  size_t i = profile_text::CharLen(path);
  // i == length stands for the appended backslash. Trace for "C:\a\b": the backslash at 2 is the
  // first one and is skipped, the one at 4 records end 5 ("C:\a\"), the virtual one records 7
  // ("C:\a\b\"). A second backslash right after a first gives end - previous == 1 and is left out.
  while (i <= length) {
    bool backslash = i == length || (path[i] == '\\');
    size_t n = i == length ? 1 : profile_text::CharLen(path + i);
    if (backslash) {
      size_t end = i + 1;
      if (first) {
        first = false;
      } else if (end - previous > 1) {  // not an empty level
        if (count < max && ends) ends[count] = end;
        ++count;
      }
      previous = end;
    }
    i += n;
  }
  // count keeps growing past max, so the return is clamped to the number written.
  return count < max ? count : max;
}

void TempPrefix(const char* path, char* out, size_t size) {
  if (!size) return;
  const char* name = FileName(path);
  size_t used = 0;
  for (int chars = 0; chars < 3; ++chars) {
    size_t n = profile_text::CharLen(name + used);
    // Stops at the end of the name or when one more whole character would leave no room for the
    // terminator.
    if (!n || used + n >= size) break;
    used += n;
  }
  // Reached when the name is empty or its first character does not fit.
  if (!used) {
    bounded::Copy(out, size, "cvt");
    return;
  }
  bounded::CopyN(out, size, name, used);
}

void FileLine(const char* destDir, const char* path, char* out, size_t size) {
  bounded::Format(out, size, "%s\\...\\%s", destDir ? destDir : "", FileName(path));
}

void FormatWithText(const char* format, const char* text, char* out, size_t size) {
  if (!size) return;
  out[0] = 0;
  if (!text) text = "";
  if (text::Empty(format)) {
    bounded::Copy(out, size, text);
    return;
  }
  std::string result;
  bool used = false;
  for (const char* p = format; *p;) {
    size_t n = profile_text::CharLen(p);
    // "Copying %s (100%%)" with text "a.dll" gives "Copying a.dll (100%)"; a second "%s" is copied
    // unchanged because used is set.
    if (n == 1 && p[0] == '%' && p[1] == '%') {
      result += '%';
      p += 2;
    } else if (n == 1 && !used && p[0] == '%' && p[1] == 's') {
      result += text;
      used = true;
      p += 2;
    } else {
      result.append(p, n);
      p += n;
    }
    // Once the result fills the buffer nothing more can appear, and bounded::Copy cuts the rest.
    if (result.size() >= size) break;
  }
  bounded::Copy(out, size, result.c_str());
}

bool WininitRenameEntry(const char* destination, const char* temporary) {
  if (text::Empty(destination) || text::Empty(temporary)) return false;
  if (!bounded::Fits(destination, kPathSize) || !bounded::Fits(temporary, kPathSize)) return false;
  // A line read back starting with ';' is a comment and one starting with '[' a section header.
  if (destination[0] == ';' || destination[0] == '[') return false;
  if (profile_text::FindChar(destination, '=')) return false;
  // Blanks at the ends would be trimmed away when the line is read back.
  if (text::IsBlank(destination[0]) || text::IsBlank(destination[strlen(destination) - 1])) return false;
  if (text::IsBlank(temporary[0]) || text::IsBlank(temporary[strlen(temporary) - 1])) return false;
  for (const char* p : {destination, temporary})
    if (strchr(p, '\r') || strchr(p, '\n')) return false;
  return true;
}

CopyLineStatus ParseCopyLine(const char* key, const char* value, bool forDelete, COPY_LINE* out) {
  *out = COPY_LINE();
  char name[32];
  text::CopyTrimmed(name, sizeof name, key ? key : "", key ? strlen(key) : 0);
  if (profile_text::EqualNoCase(name, "FILE")) out->kind = COPY_LINE::kFile;
  else if (profile_text::EqualNoCase(name, "DIRECTORY")) out->kind = COPY_LINE::kDirectory;
  else return kLineIgnored;

  bool fits = true;
  // The status is read through fits; a missing field leaves source empty and is reported as
  // kLineNoPath.
  Field(value, 0, true, out->source, sizeof out->source, &fits);
  if (!fits) return kLineTooLong;
  if (!out->source[0]) return kLineNoPath;
  // Delete lines have no destination: a DIRECTORY line's second field is recurse, and a FILE line
  // ignores any further field.
  if (forDelete) {
    if (out->kind == COPY_LINE::kDirectory) out->recurse = Flag(value, 1);
    return kLineOk;
  }
  Field(value, 1, true, out->destination, sizeof out->destination, &fits);
  if (!fits) return kLineTooLong;
  if (!out->destination[0]) return kLineNoPath;
  // The record flag is the third field of a FILE line but the fourth of a DIRECTORY line, after
  // recurse.
  if (out->kind == COPY_LINE::kFile) {
    out->record = Flag(value, 2);
  } else {
    out->recurse = Flag(value, 2);
    out->record = Flag(value, 3);
  }
  return kLineOk;
}

PercentBar PercentBarLayout(int32_t position, int32_t minimum, int32_t maximum, int32_t width) {
  PercentBar bar{0, 0};
  if (width < 0) width = 0;
  if (maximum <= minimum) return bar;
  // 64-bit arithmetic keeps the span and width * done from overflowing. Example: position 50 in
  // 0..200 with width 300 gives fillWidth 75 and percent 25.
  int64_t span = static_cast<int64_t>(maximum) - minimum;
  int64_t done = static_cast<int64_t>(position) - minimum;
  if (done < 0) done = 0;
  if (done > span) done = span;
  bar.fillWidth = static_cast<int>(static_cast<int64_t>(width) * done / span);
  bar.percent = static_cast<int>(done * 100 / span);
  return bar;
}

}  // namespace copy_rules
