/*
 * Table tests for the copy_rules path helpers and copy-line parsing, each comparing every returned
 * field with a fixed row. Several helpers write into caller buffers, so the tests prefill them
 * with 0xcc or size them tightly to show that a refused or cut result is still terminated, and
 * that a path too long is refused rather than cut. The Dbcs guard swaps the shared profile_text
 * character table for one test and puts it back when the test's scope ends.
 */
#include "core/copy_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/profile_text.h"

using namespace copy_rules;

namespace {

// Installs a table where 0x81..0x9F lead two-byte characters (as in code page 932) for one test.
class Dbcs {
 public:
  // Keeps the table in force before marking lead bytes, so only those entries change and the
  // destructor can restore it even when an ASSERT ends the test early.
  Dbcs() : old_(profile_text::Chars()) {
    profile_text::CharTable t = old_;
    for (int c = 0x81; c <= 0x9F; ++c) t.lead[c] = true;
    profile_text::SetCharTable(t);
  }
  ~Dbcs() { profile_text::SetCharTable(old_); }

 private:
  profile_text::CharTable old_;
};

// Turns the end offsets from DirectoryLevels into prefix strings. An end past the string's length
// stands for a backslash the path lacks: for "C:\a\b" (6 chars) the second end is above 6, so that
// level reads as the whole path plus a backslash.
std::vector<std::string> Levels(const char* path) {
  size_t ends[16];
  size_t n = DirectoryLevels(path, ends, 16);
  std::vector<std::string> r;
  for (size_t i = 0; i < n; ++i) r.push_back(std::string(path, std::min(ends[i], strlen(path))) + (ends[i] > strlen(path) ? "\\" : ""));
  return r;
}

TEST(CopyRules, PathParts) {
  struct Row {
    const char* path;
    const char* name;
    const char* parent;  // null: none
  } rows[] = {
      {"C:\\dir\\file.txt", "file.txt", "C:\\dir"},
      {"C:\\file", "file", "C:"},
      {"file", "file", nullptr},
      {"C:\\dir\\", "", "C:\\dir"},
      {"\\\\srv\\share\\a", "a", "\\\\srv\\share"},
      {"", "", nullptr},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(r.name, FileName(r.path)) << r.path;
    char parent[kPathSize];
    // The fill shows that ParentDir leaves a terminated string in every case, an empty one when it
    // returns false.
    memset(parent, 0xcc, sizeof parent);
    EXPECT_EQ(r.parent != nullptr, ParentDir(r.path, parent, sizeof parent)) << r.path;
    EXPECT_STREQ(r.parent ? r.parent : "", parent) << r.path;
  }
  // A directory that does not fit is refused, not cut.
  char small[6];
  // The parent "C:\abcdef" needs 10 bytes, more than 6, so it is refused and the buffer emptied;
  // "C:\ab" needs exactly 6.
  EXPECT_FALSE(ParentDir("C:\\abcdef\\x", small, sizeof small));
  EXPECT_STREQ("", small);
  EXPECT_TRUE(ParentDir("C:\\ab\\x", small, sizeof small)) << "exact fit";
  EXPECT_STREQ("C:\\ab", small);
}

// With 0x95 a lead byte, 0x95 and the backslash after it form one character, so the helpers must
// step over the pair; "C:\" alone is the root and gives no level, so the first level ends at the
// real separator after x.
TEST(CopyRules, SecondByteBackslashIsNoSeparator) {
  Dbcs dbcs;
  // "\x95\x5C" is one two-byte character whose second byte is a backslash.
  const char* path = "C:\\d\\\x95\\x";
  EXPECT_STREQ("\x95\\x", FileName(path));
  char parent[kPathSize];
  ASSERT_TRUE(ParentDir(path, parent, sizeof parent));
  EXPECT_STREQ("C:\\d", parent);
  EXPECT_EQ(Levels("C:\\\x95\\x\\y"), (std::vector<std::string>{"C:\\\x95\\x\\", "C:\\\x95\\x\\y\\"}));
  char prefix[8];
  // TempPrefix takes the first three characters of the file name, a two-byte character counting as
  // one; with no real separator after "C:\", the 8-byte buffer gets three pairs, 6 bytes.
  TempPrefix("C:\\\x95\\\x95\\\x95\\\x95\\.dll", prefix, sizeof prefix);
  EXPECT_STREQ("\x95\\\x95\\\x95\\", prefix) << "three whole characters";
  // A 6-byte buffer holds 5 bytes of text; the third pair would need bytes 5 and 6, so only two
  // pairs, 4 bytes, are kept.
  TempPrefix("C:\\\x95\\\x95\\\x95\\", prefix, 6);
  EXPECT_STREQ("\x95\\\x95\\", prefix) << "a character that does not fit is left out, not split";
}

// A root such as "C:\" or "C:" gives no level, a doubled backslash makes no empty level, and in a
// UNC path the server is the first level.
TEST(CopyRules, DirectoryLevels) {
  struct Row {
    const char* path;
    std::vector<std::string> levels;
  } rows[] = {
      {"C:\\a\\b", {"C:\\a\\", "C:\\a\\b\\"}},
      {"C:\\a\\b\\", {"C:\\a\\", "C:\\a\\b\\"}},
      {"C:\\a", {"C:\\a\\"}},
      {"C:\\", {}},
      {"C:", {}},
      {"C:\\a\\\\b", {"C:\\a\\", "C:\\a\\\\b\\"}},
      {"\\\\srv\\share\\d", {"\\\\srv\\", "\\\\srv\\share\\", "\\\\srv\\share\\d\\"}},
      {"", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(r.levels, Levels(r.path)) << r.path;
  size_t ends[1];
  EXPECT_EQ(1u, DirectoryLevels("C:\\a\\b\\c", ends, 1)) << "never more than max";
  EXPECT_EQ(0u, DirectoryLevels(nullptr, ends, 1));
}

TEST(CopyRules, TrimJoinAndSame) {
  char out[12];
  EXPECT_TRUE(TrimPath(" \t\"C:\\a b\" ", out, sizeof out));
  EXPECT_STREQ("C:\\a b", out);
  EXPECT_TRUE(TrimPath("\"C:\\01234567\"", out, sizeof out)) << "11 characters fit 12 bytes";
  // "C:\012345678" is 12 characters and needs 13 bytes, so it is refused and the buffer left
  // empty.
  EXPECT_FALSE(TrimPath("C:\\012345678", out, sizeof out)) << "12 characters do not";
  EXPECT_STREQ("", out);
  // JoinPath puts one backslash between folder and name; "C:\dd\f.txt1" below would be 12
  // characters, one byte too many.
  EXPECT_TRUE(JoinPath("C:\\d", "f.txt", out, sizeof out));
  EXPECT_STREQ("C:\\d\\f.txt", out);
  EXPECT_FALSE(JoinPath("C:\\dd", "f.txt1", out, sizeof out)) << "a joined path is never cut";
  EXPECT_STREQ("", out);
  EXPECT_TRUE(SamePath("C:\\Dir\\FILE.txt", "c:\\dir\\file.TXT"));
  EXPECT_FALSE(SamePath("C:\\dir\\file", "C:\\dir\\file2"));
  EXPECT_FALSE(SamePath(nullptr, "x"));
  char p[] = "C:\\d\\";
  // Removes at most one trailing backslash, in place.
  StripTrailingBackslash(p);
  EXPECT_STREQ("C:\\d", p);
  StripTrailingBackslash(p);
  EXPECT_STREQ("C:\\d", p) << "only a trailing one";
}

// An empty file name falls back to "cvt"; names shorter than three characters are used whole.
TEST(CopyRules, TempPrefixAndFileLine) {
  char prefix[8];
  struct Row {
    const char* path;
    const char* prefix;
  } rows[] = {{"C:\\d\\readme.txt", "rea"}, {"C:\\d\\ab", "ab"}, {"C:\\d\\", "cvt"}, {"x.dll", "x.d"}};
  for (const Row& r : rows) {
    TempPrefix(r.path, prefix, sizeof prefix);
    EXPECT_STREQ(r.prefix, prefix) << r.path;
  }
  char line[24];
  // FileLine joins the destination, "\...\" and the source's file name; "C:\Program Files\X\...\"
  // is 23 characters and fills the 24-byte buffer, so "b.dll" is dropped.
  FileLine("C:\\Program Files\\X", "C:\\src\\a\\b.dll", line, sizeof line);
  EXPECT_STREQ("C:\\Program Files\\X\\...\\", line) << "cut at the buffer";
  char big[64];
  FileLine("C:\\Dest", "C:\\src\\a\\b.dll", big, sizeof big);
  EXPECT_STREQ("C:\\Dest\\...\\b.dll", big);
}

// Only the first %s takes the text; "%%" becomes "%", other conversions and a lone "%" are copied
// as they stand, the text is never read as a format, and an empty or null format gives the text
// alone.
TEST(CopyRules, FormatWithText) {
  struct Row {
    const char* format;
    const char* text;
    const char* out;
  } rows[] = {
      {"%s", "Printer driver", "Printer driver"},
      {"Copying %s ...", "docs", "Copying docs ..."},
      {"%s and %s", "a", "a and %s"},       // one text: a second %s stays as it is
      {"100%% %s %d %n %x", "b", "100% b %d %n %x"},
      {"%", "x", "%"},
      {"", "only", "only"},
      {nullptr, "only", "only"},
      {"%s", "%s%n%x", "%s%n%x"},            // the text is never a format
      {"no text", "x", "no text"},
  };
  for (const Row& r : rows) {
    char out[64];
    memset(out, 0xcc, sizeof out);
    FormatWithText(r.format, r.text, out, sizeof out);
    EXPECT_STREQ(r.out, out) << (r.format ? r.format : "(null)");
  }
  char small[8];
  FormatWithText("[%s]", "abcdefghij", small, sizeof small);
  EXPECT_STREQ("[abcdef", small) << "cut at the buffer";
  FormatWithText("%s", nullptr, small, sizeof small);
  EXPECT_STREQ("", small);
}

TEST(CopyRules, WininitRenameEntries) {
  // A pair is refused when either side is empty or holds a line break, when the key holds '=',
  // starts with ';', '[' or a blank, or is 260 characters long.
  EXPECT_TRUE(WininitRenameEntry("C:\\WINDOWS\\SYSTEM\\X.DLL", "C:\\WINDOWS\\TEMP\\X~1.TMP"));
  std::string long260(260, 'a');
  const char* bad[][2] = {{"", "C:\\t"},        {"C:\\d", ""},           {"C:\\a=b", "C:\\t"},
                          {";C:\\d", "C:\\t"},  {"[rename]", "C:\\t"},   {"C:\\d\r\nx", "C:\\t"},
                          {" C:\\d", "C:\\t"},  {"C:\\d", "C:\\t\n"},    {long260.c_str(), "C:\\t"}};
  for (auto& b : bad) EXPECT_FALSE(WininitRenameEntry(b[0], b[1])) << b[0] << " | " << b[1];
  EXPECT_TRUE(WininitRenameEntry("C:\\d", "C:\\a=b")) << "only the key must not hold '='";
}

// Key words match without case or surrounding blanks; others give kLineIgnored and kNone. Copy
// values are source, destination, then recurse and record flags, each true by default: 0 or 0x0
// clears a flag, an empty field keeps it. Delete values hold one path and then the recurse flag.
// An empty or quoted-empty path gives kLineNoPath.
TEST(CopyRules, CopyAndDeleteLines) {
  struct Row {
    const char* key;
    const char* value;
    bool forDelete;
    CopyLineStatus status;
    int kind;
    const char* source;
    const char* destination;
    bool recurse, record;
  } rows[] = {
      {"FILE", " \"C:\\s\\a.txt\" , C:\\d\\a.txt", false, kLineOk, COPY_LINE::kFile, "C:\\s\\a.txt", "C:\\d\\a.txt", true, true},
      {"file", "C:\\s, C:\\d, 0", false, kLineOk, COPY_LINE::kFile, "C:\\s", "C:\\d", true, false},
      {"DIRECTORY", "C:\\s, C:\\d", false, kLineOk, COPY_LINE::kDirectory, "C:\\s", "C:\\d", true, true},
      {" Directory ", "C:\\s,C:\\d,0,0", false, kLineOk, COPY_LINE::kDirectory, "C:\\s", "C:\\d", false, false},
      {"DIRECTORY", "C:\\s,C:\\d,,0", false, kLineOk, COPY_LINE::kDirectory, "C:\\s", "C:\\d", true, false},
      {"DIRECTORY", "C:\\s,C:\\d,0x0", false, kLineOk, COPY_LINE::kDirectory, "C:\\s", "C:\\d", false, true},
      {"FILE", "C:\\s", false, kLineNoPath, COPY_LINE::kFile, "C:\\s", "", true, true},
      {"FILE", ", C:\\d", false, kLineNoPath, COPY_LINE::kFile, "", "", true, true},
      {"FILE", "\"\", C:\\d", false, kLineNoPath, COPY_LINE::kFile, "", "", true, true},
      {"OTHER", "C:\\s, C:\\d", false, kLineIgnored, COPY_LINE::kNone, "", "", true, true},
      {"FILE", "C:\\t", true, kLineOk, COPY_LINE::kFile, "C:\\t", "", true, true},
      {"DIRECTORY", "C:\\t, 0", true, kLineOk, COPY_LINE::kDirectory, "C:\\t", "", false, true},
      {"DIRECTORY", "C:\\t", true, kLineOk, COPY_LINE::kDirectory, "C:\\t", "", true, true},
      {"FILE", "", true, kLineNoPath, COPY_LINE::kFile, "", "", true, true},
  };
  for (const Row& r : rows) {
    COPY_LINE line;
    EXPECT_EQ(r.status, ParseCopyLine(r.key, r.value, r.forDelete, &line)) << r.key << " = " << r.value;
    EXPECT_EQ(r.kind, line.kind) << r.value;
    // For a refused or ignored line only status and kind are checked.
    if (r.status != kLineOk) continue;
    EXPECT_STREQ(r.source, line.source) << r.value;
    EXPECT_STREQ(r.destination, line.destination) << r.value;
    EXPECT_EQ(r.recurse, line.recurse) << r.value;
    EXPECT_EQ(r.record, line.record) << r.value;
  }
  // Paths of 259 characters fit; 260 are refused rather than cut.
  std::string fits = "C:\\" + std::string(256, 'a');
  std::string over = fits + "b";
  COPY_LINE line;
  EXPECT_EQ(kLineOk, ParseCopyLine("FILE", (fits + "," + fits).c_str(), false, &line));
  EXPECT_EQ(fits, line.destination);
  EXPECT_EQ(kLineTooLong, ParseCopyLine("FILE", (over + ",C:\\d").c_str(), false, &line));
  EXPECT_EQ(kLineTooLong, ParseCopyLine("FILE", ("C:\\s," + over).c_str(), false, &line));
  EXPECT_EQ(kLineTooLong, ParseCopyLine("DIRECTORY", over.c_str(), true, &line));
  EXPECT_EQ(kLineIgnored, ParseCopyLine(nullptr, nullptr, false, &line));
}

// Fill and percent are the position's share of lo..hi, rounded down and clamped: 3 of 0..5 over
// width 7 gives 4.2, so 4, and 60 percent. An empty or reversed range gives 0 and 0; the
// INT32_MIN..INT32_MAX rows span 2^32 - 1, more than an int32_t holds, and still give 500 and 50.
TEST(CopyRules, PercentBarLayout) {
  struct Row {
    int pos, lo, hi, width;
    int fill, percent;
  } rows[] = {
      {0, 0, 100, 200, 0, 0},      {50, 0, 100, 200, 100, 50},   {100, 0, 100, 200, 200, 100},
      {1, 0, 3, 100, 33, 33},      {2, 0, 3, 100, 66, 66},       {3, 0, 5, 7, 4, 60},
      {-5, 0, 100, 200, 0, 0},     {150, 0, 100, 200, 200, 100}, {5, 5, 5, 200, 0, 0},
      {5, 10, 0, 200, 0, 0},       {99999, 0, 100000, 1, 0, 99}, {0, INT32_MIN, INT32_MAX, 1000, 500, 50},
      {INT32_MAX, INT32_MIN, INT32_MAX, 1000, 1000, 100},        {10, 0, 10, -4, 0, 100},
  };
  for (const Row& r : rows) {
    PercentBar bar = PercentBarLayout(r.pos, r.lo, r.hi, r.width);
    EXPECT_EQ(r.fill, bar.fillWidth) << r.pos << " in " << r.lo << ".." << r.hi << " over " << r.width;
    EXPECT_EQ(r.percent, bar.percent) << r.pos << " in " << r.lo << ".." << r.hi;
  }
}

}  // namespace
