/*
 * Checks the registry-text helpers against tables of inputs. ParseRegLine turns one name =
 * type:value line into a REG_LINE and returns 0, or 13 for any line it rejects. ParseRegEntry does
 * the same with the name and value passed separately, and the Format functions write text that
 * parses back. SplitRegSection and RegRootName map a section header's first component to a root
 * index and back. Each row is tagged with its input, so a failing row names itself without
 * stopping the others.
 */
#include "core/reg_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Quotes around the name are optional, spaces and tabs around = are skipped, and type names match
// in any case. Dword digits are hex: nine digits keep the low 32 bits (0x123456789 gives
// 0x23456789), an x among them is dropped (1x2 gives 0x102), and no digits give 0. Only a string's
// outer quotes are removed, so inner quotes and = survive.
TEST(RegLine, ValidLines) {
  struct Row {
    const char* line;
    int type;
    const char* name;
    const char* text;
    uint32_t dword;
  } rows[] = {
      {"\"Count\" = dword:0000001F", REG_LINE_DWORD, "Count", "", 31},
      {"\"Count\"=dword:0000001f", REG_LINE_DWORD, "Count", "", 31},
      {"Count = DWORD: \"1f\" ", REG_LINE_DWORD, "Count", "", 31},
      {"\"Big\" = dword:123456789", REG_LINE_DWORD, "Big", "", 0x23456789u},
      {"\"Odd\" = dword:1x2", REG_LINE_DWORD, "Odd", "", 0x102},
      {"\"Empty\" = dword:", REG_LINE_DWORD, "Empty", "", 0},
      {"\"Dest_Dir\" = \"C:\\Program Files\\Corvane\"", REG_LINE_STRING, "Dest_Dir", "C:\\Program Files\\Corvane", 0},
      {"\t\"Name\"\t=\t\"\"\t", REG_LINE_STRING, "Name", "", 0},
      {"\"Eq\" = \"a=b\"", REG_LINE_STRING, "Eq", "a=b", 0},
      {"\"Inner\" = \"say \"hi\"\"", REG_LINE_STRING, "Inner", "say \"hi\"", 0},
      {"\"Blob\" = hex:", REG_LINE_BINARY, "Blob", "", 0},
      {"\"Blob\" = HEX:01,02", REG_LINE_BINARY, "Blob", "", 0},
      {"=\"default\"", REG_LINE_STRING, "", "default", 0},
  };
  for (const Row& r : rows) {
    // out is not initialized, so expecting empty text and a zero dword on rows of other types
    // shows that the parser sets every field itself.
    REG_LINE out;
    ASSERT_EQ(0u, ParseRegLine(r.line, &out)) << r.line;
    EXPECT_EQ(r.type, out.type) << r.line;
    EXPECT_STREQ(r.name, out.name) << r.line;
    EXPECT_STREQ(r.text, out.text) << r.line;
    EXPECT_EQ(r.dword, out.dword) << r.line;
  }
}

// Each row is rejected for its own reason: a missing =, an unquoted or unclosed string, an
// unsupported type such as multi_sz or hex(2), a space before the type's colon, control bytes, or
// a type word that only begins or extends dword or hex.
TEST(RegLine, MalformedLinesAre13) {
  const char* rows[] = {
      "\"NoEquals\"",
      "\"Unquoted\" = text",
      "\"Half\" = \"open",
      "\"Quote\" = \"",
      "\"Type\" = multi_sz:a",
      "\"Type\" = hex(2):41,00",
      "\"Spaced\" = dword :1",
      "",
      "garbage \x01\xff",
      "\"Prefix\" = dw:1",   // a prefix of a type name is no type
      "\"Prefix\" = he:",
      "\"NoType\" = :1",
      "\"Longer\" = dwords:1",
  };
  for (const char* line : rows) {
    REG_LINE out;
    // The 0xcc fill shows that a failure resets type to 0 and name to an empty string instead of
    // leaving old bytes.
    memset(&out, 0xcc, sizeof out);
    EXPECT_EQ(13u, ParseRegLine(line, &out)) << line;
    EXPECT_EQ(0, out.type) << line;
    EXPECT_STREQ("", out.name) << line;
  }
  EXPECT_EQ(13u, ParseRegLine(nullptr, nullptr));
}

// A name may hold 259 characters and a text 4095. One more character makes the whole line fail
// with 13 instead of being cut.
TEST(RegLine, LimitsOfTheFields) {
  REG_LINE out;
  std::string name259(259, 'n');
  EXPECT_EQ(0u, ParseRegLine(("\"" + name259 + "\" = dword:1").c_str(), &out));
  EXPECT_EQ(name259, out.name);
  EXPECT_EQ(13u, ParseRegLine(("\"" + name259 + "x\" = dword:1").c_str(), &out));
  std::string text4095(4095, 't');
  EXPECT_EQ(0u, ParseRegLine(("\"n\" = \"" + text4095 + "\"").c_str(), &out));
  EXPECT_EQ(text4095, out.text);
  EXPECT_EQ(13u, ParseRegLine(("\"n\" = \"" + text4095 + "t\"").c_str(), &out));
}

// FormatRegDword writes eight lowercase hex digits, and name and value joined by " = " parse back
// to 31.
TEST(RegLine, FormatsRoundTrip) {
  char name[300], data[64];
  FormatRegName(name, sizeof name, "Count");
  FormatRegDword(data, sizeof data, 31);
  EXPECT_STREQ("\"Count\"", name);
  EXPECT_STREQ("dword:0000001f", data);
  REG_LINE out;
  ASSERT_EQ(0u, ParseRegLine((std::string(name) + " = " + data).c_str(), &out));
  EXPECT_EQ(31u, out.dword);
  FormatRegString(data, sizeof data, "x y");
  EXPECT_STREQ("\"x y\"", data);
  FormatRegBinary(data, sizeof data);
  EXPECT_STREQ("hex:", data);
}

// A root counts only when the whole first component equals a root name, in any case, and path then
// starts after its backslash. Near misses such as HKEY_USER fall back to LOCAL_MACHINE, with path
// set to the whole header.
TEST(RegSection, Roots) {
  struct Row {
    const char* section;
    int root;
    const char* path;
  } rows[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Corvane", REG_ROOT_LOCAL_MACHINE, "Software\\Corvane"},
      {"hkey_current_user\\Software", REG_ROOT_CURRENT_USER, "Software"},
      {"HKEY_CLASSES_ROOT\\.txt", REG_ROOT_CLASSES_ROOT, ".txt"},
      {"HKEY_CURRENT_CONFIG\\System", REG_ROOT_CURRENT_CONFIG, "System"},
      {"HKEY_PERFORMANCE_DATA\\x", REG_ROOT_PERFORMANCE_DATA, "x"},
      {"HKEY_DYN_DATA\\x", REG_ROOT_DYN_DATA, "x"},
      {"HKEY_USERS\\.DEFAULT\\Software", REG_ROOT_USERS, ".DEFAULT\\Software"},
      {"Software\\Corvane", REG_ROOT_LOCAL_MACHINE, "Software\\Corvane"},
      {"HKEY_LOCAL_MACHINEX\\Software", REG_ROOT_LOCAL_MACHINE, "HKEY_LOCAL_MACHINEX\\Software"},
      {"HKEY_CURRENT_USER", REG_ROOT_CURRENT_USER, ""},
      {"HKEY_USER\\x", REG_ROOT_LOCAL_MACHINE, "HKEY_USER\\x"},  // a prefix of a root name is no root
      {"HKEY_\\x", REG_ROOT_LOCAL_MACHINE, "HKEY_\\x"},
      {"\\x", REG_ROOT_LOCAL_MACHINE, "\\x"},
  };
  for (const Row& r : rows) {
    const char* path = nullptr;
    EXPECT_EQ(r.root, SplitRegSection(r.section, &path)) << r.section;
    EXPECT_STREQ(r.path, path) << r.section;
  }
  EXPECT_STREQ("HKEY_LOCAL_MACHINE", RegRootName(REG_ROOT_LOCAL_MACHINE));
  EXPECT_STREQ("HKEY_USERS", RegRootName(REG_ROOT_USERS));
  EXPECT_EQ(nullptr, RegRootName(REG_ROOT_NONE));
  EXPECT_EQ(nullptr, RegRootName(99));
}

// Rows from INT_MIN up to INT_MAX check that each index outside the table gives null and that each
// name inside it parses back to its own index.
TEST(RegSection, EveryRootIndexAndPastTheEnd) {
  struct Row {
    int root;
    const char* name;
  } rows[] = {
      {INT_MIN, nullptr},
      {-1, nullptr},
      {REG_ROOT_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
      {REG_ROOT_CURRENT_USER, "HKEY_CURRENT_USER"},
      {REG_ROOT_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
      {REG_ROOT_USERS, "HKEY_USERS"},
      {REG_ROOT_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
      {REG_ROOT_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
      {REG_ROOT_DYN_DATA, "HKEY_DYN_DATA"},
      {REG_ROOT_DYN_DATA + 1, nullptr},
      {REG_ROOT_DYN_DATA + 2, nullptr},
      {INT_MAX, nullptr},
  };
  for (const Row& r : rows) {
    const char* name = RegRootName(r.root);
    if (!r.name) {
      EXPECT_EQ(nullptr, name) << r.root;
      continue;
    }
    EXPECT_STREQ(r.name, name) << r.root;
    // Each name chooses its own root again, as the file's section names do.
    std::string section = std::string(r.name) + "\\Key";
    const char* path = nullptr;
    EXPECT_EQ(r.root, SplitRegSection(section.c_str(), &path)) << r.name;
    EXPECT_STREQ("Key", path) << r.name;
  }
}

}  // namespace

namespace {

// An = inside a quoted value stays in text, and an empty value is rejected with 13.
TEST(RegLine, EntriesFromKeyAndValue) {
  REG_LINE out;
  EXPECT_EQ(0u, ParseRegEntry("\"Count\"", "dword:0000001F", &out));
  EXPECT_EQ(31u, out.dword);
  EXPECT_STREQ("Count", out.name);
  EXPECT_EQ(0u, ParseRegEntry("\"Name\"", "\"a = b\"", &out));
  EXPECT_STREQ("a = b", out.text);
  EXPECT_EQ(13u, ParseRegEntry("\"Bare\"", "", &out)) << "a key without value has no =";
  EXPECT_EQ(13u, ParseRegEntry(nullptr, nullptr, &out));
}

}  // namespace
