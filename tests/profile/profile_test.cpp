// CProfile and CProfileReader on real files under Wine: syntax, typed queries and their status codes,
// definitions and messages, section variants, writes through the Windows profile API, limits and junk.
#include "profile/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/profile_text.h"
#include "log/log.h"
#include "test_support.h"

using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

// Reaches the protected members named in the exported surface.
class TestProfile : public CProfile {
 public:
  using CProfile::ConvertDefinedString;
  using CProfile::GetStringValue;
  using CProfile::IsSection;
  using CProfile::LoadFile;
  using CProfile::ReadOneLine;
  using CProfile::StringToDword;
  using CProfile::WriteData;
};

// Each test gets its own scratch folder. Write returns the path even when writing failed; the
// failed expectation then marks the test.
class ProfileTest : public ::testing::Test {
 protected:
  ScratchDir dir_{"profile"};
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  }
  // Value of key, or "<13>" style status when the query fails.
  static std::string Get(CProfile& p, const char* section, const char* key, BOOL escapes = FALSE) {
    // Filling with 0xCC and zeroing only the first byte makes a value that GetString left
    // unterminated show up as 0xCC characters in the result.
    char buffer[32768];
    memset(buffer, 0xCC, sizeof(buffer));
    buffer[0] = 0;
    DWORD status = p.GetString(section, key, buffer, sizeof(buffer), escapes);
    // A failed query becomes its status in angle brackets, so tables can hold a value or a failure
    // in one string column. A missing key, for example, gives "<13>".
    if (status) return "<" + std::to_string(status) + ">";
    return buffer;
  }
};

// The fields choose what FindBestSection and the reader see. ExpandVariables replaces each "$DIR$"
// with "C:\Target", so "$DIR$\x" becomes "C:\Target\x".
struct TestEnvironment : IProfileEnvironment {
  std::string os, lang;
  bool network = false, wireless = false, usb = false, remote = false;
  int expansions = 0;
  void ExpandVariables(char* text, size_t size, unsigned short, const char*, const char*) override {
    ++expansions;
    std::string s = text;
    size_t pos;
    while ((pos = s.find("$DIR$")) != std::string::npos) s.replace(pos, 5, "C:\\Target");
    // snprintf cuts the result to size and always terminates it.
    snprintf(text, size, "%s", s.c_str());
  }
  // While this is true, the reader leaves "$DIR$" unexpanded and GetAllKey leaves its buffer
  // untouched, as ReaderExpandsMessagesAndVariables checks.
  bool IsRemoteInstall() override { return remote; }
  const char* OsString() override { return os.c_str(); }
  const char* LanguageAbbr() override { return lang.c_str(); }
  bool OptionNetwork() override { return network; }
  bool OptionWireless() override { return wireless; }
  bool OptionUsbOnly() override { return usb; }
};

}  // namespace

TEST_F(ProfileTest, SyntaxRulesFromFiles) {
  // Two rows worth tracing: after A's "\"x" the quote stays open across lines, so B keeps "2 //
  // z". In the next row, the quote on C closes A's, so "// w" becomes a comment and C is "\"c". A
  // header followed by text is read as a key, and lines before the first header are dropped.
  struct Row {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;  // "<13>" when missing
  } rows[] = {
      {"comment cuts value", "[S]\r\nKEY = a//b\r\n", "S", "KEY", "a"},
      {"comment kept in quotes", "[S]\r\nKEY = \"a//b\"\r\n", "S", "KEY", "\"a//b\""},
      {"block comment", "[S]\r\nA = 1 /* note */\r\n", "S", "A", "1"},
      {"block comment joins lines", "[S]\r\nA = 1/* x\r\n y */2\r\n", "S", "A", "12"},
      {"unbalanced quote", "[S]\r\nA = \"x // y\r\nB = 2 // z\r\nC = \"c\" // w\r\n", "S", "B", "2 // z"},
      {"after unbalanced quote closes", "[S]\r\nA = \"x\r\nC = \"c // w\r\n", "S", "C", "\"c"},
      {"blank header", "[ DIALOGS ]\r\nA=1\r\n", "DIALOGS", "A", "1"},
      {"quoted header", "[\"DIALOGS\"]\r\nA=1\r\n", "dialogs", "A", "1"},
      {"lower header", "[dialogs]\r\nA=1\r\n", "DIALOGS", "a", "1"},
      {"header with comment", "[OPTION] // x\r\nA=1\r\n", "OPTION", "A", "1"},
      {"header with text", "[OPTION]\r\n[X] y\r\n", "OPTION", "[X] y", ""},
      {"repeated section", "[O]\r\nA=1\r\n[P]\r\n[O]\r\nB=2\r\n", "O", "B", "2"},
      {"duplicate key: first", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "1"},
      {"before first header", "K=1\r\n[S]\r\n", "S", "K", "<13>"},
      {"equals in value", "[S]\r\nKEY=a=b\r\n", "S", "KEY", "a=b"},
      {"bare key", "[S]\r\nKEY\r\n", "S", "KEY", ""},
      {"empty value", "[S]\r\nKEY =\r\n", "S", "KEY", ""},
      {"CR only", "[S]\rA=1\rB=2\r", "S", "B", "2"},
      {"LF only", "[S]\nA=1\nB=2", "S", "B", "2"},
      {"CRLF without last end", "[S]\r\nA=1\r\nB=2", "S", "B", "2"},
      {"semicolon is text", "[S]\r\n;B=2\r\n", "S", ";B", "2"},
      {"no header", "A=1\r\nB=2\r\n", "A", "A", "<13>"},
      {"unterminated block comment", "[S]\r\nA=1 /* open\r\nB=2\r\n", "S", "B", "<13>"},
      {"text before unterminated comment", "[S]\r\nA=1 /* open\r\nB=2\r\n", "S", "A", "1"},
      {"missing section", "[S]\r\nA=1\r\n", "T", "A", "<13>"},
  };
  // Every row rewrites syntax.ini and loads a fresh CProfile, so no row sees another row's file.
  // The row name is added to each failure message.
  for (const Row& r : rows) {
    CProfile p(Write("syntax.ini", r.file).c_str(), nullptr);
    EXPECT_TRUE(p.IsLoaded()) << r.name;
    EXPECT_EQ(r.expected, Get(p, r.section, r.key)) << r.name;
  }
}

// The listed edge cases, each through a real file: kind "s" GetString (escapes on when the key ends in
// "_ESC"), "d" GetDword, "c" GetControl colour; expected "<13>" for a missing key.
TEST_F(ProfileTest, EdgeCaseTable) {
  // %A% holds %B%, so a value "%A%" expands twice, to "xzy".
  const std::string strings = "[STRINGS]\r\n%A%=x%B%y\r\n%B%=z\r\n";
  struct Row {
    const char* name;
    std::string body;
    char kind;
    const char* section;
    const char* key;
    const char* expected;
  } rows[] = {
      {"a//b is a comment", "[S]\r\nKEY = a//b\r\n", 's', "S", "KEY", "a"},
      {"quoted a//b stays", "[S]\r\nKEY = \"a//b\"\r\n", 's', "S", "KEY", "\"a//b\""},
      {"block comment", "[S]\r\nA = 1 /* note */\r\n", 's', "S", "A", "1"},
      {"multi-line block comment continues the line", "[S]\r\nA = 1 /* a\r\nb\r\n*/ 2\r\n", 's', "S", "A", "1  2"},
      {"[ DIALOGS ]", "[ DIALOGS ]\r\nK=1\r\n", 's', "DIALOGS", "K", "1"},
      {"[\"DIALOGS\"]", "[\"DIALOGS\"]\r\nK=1\r\n", 's', "DIALOGS", "K", "1"},
      {"[dialogs]", "[dialogs]\r\nK=1\r\n", 's', "DIALOGS", "K", "1"},
      {"two [OPTION] headers: first", "[OPTION]\r\nA=1\r\n[X]\r\n[OPTION]\r\nB=2\r\n", 's', "OPTION", "A", "1"},
      {"two [OPTION] headers: second", "[OPTION]\r\nA=1\r\n[X]\r\n[OPTION]\r\nB=2\r\n", 's', "OPTION", "B", "2"},
      {"KEY=a=b", "[S]\r\nKEY=a=b\r\n", 's', "S", "KEY", "a=b"},
      {"KEY alone", "[S]\r\nKEY\r\n", 's', "S", "KEY", ""},
      {"KEY =", "[S]\r\nKEY =\r\n", 's', "S", "KEY", ""},
      {"0x1F", "[S]\r\nN=0x1F\r\n", 'd', "S", "N", "31"},
      {"0X1f", "[S]\r\nN=0X1f\r\n", 'd', "S", "N", "31"},
      {"31", "[S]\r\nN=31\r\n", 'd', "S", "N", "31"},
      {"0x123456789", "[S]\r\nN=0x123456789\r\n", 'd', "S", "N", "591751049"},
      {"abc", "[S]\r\nN=abc\r\n", 'd', "S", "N", "0"},
      {"colour 255,0,0", "[S]\r\nC=255,0,0\r\n", 'c', "S", "C", "255"},
      {"colour 256,1,1", "[S]\r\nC=256,1,1\r\n", 'c', "S", "C", "65792"},
      {"nested definition", "[S]\r\nV=%A%\r\n", 's', "S", "V", "xzy"},
      {"undefined %Q%", "[S]\r\nV=%Q%\r\n", 's', "S", "V", "%Q%"},
      {"100%", "[S]\r\nV=100%\r\n", 's', "S", "V", "100%"},
      {"escapes on", "[S]\r\nV_ESC=Line1\\nLine2\r\n", 's', "S", "V_ESC", "Line1\nLine2"},
      {"escapes off", "[S]\r\nV=Line1\\nLine2\r\n", 's', "S", "V", "Line1\\nLine2"},
      {"no header loads no lines", "KEY=1\r\n", 's', "S", "KEY", "<13>"},
  };
  // The string file is written once; each row rewrites edge.ini and builds a new CProfile over
  // both files.
  std::string stringFile = Write("edge_strings.ini", strings);
  for (const Row& r : rows) {
    CProfile p(Write("edge.ini", r.body).c_str(), stringFile.c_str());
    std::string got;
    DWORD n = 0;
    DWORD status = 0;
    switch (r.kind) {
      case 's': {
        size_t len = strlen(r.key);
        // "V_ESC" has 5 characters, so its last 4 are compared with "_ESC"; a key must be longer
        // than the suffix to count.
        BOOL escapes = len > 4 && strcmp(r.key + len - 4, "_ESC") == 0;
        got = Get(p, r.section, r.key, escapes);
        break;
      }
      // GetDword keeps the low 32 bits of a wider hex number: 0x123456789 gives 0x23456789, which
      // is 591751049. Text that is not a number gives 0 with status 0.
      case 'd':
        status = p.GetDword(r.section, r.key, &n);
        got = status ? "<" + std::to_string(status) + ">" : std::to_string(n);
        break;
      // With a DWORD target, GetControl reads a colour with red in the low byte and each part cut
      // to 8 bits. "256,1,1" gives 0 + 1*256 + 1*65536 = 65792.
      default:
        status = p.GetControl(r.section, r.key, &n);
        got = status ? "<" + std::to_string(status) + ">" : std::to_string(n);
        break;
    }
    EXPECT_EQ(r.expected, got) << r.name;
  }
}

TEST_F(ProfileTest, RepeatedSectionsAndDuplicateKeysKeepFileOrder) {
  // [O] and [o] are one section, so only two sections exist and O holds A, K, B, K in file order.
  CProfile p(Write("order.ini", "[O]\r\nA=1\r\nK=x\r\n[P]\r\nZ=0\r\n[o]\r\nB=2\r\nK=y\r\n").c_str(), nullptr);
  SECTION_LIST* o = p.List().FindSection("O");
  ASSERT_NE(nullptr, o);
  EXPECT_EQ(2u, p.List().SectionCount());
  const char* keys[] = {"A", "K", "B", "K"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(keys[i], p.List().FindKey(o, i)->key) << i;
  // The third argument picks the second match of "k", case ignored, which is the K of the later
  // [o] block.
  EXPECT_STREQ("y", p.List().FindKey(o, "k", 1)->value);
}

TEST_F(ProfileTest, MissingFileLoadsNothing) {
  TestProfile p;
  // Create reports 0 even for an absent file; only IsLoaded shows the failure.
  EXPECT_EQ(0u, p.Create(dir_.File("absent.ini").c_str(), nullptr));
  EXPECT_FALSE(p.IsLoaded());
  EXPECT_EQ("<13>", Get(p, "S", "A"));
  CSectionList list;
  // LoadFile itself reports the missing file, and an empty path gives 87.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), p.LoadFile(dir_.File("absent.ini").c_str(), &list));
  EXPECT_EQ(87u, p.LoadFile("", &list));
  // A string file is never loaded without its main file.
  std::string strings = Write("strings.ini", "[STRINGS]\r\n%A%=1\r\n");
  p.Create(dir_.File("absent.ini").c_str(), strings.c_str());
  EXPECT_FALSE(p.IsStringLoaded());
  // Writing without a loaded file goes nowhere (never to win.ini).
  EXPECT_EQ(87u, p.SetValue("S", "A", "1"));
}

TEST_F(ProfileTest, TypedQueriesAndStatusCodes) {
  CProfile p(Write("typed.ini",
                   "[T]\r\nHEX=0x1F\r\nHEX2=0X1f\r\nDEC=31\r\nBIG=0x123456789\r\nTEXT=abc\r\nSIZE=10, 0x20\r\n"
                   "ONE=5\r\nRECT=1,2,3,4\r\nRGB=255,0,0\r\nRGB2=256,1,1\r\nTWO=1,2\r\nDEF=%N%\r\n"
                   "[STRINGS]\r\n%N%=7\r\n")
                 .c_str(),
             nullptr);
  struct DwordRow {
    const char* key;
    DWORD expected;
  } dwords[] = {{"HEX", 31}, {"HEX2", 31}, {"DEC", 31}, {"BIG", 0x23456789}, {"TEXT", 0}, {"DEF", 0}};
  for (const DwordRow& r : dwords) {
    // 0xCCCCCCCC shows whether the call wrote its output at all.
    DWORD v = 0xCCCCCCCC;
    EXPECT_EQ(0u, p.GetDword("T", r.key, &v)) << r.key;
    EXPECT_EQ(r.expected, v) << r.key;  // typed values are not expanded
  }
  DWORD v = 0xCCCCCCCC;
  // A missing key gives 13 and leaves v as it was.
  EXPECT_EQ(13u, p.GetDword("T", "NONE", &v));
  EXPECT_EQ(0xCCCCCCCCu, v);

  SIZE sz = {-1, -1};
  // Each field may be decimal or hex, with blanks after the comma: "10, 0x20" gives 10 and 32.
  EXPECT_EQ(0u, p.GetControl("T", "SIZE", &sz));
  EXPECT_EQ(10, sz.cx);
  EXPECT_EQ(32, sz.cy);
  sz = {-1, -1};
  EXPECT_EQ(13u, p.GetControl("T", "NONE", &sz));
  // A value with too few fields gives 87 and leaves the output alone. For SIZE a missing key gives
  // 13, while POINT and RECT below give 87.
  EXPECT_EQ(87u, p.GetControl("T", "ONE", &sz));
  EXPECT_EQ(-1, sz.cx);

  POINT pt = {-1, -1};
  EXPECT_EQ(0u, p.GetControl("T", "TWO", &pt));
  EXPECT_EQ(1, pt.x);
  EXPECT_EQ(2, pt.y);
  pt = {-1, -1};
  EXPECT_EQ(87u, p.GetControl("T", "NONE", &pt));
  EXPECT_EQ(87u, p.GetControl("T", "ONE", &pt));
  EXPECT_EQ(-1, pt.x);

  RECT rc = {-1, -1, -1, -1};
  EXPECT_EQ(0u, p.GetControl("T", "RECT", &rc));
  EXPECT_EQ(1, rc.left);
  EXPECT_EQ(4, rc.bottom);
  rc = {-1, -1, -1, -1};
  EXPECT_EQ(87u, p.GetControl("T", "NONE", &rc));
  EXPECT_EQ(87u, p.GetControl("T", "TWO", &rc));
  EXPECT_EQ(-1, rc.left);

  DWORD colour = 0xCCCCCCCC;
  EXPECT_EQ(0u, p.GetControl("T", "RGB", &colour));
  // Red sits in the low byte, so "255,0,0" becomes 0x000000FF.
  EXPECT_EQ(0x000000FFu, colour);
  EXPECT_EQ(0u, p.GetControl("T", "RGB2", &colour));
  EXPECT_EQ(0x00010100u, colour);
  colour = 0xCCCCCCCC;
  EXPECT_EQ(13u, p.GetControl("T", "NONE", &colour));
  EXPECT_EQ(87u, p.GetControl("T", "TWO", &colour));
  EXPECT_EQ(0xCCCCCCCCu, colour);

  TestProfile t;
  // These helpers work on a profile that loaded no file.
  EXPECT_EQ(31u, t.StringToDword("0x1F"));
  EXPECT_EQ(0x23456789u, t.StringToDword("0x123456789"));
  EXPECT_EQ(0u, t.StringToDword("abc"));
  EXPECT_TRUE(t.IsSection("[A]"));
  // A header followed by text is not a section header.
  EXPECT_FALSE(t.IsSection("[A] x"));
  // WriteData without a loaded file reports 0, while SetValue in MissingFileLoadsNothing reports
  // 87.
  EXPECT_EQ(0u, t.WriteData("S", "K", "V"));
  char line[8];
  DWORD size = sizeof(line);
  // Blanks are trimmed, and size is set to the bytes consumed: " ab " plus CR LF is 6.
  EXPECT_EQ(0u, t.ReadOneLine(" ab \r\nc", line, &size));
  EXPECT_STREQ("ab", line);
  EXPECT_EQ(6u, size);
  size = 4;
  // "abcd" needs 5 bytes with its terminator, more than the size of 4, so the status is 14.
  EXPECT_EQ(14u, t.ReadOneLine("abcd\r\n", line, &size));
  size = sizeof(line);
  // Text with no line end gives 259 even though it fits.
  EXPECT_EQ(259u, t.ReadOneLine("abc", line, &size));
}

TEST_F(ProfileTest, SectionNamesAndAllKeys) {
  CProfile p(Write("keys.ini", "[A]\r\nK1 = v1\r\nBARE\r\nK2=%X%\r\n[BB]\r\n[STRINGS]\r\n%X%=\"x\\ny\"\r\n").c_str(),
             nullptr);
  char buffer[64];
  // TRUE separates the names with NUL and adds a closing NUL. FALSE separates them with blanks and
  // pads with blanks up to size - 1: "A BB STRINGS" has 12 characters, so 51 blanks follow.
  EXPECT_EQ(0u, p.GetSectionName(buffer, sizeof(buffer), TRUE));
  EXPECT_EQ(0, memcmp(buffer, "A\0BB\0STRINGS\0\0", 14));
  EXPECT_EQ(0u, p.GetSectionName(buffer, sizeof(buffer), FALSE));
  EXPECT_EQ(std::string("A BB STRINGS") + std::string(63 - 12, ' '), std::string(buffer));
  // "A", "BB" and "STRINGS" with their terminators, plus the closing NUL, take 2 + 3 + 8 + 1 = 14
  // bytes. So 14 fits and 13 gives status 14.
  EXPECT_EQ(0u, p.GetSectionName(buffer, 14, TRUE));  // exact fit
  EXPECT_EQ(14u, p.GetSectionName(buffer, 13, TRUE));
  CProfile empty(Write("empty.ini", "no sections\r\n").c_str(), nullptr);
  // A file with no header has no section, which gives 13.
  EXPECT_EQ(13u, empty.GetSectionName(buffer, sizeof(buffer), TRUE));

  char keys[256];
  memset(keys, 0xCC, sizeof(keys));
  // Entries are "key = value" with definitions and escapes expanded. %X% is "x\ny" in quotes and
  // arrives as x, newline, y, without the quotes. A bare key stays bare.
  EXPECT_EQ(0u, p.GetAllKey("A", keys, sizeof(keys), FALSE));
  const char expected[] = "K1 = v1\0BARE\0K2 = x\ny\0";  // definitions and escapes expanded
  EXPECT_EQ(0, memcmp(keys, expected, sizeof(expected)));
  // The byte after the last entry's terminator is 0, which closes the list.
  EXPECT_EQ(0, keys[sizeof(expected)]);
  // TRUE drops the keys that have no value.
  EXPECT_EQ(0u, p.GetAllKey("A", keys, sizeof(keys), TRUE));
  const char skipped[] = "K1 = v1\0K2 = x\ny\0";
  EXPECT_EQ(0, memcmp(keys, skipped, sizeof(skipped)));
  // A buffer too small for the list gives 14 and an empty string, not a partial list.
  EXPECT_EQ(14u, p.GetAllKey("A", keys, 10, FALSE));
  EXPECT_EQ(0, keys[0]);
  EXPECT_EQ(13u, p.GetAllKey("NONE", keys, sizeof(keys), FALSE));
  EXPECT_EQ(87u, p.GetAllKey("", keys, sizeof(keys), FALSE));
  EXPECT_EQ(87u, p.GetAllKey("A", nullptr, sizeof(keys), FALSE));

  // The list's own key list.
  size_t need = sizeof(keys);
  int count = 0;
  // The list's own GetAllKey returns key names only: "K1", "BARE" and "K2" with their terminators,
  // plus the closing byte, make the 12 in need.
  EXPECT_EQ(0u, p.List().GetAllKey("A", keys, &need, &count));
  EXPECT_EQ(3, count);
  EXPECT_EQ(12u, need);
}

TEST_F(ProfileTest, DefinitionsFromStringFileThenMainFile) {
  // Both files define %S%, and the string file's definition wins. %M%, defined only in the main
  // file, still expands.
  std::string strings = Write("str.ini", "[STRINGS]\r\n%A%=x%B%y\r\n%B%=\"\"z\"\r\n%S%=from strings\r\n");
  std::string main = Write("main.ini",
                           "[STRINGS]\r\n%S%=from main\r\n%M%=main only\r\n%SELF%=a%SELF%\r\n"
                           "[V]\r\nA=%A%\r\nS=%S%\r\nM=%M%\r\nQ=%Q%\r\nP=100%\r\nE=Line1\\nLine2\r\nSELF=%SELF%\r\n");
  TestProfile p;
  p.Create(main.c_str(), strings.c_str());
  ASSERT_TRUE(p.IsStringLoaded());
  EXPECT_EQ("xzy", Get(p, "V", "A"));
  EXPECT_EQ("from strings", Get(p, "V", "S"));
  EXPECT_EQ("main only", Get(p, "V", "M"));
  EXPECT_EQ("%Q%", Get(p, "V", "Q"));
  EXPECT_EQ("100%", Get(p, "V", "P"));
  EXPECT_EQ("Line1\nLine2", Get(p, "V", "E", TRUE));
  EXPECT_EQ("Line1\\nLine2", Get(p, "V", "E", FALSE));
  EXPECT_EQ("%SELF%", Get(p, "V", "SELF"));  // self-containing: stays unexpanded

  char value[64];
  // The stored text ""z" reads back as z, with its quotes gone.
  EXPECT_TRUE(p.GetStringValue("%B%", value, sizeof(value)));
  EXPECT_STREQ("z", value);
  char text[16] = "%A%%A%%A%";
  // Three expansions of %A% make 9 characters, which fit in 16 with the terminator.
  EXPECT_EQ(0u, p.ConvertDefinedString(text, sizeof(text), FALSE));
  EXPECT_STREQ("xzyxzyxzy", text);
  char small[8] = "%A%%A%";  // "xzyxzy" and its terminator need 7 bytes
  // With a size of 6 the expansion does not fit, so the call gives 14 and leaves the text as it
  // was.
  EXPECT_EQ(14u, p.ConvertDefinedString(small, 6, FALSE));
  EXPECT_STREQ("%A%%A%", small);
  char cut[4];
  memset(cut, 0xCC, sizeof(cut));
  // Unlike ConvertDefinedString, GetString cuts "100%" to "100" in a 4-byte buffer and still
  // reports 0.
  EXPECT_EQ(0u, p.GetString("V", "P", cut, 4, FALSE));  // cut to the buffer, terminated
  EXPECT_STREQ("100", cut);
}

TEST_F(ProfileTest, ReaderExpandsMessagesAndVariables) {
  std::string strings = Write("s.ini", "[STRINGS]\r\n%PRODUCT%=Corvane\r\n");
  std::string messages =
      Write("m.ini", "[MESSAGES]\r\nHELLO=Hello %PRODUCT%\\n\r\nDIR=Goes to $DIR$\r\nLONG=" + std::string(4000, 'L') +
                         "\r\n");
  // "@NAME@" is replaced by the message NAME. A single '@', as in a mail address, and an unknown
  // name stay as written. "$DIR$" expands only when the last argument of GetString is true, also
  // inside a message, as BOTH shows.
  std::string profile = Write("p.ini",
                              "[PAGE]\r\nTITLE=@HELLO@!\r\nPATH=$DIR$\\x\r\nBOTH=@DIR@\r\nUNKNOWN=@NOPE@\r\n"
                              "MAIL=a@b.c\r\nMANY=@LONG@@LONG@@LONG@@LONG@@LONG@\r\n"
                              "[LIST]\r\nA = @HELLO@\r\nB = $DIR$\r\nBARE\r\n");
  TestEnvironment env;
  CProfileReader r;
  r.SetEnvironment(&env);
  EXPECT_TRUE(r.Open(profile.c_str(), strings.c_str(), messages.c_str(), false));
  EXPECT_TRUE(r.IsMessageLoaded());
  // The output buffer must hold kValueSize characters.
  std::vector<char> out(CProfileReader::kValueSize);
  ASSERT_TRUE(r.GetString("PAGE", "TITLE", out.data()));
  EXPECT_STREQ("Hello Corvane\n!", out.data());  // messages use escapes and definitions
  ASSERT_TRUE(r.GetString("PAGE", "PATH", out.data()));
  EXPECT_STREQ("$DIR$\\x", out.data());
  ASSERT_TRUE(r.GetString("PAGE", "PATH", out.data(), true));
  EXPECT_STREQ("C:\\Target\\x", out.data());
  ASSERT_TRUE(r.GetString("PAGE", "BOTH", out.data(), true));
  EXPECT_STREQ("Goes to C:\\Target", out.data());
  ASSERT_TRUE(r.GetString("PAGE", "UNKNOWN", out.data()));
  EXPECT_STREQ("@NOPE@", out.data());
  ASSERT_TRUE(r.GetString("PAGE", "MAIL", out.data()));
  EXPECT_STREQ("a@b.c", out.data());
  ASSERT_TRUE(r.GetString("PAGE", "MANY", out.data()));  // five messages would overflow 16383 characters
  EXPECT_STREQ("@LONG@@LONG@@LONG@@LONG@@LONG@", out.data());
  EXPECT_FALSE(r.GetString("PAGE", "NONE", out.data()));

  // Switching remote between calls takes effect, because the reader keeps the environment pointer
  // and consults it on later calls.
  env.remote = true;
  ASSERT_TRUE(r.GetString("PAGE", "PATH", out.data(), true));
  EXPECT_STREQ("$DIR$\\x", out.data());
  memset(out.data(), 'u', 8);
  EXPECT_TRUE(r.GetAllKey("LIST", out.data(), true));
  EXPECT_EQ('u', out[0]);  // untouched while remote
  env.remote = false;

  ASSERT_TRUE(r.GetAllKey("LIST", out.data(), true));
  // Entries are NUL-separated "key = value" texts with messages and variables expanded; the bare
  // key stays bare.
  const char entries[] = "A = Hello Corvane\n\0B = C:\\Target\0BARE\0";
  EXPECT_EQ(0, memcmp(out.data(), entries, sizeof(entries)));
  EXPECT_FALSE(r.GetAllKey("NONE", out.data()));

  // Escape flag of the reader.
  std::string esc = Write("e.ini", "[S]\r\nE=a\\nb\r\n");
  CProfileReader r2;
  // Empty string and message paths load nothing. The last argument true turns escapes on for every
  // value this reader returns.
  ASSERT_TRUE(r2.Open(esc.c_str(), "", "", true));
  ASSERT_TRUE(r2.GetString("S", "E", out.data()));
  EXPECT_STREQ("a\nb", out.data());
  EXPECT_FALSE(r2.IsMessageLoaded());

  // Messages reload: a missing file turns them off, a good one back on.
  EXPECT_FALSE(r.ReloadMessages(dir_.File("none.ini").c_str()));
  ASSERT_TRUE(r.GetString("PAGE", "TITLE", out.data()));
  EXPECT_STREQ("@HELLO@!", out.data());
  EXPECT_TRUE(r.ReloadMessages(messages.c_str()));
  ASSERT_TRUE(r.GetString("PAGE", "TITLE", out.data()));
  EXPECT_STREQ("Hello Corvane\n!", out.data());

  // A reader whose profile did not load answers nothing.
  CProfileReader none;
  // Open on a missing profile returns false, and every query afterwards also returns false.
  EXPECT_FALSE(none.Open(dir_.File("none.ini").c_str(), nullptr, nullptr, false));
  DWORD d = 0;
  EXPECT_FALSE(none.GetString("PAGE", "TITLE", out.data()));
  EXPECT_FALSE(none.GetDword("PAGE", "TITLE", &d));
  EXPECT_FALSE(none.HasSection("PAGE"));
}

TEST_F(ProfileTest, ReaderTypedQueriesAndSections) {
  std::string profile =
      Write("t.ini", "[W]\r\nSIZE=1,2\r\nPOS=3,4\r\nCOLOR=0,0,255\r\nRECT=1,2,3,4\r\nN=0x10\r\n[Other Name]\r\n");
  CProfileReader r;
  ASSERT_TRUE(r.Open(profile.c_str(), nullptr, nullptr, false));
  SIZE sz{};
  POINT pt{};
  RECT rc{};
  DWORD colour = 0, n = 0;
  // Each typed getter needs its exact field count: two for SIZE and POINT, three for COLOR, four
  // for RECT.
  EXPECT_TRUE(r.GetSize("W", "SIZE", &sz));
  EXPECT_TRUE(r.GetPoint("W", "POS", &pt));
  EXPECT_TRUE(r.GetColor("W", "COLOR", &colour));
  EXPECT_TRUE(r.GetRect("W", "RECT", &rc));
  EXPECT_TRUE(r.GetDword("W", "N", &n));
  EXPECT_EQ(2, sz.cy);
  EXPECT_EQ(3, pt.x);
  // Blue, the third field, lands in the third byte, so "0,0,255" gives 0x00FF0000.
  EXPECT_EQ(0x00FF0000u, colour);
  EXPECT_EQ(4, rc.bottom);
  EXPECT_EQ(16u, n);
  EXPECT_FALSE(r.GetSize("W", "POS2", &sz));
  EXPECT_FALSE(r.GetRect("W", "SIZE", &rc));
  // Section lookup ignores case and keeps the blanks inside a name.
  EXPECT_TRUE(r.HasSection("w"));
  EXPECT_TRUE(r.HasSection("other name"));
  EXPECT_FALSE(r.HasSection("X"));
  char names[64];
  EXPECT_TRUE(r.GetSectionName(names, sizeof(names)));
  // Names come back separated by blanks, so only the first 13 characters are compared.
  EXPECT_EQ(0, strncmp(names, "W Other Name ", 13));

  // Reload picks up a changed file.
  std::string changed = Write("t2.ini", "[NEW]\r\n");
  // Reload reads the new file in place of the old one, so W is gone.
  EXPECT_TRUE(r.Reload(changed.c_str()));
  EXPECT_TRUE(r.HasSection("NEW"));
  EXPECT_FALSE(r.HasSection("W"));
}

TEST_F(ProfileTest, FindBestSectionOrder) {
  // Every variant present: the most specific one wins; then remove it and check the next.
  TestEnvironment env;
  env.os = "w7";
  env.lang = "en";
  // With OS "w7" and language "en", OS with language ranks first, then OS, then language, then the
  // base. Within each of these, network with wireless ranks first, then network alone, then
  // wireless alone, then neither.
  struct Row {
    const char* name;
    bool network, wireless, usb;
    std::vector<std::string> order;
  } rows[] = {
      {"language and OS", false, false, false, {"START.W7.EN", "START.W7", "START.EN", "START"}},
      {"wireless without network is ignored", false, true, false, {"START.W7.EN", "START.W7", "START.EN", "START"}},
      {"network and wireless",
       true,
       true,
       false,
       {"START.W7.EN.NETWORK.WIRELESS", "START.W7.EN.NETWORK", "START.W7.EN.WIRELESS", "START.W7.EN",
        "START.W7.NETWORK.WIRELESS", "START.W7.NETWORK", "START.W7.WIRELESS", "START.W7", "START.EN.NETWORK.WIRELESS",
        "START.EN.NETWORK", "START.EN.WIRELESS", "START.EN", "START.NETWORK.WIRELESS", "START.NETWORK",
        "START.WIRELESS", "START"}},
      {"usb", false, false, true,
       {"START.W7.EN.USB", "START.W7.EN", "START.W7.USB", "START.W7", "START.EN.USB", "START.EN", "START.USB",
        "START"}},
  };
  for (const Row& r : rows) {
    env.network = r.network;
    env.wireless = r.wireless;
    env.usb = r.usb;
    // Writing only order[first..] leaves order[first] as the most specific section present. The
    // reported name is upper case, although the file and the query are lower case.
    for (size_t first = 0; first < r.order.size(); ++first) {
      std::string text;
      // Sections are written in reverse so that the winner must come from the ranking, not from
      // its position in the file.
      for (size_t i = r.order.size(); i-- > first;) {  // reverse file order: order must not come from the file
        std::string lower = r.order[i];
        for (char& c : lower) c = static_cast<char>(tolower(c));
        text += "[" + lower + "]\r\nX=1\r\n";
      }
      CProfileReader reader;
      reader.SetEnvironment(&env);
      ASSERT_TRUE(reader.Open(Write("best.ini", text).c_str(), nullptr, nullptr, false));
      char out[CProfileReader::kSectionNameSize];
      ASSERT_TRUE(reader.FindBestSection("start", out)) << r.name << " " << first;
      EXPECT_STREQ(r.order[first].c_str(), out) << r.name << " " << first;
    }
  }
  CProfileReader reader;
  ASSERT_TRUE(reader.Open(Write("none.ini", "[OTHER]\r\n").c_str(), nullptr, nullptr, false));
  char out[CProfileReader::kSectionNameSize];
  // When no variant of the base name is present, the call returns false.
  EXPECT_FALSE(reader.FindBestSection("START", out));

  // No environment: only the base name.
  ASSERT_TRUE(reader.Open(Write("plain.ini", "[START.W7]\r\n[START]\r\n").c_str(), nullptr, nullptr, false));
  ASSERT_TRUE(reader.FindBestSection("Start", out));
  EXPECT_STREQ("START", out);
}

TEST_F(ProfileTest, WritesGoToTheFileOnly) {
  std::string path = Write("w.ini", "[S]\r\nA=1\r\nKEEP=k\r\n[T]\r\nX=1\r\nY=2\r\n");
  CProfile p(path.c_str(), nullptr);
  // SetValue writes straight to the file through the Windows profile API. The values loaded in
  // memory stay unchanged until Reload.
  EXPECT_EQ(0u, p.SetValue("S", "A", "two"));
  // A DWORD is written as signed, so -5 reads back as "-5". The colour 0x00030201 becomes "1,2,3",
  // low byte first.
  EXPECT_EQ(0u, p.SetValue("S", "N", static_cast<DWORD>(-5)));
  POINT pt = {3, -4};
  RECT rc = {1, 2, 3, 4};
  DWORD colour = 0x00030201;
  EXPECT_EQ(0u, p.SetValue("S", "P", &pt));
  EXPECT_EQ(0u, p.SetValue("S", "R", &rc));
  EXPECT_EQ(0u, p.SetValue("S", "C", &colour));
  EXPECT_EQ(0u, p.SetValue("NEWSEC", "K", "v"));
  // An empty key removes every key of section T from the file, whatever the value.
  EXPECT_EQ(0u, p.SetValue("T", "", "ignored"));  // empties section T in the file

  struct Row {
    const char* section;
    const char* key;
    const char* expected;
  } rows[] = {{"S", "A", "two"},  {"S", "N", "-5"},      {"S", "P", "3,-4"}, {"S", "R", "1,2,3,4"},
              {"S", "C", "1,2,3"}, {"S", "KEEP", "k"},   {"NEWSEC", "K", "v"}, {"T", "X", "<none>"}};
  for (const Row& r : rows) {
    char value[64];
    GetPrivateProfileStringA(r.section, r.key, "<none>", value, sizeof(value), path.c_str());
    EXPECT_STREQ(r.expected, value) << r.section << "/" << r.key;
  }
  // Memory keeps the old values until Reload.
  EXPECT_EQ("1", Get(p, "S", "A"));
  EXPECT_EQ("<13>", Get(p, "S", "N"));
  EXPECT_EQ("1", Get(p, "T", "X"));
  p.Reload(path.c_str(), nullptr);
  EXPECT_EQ("two", Get(p, "S", "A"));
  EXPECT_EQ("3,-4", Get(p, "S", "P"));
  EXPECT_EQ("<13>", Get(p, "T", "X"));

  // An empty or null section, an empty or null key, or a null structure gives 87.
  EXPECT_EQ(87u, p.SetValue("", "A", "1"));
  EXPECT_EQ(87u, p.SetValue(nullptr, "A", "1"));
  EXPECT_EQ(87u, p.SetValue("S", nullptr, "1"));
  EXPECT_EQ(87u, p.SetValue("S", "", static_cast<DWORD>(1)));
  EXPECT_EQ(87u, p.SetValue("S", "A", static_cast<const POINT*>(nullptr)));
}

TEST_F(ProfileTest, SaveFileWritesEverySection) {
  CSectionList list;
  list.SetValue("A", "K", "v");
  list.SetValue("A", "BARE", "");
  list.SetValue("B", "X", "1");
  std::string path = dir_.File("saved.ini");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // Each section is written as its header, then its lines as "key = value", or as a bare key when
  // the value is empty, then a blank line.
  EXPECT_EQ(0u, list.SaveFile(h));
  CloseHandle(h);
  EXPECT_EQ("[A]\r\nK = v\r\nBARE\r\n\r\n[B]\r\nX = 1\r\n\r\n", ReadFileBytes(path));
}

TEST_F(ProfileTest, LimitsKeepEveryTextInItsField) {
  // 4095 characters is the longest line kept. The 4096-character line below stops the parse, so
  // AFTER is never read.
  std::string line4095 = "A=" + std::string(4093, 'x');
  std::string line4096 = "B=" + std::string(4094, 'y');
  std::string key255(255, 'k'), key256(256, 'q');
  std::string sec255(255, 's'), sec256(256, 't');
  std::string text = "[S]\r\n" + line4095 + "\r\n" + key255 + "=1\r\n" + key256 + "=2\r\n[" + sec255 + "]\r\nC=3\r\n[" +
                     sec256 + "]\r\nD=4\r\n[L]\r\nBEFORE=1\r\n" + line4096 + "\r\nAFTER=1\r\n";
  CProfile p(Write("limits.ini", text).c_str(), nullptr);
  EXPECT_EQ(std::string(4093, 'x'), Get(p, "S", "A"));
  EXPECT_EQ("1", Get(p, "S", key255.c_str()));
  // Keys and section names longer than 255 characters are cut to 255, so the 256-character key is
  // found by its first 255.
  EXPECT_EQ("2", Get(p, "S", std::string(255, 'q').c_str()));  // cut to 255
  EXPECT_EQ("3", Get(p, sec255.c_str(), "C"));
  EXPECT_EQ("4", Get(p, std::string(255, 't').c_str(), "D"));
  EXPECT_EQ("1", Get(p, "L", "BEFORE"));
  EXPECT_EQ("<13>", Get(p, "L", "AFTER"));  // the 4096-character line ended the parse
  // Every stored name, key and value leaves room for its terminator in its fixed array.
  for (SECTION_LIST* s = p.List().Head(); s; s = s->next) {
    EXPECT_LT(strlen(s->name), sizeof(s->name));
    for (LINE_LIST* l = s->firstLine; l; l = l->next) {
      EXPECT_LT(strlen(l->key), sizeof(l->key));
      EXPECT_LT(strlen(l->value), sizeof(l->value));
    }
  }
}

TEST_F(ProfileTest, LargeFilesTakeMemoryInProportion) {
  // Shapes of hostile media (many short sections, one section of many lines) once took a 4 KB record per
  // line and ran out of memory: what a loaded list holds now stays within four times the file.
  struct Shape {
    const char* name;
    bool manySections;  // 60,000 sections of one line, or one section BIG of 100,000 lines
    const char* lastSection;
    const char* lastKey;
    const char* lastValue;
  } shapes[] = {
      {"60,000 sections", true, "section_59999", "key", "value 59999"},
      {"100,000 lines in one section", false, "BIG", "key_099999", "value 099999"},
  };
  for (const Shape& shape : shapes) {
    // The section names are written in upper case, "SECTION_...", but queried as "section_59999",
    // so lookup ignores case.
    std::string text = shape.manySections ? "" : "[BIG]\r\n";
    char record[64];
    for (int i = 0; i < (shape.manySections ? 60000 : 100000); ++i) {
      if (shape.manySections)
        snprintf(record, sizeof record, "[SECTION_%05d]\r\nKEY = value %05d\r\n", i, i);
      else
        snprintf(record, sizeof record, "KEY_%06d = value %06d\r\n", i, i);
      text += record;
    }
    CProfile p(Write("large.ini", text).c_str(), nullptr);
    ASSERT_TRUE(p.IsLoaded()) << shape.name;
    EXPECT_EQ(shape.lastValue, Get(p, shape.lastSection, shape.lastKey)) << shape.name;
    // StorageBytes must stay within four times the size of the file.
    EXPECT_LE(p.List().StorageBytes(), 4 * text.size()) << shape.name;
  }
}

TEST_F(ProfileTest, RandomBytesLoadWithoutHarm) {
  // A fixed seed gives the same bytes on every run, so a failure repeats.
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(20000 + round * 977, '\0');
    for (char& c : bytes) {
      // Bias towards the characters the syntax cares about.
      static const char special[] = "[]=/*\"\r\n%@ \t\\";
      unsigned v = rng();
      // A third of the bytes come from the special set, with its terminator excluded by the - 1.
      // The rest take bits 16 to 23 of the random value.
      c = (v % 3 == 0) ? special[(v >> 8) % (sizeof(special) - 1)] : static_cast<char>(v >> 16);
    }
    // The same bytes serve as both main file and string file. The test checks only that loading
    // and every query return, not what they return.
    CProfile p(Write("random.ini", bytes).c_str(), Write("rstr.ini", bytes).c_str());
    EXPECT_TRUE(p.IsLoaded());
    char buffer[16384];
    p.GetSectionName(buffer, sizeof(buffer), TRUE);
    for (SECTION_LIST* s = p.List().Head(); s; s = s->next) {
      p.GetAllKey(s->name, buffer, sizeof(buffer), FALSE);
      for (LINE_LIST* l = s->firstLine; l; l = l->next) {
        p.GetString(s->name, l->key, buffer, sizeof(buffer), TRUE);
        DWORD d;
        p.GetControl(s->name, l->key, &d);
      }
    }
  }
}

TEST_F(ProfileTest, DroppedTextIsLogged) {
  CLog log;
  ASSERT_TRUE(log.CreateLogFile());
  std::string longLine = Write("long.ini", "[S]\r\nA=1\r\n\r\nB=" + std::string(5000, 'x') + "\r\nC=1\r\n");
  std::string open = Write("open.ini", "[S]\r\nA=1 /* no end\r\nB=2\r\n");
  CProfile p1, p2;
  p1.SetLog(&log);
  p2.SetLog(&log);
  p1.Create(longLine.c_str(), nullptr);
  p2.Create(open.c_str(), nullptr);
  std::string text = ReadFileBytes(log.FileName());
  EXPECT_NE(std::string::npos, text.find("Profile " + longLine + ": line 3 (counting non-empty lines) is longer than 4095"))
      << text;
  EXPECT_NE(std::string::npos, text.find("Profile " + open + ": comment \"/*\" without end")) << text;
  // Text before the dropped parts still loads, so A reads 1 in both profiles.
  EXPECT_EQ("1", Get(p1, "S", "A"));
  EXPECT_EQ("1", Get(p2, "S", "A"));
}
