// The application object: command line, start sections, install facts in the registry, single instance,
// silent and script runs, and the order of shutdown — through the real setup.exe and a host that runs the
// start-up steps one at a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "scratch_cd.h"
#include "test_registry.h"
#include "test_support.h"

using testing_support::DeleteRegTree;
using testing_support::Is64BitWindows;
using testing_support::RegText;
using testing_support::ScratchCd;
using testing_support::SetRegDword;

namespace {

// The run writes its install facts here (Setup_Type, MFG, OS_Ver and the rest) and the tests read
// them back. The path sits under kData's MFG and PROGRAM_NAME values, so this key and kInstalled
// must change together with those values.
const char* kInstalling = "Software\\CvAppTest\\App Test\\Installing";
// Tests write values here before a run to stand for a finished earlier install: a LangCode, a
// Dest_Dir, or an item's InstallNow.
const char* kInstalled = "Software\\CvAppTest\\App Test\\Installed";

// The product every test starts from. There are two languages so that /L0x0407 can choose German.
// Both OS_DEFINE codes name W7, which lets the "variant chosen" case pick INSTALL_START_INFO.W7.
const char* kData =
    "[PROGRAM_INFO]\r\nMFG = CvAppTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = App Test\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n0x0007 = German\r\n"
    "[OS_DEFINE]\r\n0X00020601 = W7\r\n0X00020601.64 = W7\r\n";

// Each test begins and ends with no CvAppTest tree in HKLM, so registry values left by one test
// cannot change how the next one chooses its start section.
class App : public ::testing::Test {
 protected:
  void SetUp() override { DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvAppTest"); }
  void TearDown() override { DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvAppTest"); }
};

// The configure file with the given start sections.
std::string Sections(std::initializer_list<const char*> names) {
  // Builds a configure file in which only the presence of each named section matters. For example,
  // {"INSTALL_START_INFO"} yields the DIALOGS header followed by "[INSTALL_START_INFO]" and a
  // single CT_OPEN_DLG command.
  std::string text = "[DIALOGS]\r\nDIALOGS = NORMAL.A\r\n";
  for (const char* n : names) text += std::string("[") + n + "]\r\nCMD_TYPE = CT_OPEN_DLG\r\n";
  return text;
}

// Each case is a command line, the start sections on the CD, the section SelectStartSection should
// choose, and the number it should return. The table shows the fallback order: a switch whose own
// section is missing falls through to reinstall, then uninstall, then install. The "nothing" case
// ends with an empty section and 0.
TEST_F(App, StartSectionChains) {
  struct Case {
    const char* name;
    const char* line;
    std::initializer_list<const char*> sections;
    const char* section;
    // The value SelectStartSection returns. The run also stores it as Setup_Type under
    // kInstalling, and stores nothing there when the value is 0.
    int final;
  } cases[] = {
      {"install", "", {"INSTALL_START_INFO", "UNINST_START_INFO"}, "INSTALL_START_INFO", 1},
      {"uninstall", "/U", {"INSTALL_START_INFO", "UNINST_START_INFO", "REINST_START_INFO"}, "UNINST_START_INFO", 2},
      {"uninstall falls to reinstall", "/U", {"INSTALL_START_INFO", "REINST_START_INFO"}, "REINST_START_INFO", 3},
      {"uninstall falls to local reinstall", "/U", {"INSTALL_START_INFO", "REINST_START_INFO_LOCAL"},
       "REINST_START_INFO_LOCAL", 4},
      {"uninstall falls to install", "-u", {"INSTALL_START_INFO"}, "INSTALL_START_INFO", 1},
      {"reinstall local", "/R", {"INSTALL_START_INFO", "REINST_START_INFO_LOCAL", "REINST_START_INFO"},
       "REINST_START_INFO_LOCAL", 5},
      {"reinstall", "/R", {"INSTALL_START_INFO", "REINST_START_INFO_CD", "REINST_START_INFO"},
       "REINST_START_INFO", 3},
      {"reinstall falls to uninstall", "/R", {"INSTALL_START_INFO", "UNINST_START_INFO"}, "UNINST_START_INFO", 2},
      {"delete all", "/D", {"INSTALL_START_INFO", "DELETEALL_START_INFO"}, "DELETEALL_START_INFO", 6},
      {"delete all falls to reinstall", "/D", {"INSTALL_START_INFO", "REINST_START_INFO", "UNINST_START_INFO"},
       "REINST_START_INFO", 3},
      {"delete all falls to uninstall", "/D", {"INSTALL_START_INFO", "UNINST_START_INFO"}, "UNINST_START_INFO", 2},
      {"variant chosen", "", {"INSTALL_START_INFO", "INSTALL_START_INFO.W7"}, "INSTALL_START_INFO.W7", 1},
      {"nothing", "/U", {"OTHER"}, "", 0},
  };
  // Each case gets a fresh CD. The fixture clears the registry only once per test, so the loop
  // clears it again at the end of every case.
  for (const Case& c : cases) {
    ScratchCd cd("app_select", "apphost.exe", "appdump.txt", kData);
    cd.File("data\\cvinst.cvi", Sections(c.sections));
    // The leading space is needed because the arguments are appended straight after the host's
    // path. The host takes "select" as its step and hands everything after it to ParseCommandLine.
    auto r = cd.RunLine(std::string(" select ") + c.line, "win7");
    ASSERT_EQ(r["init"], "1") << c.name << cd.Log();
    EXPECT_EQ(r["section"], c.section) << c.name;
    EXPECT_EQ(r["final"], std::to_string(c.final)) << c.name;
    // Both log lines are required even in the "nothing" case, which expects "Start Section is []"
    // and the exact raw parameter text.
    EXPECT_TRUE(cd.Logged(std::string("Start Section is [") + c.section + "]")) << c.name;
    EXPECT_TRUE(cd.Logged(std::string("Parameter : ") + c.line)) << c.name;
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Setup_Type"),
              c.final ? "#" + std::to_string(c.final) : "<no value>")
        << c.name;
    DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvAppTest");
  }
}

// In the first block TALO = 0 still selects the .TALO variant. In the second, a LangCode left
// under kInstalled is enough for the environment to report a previous install, and /R then returns
// 3.
TEST_F(App, TaloVariantAndPreviousInstall) {
  {
    ScratchCd cd("app_talo", "apphost.exe", "appdump.txt", std::string(kData) + "[OPTION]\r\nTALO = 0\r\n");
    cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO", "INSTALL_START_INFO.TALO"}));
    auto r = cd.RunLine(" select");
    EXPECT_EQ(r["section"], "INSTALL_START_INFO.TALO") << "the key's presence counts, not its value";
  }
  {
    // The second block's expectations depend on this write, so the test stops if it fails.
    ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, kInstalled, "LangCode", 9));
    ScratchCd cd("app_prev", "apphost.exe", "appdump.txt", kData);
    cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO", "REINST_START_INFO"}));
    auto r = cd.RunLine(" select /R");
    EXPECT_EQ(r["installed"], "1");
    EXPECT_EQ(r["final"], "3");
  }
}

// One command line carries every switch. /L0x0407 must yield the abbreviation GR, /P must set the
// port and log it, /A must keep only the text before the first hyphen, /S must set silent mode,
// and ParseCommandLine must still return 1.
TEST_F(App, CommandLineSwitches) {
  ScratchCd cd("app_switches", "apphost.exe", "appdump.txt", kData);
  cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO"}));
  // A string file for the German abbreviation is placed on the CD next to the language switch.
  cd.File("data\\String\\Lang_GR.str", "[MESSAGES]\r\nHELLO = Hallo\r\n");
  auto r = cd.RunLine(" select /L0x0407 /P COM2: /A C:\\Corvane\\App-Test /S");
  ASSERT_EQ(r["init"], "1") << cd.Log();
  EXPECT_EQ(r["lang"], "GR");
  EXPECT_EQ(r["port"], "COM2:");
  EXPECT_TRUE(cd.Logged("Set Port : COM2:"));
  EXPECT_EQ(r["dest"], "C:\\Corvane\\App") << "the hyphen cuts the folder";
  EXPECT_EQ(r["silent"], "1");
  EXPECT_EQ(r["mode"], "1");
}

// WriteInstallInfo(true) copies kData's identity fields and the run's defaults into kInstalling.
// With no /P, Printer_Port is expected to be LPT1:. OS_Ver is expected to be 5 on 64-bit Windows
// and 4 on 32-bit.
TEST_F(App, InstallFactsInTheRegistry) {
  ScratchCd cd("app_info", "apphost.exe", "appdump.txt", kData);
  auto r = cd.RunLine(" info", "win7");
  ASSERT_EQ(r["init"], "1") << cd.Log();
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "MFG"), "CvAppTest");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "MDL"), "CV-1");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "VIDPID"), "VID_1&PID_2");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Program_Name"), "App Test");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Printer_Port"), "LPT1:");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "LangCode"), "#9");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "LangAbbr"), "EN");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Win_Dir"), "C:\\windows");
  // Only the end of the path is checked, because the start of Dest_Dir comes from the machine's
  // program folder.
  EXPECT_NE(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Dest_Dir").find("CvAppTest\\App Test"), std::string::npos);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "OS_Ver"), Is64BitWindows() ? "#5" : "#4");
  // The older-system runs are made only on 32-bit Windows. Each one overwrites OS_Ver, which is
  // why the value is checked after each run.
  if (!Is64BitWindows()) {
    ScratchCd old("app_info98", "apphost.exe", "appdump.txt", kData);
    old.RunLine(" info", "win98", "Setup98");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "OS_Ver"), "#1") << "Windows 9x family";
    old.RunLine(" info", "nt40", "SetupNt");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "OS_Ver"), "#2") << "NT 4.0";
  }
}

// There is no command line here. SILENT and PORT come from Config.ini beside setup.exe, so the
// logged parameter is empty and the pre-installer still receives /P with Setup.dat and /S with the
// CD path.
TEST_F(App, ScriptRunFromTheSettingsFileEndsByItself) {
  ScratchCd cd("app_script", "setup.exe", "none.txt", kData);
  cd.File("Config.ini", "[INSTALL]\r\nSILENT = 1\r\nPORT = COM3:\r\n");
  cd.RunLine("");
  EXPECT_EQ(cd.ExitCode(), 0) << "a product without items installs its records";
  EXPECT_TRUE(cd.Logged("Parameter : ")) << cd.Log();
  EXPECT_TRUE(cd.Logged("Call Pre-Installer : Command ==> /P " + cd.Path() + "\\Setup.dat /S " + cd.Path()));
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_SET_INST_TYPE, Param1=SILENT_INST,")) << cd.Log();
  // A product without items goes on to write the (empty) item records; the port comes from the settings.
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_WRITE_ITEM_INFO")) << cd.Log();
  EXPECT_TRUE(cd.Logged("Set Port : COM3:")) << "PORT of the settings file";
  // The log ends with the shutdown line.
  std::string log = cd.Log();
  ASSERT_FALSE(log.empty());
  // Starting the search three characters before the end skips the final CRLF, so rfind lands on
  // the '[' that opens the last entry. Only that entry is searched for the shutdown line.
  std::string last = log.substr(log.rfind('[', log.size() - 3));
  EXPECT_NE(last.find("End of installation"), std::string::npos) << last;
}

TEST_F(App, SilentSwitchRunsWithoutWindowsAndEnds) {
  // An item list whose entry names no section: the item is left out with a line; no valid item is left,
  // so the run ends without installing and says so.
  ScratchCd cd("app_silent", "setup.exe", "none.txt", std::string(kData) + "[ITEM_INFO]\r\nITEM_0 = DRIVER\r\n");
  // Exit code 5 comes from the item check. The run still logs the silent command and the
  // pre-installer call before that check ends it.
  cd.RunLine(" /S");
  EXPECT_EQ(cd.ExitCode(), 5) << "no valid item";
  EXPECT_TRUE(cd.Logged("Parameter : /S")) << cd.Log();
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_SET_INST_TYPE, Param1=SILENT_INST,"));
  EXPECT_TRUE(cd.Logged("End of installation"));
  EXPECT_TRUE(cd.Logged("Call Pre-Installer : Command ==> /P "));
  EXPECT_TRUE(cd.Logged("[ITEM_0 = DRIVER] Item section is not in the data file"));
  EXPECT_TRUE(cd.Logged("There is no valid item!!!"));
  EXPECT_FALSE(cd.Logged("Initialize installed item information fail"));
}

// A product with one item whose installed state is its InstallNow under the installed key.
std::string ItemData(const char* options = "") {
  // Options are placed before ITEM_INFO, for example an [OPTION] section. Callers write a small
  // "MZ" file at data\tool.exe so that TOOL counts as an available item.
  return std::string(kData) + options + "[ITEM_INFO]\r\nTOOL\r\n[TOOL]\r\nDISPLAY_NAME = Tool\r\n" +
         "INST_CMD = $SRC_DIR$\\data\\tool.exe\r\nREINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n"
         "DEFAULT_INST_TYPE = CHK\r\n";
}

// What an install leaves for the next start: the language, the destination and the item installed.
void RecordInstall() {
  // InstallNow = 2 under Items\TOOL makes IsthereInstalledItem report true, as the anyInstalled
  // checks of the next test expect.
  SetRegDword(HKEY_LOCAL_MACHINE, kInstalled, "LangCode", 9);
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir", "C:\\Program Files\\CvAppTest");
  SetRegDword(HKEY_LOCAL_MACHINE, std::string(kInstalled) + "\\Items\\TOOL", "InstallNow", 2);
}

// After a recorded install, a start with no switch chooses REINST_START_INFO and returns 3, or
// UNINST_START_INFO if the reinstall section is missing. MAINTENANCE_ON = 0 and NETWORK = 1 keep
// the choice on install, and /U still selects uninstall.
TEST_F(App, SecondStartAfterAnInstallChoosesByItsChain) {
  struct Case {
    const char* name;
    const char* options;
    const char* line;
    std::initializer_list<const char*> sections;
    bool installed;
    const char* section;
    int final;
  } cases[] = {
      {"first start", "", "", {"INSTALL_START_INFO", "REINST_START_INFO"}, false, "INSTALL_START_INFO", 1},
      {"after an install: maintenance", "", "", {"INSTALL_START_INFO", "REINST_START_INFO", "UNINST_START_INFO"},
       true, "REINST_START_INFO", 3},
      {"no reinstall section: uninstall", "", "", {"INSTALL_START_INFO", "UNINST_START_INFO"}, true,
       "UNINST_START_INFO", 2},
      {"uninstall switch", "", "/U", {"INSTALL_START_INFO", "REINST_START_INFO", "UNINST_START_INFO"}, true,
       "UNINST_START_INFO", 2},
      {"maintenance off", "[OPTION]\r\nMAINTENANCE_ON = 0\r\n", "", {"INSTALL_START_INFO", "REINST_START_INFO"},
       true, "INSTALL_START_INFO", 1},
      {"network products stay in install", "[OPTION]\r\nNETWORK = 1\r\n", "",
       {"INSTALL_START_INFO", "REINST_START_INFO"}, true, "INSTALL_START_INFO", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The registry is written before the run starts, because the host reads it while it loads the
    // items.
    if (c.installed) RecordInstall();
    ScratchCd cd("app_second", "apphost.exe", "appdump.txt", ItemData(c.options));
    cd.File("data\\tool.exe", "MZ");
    cd.File("data\\cvinst.cvi", Sections(c.sections));
    auto r = cd.RunLine(std::string(" items ") + c.line);
    ASSERT_EQ(r["init"], "1") << cd.Log();
    EXPECT_EQ(r["loaded"], "1");
    EXPECT_EQ(r["count"], "1");
    EXPECT_EQ(r["anyInstalled"], c.installed ? "1" : "0");
    EXPECT_EQ(r["section"], c.section);
    EXPECT_EQ(r["final"], std::to_string(c.final));
    // The previous install is looked for in install and reinstall runs only.
    EXPECT_EQ(r["installed"], c.installed && std::string(c.line) != "/U" ? "1" : "0") << "the environment's flag";
    EXPECT_TRUE(cd.Logged("======= [TOOL] Item Information =========")) << cd.Log();
    // Cleared on every pass so that the uninstalled "first start" case cannot see an earlier
    // case's records.
    DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvAppTest");
  }
}

TEST_F(App, ItemsFeedTheResultListsAndTheEndOfAnUninstall) {
  // ItemData's ITEM_INFO lists TOOL, and a second ITEM_INFO lists OTHER. A count of 2 means both
  // lists are read. TOOL is CHK and OTHER is UNCHK, so only "Tool|" reaches the result list.
  ScratchCd cd("app_results", "apphost.exe", "appdump.txt",
               ItemData() + "[OTHER]\r\nDISPLAY_NAME = Other\r\nINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n"
                            "DEFAULT_INST_TYPE = UNCHK\r\n[ITEM_INFO]\r\nOTHER\r\n");
  cd.File("data\\tool.exe", "MZ");
  cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO"}));
  auto r = cd.RunLine(" items");
  ASSERT_EQ(r["count"], "2") << cd.Log();
  EXPECT_EQ(r["resultList"], "Tool|") << "the selected items' display names";

  // The end command of an uninstall runs only when no installed item remains.
  cd.File("data\\cvinst.cmd", "[UNINST_END_CMD]\r\nCT_SET_INST_TYPE = ENDED\r\n");
  cd.RunLine(" end");
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_COMMAND, Param1=UNINST_END_CMD")) << cd.Log();
  RecordInstall();
  cd.RunLine(" end");
  EXPECT_FALSE(cd.Logged("Call Command : Type = CT_COMMAND, Param1=UNINST_END_CMD")) << "the tool remains installed";
}

// The PRN item's INF declares the Printer class, and so does an item type with an installer. The
// .TALO variant is chosen in both passes. Without a TALO key the run also logs that it turned TALO
// on, and with TALO = 0 it does not.
TEST_F(App, TaloStartSectionFromAnItemsDriver) {
  std::string inf =
      "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n[Manufacturer]\r\nCorvane\r\n"
      "[Corvane]\r\n\"Corvane CVA PCL XL\" = A\r\n";
  std::string data = std::string(kData) +
                     "[ITEM_INFO]\r\nPRN\r\n[PRN]\r\nINF_FILE = $SRC_DIR$\\data\\cva.inf\r\nCOMP_CLASS = Printer\r\n"
                     "[ITEM_TYPE_INFO]\r\nTYPE.P\r\n[TYPE.P]\r\nCLASS = Printer\r\nINSTALLER = $SRC_DIR$\\data\\tool.exe\r\n";
  for (const char* option : {"", "[OPTION]\r\nTALO = 0\r\n"}) {
    ScratchCd cd("app_talo_item", "apphost.exe", "appdump.txt", data + option);
    cd.File("data\\tool.exe", "MZ");
    cd.File("data\\cva.inf", inf);
    cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO", "INSTALL_START_INFO.TALO"}));
    auto r = cd.RunLine(" items");
    ASSERT_EQ(r["count"], "1") << cd.Log();
    EXPECT_EQ(r["section"], "INSTALL_START_INFO.TALO") << option;
    // option[0] == 0 is true only for the empty option string, which is the pass without a TALO
    // key.
    EXPECT_EQ(cd.Logged("TALO Option is ON"), option[0] == 0) << "turned on by the driver only without the key";
  }
}

// Both printer items install silently and the installer module fails for each, so the run ends
// with 6 and leaves no Dest_Dir key. CVA is always made the default first. CVB follows only when
// Config.ini's DEFAULT names it, and an unknown name logs "no printer item" instead.
TEST_F(App, ScriptInstallChoosesTheDefaultPrinter) {
  std::string inf =
      "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n[Manufacturer]\r\nCorvane\r\n"
      "[Corvane]\r\n\"Corvane CVA\" = A\r\n\"Corvane CVB\" = B\r\n";
  std::string data = std::string(kData) +
                     "[ITEM_INFO]\r\nA\r\nB\r\n"
                     "[A]\r\nINF_FILE = $SRC_DIR$\\data\\cv.inf\r\nCOMP_CLASS = Printer\r\nDRIVER_NAME = Corvane CVA\r\n"
                     "SILENT_INST = ALL\r\n"
                     "[B]\r\nINF_FILE = $SRC_DIR$\\data\\cv.inf\r\nCOMP_CLASS = Printer\r\nDRIVER_NAME = Corvane CVB\r\n"
                     "SILENT_INST = ALL\r\n"
                     "[ITEM_TYPE_INFO]\r\nTYPE.P\r\n[TYPE.P]\r\nCLASS = Printer\r\nINSTALLER = $SRC_DIR$\\data\\tool.exe\r\n";
  // The lower-case name is expected to match CVB, so the DEFAULT lookup must ignore case. CVZ
  // matches no item.
  for (const char* name : {"corvane cvb", "Corvane CVZ"}) {
    SCOPED_TRACE(name);
    ScratchCd cd("app_script_default", "setup.exe", "none.txt", data);
    cd.File("data\\tool.exe", "MZ");
    cd.File("data\\cv.inf", inf);
    cd.File("Config.ini", std::string("[INSTALL]\r\nSILENT = 1\r\nDEFAULT = ") + name + "\r\n");
    cd.RunLine("");
    EXPECT_TRUE(cd.Logged("Corvane CVA driver was set as default printer")) << "the set's own choice first" << cd.Log();
    bool known = std::string(name) == "corvane cvb";
    EXPECT_EQ(cd.Logged("Corvane CVB driver was set as default printer"), known) << cd.Log();
    EXPECT_EQ(cd.Logged(std::string("Script install: no printer item [") + name + "]"), !known);
    // Both items go to the installer module (there is none here: each fails, and nothing stays behind).
    EXPECT_TRUE(cd.Logged("Installation/ReInstallation/Uninstallation ==> Fail")) << cd.Log();
    EXPECT_EQ(cd.ExitCode(), 6);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Dest_Dir"), "<no key>");
  }
}

// The only item's INST_CMD names a file that is not on the CD. The item is reported as
// unavailable, no item is left, and the run never reaches "Start installation", yet it still logs
// the shutdown line.
TEST_F(App, NoValidItemEndsTheStart) {
  ScratchCd cd("app_novalid", "setup.exe", "none.txt",
               std::string(kData) + "[OPTION]\r\nDEVICE_INSTALL = 0\r\n[ITEM_INFO]\r\nGONE\r\n"
                                    "[GONE]\r\nINST_CMD = $SRC_DIR$\\data\\missing.exe\r\n");
  cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO"}));
  cd.RunLine("");
  EXPECT_TRUE(cd.Logged("[GONE] Item is not available!!!!")) << cd.Log();
  EXPECT_TRUE(cd.Logged("There is no valid item!!!")) << cd.Log();
  EXPECT_FALSE(cd.Logged("Start installation"));
  EXPECT_TRUE(cd.Logged("End of installation"));
}

TEST_F(App, SilentRunsEndWithTheCodeOfTheirFirstFailure) {
  struct Case {
    const char* name;
    const char* line;
    int code;
  } cases[] = {
      {"no data file", " /S", 1},
      {"product data without a registry key name", " /S", 1},
      {"another instance runs", " /S", 2},
      {"delete-all is not a silent run", " /D /S", 10},
  };
  // Each case's setup is chosen by comparing its name with strcmp, so renaming a case silently
  // drops its setup.
  for (const Case& c : cases) {
    ScratchCd cd("app_exit", "setup.exe", "none.txt", kData);
    HANDLE mutex = nullptr;
    if (!strcmp(c.name, "no data file")) cd.NoDataFile();
    if (!strcmp(c.name, "product data without a registry key name")) {
      cd.NoDataFile();
      // Setup.dat takes the place of the usual data file. Its MFG is an undefined variable and it
      // has no PROGRAM_NAME, and the run is expected to end with the same code as when no data
      // file exists.
      cd.File("Setup.dat", "[PROGRAM_INFO]\r\nMFG = %NOT_DEFINED%\r\nMDL = M\r\nVIDPID = V\r\n");
    }
    // The mutex name is PROGRAM_NAME followed by " Installer Program". This process owns it for
    // the whole run, which is enough for setup.exe to end with 2. It is closed right afterwards.
    if (!strcmp(c.name, "another instance runs")) mutex = CreateMutexA(nullptr, TRUE, "App Test Installer Program");
    cd.RunLine(c.line);
    if (mutex) CloseHandle(mutex);
    EXPECT_EQ(cd.ExitCode(), c.code) << c.name << "\n" << cd.Log();
    EXPECT_TRUE(cd.Logged("End of installation")) << c.name;
  }
}

// The minimum requirement of a first install: an unsupported system ends the run with code 4; in a silent
// run its message goes to the log instead of a message box.
TEST_F(App, MinimumRequirementEndsAFirstInstallOnAnUnsupportedSystem) {
  // Every entry maps to WTEST, so whenever the running system matches any of these codes it is
  // named WTEST, and UNSUPPORTED_OS can refer to it.
  const std::string os =
      "[OS_DEFINE]\r\n0X00020A00 = WTEST\r\n0X00020A00.64 = WTEST\r\n0X00020601 = WTEST\r\n0X00020601.64 = WTEST\r\n"
      "0X00020501 = WTEST\r\n0X00020502.64.PRO = WTEST\r\n0X00020600 = WTEST\r\n0X00020600.64 = WTEST\r\n";
  const std::string identity =
      "[PROGRAM_INFO]\r\nMFG = CvAppTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = App Test\r\n"
      "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n";
  {
    ScratchCd cd("app_req", "setup.exe", "none.txt",
                 identity + os + "[SYSTEM_REQUIREMENT]\r\nUNSUPPORTED_OS = W95 , \"WTEST\"\r\n");
    cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO"}));
    cd.RunLine(" /S");
    EXPECT_EQ(cd.ExitCode(), 4) << cd.Log();
    EXPECT_TRUE(cd.Logged("Requirement message: This Windows Version is not supported.")) << cd.Log();
    EXPECT_TRUE(cd.Logged("This system could not satisfy the installer Minimum Requirement!")) << cd.Log();
  }
  {
    // WTEST is not listed here and only one unit of free space is asked for, so the run must end
    // with something other than 4 and log nothing about the minimum requirement.
    ScratchCd cd("app_req_ok", "setup.exe", "none.txt",
                 identity + os + "[SYSTEM_REQUIREMENT]\r\nUNSUPPORTED_OS = W95, WME\r\nFREE_SPACE = 1\r\n");
    cd.File("data\\cvinst.cvi", Sections({"INSTALL_START_INFO"}));
    cd.RunLine(" /S");
    EXPECT_NE(cd.ExitCode(), 4) << cd.Log();
    EXPECT_FALSE(cd.Logged("Minimum Requirement!")) << cd.Log();
  }
}

// Setup.exe finds the mutex owned but no window to go with it. It logs that it ends, runs no
// command at all, and still writes the shutdown line.
TEST_F(App, AnotherInstanceWithoutItsWindowEndsTheRun) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "App Test Installer Program");
  ScratchCd cd("app_instance", "setup.exe", "none.txt", kData);
  cd.RunLine(" /S");
  CloseHandle(mutex);
  EXPECT_TRUE(cd.Logged("There is a previous running instance of this application, so it is terminated."))
      << cd.Log();
  EXPECT_FALSE(cd.Logged("Call Command"));
  EXPECT_TRUE(cd.Logged("End of installation"));
}

}  // namespace
