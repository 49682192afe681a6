// Profile text rules on their own: comment removal, lines, headers, key/value split, numbers, definitions,
// messages, candidate order and the fixed-field limits.
#include "core/profile_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/section_list.h"

namespace pt = profile_text;

namespace {

// "[NAME]key=value|key=value|" per section, in list order.
std::string Dump(const CSectionList& list) {
  // Flattens the list in order, giving sections as "[NAME]" followed by "key=value|" for each
  // line, so that one string comparison checks both names and order; a section without lines shows
  // only its header.
  std::string out;
  for (SECTION_LIST* s = list.Head(); s; s = s->next) {
    out += "[" + std::string(s->name) + "]";
    for (LINE_LIST* l = s->firstLine; l; l = l->next) out += std::string(l->key) + "=" + l->value + "|";
  }
  return out;
}

// Parses into a fresh list; the size is passed so that text after an embedded NUL byte is still
// handed over.
std::string Parse(const std::string& text) {
  CSectionList list;
  pt::ParseProfile(text.data(), text.size(), list);
  return Dump(list);
}

// A map-backed lookup callback for definitions and messages.
struct Lookups {
  std::map<std::string, std::string> values;
  // Calls answered before every name counts as undefined: an expansion that never ends still returns.
  size_t limit = 100000;
  size_t calls = 0;
  // Each call counts toward limit; past it every name is reported undefined. A found value is
  // copied with snprintf, so it is cut to size - 1 bytes.
  static bool Find(void* ctx, const char* name, char* value, size_t size) {
    auto* self = static_cast<Lookups*>(ctx);
    if (++self->calls > self->limit) return false;
    auto it = self->values.find(name);
    if (it == self->values.end()) return false;
    snprintf(value, size, "%s", it->second.c_str());
    return true;
  }
};

// Index of the first byte at or after from that no longer holds the 0xcc fill (size when none).
size_t FirstTouched(const std::vector<char>& buffer, size_t from) {
  while (from < buffer.size() && buffer[from] == '\xCC') ++from;
  return from;
}

// Restores the single-byte table after a test that installs a two-byte one.
struct TableGuard {
  // Copies the table in force when the guard is built; the destructor puts it back even when an
  // ASSERT leaves the test early.
  pt::CharTable saved = pt::Chars();
  ~TableGuard() { pt::SetCharTable(saved); }
};

// Starts from the installed table and marks bytes 0x81 to 0x9F and 0xE0 to 0xFC as lead bytes, so
// the byte after each of them is read as the second half of one character.
pt::CharTable ShiftJisLikeTable() {
  pt::CharTable t = pt::Chars();
  for (int c = 0x81; c <= 0x9F; ++c) t.lead[c] = true;
  for (int c = 0xE0; c <= 0xFC; ++c) t.lead[c] = true;
  return t;
}

}  // namespace

// Notes on some rows. A block comment across lines leaves one blank from each side ("1  2"). A
// repeated header matches an earlier one without regard to case and appends to it. A bracket line
// with text after it becomes a key with an empty value. A leading byte order mark stops the first
// line from being a header, so nothing loads. In the NUL row the string is built with an explicit
// length so that the NUL and the text after it are handed over.
TEST(ProfileText, SyntaxTable) {
  struct Row {
    const char* name;
    std::string text;
    const char* expected;
  } rows[] = {
      {"comment ends value", "[S]\r\nKEY = a//b\r\n", "[S]KEY=a|"},
      {"comment inside quotes kept", "[S]\r\nKEY = \"a//b\"\r\n", "[S]KEY=\"a//b\"|"},
      {"block comment inline", "[S]\r\nA = 1 /* note */\r\n", "[S]A=1|"},
      {"block comment spans lines", "[S]\r\nA = 1 /* x\r\ny\r\nz */ 2\r\nB=3\r\n", "[S]A=1  2|B=3|"},
      {"comment-only line vanishes", "[S]\r\n// note\r\nA=1\r\n", "[S]A=1|"},
      {"header with comment", "[S] // x\r\nA=1\r\n", "[S]A=1|"},
      {"header with text is a line", "[S]\r\n[T] x\r\n", "[S][T] x=|"},
      {"quoted blank header", "[ \"OPTION\" ]\r\nA=1\r\n", "[OPTION]A=1|"},
      {"repeated section appends", "[O]\r\nA=1\r\n[P]\r\nC=3\r\n[o]\r\nB=2\r\n", "[O]A=1|B=2|[P]C=3|"},
      {"duplicate keys kept", "[S]\r\nK=1\r\nK=2\r\n", "[S]K=1|K=2|"},
      {"lines before first header dropped", "A=1\r\nB\r\n[S]\r\nC=3\r\n", "[S]C=3|"},
      {"equals in value", "[S]\r\nKEY=a=b\r\nK2\r\nK3 =\r\n", "[S]KEY=a=b|K2=|K3=|"},
      {"CR only", "[S]\rA=1\rB=2", "[S]A=1|B=2|"},
      {"LF only", "[S]\nA=1\nB=2\n", "[S]A=1|B=2|"},
      {"mixed and empty lines", "[S]\r\n\r\n\n\rA=1\n\r\nB=2", "[S]A=1|B=2|"},
      {"tabs trimmed", "\t[S]\t\r\n\tA\t=\t1\t\r\n", "[S]A=1|"},
      {"semicolon is text", "[S]\r\n;A=1\r\n", "[S];A=1|"},
      {"unbalanced quote disables comments", "[S]\r\nA=\"x\r\nB=1 // c\r\nC=\" // d\r\n",
       "[S]A=\"x|B=1 // c|C=\"|"},
      {"unterminated block comment drops rest", "[S]\r\nA=1\r\nB=2 /* open\r\nC=3\r\n", "[S]A=1|B=2|"},
      {"no header loads nothing", "A=1\r\nB=2\r\n", ""},
      {"empty header name opens nothing", "[S]\r\nA=1\r\n[]\r\nB=2\r\n", "[S]A=1|"},
      {"comment at end without line end", "[S]\r\nA=1 // c", "[S]A=1|"},
      {"byte order mark stays", "\xEF\xBB\xBF[S]\r\nA=1\r\n", ""},
      {"NUL ends the text", std::string("[S]\r\nA=1\r\nB=2\0\r\nC=3\r\n", 20), "[S]A=1|"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, Parse(r.text)) << r.name;
}

// "A=" plus 4093 characters is 4095 and fits. "B=" plus 4094 is 4096, which stops the parse, so A
// survives and C is lost.
TEST(ProfileText, LineLimits) {
  // 4095 characters fit; 4096 end the parse, keeping the lines before.
  std::string fits = "[S]\r\nA=" + std::string(4093, 'x') + "\r\nB=1\r\n";
  EXPECT_EQ("[S]A=" + std::string(4093, 'x') + "|B=1|", Parse(fits));
  std::string tooLong = "[S]\r\nA=1\r\nB=" + std::string(4094, 'x') + "\r\nC=1\r\n";
  EXPECT_EQ("[S]A=1|", Parse(tooLong));

  // Keys and section names are cut at 255 characters.
  std::string key255(255, 'k'), key256(256, 'k');
  EXPECT_EQ("[S]" + key255 + "=1|", Parse("[S]\r\n" + key255 + "=1\r\n"));
  // A 256-character key is cut to its first 255 characters.
  EXPECT_EQ("[S]" + key255 + "=1|", Parse("[S]\r\n" + key256 + "=1\r\n"));
  std::string name255(255, 'n'), name300(300, 'n');
  EXPECT_EQ("[" + name255 + "]A=1|", Parse("[" + name255 + "]\r\nA=1\r\n"));
  EXPECT_EQ("[" + name255 + "]A=1|", Parse("[" + name300 + "]\r\nA=1\r\n"));
}

// Blanks around the line are trimmed, and size comes back as the bytes consumed including the line
// end: "  ab \r\n" is 7. Seven characters fit an 8-byte buffer, eight report kOutOfMemory, and
// text with no line end reports kNoMoreItems.
TEST(ProfileText, ReadOneLine) {
  char out[8];
  size_t size = sizeof(out);
  EXPECT_EQ(pt::kOk, pt::ReadOneLine("  ab \r\nx", out, &size));
  EXPECT_STREQ("ab", out);
  EXPECT_EQ(7u, size);
  size = sizeof(out);
  EXPECT_EQ(pt::kOk, pt::ReadOneLine("1234567\n", out, &size));  // exactly size - 1
  EXPECT_EQ(8u, size);
  size = sizeof(out);
  EXPECT_EQ(pt::kOutOfMemory, pt::ReadOneLine("12345678\n", out, &size));
  size = sizeof(out);
  EXPECT_EQ(pt::kNoMoreItems, pt::ReadOneLine("abc", out, &size));
}

// Every line end becomes CR LF, and a run of line ends collapses into one. Output stops at outSize
// - 1 bytes plus a terminator, which can split a CR LF ("a\r" with outSize 3). The dropped bytes
// stay in memory behind the given length, so any read past that length would change the result.
TEST(ProfileText, ProcessDataTable) {
  struct Row {
    const char* name;
    std::string raw;
    size_t dropped;        // bytes at the end of raw not handed over (still readable behind the data)
    size_t outSize;
    std::string expected;  // bytes written before the terminator
    bool unterminated;
    bool twoByte;
  } rows[] = {
      {"line ends folded", "a\r\r\n\nb", 0, 64, "a\r\nb", false, false},
      {"lone CR", "a\rb", 0, 64, "a\r\nb", false, false},
      {"comment after text ends the line", "a//x\r\nb", 0, 64, "a\r\nb", false, false},
      {"comment-only line leaves nothing", "a\n//x\r\nb", 0, 64, "a\r\nb", false, false},
      {"block comment", "a/*x\r\ny*/b", 0, 64, "ab", false, false},
      {"unterminated block comment", "a/*x", 0, 64, "a\r\n", true, false},
      {"slash as the last byte", "a//", 1, 64, "a/", false, false},
      {"closing slash past the end", "x/*ab*/", 1, 64, "x\r\n", true, false},
      {"exact fit", "abc", 0, 4, "abc", false, false},
      {"one byte short", "abc", 0, 3, "ab", false, false},
      {"size 1", "abc", 0, 1, "", false, false},
      {"line end cut in two", "a\nb", 0, 3, "a\r", false, false},
      {"lone lead byte at the end", "ab\x81X", 1, 64, "ab\x81", false, true},
      {"lead byte before a line end", "a\x81\r\nb", 0, 64, "a\x81\r\nb", false, true},
  };
  for (const Row& r : rows) {
    TableGuard guard;
    if (r.twoByte) pt::SetCharTable(ShiftJisLikeTable());
    std::vector<char> out(r.outSize + 8, '\xCC');
    // Starts the flag at the opposite of the expected value so the check proves the call wrote it.
    bool unterminated = !r.unterminated;
    size_t n = pt::ProcessData(r.raw.data(), r.raw.size() - r.dropped, out.data(), r.outSize, &unterminated);
    EXPECT_EQ(r.expected.size(), n) << r.name;
    EXPECT_EQ(r.expected, std::string(out.data(), std::min(n, out.size()))) << r.name;
    // The terminator must sit right after the expected bytes, and the 0xCC fill after it must be
    // untouched.
    EXPECT_EQ(0, out[r.expected.size()]) << r.name << ": not terminated";
    EXPECT_EQ(out.size(), FirstTouched(out, r.expected.size() + 1)) << r.name << ": byte written behind the result";
    EXPECT_EQ(r.unterminated, unterminated) << r.name;
  }
  char untouched = '\xCC';
  // An output size of 0 writes nothing and returns 0; the flag argument can be left out.
  EXPECT_EQ(0u, pt::ProcessData("abc", 3, &untouched, 0));
  EXPECT_EQ('\xCC', untouched);
}

// A header must start with '[' and end with ']', and "[]" still counts. HeaderName strips both
// bracket layers, blanks and quotes, then cuts to the buffer: 8 bytes keep "LONG_NA". SplitLine
// splits at the first '=', trims both parts and cuts each to its buffer size - 1.
TEST(ProfileText, HeadersAndSplit) {
  EXPECT_TRUE(pt::IsSection("[A]"));
  EXPECT_TRUE(pt::IsSection("[]"));
  EXPECT_FALSE(pt::IsSection("["));
  EXPECT_FALSE(pt::IsSection("[A] x"));
  EXPECT_FALSE(pt::IsSection("A]"));
  char name[8];
  pt::HeaderName("[ \"DIALOGS\" ]", name, sizeof(name));
  EXPECT_STREQ("DIALOGS", name);
  pt::HeaderName("[[LONG_NAME]]", name, sizeof(name));
  EXPECT_STREQ("LONG_NA", name);
  char key[4], value[4];
  pt::SplitLine("  ab = c=d ", key, sizeof(key), value, sizeof(value));
  EXPECT_STREQ("ab", key);
  EXPECT_STREQ("c=d", value);
  pt::SplitLine("longkey=longvalue", key, sizeof(key), value, sizeof(value));
  EXPECT_STREQ("lon", key);
  EXPECT_STREQ("lon", value);
}

// A 0x or 0X prefix reads hex and keeps the low 32 bits (0x123456789 gives 0x23456789); otherwise
// the number is decimal after leading blanks. Reading stops at the first byte that does not fit.
// "-1" wraps to 0xFFFFFFFF, and a decimal too large ends at 0x7FFFFFFF.
TEST(ProfileText, StringToDword) {
  struct Row {
    const char* text;
    uint32_t expected;
  } rows[] = {
      {"0x1F", 31},           {"0X1f", 31},       {"31", 31},           {"0x123456789", 0x23456789},
      {"abc", 0},             {"", 0},            {"  42", 42},         {"-1", 0xFFFFFFFFu},
      {"+7", 7},              {"12abc", 12},      {"0xG1", 1},          {"1F0x", 0x1F},
      {"0x0x10", 0x10},       {"99999999999", 0x7FFFFFFF},              {"0xFFFFFFFF", 0xFFFFFFFFu},
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, pt::StringToDword(r.text)) << r.text;
}

// The definitions include a self-reference, one that doubles each time and a two-name cycle; none
// of these ever finishes expanding.
TEST(ProfileText, ConvertDefinedString) {
  Lookups defs;
  defs.values = {{"%A%", "x%B%y"}, {"%B%", "z"}, {"%SELF%", "a%SELF%"}, {"%E%", ""}, {"%BIG%", "0123456789"},
                 {"%DOUBLE%", "%DOUBLE%%DOUBLE%"}, {"%CA%", "%CB%"}, {"%CB%", "%CA%"}};
  // %NAME% tokens are replaced repeatedly through the lookup. An undefined token is left as
  // written and gives status 13. A result that does not fit, or an expansion that never ends,
  // leaves the original text with status 14. With escapes set, only \n and \r are converted.
  struct Row {
    const char* text;
    bool escapes;
    size_t size;
    const char* expected;
    uint32_t status;
  } rows[] = {
      {"%A%", false, 64, "xzy", 0},
      {"<%A%|%A%>", false, 64, "<xzy|xzy>", 0},
      {"%Q%", false, 64, "%Q%", 13},
      {"%Q%B%", false, 64, "%Qz", 0},  // the closing % of an undefined token opens the next one
      {"100%", false, 64, "100%", 0},
      {"%E%end", false, 64, "end", 0},
      {"Line1\\nLine2\\r", true, 64, "Line1\nLine2\r", 0},
      {"Line1\\nLine2", false, 64, "Line1\\nLine2", 0},
      {".\\bitmaps\\a.bmp", true, 64, ".\\bitmaps\\a.bmp", 0},  // no \r or \n: nothing to convert
      {".\\new\\a.bmp", true, 64, ".\new\\a.bmp", 0},      // even inside a path
      {"%BIG%", false, 10, "%BIG%", 14},  // 10 characters and the terminator do not fit in 10 bytes
      {"%BIG%", false, 11, "0123456789", 0},
      {"%SELF%", false, 64, "%SELF%", 14},
      {"%DOUBLE%", false, 64, "%DOUBLE%", 14},
      {"%CA%", false, 64, "%CA%", 14},  // a cycle that never grows ends at the expansion count
  };
  for (const Row& r : rows) {
    // The buffer has 8 extra 0xCC bytes past size; they are checked after the call to catch writes
    // beyond size.
    std::vector<char> buffer(r.size + 8, '\xCC');
    snprintf(buffer.data(), r.size, "%s", r.text);
    // Resets the count so that each row gets the full call limit.
    defs.calls = 0;
    uint32_t status = pt::ConvertDefinedString(buffer.data(), r.size, r.escapes, &Lookups::Find, &defs);
    EXPECT_STREQ(r.expected, buffer.data()) << r.text;
    EXPECT_EQ(r.status, status) << r.text;
    for (size_t i = r.size; i < buffer.size(); ++i) ASSERT_EQ('\xCC', buffer[i]) << r.text << " wrote past the buffer";
  }
  char empty[4] = "";
  // An empty text is rejected with kInvalidParameter.
  EXPECT_EQ(pt::kInvalidParameter, pt::ConvertDefinedString(empty, sizeof(empty), false, &Lookups::Find, &defs));
}

// Each @NAME@ is replaced once, and the text put in is not expanded again. An undefined name and a
// lone @, as in a mail address, stay. A replacement is made only if the whole result plus its
// terminator fits: "ab" plus 40 characters needs 43 bytes.
TEST(ProfileText, ExpandMessages) {
  Lookups msgs;
  msgs.values = {{"HELLO", "Hi"}, {"NEST", "a@HELLO@b"}, {"LONG", std::string(40, 'L')}};
  struct Row {
    const char* text;
    size_t size;
    const char* expected;
  } rows[] = {
      {"@HELLO@ world", 64, "Hi world"},
      {"@HELLO@ @HELLO@", 64, "Hi Hi"},
      {"@NONE@ x", 64, "@NONE@ x"},
      {"mail@example.com", 64, "mail@example.com"},
      {"@NEST@", 64, "a@HELLO@b"},        // search goes on after the closing @ of the original reference
      {"xxxxxxx@NEST@", 64, "xxxxxxxa@HELLO@b"},
      {"@NEST@ @HELLO@", 64, "a@HELLO@b @HELLO@"},  // resumes inside the message: "@b @" is looked up
      {"@@HELLO@", 64, "@@HELLO@"},                // "@@" names nothing; one @ is left after it
      {"ab@LONG@", 32, "ab@LONG@"},                // would not fit: left as written
      {"@LONG@", 64, "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
      {"ab@LONG@", 43, "abLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},  // 42 characters and the terminator
      {"ab@LONG@", 42, "ab@LONG@"},                                    // 42 characters in 42 bytes: not made
  };
  for (const Row& r : rows) {
    std::vector<char> buffer(r.size + 8, '\xCC');
    snprintf(buffer.data(), r.size, "%s", r.text);
    pt::ExpandMessages(buffer.data(), r.size, &Lookups::Find, &msgs);
    EXPECT_STREQ(r.expected, buffer.data()) << r.text;
    for (size_t i = r.size; i < buffer.size(); ++i) ASSERT_EQ('\xCC', buffer[i]) << r.text;
  }
}

// The base is upper-cased and joined with every subset of the suffixes, keeping their order:
// longest first, then dropping later suffixes before earlier ones, ending with the base alone, so
// n suffixes give 2^n names.
TEST(ProfileText, CandidateOrder) {
  std::vector<std::string> seen;
  auto collect = [](void* ctx, const char* c) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(c);
    return false;
  };
  const char* two[] = {"w7", "en"};
  EXPECT_FALSE(pt::VisitSectionCandidates("Base", two, 2, 260, collect, &seen));
  EXPECT_EQ((std::vector<std::string>{"BASE.W7.EN", "BASE.W7", "BASE.EN", "BASE"}), seen);

  seen.clear();
  const char* three[] = {"XP", "DE", "NETWORK"};
  pt::VisitSectionCandidates("B", three, 3, 260, collect, &seen);
  EXPECT_EQ((std::vector<std::string>{"B.XP.DE.NETWORK", "B.XP.DE", "B.XP.NETWORK", "B.XP", "B.DE.NETWORK", "B.DE",
                                      "B.NETWORK", "B"}),
            seen);

  seen.clear();
  // A size of 6 leaves room for 5 characters, so the base is cut before any suffix is added.
  pt::VisitSectionCandidates("ABCDEFGH", two, 2, 6, collect, &seen);  // cut to 5 characters
  EXPECT_EQ("ABCDE", seen.front());

  // The callback returns true on the third candidate, which stops the walk and makes the call
  // return true.
  auto stopAtBase = [](void*, const char* c) { return strcmp(c, "BASE.EN") == 0; };
  EXPECT_TRUE(pt::VisitSectionCandidates("base", two, 2, 260, stopAtBase, nullptr));
}

// Under the lead-byte table, the byte after a lead byte belongs to its character, so "[A\x81]" has
// no closing bracket of its own. Case folding applies only to single bytes, never to a trail byte.
TEST(ProfileText, TwoByteCharacters) {
  TableGuard guard;
  pt::SetCharTable(ShiftJisLikeTable());
  // 0x5D (']'), 0x40 ('@') and 0x5C ('\') are trail bytes after 0x81; '/' never is.
  EXPECT_FALSE(pt::IsSection("[A\x81]"));
  EXPECT_TRUE(pt::IsSection("[A\x81]]"));
  char name[16];
  pt::HeaderName("[A\x81]]", name, sizeof(name));
  EXPECT_STREQ("A\x81]", name);
  EXPECT_EQ("[S]K=\x81@|", Parse("[S]\r\nK=\x81@\r\n"));
  EXPECT_TRUE(pt::EqualNoCase("a\x81" "a", "A\x81" "a"));
  EXPECT_FALSE(pt::EqualNoCase("a\x81" "a", "a\x81" "A"));  // trail bytes compare exactly

  Lookups msgs;
  msgs.values = {{"X", "done"}};
  // "\x81@" is one character, so the reference starts at the second @.
  char text[32] = "\x81@@X@";  // the first @ is a trail byte
  pt::ExpandMessages(text, sizeof(text), &Lookups::Find, &msgs);
  EXPECT_STREQ("\x81@done", text);
  // A text that ends in a lone lead byte: the byte stays a character of its own.
  EXPECT_EQ("[S]K=ab\x81|", Parse("[S]\r\nK=ab\x81"));
  EXPECT_TRUE(pt::EqualNoCase("AB\x81", "ab\x81"));
  char lone[32] = "@X@\x81";
  pt::ExpandMessages(lone, sizeof(lone), &Lookups::Find, &msgs);
  EXPECT_STREQ("done\x81", lone);
  // The backslash after 0x81 is its trail byte, so only the second "\n" pair is an escape.
  char esc[32] = "\x81\\n\\n";
  Lookups none;
  pt::ConvertDefinedString(esc, sizeof(esc), true, &Lookups::Find, &none);
  EXPECT_STREQ("\x81\\n\n", esc);
}

// An empty name gives no section, and adding with an after-name inserts behind that section.
// Re-adding a name (blanks, brackets and case ignored) returns the existing section and sets its
// state to 1. A null name finds the head.
TEST(SectionList, EditAndLookups) {
  CSectionList list;
  EXPECT_EQ(nullptr, list.AddSection(""));
  SECTION_LIST* a = list.AddSection("A");
  SECTION_LIST* c = list.AddSection("C");
  SECTION_LIST* b = list.AddSection("B", "A");
  EXPECT_EQ(a, list.AddSection(" [a] "));
  EXPECT_EQ(1u, a->state);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(a, list.FindSection(nullptr));
  EXPECT_EQ(b, list.FindSection("[\"b\"]"));

  list.AddLine("A", "K = 1");
  list.AddLine(a, "K=2");
  list.AddLine(a, "L=3");
  list.AddLine(a, "M=4", false, "K");  // after the first K
  EXPECT_EQ("[A]K=1|M=4|K=2|L=3|[B][C]", Dump(list));
  // With replace set, the line takes the place of the first line with that key, case ignored.
  list.AddLine(a, "k=9", true);
  EXPECT_STREQ("9", list.FindKey(a, "K")->value);
  EXPECT_STREQ("2", list.FindKey(a, "K", 1)->value);
  EXPECT_EQ(nullptr, list.FindKey(a, "K", 2));
  // FindKey by number counts lines from 0, so 3 is the fourth line; a negative index finds
  // nothing.
  EXPECT_STREQ("L", list.FindKey(a, 3)->key);
  EXPECT_EQ(nullptr, list.FindKey(a, -1));
  EXPECT_EQ(nullptr, list.AddLine(a, ""));
  EXPECT_EQ(nullptr, list.AddLine("NOPE", "X=1"));

  char small[4];
  EXPECT_TRUE(list.GetValue("A", "K", small, sizeof(small), 1));
  EXPECT_STREQ("2", small);
  EXPECT_FALSE(list.GetValue("A", "Z", small, sizeof(small)));

  EXPECT_TRUE(list.SetValue("A", "K", "5", 1));  // existing n-th line
  EXPECT_TRUE(list.SetValue("A", "K", "6", 7));  // no 7th: replaces the first
  EXPECT_TRUE(list.SetValue("N", "NEW", ""));    // new section, bare key
  EXPECT_TRUE(list.SetValue("N", "V", "x y"));
  EXPECT_EQ("[A]K=6|M=4|K=5|L=3|[B][C][N]NEW=|V=x y|", Dump(list));

  // Keys are NUL-separated and end with an extra NUL: four one-letter keys take 4 * 2 + 1 = 9
  // bytes, and size reports that.
  char keys[64];
  size_t size = sizeof(keys);
  int count = 0;
  EXPECT_EQ(0u, list.GetAllKey("A", keys, &size, &count));
  EXPECT_EQ(4, count);
  EXPECT_EQ(9u, size);
  EXPECT_EQ(0, memcmp(keys, "K\0M\0K\0L\0\0", 9));
  // One byte short: status 14, size still reports the 9 needed, and only the first byte is
  // cleared. A missing section gives 13, and a null buffer gives 87.
  size = 8;
  memset(keys, 'x', sizeof(keys));
  EXPECT_EQ(14u, list.GetAllKey("A", keys, &size, &count));
  EXPECT_EQ(9u, size);
  EXPECT_EQ(0, keys[0]);
  EXPECT_EQ('x', keys[8]);
  EXPECT_EQ(13u, list.GetAllKey("Z", keys, &size, &count));
  EXPECT_EQ(87u, list.GetAllKey("A", nullptr, &size, &count));

  EXPECT_TRUE(list.DeleteLine("A", "k"));
  EXPECT_FALSE(list.DeleteLine("A", "Z"));
  EXPECT_TRUE(list.DeleteAllLines("N"));
  EXPECT_FALSE(list.DeleteAllLines("Z"));
  EXPECT_TRUE(list.DeleteSection("B"));
  EXPECT_FALSE(list.DeleteSection("B"));
  list.AddLine(c, "AFTER=1");  // appends after deletes
  EXPECT_EQ("[A]M=4|K=5|L=3|[C]AFTER=1|[N]", Dump(list));
  list.ClearAll();
  EXPECT_EQ(nullptr, list.Head());
  EXPECT_EQ(0u, list.SectionCount());
}

// Each expected name is one letter in brackets, so the length divided by 3 gives the section
// count.
TEST(SectionList, EndsFollowEveryEdit) {
  // Each step: "+N" adds section N at the end, "+N>A" adds N after A, "-N" deletes N. The last step of
  // every script adds a section at the end, which must land behind the sections still present.
  struct Script {
    std::vector<std::string> steps;
    const char* expected;
  } scripts[] = {
      {{"+A", "+B", "-B", "+C"}, "[A][C]"},
      {{"+A", "-A", "+B"}, "[B]"},
      {{"+A", "+B", "-A", "+C"}, "[B][C]"},
      {{"+A", "+B", "+C", "-B", "+D"}, "[A][C][D]"},
      {{"+A", "+B", "+C", "-B", "-C", "+D"}, "[A][D]"},
      {{"+A", "+B>A", "+C"}, "[A][B][C]"},
      {{"+A", "+B", "+C>A", "-B", "+D"}, "[A][C][D]"},
  };
  for (const Script& script : scripts) {
    CSectionList list;
    std::string steps;
    for (const std::string& step : script.steps) {
      steps += step + " ";
      size_t after = step.find('>');
      // Takes the name from after the sign up to '>' or to the end of the step.
      std::string name = step.substr(1, after == std::string::npos ? std::string::npos : after - 1);
      if (step[0] == '-') {
        EXPECT_TRUE(list.DeleteSection(name.c_str())) << steps;
      } else {
        EXPECT_NE(nullptr, list.AddSection(name.c_str(), after == std::string::npos ? nullptr
                                                                                    : step.c_str() + after + 1))
            << steps;
      }
    }
    EXPECT_EQ(script.expected, Dump(list)) << steps;
    EXPECT_EQ(strlen(script.expected) / 3, list.SectionCount()) << steps;
  }
}

// An empty section needs 1 byte but writes two terminators when 2 are given. With no room, status
// 14 still reports the size needed, and an unknown section leaves size and count as they were.
TEST(SectionList, KeyListLimits) {
  CSectionList list;
  for (const char* line : {"K=1", "M=2", "K=3", "L=4"}) list.AddLine(list.AddSection("A"), line);
  list.AddSection("E");
  struct Row {
    const char* section;
    size_t size;
    uint32_t status;
    size_t need;         // *size afterwards
    int count;           // -1: untouched
    std::string bytes;   // the buffer's first bytes afterwards; the rest keeps its 0xcc
  } rows[] = {
      {"A", 9, 0, 9, 4, std::string("K\0M\0K\0L\0\0", 9)},  // exact fit
      {"A", 8, 14, 9, 4, std::string(8, '\0')},              // one byte short: cleared
      {"E", 2, 0, 1, 0, std::string(2, '\0')},               // empty section: two terminators
      {"E", 1, 0, 1, 0, std::string(1, '\0')},
      {"E", 0, 14, 1, 0, ""},
      {"Z", 9, 13, 9, -1, ""},
  };
  for (const Row& r : rows) {
    std::string what = std::string(r.section) + " into " + std::to_string(r.size);
    std::vector<char> buffer(32, '\xCC');
    size_t size = r.size;
    // Starts the count at -1 so that a call which never sets it can be seen.
    int count = -1;
    EXPECT_EQ(r.status, list.GetAllKey(r.section, buffer.data(), &size, &count)) << what;
    EXPECT_EQ(r.need, size) << what;
    EXPECT_EQ(r.count, count) << what;
    EXPECT_EQ(r.bytes, std::string(buffer.data(), r.bytes.size())) << what;
    EXPECT_EQ(buffer.size(), FirstTouched(buffer, r.bytes.size())) << what << ": byte written behind the result";
  }
}

// Section names and keys are cut to 255 characters and values to 4095, each fitting its fixed
// field with a terminator.
TEST(SectionList, LongTextsStayInTheirFields) {
  CSectionList list;
  std::string longText(20000, 'v');
  list.SetValue(std::string(400, 's').c_str(), std::string(400, 'k').c_str(), longText.c_str());
  SECTION_LIST* s = list.Head();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(255u, strlen(s->name));
  EXPECT_EQ(255u, strlen(s->firstLine->key));
  EXPECT_EQ(4095u, strlen(s->firstLine->value));
}

TEST(SectionList, CutSectionNamesFindThemselves) {
  // Names longer than 255 characters are cut; the cut must not end in a blank or quote (which a lookup
  // would trim away) nor split a two-byte character.
  struct Case {
    bool twoByte;
    std::string header;
    std::string name;  // the cut name
  } cases[] = {
      {false, "[" + std::string(250, 'a') + "     \"" + std::string(20, 'b') + "]", std::string(250, 'a')},
      {false, "[" + std::string(254, 'a') + "\"\"\"" + std::string(10, 'c') + "]", std::string(254, 'a')},
      {true, "[" + std::string(254, 'a') + "\x81" "b" + std::string(10, 'c') + "]", std::string(254, 'a')},
      // 256 characters: one over, the cut at 255 leaves a blank or half a two-byte character.
      {false, "[" + std::string(254, 'a') + " b]", std::string(254, 'a')},
      {true, "[" + std::string(254, 'a') + "\x81" "b]", std::string(254, 'a')},
      // The two-byte character ends at the 255th byte: kept whole.
      {true, "[" + std::string(253, 'a') + "\x81" "b" + std::string(10, 'c') + "]", std::string(253, 'a') + "\x81" "b"},
  };
  // Looking the cut name up again proves the cut kept no trailing blank or quote and no half of a
  // two-byte character.
  for (const Case& c : cases) {
    TableGuard guard;
    if (c.twoByte) pt::SetCharTable(ShiftJisLikeTable());
    CSectionList list;
    std::string text = c.header + "\r\nKEY = value\r\n";
    pt::ParseProfile(text.data(), text.size(), list);
    SECTION_LIST* s = list.Head();
    ASSERT_NE(nullptr, s) << c.header;
    EXPECT_LE(strlen(s->name), 255u);
    EXPECT_EQ(c.name, s->name) << c.header;
    EXPECT_EQ(s, list.FindSection(s->name)) << s->name;
    char value[16] = {};
    EXPECT_TRUE(list.GetValue(s->name, "KEY", value, sizeof value)) << s->name;
  }
}

// Sections added under the single-byte table must still be found, and deleted, after the two-byte
// table is installed.
TEST(SectionList, LookupsSurviveACharacterTableChange) {
  TableGuard guard;
  CSectionList list;
  list.AddSection("alpha");
  list.AddSection("[\x81]]");  // under a two-byte table the ']' after 0x81 is part of the name
  pt::SetCharTable(ShiftJisLikeTable());
  EXPECT_NE(nullptr, list.FindSection("ALPHA"));
  list.AddSection("beta");
  EXPECT_NE(nullptr, list.FindSection("Beta"));
  EXPECT_TRUE(list.DeleteSection("ALPHA"));
  EXPECT_EQ(nullptr, list.FindSection("alpha"));
  EXPECT_EQ(2u, list.SectionCount());
}

TEST(ProfileText, OnePassParseMatchesTwoPasses) {
  // ParseProfileData takes each line straight from comment removal, in place where it can; ProcessData
  // into a buffer followed by Parsing is the same rule in two passes. Both give the same list and report.
  std::string tooLong(4096, 'y');
  struct Row {
    const char* name;
    std::string text;
    const char* expected;  // under the single-byte table
    size_t tooLongLine;
  } rows[] = {
      {"plain", "[S]\r\nA=1\r\n  B = 2  \r\n", "[S]A=1|B=2|", 0},
      {"comments cut a line into pieces", "[S]\r\nA=1/* c */2/* d */3 // e\r\nB=x\"/*\"y\r\n", "[S]A=123|B=x\"/*\"y|", 0},
      {"block comment joins lines", "[S]\r\nA=1 /* x\r\n*/ 2\r\n", "[S]A=1  2|", 0},
      {"header in pieces", "[S/* c */]\r\nA=1\r\n[T] /* x */ \r\nB=2\r\n", "[S]A=1|[T]B=2|", 0},
      {"bracket lines that are no header", "[S]\r\n[x] y\r\n  [z\r\n", "[S][x] y=|[z=|", 0},
      {"NUL in a line", std::string("[S]\r\nA=1\r\nB=2\0x\r\nC=3\r\n", 22), "[S]A=1|", 0},
      {"NUL before a too-long line ends", "[S]\r\nA=1\r\nB=" + tooLong + std::string("\0\r\nC=1\r\n", 7), "[S]A=1|", 0},
      {"longest line", "[S]\r\nA=" + std::string(4093, 'x') + "\r\nB=1\r\n",
       nullptr, 0},
      {"too-long line", "[S]\r\nA=1\r\n" + tooLong + "\r\nB=1\r\n", "[S]A=1|", 3},
      {"too long once its pieces are joined",
       "[S]\r\nA=" + std::string(3000, 'a') + "/* c */" + std::string(1094, 'b') + "\r\nB=1\r\n", "[S]", 2},
      {"unterminated comment", "[S]\r\nA=1 /* open\r\nB=2\r\n", "[S]A=1|", 0},
      {"two-byte characters", "[S]\r\nK\x81/=\x81\"//x\r\n[\x81]]\r\nA=\x81", nullptr, 0},
      {"CR only and blank lines", "\r[S]\r \t\rA=1\r\r\n", "[S]A=1|", 0},
  };
  for (bool twoByte : {false, true}) {
    TableGuard guard;
    if (twoByte) pt::SetCharTable(ShiftJisLikeTable());
    for (const Row& r : rows) {
      // The appended CR LF gives every text a final line end.
      std::string data = r.text + "\r\n";
      CSectionList onePass, twoPasses;
      pt::ParseReport report;
      pt::ParseProfileData(data.data(), data.size(), onePass, &report);
      // Sized so that even if every byte were a lone line end doubled to CR LF, the output and its
      // terminator would fit.
      std::vector<char> processed(2 * data.size() + 1);
      bool unterminated = false;
      pt::ProcessData(data.data(), data.size(), processed.data(), processed.size(), &unterminated);
      size_t tooLongLine = pt::Parsing(processed.data(), twoPasses);
      EXPECT_EQ(Dump(twoPasses), Dump(onePass)) << r.name << (twoByte ? " (two-byte)" : "");
      EXPECT_EQ(tooLongLine, report.tooLongLine) << r.name << (twoByte ? " (two-byte)" : "");
      EXPECT_EQ(unterminated, report.unterminatedComment) << r.name;
      if (!twoByte && r.expected) EXPECT_EQ(r.expected, Dump(onePass)) << r.name;
      if (!twoByte) EXPECT_EQ(r.tooLongLine, report.tooLongLine) << r.name;
    }
  }
}

// Lines are counted from 1 and 0 means no NUL byte was met. A NUL on the first line leaves nothing
// loaded.
TEST(ProfileText, ParseReportNamesTheLineANulByteEnds) {
  struct Row {
    std::string text;
    size_t nulLine;
    const char* kept;
  } rows[] = {
      {std::string("[S]\r\nA=1\r\nB=\0x\r\nC=1\r\n", 19), 3, "[S]A=1|"},
      {std::string("\0[S]\r\nA=1\r\n", 12), 1, ""},
      {"[S]\r\nA=1\r\n", 0, "[S]A=1|"},
  };
  for (const Row& r : rows) {
    std::string data = r.text + "\r\n";
    CSectionList list;
    pt::ParseReport report;
    pt::ParseProfileData(data.data(), data.size(), list, &report);
    EXPECT_EQ(report.nulByteLine, r.nulLine) << r.nulLine;
    EXPECT_EQ(Dump(list), r.kept) << r.nulLine;
  }
}

// Each new value, whatever its length, is stored in the same line node, whose links, key and
// section stay as they were; the key is matched without regard to case, and a value longer than
// 4095 characters is cut.
TEST(SectionList, ValuesChangeWithoutMovingTheirLine) {
  CSectionList list;
  SECTION_LIST* s = list.AddSection("S");
  list.AddLine(s, "A = short");
  LINE_LIST* b = list.AddLine(s, "B = 12345");
  list.AddLine(s, "C = 3");
  std::string longer(5000, 'L');
  struct Step {
    const char* how;
    std::string value;
    std::string stored;
  } steps[] = {
      {"shorter", "1", "1"},
      {"same length again", "12345", "12345"},
      {"longer", "123456789", "123456789"},
      {"beyond the field", longer, longer.substr(0, 4095)},
      {"empty", "", ""},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(list.SetValue("S", "b", step.value.c_str())) << step.how;
    EXPECT_EQ(b, list.FindKey(s, "B")) << step.how;
    EXPECT_EQ(step.stored, b->value) << step.how;
    EXPECT_STREQ("B", b->key) << step.how;
    EXPECT_STREQ("A", b->prev->key) << step.how;
    EXPECT_STREQ("C", b->next->key) << step.how;
    EXPECT_EQ(b, b->next->prev) << step.how;
    EXPECT_EQ(s, b->section) << step.how;
  }
  // AddLine with replace grows the value of the first line with that key, in its place.
  EXPECT_EQ(b, list.AddLine(s, "b = a value longer than any before", true));
  EXPECT_EQ("[S]A=short|B=a value longer than any before|C=3|", Dump(list));
  // A value given from the list itself.
  LINE_LIST* a = list.FindKey(s, "A");
  // The new value comes from another line's own storage.
  EXPECT_TRUE(list.SetValue("S", "C", a->value));
  EXPECT_EQ("[S]A=short|B=a value longer than any before|C=short|", Dump(list));
}

// Every third of 3000 sections is deleted by its lower-case name, leaving 3000 - 1000 = 2000. The
// rest must still be found by mixed-case names with their values.
TEST(SectionList, ManySectionsAddedAndDeleted) {
  CSectionList list;
  const int count = 3000;
  for (int i = 0; i < count; ++i) {
    std::string name = "SECTION_" + std::to_string(i);
    ASSERT_NE(nullptr, list.AddSection(name.c_str()));
    list.AddLine(name.c_str(), ("K = " + std::to_string(i)).c_str());
  }
  for (int i = 0; i < count; i += 3) ASSERT_TRUE(list.DeleteSection(("section_" + std::to_string(i)).c_str())) << i;
  for (int i = 0; i < count; ++i) {
    std::string name = "Section_" + std::to_string(i);
    SECTION_LIST* s = list.FindSection(name.c_str());
    if (i % 3 == 0) {
      EXPECT_EQ(nullptr, s) << name;
      continue;
    }
    ASSERT_NE(nullptr, s) << name;
    char value[16] = {};
    EXPECT_TRUE(list.GetValue(name.c_str(), "k", value, sizeof value)) << name;
    EXPECT_EQ(std::to_string(i), value) << name;
  }
  EXPECT_EQ(static_cast<size_t>(count - count / 3), list.SectionCount());
  // A deleted name can come back, at the end.
  SECTION_LIST* again = list.AddSection("SECTION_0");
  // A re-added name is a fresh section at the end, with no lines.
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(nullptr, again->firstLine);
  EXPECT_EQ(nullptr, again->next);
  EXPECT_EQ(again, list.FindSection("section_0"));
}

TEST(SectionList, KeysFollowACharacterTableChange) {
  // Keys hashed under one upper-case map are found by their new equals once another map is installed.
  TableGuard guard;
  CSectionList list;
  list.AddLine(list.AddSection("S"), "\xE9t\xE9 = summer");
  pt::CharTable latin = pt::Chars();
  // This copy differs only in mapping 0xE9 to upper-case 0xC9.
  latin.upper[0xE9] = 0xC9;
  pt::SetCharTable(latin);
  char value[16] = {};
  // The key stored as "\xE9t\xE9" must now match both the all-upper and the mixed spellings.
  EXPECT_TRUE(list.GetValue("s", "\xC9T\xC9", value, sizeof value));
  EXPECT_STREQ("summer", value);
  EXPECT_TRUE(list.DeleteLine("S", "\xC9t\xE9"));
}
