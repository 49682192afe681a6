// The environment as setup.exe builds it at start-up: a test host copied into a scratch CD folder with its
// data, configure, command and string files, run under Wine (optionally reporting another Windows version),
// and checked through what it built, the log it wrote and the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scratch_cd.h"
#include "test_registry.h"
#include "test_support.h"

using testing_support::DeleteRegTree;
using testing_support::DeleteRegValue;
using testing_support::Is64BitWindows;
using testing_support::RegKeyExists;
using testing_support::RegText;
using testing_support::SetRegDword;
using testing_support::SetRegString;

namespace {

const char* kMfg = "CvEnvTest";
// These are the keys built from MFG and PROGRAM_NAME in kBaseData, as
// Software\<MFG>\<PROGRAM_NAME>\Installing and \Installed.
const char* kInstalling = "Software\\CvEnvTest\\Env Test Program\\Installing";
const char* kInstalled = "Software\\CvEnvTest\\Env Test Program\\Installed";

// %MODEL% is defined in STRINGS, so MDL expands to CV-9. PROGRAM_LANG_INFO lists English, French
// and German as the supported languages, and the language cases depend on that list.
const char* kBaseData =
    "[VERSION]\r\nVERSION = 2.5\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvEnvTest\r\nMDL = %MODEL%\r\nVIDPID = VID_1111&PID_2222\r\n"
    "PROGRAM_NAME = Env Test Program\r\n"
    "[STRINGS]\r\n%MODEL% = \"CV-9\"\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n0x000C = French\r\n0x0007 = German\r\n";

// A scratch CD with the environment host.
class Cd : public testing_support::ScratchCd {
 public:
  // Every CD is given the host, the name of its dump file and kBaseData.
  explicit Cd(const char* tag) : ScratchCd(tag, "envhost.exe", "envdump.txt", kBaseData) {}
};

class Environment : public ::testing::Test {
 protected:
  // SetUp and TearDown both remove the whole manufacturer tree. LangCode, Dest_Dir and the
  // Installing values from one test, or from an interrupted run, cannot then reach another test.
  void SetUp() override { DeleteRegTree(HKEY_LOCAL_MACHINE, std::string("Software\\") + kMfg); }
  void TearDown() override { DeleteRegTree(HKEY_LOCAL_MACHINE, std::string("Software\\") + kMfg); }
};

TEST_F(Environment, StartsFromTheSampleLikeCd) {
  Cd cd("env_ok");
  auto env = cd.Run();
  ASSERT_EQ(env["init"], "1") << cd.Log();
  EXPECT_EQ(env["source"], cd.Path());
  EXPECT_EQ(env["exe"], "Setup.exe");
  EXPECT_EQ(env["data"], cd.Path() + "\\Setup.dat");
  EXPECT_EQ(env["config"], cd.Path() + "\\data\\cvinst.cvi");
  EXPECT_EQ(env["command"], cd.Path() + "\\data\\cvinst.cmd");
  EXPECT_EQ(env["string"], cd.Path() + "\\data\\String\\Lang_EN.str");
  EXPECT_EQ(env["stringName"], "Lang_EN.str");
  EXPECT_EQ(env["settings"], cd.Path() + "\\Config.ini");
  EXPECT_EQ(env["version"], "2.5");
  EXPECT_EQ(env["mdl"], "CV-9") << "product data is expanded";
  EXPECT_EQ(env["installing"], kInstalling);
  EXPECT_EQ(env["installed"], kInstalled);
  EXPECT_EQ(env["uninstallInfo"], "Software\\CvEnvTest\\Env Test Program\\UninstallInfo");
  EXPECT_EQ(env["wow64"], Is64BitWindows() ? "1" : "0");
  // Only a substring is checked, because the default folder's prefix depends on the prefix's
  // program-files folder.
  EXPECT_NE(env["dest"].find("\\CvEnvTest\\Env Test Program"), std::string::npos) << env["dest"];
  EXPECT_EQ(env["installDir"], env["dest"] + "\\Install");
  EXPECT_EQ(env["port"], "LPT1:");
  // The dump of the environment, in order, exactly as written.
  const char* lines[] = {" m_cstrDataFile file name is [", " Configure file Name is [", " String file Name is [",
                         " Source Directroy = ", " Destination Directroy = ", " Inf Directroy = ",
                         " Language Abbreviation = EN\n", " Original Language Abbreviation = EN\n",
                         " OS Directroy = ", " OS String = ", " System Directroy = ", " Windows Directroy = ",
                         " Language ID = 0x0009\n", " Program files directory = ",
                         " Current Installing registry root key = Software\\CvEnvTest",
                         " Temporary directory = "};
  // at moves to the start of each match, so every expected line must appear at or after the one
  // before it.
  size_t at = 0;
  for (const char* l : lines) {
    size_t found = cd.Log().find(l, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << l << "\n" << cd.Log();
    at = found;
  }
  // Start-up records the language under the installing key.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "LangAbbr"), "EN");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "STR_FILE"), env["string"]);
}

TEST_F(Environment, LoadsTheExternalModulesNamedInTheDataFile) {
  Cd cd("env_modules");
  // The default installer DLL is present, but UTILITY_DLL names a file that is absent. Two
  // failures are logged for it: the path does not resolve, and the load fails with the absolute
  // path.
  cd.BinFile("data\\Cvrun.dll", "Cvrun.dll");
  cd.Data("[INSTALLER_FILE_INFO]\r\nUTILITY_DLL = .\\data\\missing.dll\r\n");
  auto env = cd.Run();
  ASSERT_EQ(env["init"], "1") << cd.Log();
  EXPECT_FALSE(cd.Logged("Load installer DLL fail")) << "the default .\\data\\Cvrun.dll is there";
  EXPECT_TRUE(cd.Logged("missing.dll) file does not exist."));
  EXPECT_TRUE(cd.Logged("Load Utility DLL fail (" + cd.Path() + "\\data\\missing.dll)")) << cd.Log();
  // Loading comes before the environment is written to the log.
  EXPECT_LT(cd.Log().find("Load Utility DLL fail"), cd.Log().find(" m_cstrDataFile file name is"));
}

TEST_F(Environment, StartUpFailsWithTheSpecifiedLine) {
  struct Case {
    const char* name;
    const char* remove;       // file removed from the CD
    const char* data;         // extra data-file text
    const char* line;         // expected log line
    const char* file;         // the file the failure names for the person (relative to the CD)
  } cases[] = {
      {"no data file", "", "", "Initialize Profiles fail!!", "Setup.dat"},
      {"no configure file", "data\\cvinst.cvi", "", "Initialize Profiles fail!!", "data\\cvinst.cvi"},
      {"no command file", "data\\cvinst.cmd", "", "Initialize Profiles fail!!", "data\\cvinst.cmd"},
      {"no string file", "data\\String\\Lang_EN.str", "", "Initialize Profiles fail!!", "data\\String\\Lang_EN.str"},
      {"configured file missing", "", "[INSTALLER_FILE_INFO]\r\nCOMMAND_FILE = .\\none.cmd\r\n",
       "none.cmd) file does not exist.", "none.cmd"},
  };
  for (const Case& c : cases) {
    Cd cd("env_fail");
    // The data-file case has no file to Remove, so it uses NoDataFile instead.
    if (!strcmp(c.name, "no data file")) cd.NoDataFile();
    if (*c.remove) cd.Remove(c.remove);
    cd.Data(c.data);
    auto env = cd.Run();
    EXPECT_EQ(env["init"], "0") << c.name;
    EXPECT_TRUE(cd.Logged(c.line)) << c.name << "\n" << cd.Log();
    EXPECT_TRUE(cd.Logged("Initialize Profiles fail!!")) << c.name;
    // What the person is told names the file and the system's reason.
    EXPECT_EQ(env["failure"].rfind(cd.Path() + "\\" + c.file, 0), 0u) << c.name << ": " << env["failure"];
    // The message must run more than a few characters past the path, which requires the system's
    // reason to follow the file name.
    EXPECT_GT(env["failure"].size(), cd.Path().size() + strlen(c.file) + 4) << c.name << ": " << env["failure"];
  }
}

TEST_F(Environment, DamagedValuesAreLoggedAndNotUsedAsNames) {
  struct Case {
    const char* name;
    const char* data;   // replaces the data file's PROGRAM_INFO (and adds sections)
    const char* init;
    const char* line;   // expected log text
  } cases[] = {
      {"undefined definition in the manufacturer",
       "[PROGRAM_INFO]\r\nMFG = %NO_SUCH_MFG%\r\nMDL = CV-9\r\nVIDPID = V\r\nPROGRAM_NAME = Env Test Program\r\n", "0",
       "holds %NO_SUCH_MFG%, which does not expand (undefined or defined by itself): no registry key is made of it"},
      {"undefined variable in the destination",
       "[PROGRAM_INFO]\r\nMFG = CvEnvTest\r\nMDL = CV-9\r\nVIDPID = V\r\nPROGRAM_NAME = Env Test Program\r\n"
       "DESTINATION_DIR = $NO_SUCH_DIR$\\Corvane\r\n", "1",
       "DESTINATION_DIR ($NO_SUCH_DIR$\\Corvane) holds $NO_SUCH_DIR$, which does not expand (undefined or defined by itself): the default folder is used"},
      {"string-file pattern with formats",
       "[PROGRAM_INFO]\r\nMFG = CvEnvTest\r\nMDL = CV-9\r\nVIDPID = V\r\nPROGRAM_NAME = Env Test Program\r\n"
       "[INSTALLER_FILE_INFO]\r\nSTRING_FILE_FORMAT = .\\data\\String\\Lang_%s%n%s.str\r\n", "0",
       "STRING_FILE_FORMAT (.\\data\\String\\Lang_%s%n%s.str) of"},
  };
  for (const Case& c : cases) {
    Cd cd("env_damaged");
    cd.NoDataFile();
    // Setup.dat is replaced whole, and PROGRAM_LANG_INFO is appended so that the language still
    // resolves to English.
    cd.File("Setup.dat", std::string(c.data) + "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n");
    auto env = cd.Run();
    EXPECT_EQ(env["init"], c.init) << c.name << "\n" << cd.Log();
    EXPECT_TRUE(cd.Logged(c.line)) << c.name << "\n" << cd.Log();
    // A destination that does not expand must not replace the default, which still holds the
    // manufacturer and program name.
    if (env["init"] == "1") {
      EXPECT_NE(env["dest"].find("\\CvEnvTest\\Env Test Program"), std::string::npos) << env["dest"];
    }
  }
  // Checked after all cases: the unexpanded manufacturer never became a registry key.
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\%NO_SUCH_MFG%"));
}

TEST_F(Environment, MissingProductDataIsFatalUnlessMainOnly) {
  for (bool mainOnly : {false, true}) {
    Cd cd("env_product");
    // A data file without PROGRAM_INFO.
    cd.NoDataFile();
    // The data file has no PROGRAM_INFO. With MAIN_ONLY = 1 the start survives that; without it
    // the start fails.
    cd.File("Setup.dat", std::string("[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n") +
                             (mainOnly ? "[OPTION]\r\nMAIN_ONLY = 1\r\n" : ""));
    auto env = cd.Run();
    EXPECT_EQ(env["init"], mainOnly ? "1" : "0") << mainOnly;
    EXPECT_EQ(cd.Logged("Initialize Model Variable fail!!"), !mainOnly) << cd.Log();
    EXPECT_EQ(cd.Logged("JUST MAIN option is ON"), mainOnly);
  }
}

TEST_F(Environment, OptionsFromTheBestVariantThenThePlainSection) {
  Cd cd("env_options");
  // OPTION.W7.EN is the best variant for OS W7 and language EN. Values it lacks come from the
  // plain OPTION section, and OPTION.W7 is not read. That is why USB_ONLY ends up 0 and not 1.
  cd.Data(
      "[OS_DEFINE]\r\n0X00020601 = W7\r\n0X00020601.64 = W7\r\n"
      "[OPTION.W7.EN]\r\nNETWORK = 1\r\nSHOW_INST_ERROR = 1\r\nCOMMUNITY_SIZE = 0\r\n"
      "[OPTION.W7]\r\nUSB_ONLY = 1\r\n"
      "[OPTION]\r\nUSB_ONLY = 0\r\nWIRELESS = 0x1\r\nPRECREATE_DLG = 0\r\nTALO = 0\r\nMAINTENANCE_ON = 0\r\n"
      "[ALTITUDE_LANG]\r\nX = 1\r\n");
  // Wine reports Windows 7, so the 0X00020601 keys, with or without .64, map to W7 in either
  // prefix.
  auto env = cd.Run({}, "win7");
  ASSERT_EQ(env["init"], "1") << cd.Log();
  ASSERT_EQ(env["os"], "W7");
  EXPECT_EQ(env["network"], "1") << "from OPTION.W7.EN";
  EXPECT_EQ(env["usbOnly"], "0") << "OPTION.W7 is not the best variant; the plain section answers";
  EXPECT_EQ(env["wireless"], "1") << "hexadecimal value from the plain section";
  EXPECT_EQ(env["deviceInstall"], "1") << "absent: unchanged default";
  EXPECT_EQ(env["precreate"], "0");
  EXPECT_EQ(env["talo"], "0");
  EXPECT_EQ(env["taloPresent"], "1");
  EXPECT_EQ(env["maintenance"], "0");
  EXPECT_EQ(env["altitude"], "1") << "ALTITUDE_LANG exists";
  // A COMMUNITY_SIZE of 0 counts as unset, so the default of 14 stays.
  EXPECT_EQ(env["community"], "14") << "0 leaves the default";
  for (const char* line : {"NETWORK Option is ON", "USB ONLY Option is OFF", "WIRELESS Option is ON",
                           "INSTALL DEVICE Option is ON", "SHOW INSTALL ERROR Option is ON",
                           "PRECREATE DIALOG option is OFF", "TALO option is OFF", "MAINTENANCE Option is OFF",
                           "RIGHT ALIGN Option is OFF", "Community Name size = 14"}) {
    EXPECT_TRUE(cd.Logged(line)) << line;
  }
  EXPECT_FALSE(cd.Logged("Get Option fail"));
}

TEST_F(Environment, NoOptionSectionLogsAndKeepsDefaults) {
  Cd cd("env_nooption");
  auto env = cd.Run();
  ASSERT_EQ(env["init"], "1");
  EXPECT_TRUE(cd.Logged("Get Option fail"));
  // With no OPTION section, maintenance and precreate default to on, altitude to off and the
  // community size to 14.
  EXPECT_EQ(env["maintenance"], "1");
  EXPECT_EQ(env["precreate"], "1");
  EXPECT_EQ(env["altitude"], "0");
  EXPECT_EQ(env["community"], "14");
}

TEST_F(Environment, LanguageOfTheLastInstallThroughCountryMappingAndSupport) {
  struct Case {
    const char* name;
    DWORD langCode;
    const char* data;
    const char* lang, *abbr, *orgLang, *orgAbbr;
  } cases[] = {
      {"country falls to supported primary", 0x0C0C, "", "0x000C", "FN", "0x000C", "FN"},
      {"unsupported becomes English", 0x0411, "", "0x0009", "EN", "0x0009", "EN"},
      {"country mapping", 0x0C0C, "[COUNTRY_LANG_CODE]\r\n0X0C0C = 0x0407\r\n", "0x0007", "GR", "0x000C", "FN"},
      {"abbreviation from LANGUAGE_ABBR", 0x040C, "[LANGUAGE_ABBR]\r\n0X000C = FR\r\n", "0x000C", "FR", "0x000C",
       "FR"},
  };
  for (const Case& c : cases) {
    // Written before each case and overwritten by the next. TearDown runs only after the whole
    // loop.
    ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, kInstalled, "LangCode", c.langCode));
    Cd cd("env_lang");
    cd.Data(c.data);
    auto env = cd.Run();
    ASSERT_EQ(env["init"], "1") << c.name << cd.Log();
    EXPECT_EQ(env["lang"], c.lang) << c.name;
    EXPECT_EQ(env["langAbbr"], c.abbr) << c.name;
    EXPECT_EQ(env["orgLang"], c.orgLang) << c.name;
    EXPECT_EQ(env["orgAbbr"], c.orgAbbr) << c.name;
    char line[128];
    // The log shows the id with an upper-case X, so "0x0007" is expected as "0X0007".
    snprintf(line, sizeof line, "Set Language : Language ID\t\t= 0X%04lX", strtoul(c.lang, nullptr, 16));
    EXPECT_TRUE(cd.Logged(line)) << c.name << " " << line;
  }
}

TEST_F(Environment, LanguageFilesPreferTheirOwnVariantsAndFallBackToEnglish) {
  ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, kInstalled, "LangCode", 0x040C));
  {
    Cd cd("env_langfiles");
    cd.File("data\\String\\Lang_FN.str", "[MESSAGES]\r\nHELLO = Bonjour\r\n");
    cd.File("data\\fn.cvi", "[DIALOGS]\r\nDIALOGS = NORMAL.B\r\n");
    // CONFIGURE_FILE.FN is the configure file chosen for French, and Lang_FN.str is found through
    // the file-name pattern.
    cd.Data("[INSTALLER_FILE_INFO]\r\nCONFIGURE_FILE.FN = .\\data\\fn.cvi\r\n");
    auto env = cd.Run();
    ASSERT_EQ(env["init"], "1") << cd.Log();
    EXPECT_EQ(env["stringName"], "Lang_FN.str");
    EXPECT_EQ(env["config"], cd.Path() + "\\data\\fn.cvi");
    EXPECT_TRUE(cd.Logged("Set Language : String file\t\t= Lang_FN.str"));
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "LangAbbr"), "FN");
  }
  {
    // Without Lang_FN.str the language stays FN, but the string file falls back to English.
    Cd cd("env_langfallback");  // no Lang_FN.str
    auto env = cd.Run();
    ASSERT_EQ(env["init"], "1") << cd.Log();
    EXPECT_EQ(env["langAbbr"], "FN");
    EXPECT_EQ(env["stringName"], "Lang_EN.str");
  }
}

TEST_F(Environment, LanguageChosenByTheUserReloadsTheFiles) {
  Cd cd("env_userlang");
  cd.File("data\\String\\Lang_GR.str", "[MESSAGES]\r\nHELLO = Hallo\r\n");
  // SetLanguage with fromUser reloads the string file and records the new language and string file
  // under the Installing key.
  auto env = cd.Run({"lang=0x0407"});
  ASSERT_EQ(env["init"], "1") << cd.Log();
  EXPECT_EQ(env["langAbbr"], "GR");
  EXPECT_EQ(env["stringName"], "Lang_GR.str");
  ASSERT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "LangCode"), "#7");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "STR_FILE"), env["string"]);
}

TEST_F(Environment, OsDefineForTheVersionWineReports) {
  const char* defines =
      "[OS_DEFINE]\r\n0X00020501 = XP\r\n0X00020502.64.PRO = XP64\r\n0X00020600 = VISTA\r\n"
      "0X00020600.64 = VISTA64\r\n0X00020601 = W7\r\n0X00020601.64 = W764\r\n"
      "[OS_DIR]\r\nW764 = Win7x64\r\n";
  bool wow = Is64BitWindows();
  struct Case {
    const char* version;
    const char* os32, *os64;
  } cases[] = {{"winxp", "XP", "XP64"}, {"vista", "VISTA", "VISTA64"}, {"win7", "W7", "W764"}};
  for (const Case& c : cases) {
    Cd cd("env_os");
    cd.Data(defines);
    // 64-bit XP is reported as 5.2 by "winxp64".
    auto env = cd.Run({}, wow && !strcmp(c.version, "winxp") ? "winxp64" : c.version, "SetupOs");
    ASSERT_EQ(env["init"], "1") << cd.Log();
    EXPECT_EQ(env["os"], wow ? c.os64 : c.os32) << c.version;
    // OS_DIR names only W764, so every other OS string is its own directory.
    std::string expectedDir = env["os"] == "W764" ? "Win7x64" : env["os"];
    EXPECT_EQ(env["osDir"], expectedDir) << "OS_DIR value, else the OS string itself";
  }
}

TEST_F(Environment, OsDefineSearchesOlderVersions) {
  Cd cd("env_os_old");
  bool wow = Is64BitWindows();
  // Wine reports "win7" with product type 3 (server) in both prefixes, so the search tries .SER before the
  // bare key; the workstation (.PRO) order is covered by the OS-define rule tests on version records.
  cd.Data(wow ? "[OS_DEFINE]\r\n0X00020600.64.SER = VISTA64SER\r\n0X00020600 = VISTA\r\n"
              : "[OS_DEFINE]\r\n0X00020502 = W2003\r\n");
  // No key exists for 6.1, so the search goes down to older versions until one is defined.
  auto env = cd.Run({}, "win7", "SetupOld");
  ASSERT_EQ(env["init"], "1") << cd.Log();
  EXPECT_EQ(env["os"], wow ? "VISTA64SER" : "W2003") << cd.Log();
  EXPECT_TRUE(cd.Logged("OS Define not found, so installer finds Lastest Version OS Define"));
  EXPECT_TRUE(cd.Logged(wow ? "OS String was found ==> [VISTA64SER]" : "OS String was found ==> [W2003]"));
}

TEST_F(Environment, WindowsMeReportingWindows98UsesTheMeKey) {
  if (Is64BitWindows()) GTEST_SKIP() << "Windows 9x exists only in the 32-bit prefix";
  const char* cv = "Software\\Microsoft\\Windows\\CurrentVersion";
  // The old value is saved here and restored right after the run, before any assertion, so a
  // failing check cannot leave the registry changed.
  std::string old = RegText(HKEY_LOCAL_MACHINE, cv, "VersionNumber");
  ASSERT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, cv));
  // With this VersionNumber, a reported Windows 98 resolves to the WME key and not the W98 key.
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, cv, "VersionNumber", "4.90.3000"));
  Cd cd("env_me");
  cd.Data("[OS_DEFINE]\r\n0X0001040A = W98\r\n0X0001045A = WME\r\n");
  auto env = cd.Run({}, "win98", "SetupMe");
  if (old == "<no value>") DeleteRegValue(HKEY_LOCAL_MACHINE, cv, "VersionNumber");
  else SetRegString(HKEY_LOCAL_MACHINE, cv, "VersionNumber", old);
  ASSERT_EQ(env["init"], "1") << cd.Log();
  EXPECT_EQ(env["os"], "WME");
}

TEST_F(Environment, VariablesAndPaths) {
  Cd cd("env_vars");
  cd.File("data\\x.txt", "x");
  // SetUp removed any earlier install, so $BOOL_INSTALLED$ gives 0 and its negation gives 1. An
  // unknown variable such as $UNKNOWN$ stays as written.
  auto env = cd.Run({"expand=$SRC_DIR$|$LANG_ABBR$|$LCID$|$ORG_LCID$|$BOOL_INSTALLED$|$BOOL_!INSTALLED$|"
                     "$INSTALLER_EXE$|$PORT$|$STRING_FILE_NAME$|$VERSION$|$UNKNOWN$|$DEST_INST_DIR$",
                     "resolve=$SRC_DIR$\\data\\x.txt", "resolve=.\\data\\x.txt", "resolve=.\\data\\none.txt"});
  ASSERT_EQ(env["init"], "1") << cd.Log();
  EXPECT_EQ(env["expanded"], cd.Path() + "|EN|0009|0009|0|1|Setup.exe|LPT1:|Lang_EN.str|2.5|$UNKNOWN$|" +
                                 env["installDir"]);
  EXPECT_EQ(env["resolved"], cd.Path() + "\\data\\x.txt");
  EXPECT_TRUE(cd.Logged("none.txt) file does not exist."));
}

TEST_F(Environment, DefaultPortMustExist) {
  struct Case {
    const char* data;
    const char* port;
  } cases[] = {
      {"[PROGRAM_INFO]\r\nDEFAULT_PORT = COM2:\r\n", "COM2:"},
      {"[PROGRAM_INFO]\r\nDEFAULT_PORT = NOPE9:\r\n", "LPT1:"},
      {"[PROGRAM_INFO]\r\nDEFAULT_PORT = NOPE9:\r\n[OPTION]\r\nUSB_ONLY = 1\r\n", "FILE:"},
  };
  for (const Case& c : cases) {
    Cd cd("env_port");
    cd.Data(c.data);
    auto env = cd.Run();
    ASSERT_EQ(env["init"], "1") << cd.Log();
    EXPECT_EQ(env["port"], c.port) << c.data;
  }
}

TEST_F(Environment, DestinationFromTheLastInstallAndSetDestination) {
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir", "C:\\Old\\Place\\"));
  Cd cd("env_dest");
  // dest= replaces the Dest_Dir of the last install. Its trailing backslash is dropped, and the
  // result is recorded under the Installing key.
  auto env = cd.Run({"dest=C:\\New\\Place\\"});
  ASSERT_EQ(env["init"], "1") << cd.Log();
  EXPECT_EQ(env["dest"], "C:\\New\\Place");
  EXPECT_EQ(env["installDir"], "C:\\New\\Place\\Install");
  EXPECT_TRUE(cd.Logged("Set Destination ==> C:\\New\\Place"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Dest_Dir"), "C:\\New\\Place");
}

}  // namespace
