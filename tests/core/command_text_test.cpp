// The text rules of commands and pages: command lines, registry lines, page texts, the item filter and the
// command keys of object sections, and the shared text helpers.
#include "core/command_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/env_rules.h"
#include "core/text.h"

namespace {

TEST(CommandLineSplit, Table) {
  struct Case {
    const char* line;
    const char* type, *p1, *p2, *p3;
    int count, dropped;
  } cases[] = {
      {"CT_OPEN_DLG = a,,b", "CT_OPEN_DLG", "a", "b", "", 2, 0},
      {"\tCT_X\t=\t a b ,\t c\t", "CT_X", "a b", "c", "", 2, 0},
      {"CT_DLG_BACK", "CT_DLG_BACK", "", "", "", 0, 0},
      {"  CT_DLG_BACK  ", "CT_DLG_BACK", "", "", "", 0, 0},
      {"CT_X =", "CT_X", "", "", "", 0, 0},
      {"CT_X = ,, ,", "CT_X", "", "", "", 0, 0},
      {"CT_X = 1,2,3,4,5", "CT_X", "1", "2", "3", 3, 2},
      {"CT_X = ,,1,,2,,3,,", "CT_X", "1", "2", "3", 3, 0},
      {"CT_X = a=b, c", "CT_X", "a=b", "c", "", 2, 0},
      {"= a", "", "a", "", "", 1, 0},
  };
  // The 'x' fill means every field the test reads, including the unused CMD_PARAM4 and CMD_PARAM5,
  // must be written and terminated by the split.
  COMMAND_RECORD* r = new COMMAND_RECORD;
  for (const Case& c : cases) {
    memset(r, 'x', sizeof *r);
    int dropped = -1;
    // The result counts the non-empty parameters kept, and empty ones between commas are skipped.
    // At most three are kept and the rest are counted in dropped, so "1,2,3,4,5" keeps 3 and drops
    // 2.
    EXPECT_EQ(command_text::SplitCommandLine(c.line, r, &dropped), c.count) << c.line;
    EXPECT_EQ(dropped, c.dropped) << c.line;
    EXPECT_STREQ(r->CMD_TYPE, c.type) << c.line;
    EXPECT_STREQ(r->CMD_PARAM1, c.p1) << c.line;
    EXPECT_STREQ(r->CMD_PARAM2, c.p2) << c.line;
    EXPECT_STREQ(r->CMD_PARAM3, c.p3) << c.line;
    EXPECT_STREQ(r->CMD_PARAM4, "") << c.line;
    EXPECT_STREQ(r->CMD_PARAM5, "") << c.line;
  }
  // A parameter longer than a field is cut and terminated.
  std::string longLine = "CT_X = " + std::string(COMMAND_RECORD::kFieldSize + 100, 'p') + ", q";
  // This call omits the dropped output. The long run is cut to kFieldSize - 1 characters, and the
  // split still reaches q.
  EXPECT_EQ(command_text::SplitCommandLine(longLine.c_str(), r), 2);
  EXPECT_EQ(strlen(r->CMD_PARAM1), COMMAND_RECORD::kFieldSize - 1);
  EXPECT_STREQ(r->CMD_PARAM2, "q");
  delete r;
}

TEST(RegistryValueSplit, Table) {
  struct Case {
    const char* value;
    bool ok;
    const char* type, *name, *data;
  } cases[] = {
      {"REG_SZ, Path, C:\\a,b", true, "REG_SZ", "Path", "C:\\a,b"},
      {" REG_DWORD ,\tCount\t, 0x10 ", true, "REG_DWORD", "Count", "0x10"},
      {"REG_SZ, Name", true, "REG_SZ", "Name", ""},
      {"REG_SZ, Name,", true, "REG_SZ", "Name", ""},
      {"REG_SZ, , data", false, "REG_SZ", "", "data"},
      {"REG_SZ", false, "REG_SZ", "", ""},
      {"REG_SZ, N, a , b ,c ", true, "REG_SZ", "N", "a , b ,c"},
  };
  for (const Case& c : cases) {
    char type[16], name[16], data[32];
    memset(data, 'x', sizeof data);
    // Type and name end at the first two commas, and data is the trimmed rest with its commas. An
    // empty name makes the result false, though all fields are still filled.
    EXPECT_EQ(command_text::SplitRegistryValue(c.value, type, sizeof type, name, sizeof name, data, sizeof data), c.ok) << c.value;
    EXPECT_STREQ(type, c.type) << c.value;
    EXPECT_STREQ(name, c.name) << c.value;
    EXPECT_STREQ(data, c.data) << c.value;
  }
  // Fields are cut at their buffers.
  char type[4], name[4], data[4];
  EXPECT_TRUE(command_text::SplitRegistryValue("REG_SZ, LongName, LongData", type, sizeof type, name, sizeof name, data,
                                 sizeof data));
  // Each field is cut to its buffer less one byte, so four-byte buffers keep three characters.
  EXPECT_STREQ(type, "REG");
  EXPECT_STREQ(name, "Lon");
  EXPECT_STREQ(data, "Lon");
}

TEST(PageTextSplit, Table) {
  struct Case {
    const char* text;
    const char* name, *parameter;
  } cases[] = {
      {"NORMAL.A - 1", "NORMAL.A", "1"},
      {"\"NORMAL.A\" -  two words ", "NORMAL.A", "two words"},
      {"  NORMAL.A  ", "NORMAL.A", ""},
      {"\"NORMAL.A\"", "\"NORMAL.A\"", ""},  // quotes are only cut before a dash
      {"A - b - c", "A", "b - c"},
      {"-x", "", "x"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string name = "old", parameter = "old";
    // The text splits at its first dash. The name is trimmed of blanks, and of quotes only when a
    // dash is present. The parameter is the trimmed rest, later dashes included. Both outputs are
    // replaced, not appended to.
    command_text::SplitPageText(c.text, &name, &parameter);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(parameter, c.parameter) << c.text;
  }
  std::string name = "old", parameter = "old";
  // A null text clears both outputs.
  command_text::SplitPageText(nullptr, &name, &parameter);
  EXPECT_EQ(name, "");
  EXPECT_EQ(parameter, "");
}

TEST(ItemTypeFlags, Table) {
  struct Case {
    const char* value;
    uint32_t flags;
  } cases[] = {
      {"NOT_INST,UNCHK,TYPE_UNIN", 0x112}, {"INST CHK", 0x21},    {"ALL", 3},          {"TYPE_INST", 1},
      {"normal,TYPE_REIN,unchk", 0x210},   {"NORMAL NOT_INST", 0}, {"chk", 0x20},       {"", 0},
      {"TYPE_UNIN TYPE_REIN", 0x100},      {"ALL,UNCHK,CHK", 0x13}, {"nothing", 0},
  };
  // Words may be separated by commas or spaces and match in any case. Unknown words add nothing,
  // and some pairs do not add up, as TYPE_UNIN with TYPE_REIN shows.
  for (const Case& c : cases) EXPECT_EQ(command_text::ParseItemType(c.value), c.flags) << c.value;
  EXPECT_EQ(command_text::ParseItemType(nullptr), 0u);
}

TEST(ObjectCommandKeys, Table) {
  struct Case {
    const char* key;
    int param;
    bool only64;
  } cases[] = {
      {"CMD_PARAM1", 1, false}, {"CMD_PARAM5", 5, false},  {"CMD_PARAM3.64", 3, true}, {"CMD_PARAM0", 0, false},
      {"CMD_PARAM6", 0, false}, {"CMD_PARAM1.32", 0, false}, {"CMD_PARAM1.640", 0, false}, {"CMD_PARAM", 0, false},
      {"CMD_PARAM12", 0, false}, {"CMD_TYPE", 0, false},    {"cmd_param1", 0, false},  {"", 0, false},
  };
  for (const Case& c : cases) {
    // only64 starts opposite to the expected value, so each call must set it. Only upper-case
    // CMD_PARAM1 to CMD_PARAM5, optionally followed by exactly .64, give a number.
    bool only64 = !c.only64;
    EXPECT_EQ(command_text::CommandParamOfKey(c.key, &only64), c.param) << c.key;
    EXPECT_EQ(only64, c.only64) << c.key;
  }
  // A null key with a null output is accepted and gives 0.
  EXPECT_EQ(command_text::CommandParamOfKey(nullptr, nullptr), 0);
}

TEST(TextHelpers, Table) {
  EXPECT_EQ(text::Upper("Abc-z{}9"), "ABC-Z{}9");
  EXPECT_EQ(text::Trimmed(" \t\"a b\" \t", " \t\""), "a b");
  EXPECT_EQ(text::Trimmed(" \t ", " \t"), "");
  EXPECT_TRUE(text::ContainsNoCase("Root = hkcu", "HKCU"));
  EXPECT_TRUE(text::ContainsNoCase("WIN98,w7", "W7"));
  EXPECT_FALSE(text::ContainsNoCase("HKC", "HKCU"));
  EXPECT_FALSE(text::ContainsNoCase("text", ""));
  EXPECT_FALSE(text::ContainsNoCase(nullptr, "x"));
  char out[4];
  memset(out, 'x', sizeof out);
  // CopyTrimmed trims within the first n source bytes, then cuts to the buffer. "  abcdef  " trims
  // to abcdef, four bytes keep abc, and the call returns 3.
  EXPECT_EQ(text::CopyTrimmed(out, sizeof out, "  abcdef  ", 10), 3u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(text::CopyTrimmed(out, sizeof out, " a b ", 2), 1u);  // only the first n bytes count
  EXPECT_STREQ(out, "a");
}

// Only the first %s is replaced with the name, and other percent sequences are copied as plain
// text. The result counts every %s seen, filled or not. Output is cut at the buffer, so size 8
// keeps Lang_FN plus its terminator. A null pattern gives an empty output and 0.
TEST(FilePattern, OnlyTheFirstMarkerIsFilledAndNothingIsAFormat) {
  struct Case {
    const char* pattern;
    size_t size;
    const char* out;
    int markers;
  } cases[] = {
      {".\\data\\String\\Lang_%s.str", 64, ".\\data\\String\\Lang_FN.str", 1},
      {"Lang_%s_%s.str", 64, "Lang_FN_%s.str", 2},
      {"%n%d%x%s", 64, "%n%d%xFN", 1},
      {"plain.str", 64, "plain.str", 0},
      {"100%", 64, "100%", 0},
      {"%s", 64, "FN", 1},
      {"Lang_%s.str", 8, "Lang_FN", 1},  // cut at the buffer
      {"Lang_%s.str", 6, "Lang_", 1},
      {"", 64, "", 0},
  };
  for (const Case& c : cases) {
    char out[64];
    memset(out, 0xcc, sizeof out);
    EXPECT_EQ(env_rules::FillFilePattern(c.pattern, "FN", out, c.size), c.markers) << c.pattern;
    EXPECT_STREQ(out, c.out) << c.pattern;
  }
  char out[4] = "abc";
  EXPECT_EQ(env_rules::FillFilePattern(nullptr, "FN", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

// A marker is a non-empty name between two % or two $ signs with no blank inside, and %A$B% is not
// one. Names over 64 characters do not count. When no marker is found, the output is set to an
// empty string.
TEST(UnexpandedMarker, Table) {
  struct Case {
    const char* text;
    bool found;
    const char* marker;
  } cases[] = {
      {"C:\\Program Files\\%MFG_NAME%\\App", true, "%MFG_NAME%"},
      {"$DEST_DIR$\\bin", true, "$DEST_DIR$"},
      {"Software\\%E40%\\x", true, "%E40%"},
      {"$BOOL_!INSTALLED$", true, "$BOOL_!INSTALLED$"},
      {"100% sure, 50% off", false, ""},
      {"cost $5 and $6", false, ""},
      {"%%", false, ""},
      {"$ $", false, ""},
      {"%A$B%", false, ""},
      {"C:\\Corvane\\Setup", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    char marker[32];
    memset(marker, 'x', sizeof marker);
    EXPECT_EQ(env_rules::FindUnexpandedMarker(c.text, marker, sizeof marker), c.found) << c.text;
    EXPECT_STREQ(marker, c.marker) << c.text;
  }
  std::string longName = "%" + std::string(65, 'A') + "%";
  // A null output of size 0 is accepted when only the result is wanted.
  EXPECT_FALSE(env_rules::FindUnexpandedMarker(longName.c_str(), nullptr, 0)) << "names are at most 64 long";
  char small[4];
  // A found marker is cut to the output less one byte, so four bytes keep %AB.
  EXPECT_TRUE(env_rules::FindUnexpandedMarker("%ABCDEF%", small, sizeof small));
  EXPECT_STREQ(small, "%AB");
}

}  // namespace
