/*
 * Tests the history rules for recorded install items: the names and numbers of entries in the six
 * lists, the orders the lists are moved and removed in, and how file, registry and folder entries
 * are rewritten, split or judged protected. Wow64FileEntry reads the shared profile_text character
 * table, so one test swaps in two-byte lead bytes and restores the table by hand.
 */
#include "core/history_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/profile_text.h"
#include "core/reg_line.h"

using namespace history;

namespace {

TEST(HistoryRules, NamesOfTheSixLists) {
  const char* counts[] = {"NumOfFiles", "NumOfDirs", "NumOfKeys", "NumOfValues", "NumOfShortcuts", "NumOfDestDirs"};
  const char* entries[] = {"File7", "Dir7", "Key7", "Value7", "Shortcut7", "DestDir7"};
  // Kinds run from 0 to kKinds - 1; EntryName appends the decimal number to the list's base name.
  for (int k = 0; k < kKinds; ++k) {
    EXPECT_STREQ(counts[k], CountName(k));
    char name[32];
    memset(name, 0xcc, sizeof name);
    ASSERT_TRUE(EntryName(k, 7, name, sizeof name));
    EXPECT_STREQ(entries[k], name);
  }
  char name[32] = "x";
  // Out-of-range kinds give a null name and false, and EntryName then leaves an empty string.
  for (int bad : {-1, 6, 1000}) {
    EXPECT_FALSE(ValidKind(bad));
    EXPECT_EQ(nullptr, CountName(bad));
    EXPECT_FALSE(EntryName(bad, 0, name, sizeof name));
    EXPECT_STREQ("", name);
  }
  char big[32];
  EntryName(kShortcut, 4294967295u, big, sizeof big);
  EXPECT_STREQ("Shortcut4294967295", big);
  char small[6];
  EntryName(kDestDir, 12, small, sizeof small);
  EXPECT_STREQ("DestD", small) << "cut at the buffer, terminated";
}

// Names match without case; the number must be plain decimal with no leading zero but for 0
// itself, no sign or trailing text and at most 4294967295, and the prefix must be that of the
// given kind, so DestDir1 is no Dir entry.
TEST(HistoryRules, EntryNumbers) {
  struct Row {
    int kind;
    const char* name;
    bool ok;
    uint32_t n;
  } rows[] = {
      {kFile, "File0", true, 0},        {kFile, "file12", true, 12},       {kFile, "FILE4294967295", true, 4294967295u},
      {kFile, "File4294967296", false, 0}, {kFile, "File01", false, 0},          {kFile, "File", false, 0},
      {kFile, "File-1", false, 0},         {kFile, "File1x", false, 0},          {kFile, "Fil1", false, 0},
      {kDir, "DestDir1", false, 0},        {kDestDir, "destdir3", true, 3},   {kValue, "Value 1", false, 0},
      {kKey, "Keys1", false, 0},           {kShortcut, "Shortcut99", true, 99}, {7, "File1", false, 0},
  };
  for (const Row& r : rows) {
    // A sentinel, since n is compared only when parsing succeeds.
    uint32_t n = 0xdeadbeef;
    EXPECT_EQ(r.ok, ParseEntryName(r.kind, r.name, &n)) << r.name;
    if (r.ok) EXPECT_EQ(r.n, n) << r.name;
  }
  EXPECT_FALSE(ParseEntryName(kFile, nullptr, nullptr));
}

TEST(HistoryRules, OrdersOfMoveAndRemoval) {
  // The two orders differ only in Dir and DestDir, which change places.
  EXPECT_EQ((std::vector<int>(kMoveOrder, kMoveOrder + kKinds)),
            (std::vector<int>{kValue, kKey, kFile, kDir, kDestDir, kShortcut}));
  EXPECT_EQ((std::vector<int>(kUninstallOrder, kUninstallOrder + kKinds)),
            (std::vector<int>{kValue, kKey, kFile, kDestDir, kDir, kShortcut}));
}

// Each component that is exactly system32, in any case and followed by a backslash, becomes
// SYSWOW64 and the path is upper-cased in place; both words are 8 characters, so the length holds.
// A final component, or a name merely ending in system32, stays.
TEST(HistoryRules, Wow64FileEntries) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"C:\\Windows\\system32\\x.dll", "C:\\WINDOWS\\SYSWOW64\\X.DLL"},
      {"C:\\Windows\\System32\\drivers\\system32\\y.sys", "C:\\WINDOWS\\SYSWOW64\\DRIVERS\\SYSWOW64\\Y.SYS"},
      {"C:\\a\\system32\\system32\\b", "C:\\A\\SYSWOW64\\SYSWOW64\\B"},
      {"C:\\system32", "C:\\SYSTEM32"},
      {"C:\\mysystem32\\x", "C:\\MYSYSTEM32\\X"},
      {"", ""},
  };
  for (const Row& r : rows) {
    std::string s = r.in;
    Wow64FileEntry(&s[0]);
    EXPECT_EQ(r.out, s) << r.in;
  }
  // A backslash that is the second byte of a two-byte character does not open a match, and the two-byte
  // character is not upper-cased.
  profile_text::CharTable old = profile_text::Chars();
  profile_text::CharTable t = old;
  for (int c = 0x81; c <= 0x9F; ++c) t.lead[c] = true;
  profile_text::SetCharTable(t);
  // 0x95 and the backslash after it are one character, so no separator stands before system32 and
  // it is only upper-cased.
  std::string s = "c:\\\x95\\system32\\a";
  Wow64FileEntry(&s[0]);
  profile_text::SetCharTable(old);
  EXPECT_EQ("C:\\\x95\\SYSTEM32\\A", s);
  Wow64FileEntry(nullptr);
}

// The root must be a full HKEY_ name in any case and the key path non-empty; the part after the
// last backslash is the value name, empty after a trailing backslash. The key comes back as
// pointer and length, hence the std::string built from both.
TEST(HistoryRules, ValueEntries) {
  struct Row {
    const char* entry;
    bool ok;
    int root;
    const char* key;
    const char* value;
  } rows[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\V\\P\\Name", true, REG_ROOT_LOCAL_MACHINE, "Software\\V\\P", "Name"},
      {"hkey_current_user\\Software\\V\\", true, REG_ROOT_CURRENT_USER, "Software\\V", ""},
      {"HKEY_USERS\\.DEFAULT\\X\\Y", true, REG_ROOT_USERS, ".DEFAULT\\X", "Y"},
      {"HKEY_DYN_DATA\\K\\V", true, REG_ROOT_DYN_DATA, "K", "V"},
      {"HKEY_CLASSES_ROOT\\Name", false, REG_ROOT_NONE, "", ""},        // no key path: root and value name only
      {"HKEY_LOCAL_MACHINE\\\\Name", false, REG_ROOT_NONE, "", ""},     // empty key path
      {"HKLM\\Software\\Name", false, REG_ROOT_NONE, "", ""},           // not one of the seven names
      {"HKEY_LOCAL_MACHINEX\\Software\\N", false, REG_ROOT_NONE, "", ""},
      {"Name", false, REG_ROOT_NONE, "", ""},
      {"", false, REG_ROOT_NONE, "", ""},
  };
  for (const Row& r : rows) {
    RegEntry e;
    EXPECT_EQ(r.ok, SplitValueEntry(r.entry, &e)) << r.entry;
    if (!r.ok) continue;
    EXPECT_EQ(r.root, e.root) << r.entry;
    EXPECT_EQ(r.key, std::string(e.key, e.keyLength)) << r.entry;
    EXPECT_STREQ(r.value, e.value) << r.entry;
  }
  RegEntry e;
  EXPECT_FALSE(SplitValueEntry(nullptr, &e));
}

// An unrecognised root name is taken as HKEY_LOCAL_MACHINE with the rest as key; an empty key or
// no backslash fails.
TEST(HistoryRules, KeyEntries) {
  struct Row {
    const char* entry;
    bool ok;
    int root;
    const char* key;
  } rows[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\V", true, REG_ROOT_LOCAL_MACHINE, "Software\\V"},
      {"HKEY_CURRENT_CONFIG\\System\\X", true, REG_ROOT_CURRENT_CONFIG, "System\\X"},
      {"Elsewhere\\Software\\V", true, REG_ROOT_LOCAL_MACHINE, "Software\\V"},  // other names: HKLM
      {"HKEY_CURRENT_USER\\", false, REG_ROOT_NONE, ""},
      {"Software", false, REG_ROOT_NONE, ""},
      {"", false, REG_ROOT_NONE, ""},
  };
  for (const Row& r : rows) {
    RegEntry e;
    EXPECT_EQ(r.ok, SplitKeyEntry(r.entry, &e)) << r.entry;
    if (!r.ok) continue;
    EXPECT_EQ(r.root, e.root) << r.entry;
    EXPECT_EQ(r.key, std::string(e.key, e.keyLength)) << r.entry;
  }
}

TEST(HistoryRules, InfFiles) {
  // Only a final .inf extension counts, in any case.
  EXPECT_TRUE(IsInfFile("C:\\Windows\\inf\\oem12.inf"));
  EXPECT_TRUE(IsInfFile("C:\\X\\DRIVER.INF"));
  EXPECT_TRUE(IsInfFile("a.b.Inf"));
  EXPECT_FALSE(IsInfFile("C:\\x.inf\\driver"));
  EXPECT_FALSE(IsInfFile("C:\\x\\driver.inf2"));
  EXPECT_FALSE(IsInfFile("C:\\x\\inf"));
  EXPECT_FALSE(IsInfFile(""));
}

// A path is protected when it is a listed folder or an ancestor of one, compared without case or
// trailing backslash; drive roots, relative or drive-less rooted paths and bare UNC shares are
// protected too, while anything below a listed folder is not. The list also holds a null and an
// empty entry.
TEST(HistoryRules, ProtectedTrees) {
  const char* dirs[] = {"C:\\windows", "C:\\Program Files", "C:\\users\\me\\Desktop\\", nullptr, ""};
  const size_t n = sizeof dirs / sizeof dirs[0];
  struct Row {
    const char* path;
    bool protectedTree;
  } rows[] = {
      {"C:\\Program Files\\Vendor\\Product", false},
      {"C:\\Program Files\\Vendor", false},
      {"c:\\program files\\", true},
      {"C:\\PROGRAM FILES", true},
      {"C:\\Windows\\System32", false},  // below a protected folder: the product may own a folder there
      {"C:\\users\\me", true},            // above the desktop
      {"C:\\users\\me\\Desktop\\Tool", false},
      {"C:\\", true},
      {"C:", true},
      {"D:\\", true},
      {"relative\\dir", true},
      {"\\rooted", true},
      {"\\\\srv\\share", true},
      {"\\\\srv\\share\\", true},
      {"\\\\srv\\share\\dir", false},
      {"", true},
      {"C:\\Program", false},            // a prefix of a name is not a parent
  };
  for (const Row& r : rows) EXPECT_EQ(r.protectedTree, IsProtectedTree(r.path, dirs, n)) << r.path;
  // A null path counts as protected; with no list, a deep drive path is not.
  EXPECT_TRUE(IsProtectedTree(nullptr, dirs, n));
  EXPECT_FALSE(IsProtectedTree("C:\\a\\b", nullptr, 0));
}

}  // namespace
