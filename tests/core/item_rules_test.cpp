/*
 * Tests item_rules, which turns profile words, parameter lines and driver names into install
 * choices: install types and selection, switch rewriting in parameter strings, share names, model
 * tokens, joined parameter lines, built-in folder lists and the search order built from them,
 * recorded paths and the default printer. Most helpers return new strings, while
 * ModifyPrinterParameters and ModifyScanUninstParam change the string they are given.
 */
#include "core/item_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace item_rules;

// A list of entries as the profile reader hands them over: each terminated, the list ended by an empty one.
std::string Entries(std::initializer_list<const char*> lines) {
  std::string list;
  for (const char* l : lines) {
    list += l;
    list.push_back('\0');
  }
  // This extra terminator is the empty entry that ends the list.
  list.push_back('\0');
  return list;
}

// Words match without case and with blanks trimmed; DEVCHK gives -2, and any unknown, empty or
// null word gives 0 like NO.
TEST(ItemRules, InstallTypeWords) {
  struct Case {
    const char* word;
    int type;
  } cases[] = {{"NO", 0},      {"ALL", 1},       {"chk", 2},     {"UNCHK", 3}, {" GrayChk\t", 4},
               {"DEVCHK", -2}, {"", 0},          {"CHECKED", 0}, {"ALLX", 0},  {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(InstallTypeFromWord(c.word), c.type) << (c.word ? c.word : "(null)");
  // Probe results 0, 1 and 2 map to types 3, 2 and 0.
  EXPECT_EQ(InstallTypeFromDeviceProbe(0), 3) << "no device id";
  EXPECT_EQ(InstallTypeFromDeviceProbe(1), 2) << "match";
  EXPECT_EQ(InstallTypeFromDeviceProbe(2), 0) << "another device";
}

// The rows fix which install type is selected under each setup type; types 0 and 3 are never
// offered.
TEST(ItemRules, SelectionWithoutAPage) {
  struct Case {
    int type, setupType;
    bool selected, offered;
  } cases[] = {{0, 1, false, false}, {1, 1, true, true},   {1, 0, true, true},   {1, 2, false, true},
               {1, 3, false, true},  {2, 3, true, true},   {3, 1, false, false}, {4, 2, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(TypeSelects(c.type, c.setupType), c.selected) << c.type << "/" << c.setupType;
    EXPECT_EQ(TypeOffered(c.type), c.offered) << c.type;
  }
}

// The old switch and its argument are cut out up to the next blank or slash, the blanks around
// them stay, and the new one is appended: "/S /I 3 /X" with index 5 gives "/S  /X" plus " /I 5".
// Index -1 works on /O with the trimmed name quoted; an empty name changes nothing.
TEST(ItemRules, ParameterSwitches) {
  struct Case {
    const char* name;
    const char* params;
    int index;
    const char* printer;
    const char* expected;
  } cases[] = {
      {"index replaces /I and its argument", "/S /I 3 /X", 5, "", "/S  /X /I 5"},
      {"index -1 adds /O with the quoted name", "/S /I 3 /X", -1, "Office Printer", "/S /I 3 /X /O \"Office Printer\""},
      {"name trimmed of blanks and quotes", "/S", -1, " \"Office\" ", "/S /O \"Office\""},
      {"no name: unchanged", "/S /O \"old\"", -1, " \"\" ", "/S /O \"old\""},
      {"old /O replaced", "/O \"Old\" /Q", -1, "New", " /Q /O \"New\""},
      {"lower-case switch found", "/s /i 3", 7, "", "/s  /I 7"},
      {"longer switch starting with /I", "/INF=x.inf /Q", 0, "", " /Q /I 0"},
      {"last switch: the rest goes", "/Q /I 2", 4, "", "/Q  /I 4"},
      {"no switch: appended", "/Q", 1, "", "/Q /I 1"},
      {"empty text", "", 2, "", " /I 2"},
      {"switches without blanks keep nothing of the old one", "/I3/X", 5, "", "/X /I 5"},
  };
  for (const Case& c : cases) {
    std::string p = c.params;
    ModifyPrinterParameters(&p, c.index, c.printer);
    EXPECT_EQ(p, c.expected) << c.name;
  }
  std::string scan = "/Q /U \"Old\" /Z";
  // /U is swapped for the quoted model the same way; an empty text or a model of only blanks and
  // quotes returns false.
  EXPECT_TRUE(ModifyScanUninstParam(&scan, "CV Scanner"));
  EXPECT_EQ(scan, "/Q  /Z /U \"CV Scanner\"");
  std::string empty;
  EXPECT_FALSE(ModifyScanUninstParam(&empty, "CV Scanner")) << "nothing is changed without a text";
  EXPECT_TRUE(empty.empty());
  std::string noModel = "/Q";
  EXPECT_FALSE(ModifyScanUninstParam(&noModel, " \" "));
  EXPECT_EQ(noModel, "/Q");
  EXPECT_EQ(PortParameters("/S /P\"LPT1:\" /X", "IP_10.0.0.1"), "/S  /X /P\"IP_10.0.0.1\"");
  EXPECT_EQ(PortParameters("/S", "USB001"), "/S /P\"USB001\"");
}

TEST(ItemRules, ParametersNeverPassALongText) {
  // " /I 123456" adds 10 characters to kLongText - 3, so the result is cut to kLongText - 1.
  std::string p(kLongText - 3, 'a');
  ModifyPrinterParameters(&p, 123456, "");
  EXPECT_EQ(p.size(), kLongText - 1);
  std::string q(kLongText - 1, 'b');
  EXPECT_EQ(PortParameters(q, "LPT1:").size(), kLongText - 1);
}

// The rows fix share names for models with and without a PCL 6 or PS ending and for mixed-case or
// empty manufacturers; a long result is cut to kPathText - 1 characters.
TEST(ItemRules, ShareNames) {
  struct Case {
    const char* driver;
    const char* mfg;
    const char* share;
  } cases[] = {
      {"Corvane QX-120 Series", "CORVANE", "QX120"},
      {"Corvane QX-120 Series PCL 6", "CORVANE", "120PCL6"},
      {"Corvane QX-120 Series PS", "Corvane", "120PS"},
      {"corvane Vertex 5 Series", "Corvane", "V5"},
      {"Corvane OfficeDeck 300 PCL 6", "Corvane", "300PCL6"},
      {"Corvane OfficeDeck 300", "Corvane", "OD300"},
      {"Corvane QX_A-9 PS", "Corvane", "9PS"},
      {"X PCL 6", "", "6"},
      {"PCL 6", "", "PCL6"},
      {"Other Brand Z-1", "", "OTHERBRANDZ1"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveShareName(c.driver, c.mfg), c.share) << c.driver;
  EXPECT_EQ(DeriveShareName(std::string(400, '1') + " PCL 6", "").size(), kPathText - 1);
}

// Every %MODEL% and every %s take the model name, while other percent signs, %% included, stay.
TEST(ItemRules, ModelNameInTexts) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Install the %MODEL% driver", "Install the CV-9 driver"},
      {"No percent sign", "No percent sign"},
      {"Driver for %s", "Driver for CV-9"},
      {"%MODEL% and %MODEL% again", "CV-9 and CV-9 again"},
      {"%s: %MODEL%", "CV-9: CV-9"},
      {"%s driver for %s", "CV-9 driver for CV-9"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceModelToken(c.text, "CV-9"), c.expected) << c.text;
}

// Keys match without case, blanks and tabs around key and value are trimmed, values of one key are
// joined by one blank, and empty values, other keys and lines without = are skipped.
TEST(ItemRules, ParameterLinesJoin) {
  std::string list = Entries({"INST_PARAM = /a", "DISPLAY_NAME = x", "inst_param = /b", "INST_PARAM =   ",
                              "UNINST_PARAM = /u", "ab=cdefghij", "REINST_PARAM\t=\t/r 1 ", "INST_PARAM"});
  ParameterFields f = JoinParameterLines(list.data(), list.size());
  EXPECT_EQ(f.inst, "/a /b");
  EXPECT_EQ(f.uninst, "/u");
  EXPECT_EQ(f.reinst, "/r 1");
  EXPECT_EQ(f.cutInst + f.cutUninst + f.cutReinst, 0);

  // Fewer than 12 characters: skipped even with a valid name (the raw line of a file read without blanks).
  std::string shortLines = Entries({"INST_PARAM=", "INST_PARAM=a", "UNINST_PARAM"});
  f = JoinParameterLines(shortLines.data(), shortLines.size());
  EXPECT_EQ(f.inst, "a") << "12 characters is enough";
  EXPECT_EQ(f.uninst, "");

  // A join that would pass 16383 characters keeps the lines before the one that does not fit.
  std::string big(9000, 'x');
  std::string l1 = "INST_PARAM = " + big, l2 = "INST_PARAM = " + big, l3 = "INST_PARAM = /c";
  std::string longList = Entries({l1.c_str(), l2.c_str(), l3.c_str(), "UNINST_PARAM = /u"});
  f = JoinParameterLines(longList.data(), longList.size());
  EXPECT_EQ(f.inst, big);
  EXPECT_EQ(f.cutInst, 2) << "the second value and every later one";
  EXPECT_EQ(f.uninst, "/u");

  // An exact fit: 16383 characters.
  std::string a(8191, 'a'), b(8191, 'b');
  std::string la = "INST_PARAM = " + a, lb = "INST_PARAM = " + b;
  std::string fit = Entries({la.c_str(), lb.c_str()});
  f = JoinParameterLines(fit.data(), fit.size());
  EXPECT_EQ(f.inst.size(), kLongText - 1);
  EXPECT_EQ(f.cutInst, 0);

  // A list without its final terminator is read only up to the size given.
  std::string open = "INST_PARAM = /z";
  // Without its terminators the list is read only up to the given size.
  f = JoinParameterLines(open.data(), open.size());
  EXPECT_EQ(f.inst, "/z");
}

// Each code gives a fixed list, 64-bit a separate one, and an empty list where none exists; the
// loop checks every name for codes 0 to 24 is under 32 characters.
TEST(ItemRules, BuiltInDirectoryLists) {
  using V = std::vector<std::string>;
  EXPECT_EQ(BuiltInDirectories(4, false), (V{"WIN98ME", "WIN9X", "WIN95"}));
  EXPECT_EQ(BuiltInDirectories(7, false), (V{"WIN98ME", "WIN9X", "WIN98"}));
  EXPECT_EQ(BuiltInDirectories(9, false), (V{"WIN98ME", "WIN9X", "WINME"}));
  EXPECT_EQ(BuiltInDirectories(12, false), (V{"WINNT", "WINNT40"}));
  EXPECT_EQ(BuiltInDirectories(13, false).back(), "WIN2000");
  EXPECT_TRUE(BuiltInDirectories(13, true).empty()) << "no 64-bit list for Windows 2000";
  EXPECT_EQ(BuiltInDirectories(16, true), (V{"WinXP_VISTA_64", "WINXP_64", "WinXP_VISTA", "WINXP"}));
  EXPECT_EQ(BuiltInDirectories(14, false).back(), "WINXP");
  EXPECT_EQ(BuiltInDirectories(18, true), (V{"WinXP_VISTA_64", "VISTA_64", "VISTA"}));
  EXPECT_EQ(BuiltInDirectories(19, false), (V{"VISTA", "WinXP_2000_VISTA_32", "WinXP_2000_VISTA"}));
  EXPECT_TRUE(BuiltInDirectories(11, false).empty());
  EXPECT_TRUE(BuiltInDirectories(7, true).empty());
  for (int code = 0; code < 25; ++code)
    for (bool b : {false, true})
      for (const std::string& n : BuiltInDirectories(code, b)) EXPECT_LT(n.size(), 32u);
}

// The non-empty names come first, then the language and English, then each name with the language,
// each with English, the language with each name and English with each name; a language equal to
// English in any case is used once.
TEST(ItemRules, SearchOrderTables) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    V names;
    const char* language;
    V order;
  } cases[] = {
      {"no language: only the list", {"A", "", "B"}, "", {"A", "B"}},
      {"language French",
       {"A", "B"},
       "French",
       {"A", "B", "French", "English", "A\\French", "B\\French", "A\\English", "B\\English", "French\\A",
        "French\\B", "English\\A", "English\\B"}},
      {"English never twice", {"A", "B"}, "english", {"A", "B", "english", "A\\english", "B\\english", "english\\A", "english\\B"}},
      {"no names", {}, "French", {"French", "English"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchOrder(c.names, c.language), c.order) << c.name;

  // 64-bit Vista: the names of the OS define's _DIR section come before the built-in names.
  V names = {"Custom64"};
  for (const std::string& n : BuiltInDirectories(18, true)) names.push_back(n);
  V order = SearchOrder(names, "");
  EXPECT_EQ(order, (V{"Custom64", "WinXP_VISTA_64", "VISTA_64", "VISTA"}));
}

TEST(ItemRules, RecordedPathsAndDirectories) {
  // Paths are upper-cased, and the source folder becomes $SRC_DIR$ only as a whole leading folder,
  // compared without case, with or without its trailing backslash.
  EXPECT_EQ(RecordedPath("C:\\Cd\\Drivers\\x.inf", "c:\\cd"), "$SRC_DIR$\\DRIVERS\\X.INF");
  EXPECT_EQ(RecordedPath("C:\\Cd2\\x.inf", "C:\\Cd"), "C:\\CD2\\X.INF") << "only at a folder boundary";
  EXPECT_EQ(RecordedPath("D:\\other\\x.inf", "C:\\Cd"), "D:\\OTHER\\X.INF");
  EXPECT_EQ(RecordedPath("C:\\Cd\\x.inf", "C:\\Cd\\"), "$SRC_DIR$\\X.INF");
  EXPECT_EQ(DirectoryOf("C:\\a\\b\\x.inf"), "C:\\a\\b");
  EXPECT_EQ(DirectoryOf("x.inf"), "");
  EXPECT_TRUE(IsInfFile("C:\\a\\b.INF"));
  EXPECT_TRUE(IsInfFile("a.b.inf"));
  EXPECT_FALSE(IsInfFile("a.info"));
  EXPECT_FALSE(IsInfFile("inf"));
  EXPECT_FALSE(IsInfFile("a.inf.txt"));
  // $SRC_DIR$ becomes $DEST_INST_DIR$, and a leading source folder in each ;-separated part
  // becomes the destination, the rest keeping its case.
  EXPECT_EQ(ConvertToDestination("$SRC_DIR$\\Drivers", "C:\\Cd", "C:\\P\\Install"), "$DEST_INST_DIR$\\Drivers");
  EXPECT_EQ(ConvertToDestination("c:\\CD\\Drivers;C:\\Cd", "C:\\Cd", "C:\\P\\Install"),
            "C:\\P\\Install\\Drivers;C:\\P\\Install");
  EXPECT_EQ(ConvertToDestination("C:\\Cd2\\x", "C:\\Cd", "C:\\P"), "C:\\Cd2\\x");
}

// The walk takes the first name that does not end in PS without also holding PCL 6, and gives -1
// when a printer marked default comes first or none qualifies.
TEST(ItemRules, DefaultPrinterChoice) {
  struct Case {
    const char* name;
    std::vector<PrinterChoice> printers;
    int chosen;
  } cases[] = {
      {"PS, PCL 6, plain: the PCL 6 one", {{"CV PS", false}, {"CV PCL 6", false}, {"CV", false}}, 1},
      {"plain first", {{"CV", false}, {"CV PCL 6", false}}, 0},
      {"only PS: none", {{"CV PS", false}, {"CV Series PS", false}}, -1},
      {"a given default ends the walk", {{"CV PS", false}, {"CV 2", true}, {"CV PCL 6", false}}, -1},
      {"a default after the choice does not matter", {{"CV pcl 6", false}, {"CV", true}}, 0},
      {"PS with PCL 6 in the name", {{"CV PCL 6 PS", false}}, 0},
      {"empty", {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseDefaultPrinter(c.printers), c.chosen) << c.name;
  EXPECT_TRUE(IsTaloDriver("Corvane CV pcl XL"));
  EXPECT_FALSE(IsTaloDriver("Corvane CVPCL"));
}

TEST(ItemRules, ShortcutsAndLanguages) {
  EXPECT_EQ(ShortcutStartIn("\"C:\\Program Files\\Cv\\tool.exe\" "), "C:\\Program Files\\Cv");
  EXPECT_EQ(ShortcutStartIn("tool.exe"), "");
  EXPECT_EQ(ShortcutStartIn(""), "");
  // Each language id is followed by its primary-language part, the low ten bits: 0x0C0C gives
  // 0x000C and 0x0407 gives 0x0007.
  EXPECT_EQ(ItemLanguageKeys(0x0C0C, 0x0407), (std::vector<unsigned>{0x0C0C, 0x000C, 0x0407, 0x0007}));
}

}  // namespace
