// The command engine under Wine: the line split and the registry-line split as tables in this process, the
// engine's use of its host with a recording host here, and everything else through the real engine in a
// host program (cmdhost.exe) copied into a scratch CD as Setup.exe, with a stand-in wizard window, the probe
// modules, a helper program to start and message boxes clicked by this test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/cmd_operator.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "log/log.h"
#include "scratch_cd.h"
#include "test_registry.h"
#include "test_support.h"

using testing_support::DeleteRegTree;
using testing_support::ReadFileBytes;
using testing_support::RegKeyExists;
using testing_support::RegText;
using testing_support::ScratchCd;
using testing_support::SetRegDword;
using testing_support::SetRegString;

namespace {

// Root of everything the tests write; SetUp and TearDown delete it in both hives so that no keys
// of an earlier test are left.
const char* kVendorKey = "Software\\CvCmdTest";
// The installing key of the runs, whose path matches the MFG and PROGRAM_NAME values of kCmdData.
const char* kInstalling = "Software\\CvCmdTest\\Cmd Test Program\\Installing";
const char* kInstalled = "Software\\CvCmdTest\\Cmd Test Program\\Installed";
// Wine's per-application settings key for the host's program name, Setup.exe.
const char* kAppDefaults = "Software\\Wine\\AppDefaults\\Setup.exe";

// The next search starts one character after the last match, so overlapping matches count too:
// Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Program data of every scratch CD. PROGRAM_NAME is the caption expected on message boxes, and
// MFG, MDL and VIDPID are the values the module probes record, e.g. CvCmdTestCV-1 from MFG
// followed by MDL.
const char* kCmdData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvCmdTest\r\nMDL = CV-1\r\nVIDPID = VID_1234&PID_5678\r\n"
    "PROGRAM_NAME = Cmd Test Program\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n0x0007 = German\r\n"
    "[INSTALLER_FILE_INFO]\r\nCVOPEN_EXE = .\\cmdtool.exe\r\n";

// The command host's scratch CD: the host as Setup.exe started in the CD, the helper program beside it, the
// probe modules in data\ (the resource module beside the program) and the script the host runs; what the
// host did comes back as the lines of cmdout.txt.
class CmdCd {
 public:
  // Each CD starts with an empty DLG_COMMON configuration, a command file whose one section does
  // nothing, copies of the four probe modules, the helper program and empty probe control; tests
  // replace what they need before Run.
  explicit CmdCd(const char* tag) : cd_(tag, "cmdhost.exe", "cmdout.txt", kCmdData) {
    cd_.File("data\\cvinst.cvi", "[DLG_COMMON]\r\n");
    cd_.File("data\\cvinst.cmd", "[NOTHING]\r\n");
    for (const char* m : {"Cvrun.dll", "Cvutil.dll", "Cvdiag.dll", "CVres.dll"}) Module(m, m);
    cd_.BinFile("cmdtool.exe", "cmdtool.exe");
    cd_.Probes("");
    cd_.StartInCd();
  }
  void Data(const std::string& more) { cd_.Data(more); }
  void Config(const std::string& text) { cd_.File("data\\cvinst.cvi", text); }
  void Commands(const std::string& text) { cd_.File("data\\cvinst.cmd", text); }
  void File(const std::string& name, const std::string& text) { cd_.File(name, text); }
  // The module file "to" (in data\, or ".\CVres.dll" beside the program) is a copy of "from" of the build.
  void Module(const std::string& to, const std::string& from) {
    // Only CVres.dll goes beside the program; every other module name is placed under data\.
    cd_.BinFile(to == "CVres.dll" ? to : "data\\" + to, from);
  }
  void Control(const std::string& text) { cd_.Probes(text); }
  // Windows version Wine reports to the host (AppDefaults of Setup.exe), e.g. "nt40"; empty: the prefix's.
  void Version(const std::string& version) { version_ = version; }

  // Runs the script; driver (when given) runs here while the host runs, with its process id.
  void Run(const std::vector<std::string>& script, const std::function<void(DWORD)>& driver = nullptr) {
    std::string text;
    // Script lines are joined with CRLF into cmdscript.txt, the script the host runs.
    for (const auto& l : script) text += l + "\r\n";
    cd_.File("cmdscript.txt", text);
    // The driver is installed before Run so that it can act while the host runs, e.g. click a
    // message box the host is waiting on.
    cd_.WhileRunning(driver);
    cd_.Run({}, version_);
  }

  const std::vector<std::string>& Out() const { return cd_.OutputLines(); }
  std::string OutText() const {
    std::string t;
    for (const auto& l : Out()) t += l + "\n";
    return t;
  }
  bool Has(const std::string& line) const {
    // Whole-line equality: a line with anything after the text does not match.
    for (const auto& l : Out())
      if (l == line) return true;
    return false;
  }
  // Lines of the output that start with prefix, in order.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> r;
    // rfind(prefix, 0) can only match at position 0, so this is a starts-with test.
    for (const auto& l : Out())
      if (l.rfind(prefix, 0) == 0) r.push_back(l);
    return r;
  }
  int Index(const std::string& prefix) const {
    // The first line that starts with prefix, or -1 when none does.
    for (size_t i = 0; i < Out().size(); ++i)
      if (Out()[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  const std::string& Log() const { return cd_.Log(); }
  bool Logged(const std::string& text) const { return cd_.Logged(text); }
  const std::string& Probe() const { return cd_.Probe(); }
  const std::string& Path() const { return cd_.Path(); }
  std::string FilePath(const std::string& name) const { return cd_.FilePath(name); }

 private:
  ScratchCd cd_;
  std::string version_;
};

class CommandEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both hives, because some sections write under HKEY_CURRENT_USER through ROOTKEY = HKCU.
    DeleteRegTree(HKEY_LOCAL_MACHINE, kVendorKey);
    DeleteRegTree(HKEY_CURRENT_USER, kVendorKey);
    DeleteRegTree(HKEY_CURRENT_USER, kAppDefaults);  // the prefix's own Windows version unless a test sets one
  }
  void TearDown() override {
    // The AppDefaults key is left here; the next SetUp removes it.
    DeleteRegTree(HKEY_LOCAL_MACHINE, kVendorKey);
    DeleteRegTree(HKEY_CURRENT_USER, kVendorKey);
  }
};

// ---- In this process ------------------------------------------------------------------------------------

// A host that records what the engine asks of the wizard.
class RecordingHost : public ICommandHost {
 public:
  int DoModal(const char* section) override {
    // Each call appends one line to calls, so tests compare the exact order of what the engine
    // asked of the host.
    calls.push_back(std::string("DoModal ") + section);
    // What DoModal reports; -1 makes the engine's CT_DO_MODAL fail, as the NORMAL.MISSING call
    // below shows.
    return modalResult;
  }
  int ShowMessage(const char* text, const char* caption, UINT type) override {
    calls.push_back("ShowMessage " + std::to_string(type));
    lastText = text;
    // The button the message box is taken to return; in the Resume/Exit cases 2 ends the loop and
    // 1 goes on.
    return answer;
  }
  void EnableWizard(bool enable) override { calls.push_back(enable ? "Enable" : "Disable"); }
  void EndMessageLoop() override { calls.push_back("EndMessageLoop"); }
  bool ToggleObject(const char* name) override {
    calls.push_back(std::string("Toggle ") + name);
    return true;
  }
  void NetworkCleanup() override { calls.push_back("NetworkCleanup"); }
  std::vector<std::string> calls;
  std::string lastText;
  int modalResult = 0;
  int answer = 0;
};

TEST(CommandEngineHost, PagesTogglesAndTheCancelFormsGoThroughTheHost) {
  CLog log;
  CEnvironment env(log);  // not started: no files, no wizard, no installing key
  RecordingHost host;
  CCmdOperator op(env, &host);
  // A null record is refused with false before any field is read.
  EXPECT_FALSE(op.Execute(static_cast<const COMMAND_RECORD*>(nullptr)));
  {
    // A field without terminator is refused, not read past its end.
    std::unique_ptr<COMMAND_RECORD> bad(new COMMAND_RECORD);
    SetCommand(bad.get(), "CT_DO_MODAL", "NORMAL.BAD");
    // CMD_PARAM5 is filled to its last byte, so it has no terminator.
    memset(bad->CMD_PARAM5, 'x', sizeof bad->CMD_PARAM5);
    EXPECT_FALSE(op.Execute(bad.get()));
  }
  // A page command succeeds while DoModal gives 0, modalResult's starting value.
  EXPECT_TRUE(op.Execute("CT_DO_MODAL", "NORMAL.ABOUT"));
  host.modalResult = -1;
  // Command types match without regard to case: the lower-case form still reaches DoModal and
  // fails only because DoModal now reports -1.
  EXPECT_FALSE(op.Execute("ct_do_modal", "NORMAL.MISSING"));
  EXPECT_TRUE(op.Execute("CT_SHOW_TOGGLE", "STATIC.NOTE"));
  // An unknown command type is not treated as an error.
  EXPECT_TRUE(op.Execute("CT_NOT_A_COMMAND", "x"));
  EXPECT_FALSE(op.Execute("CT_OPEN_DLG", "PAGE")) << "no wizard window";
  // The unknown type and the refused CT_OPEN_DLG leave nothing in calls; only the two page calls
  // and the toggle reach the host.
  std::vector<std::string> expected = {"DoModal NORMAL.ABOUT", "DoModal NORMAL.MISSING", "Toggle STATIC.NOTE"};
  EXPECT_EQ(host.calls, expected);

  // Resume/Exit (the default form): 2 ends the program, anything else goes on.
  struct Case {
    int answer;
    bool ends;
  } resumeExit[] = {{1, false}, {2, true}};
  for (const Case& c : resumeExit) {
    host.calls.clear();
    host.answer = c.answer;
    EXPECT_TRUE(op.Execute("CT_DLG_CANCEL"));
    // Both answers show the same box; only answer 2 adds EndMessageLoop after it.
    std::vector<std::string> want = {"ShowMessage 54"};
    if (c.ends) want.push_back("EndMessageLoop");
    EXPECT_EQ(host.calls, want) << c.answer;
    // With nothing configured, the text shown is the built-in Resume/Exit text.
    EXPECT_EQ(host.lastText.rfind("Setup is not complete. If you quit the setup program now,", 0), 0u);
  }
  // A host default for the page commands: no page engine.
  ICommandHost plain;
  // The base ICommandHost: DoModal gives -1 and ToggleObject false.
  EXPECT_EQ(plain.DoModal("X"), -1);
  EXPECT_FALSE(plain.ToggleObject("X"));
}

// ---- Through the host program -----------------------------------------------------------------------------

TEST_F(CommandEngine, CommandSectionRunsTopToBottom) {
  CmdCd cd("cmd_section");
  // The configuration's BOTH section is the one CT_COMMAND|BOTH runs: FROM_CONFIGURE is expected,
  // never the command file's FROM_COMMAND.
  cd.Config(
      "[DLG_COMMON]\r\n"
      "[BOTH]\r\nCT_OPEN_DLG = FROM_CONFIGURE\r\n");
  // MY_SECTION covers the text forms: a parameter with spaces and dashes stays whole, "a,,b"
  // splits at its commas into a and b, $...$ variables and @...@ message names are expanded, a
  // bare type gets empty parameters, an unknown type runs without effect and a lower-case type
  // still matches.
  cd.Commands(
      "[MY_SECTION]\r\n"
      "CT_OPEN_DLG = PAGE_A - 1\r\n"
      "CT_OPEN_DLG = a,,b\r\n"
      "CT_SET_INST_TYPE = $LANG_ABBR$ on $OS_DIR$x\r\n"
      "CT_OPEN_DLG = @HELLO@\r\n"
      "CT_DLG_BACK\r\n"
      "CT_SOMETHING_NEW = x\r\n"
      "ct_open_dlg = lower\r\n"
      "CT_DLG_HELP\r\n"
      "[BOTH]\r\nCT_OPEN_DLG = FROM_COMMAND\r\n"
      "[LOOP]\r\nCT_COMMAND = LOOP\r\n"
      "[OUTER]\r\nCT_COMMAND = BOTH\r\nCT_OPEN_DLG = AFTER_INNER\r\n");
  // CT_SET_REMOTE_INSTALL runs between the two MY_SECTION runs and is counted twice below as the
  // switch. Each action line runs one command text: text after a comma in the first is ignored, as
  // the expected ACTION_PAGE - 2 shows, and a bare name is run as CT_OPEN_DLG with that page.
  cd.Run({"section MY_SECTION", "run CT_COMMAND|BOTH", "run CT_COMMAND|OUTER", "run CT_SET_REMOTE_INSTALL",
          "section MY_SECTION", "run CT_SET_REMOTE_INSTALL|0", "section LOOP", "section MISSING",
          "action CT_OPEN_DLG = ACTION_PAGE - 2, ignored", "action PLAIN_PAGE", "action ct_dlg_back",
          "run CT_DLG_HELP|one|two|three|four|five"});
  // Every test first requires the host's init=1 line; when it is missing, the output and log are
  // printed so the failure can be read.
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText() << cd.Log();
  std::vector<std::string> nav = cd.Lines("msg 0x07FA");
  // Page posts in their order: each CT_DLG_BACK gives -1 with a dash, the second MY_SECTION run
  // adds none, and OUTER's inner BOTH posts before OUTER's own AFTER_INNER line.
  std::vector<std::string> expected = {
      "msg 0x07FA 0 PAGE_A - 1", "msg 0x07FA 0 a",     "msg 0x07FA 0 Hello",
      "msg 0x07FA -1 -",         "msg 0x07FA 0 lower", "msg 0x07FA 0 FROM_CONFIGURE",
      "msg 0x07FA 0 FROM_CONFIGURE", "msg 0x07FA 0 AFTER_INNER", "msg 0x07FA 0 ACTION_PAGE - 2",
      "msg 0x07FA 0 PLAIN_PAGE", "msg 0x07FA -1 -"};
  EXPECT_EQ(nav, expected) << cd.OutText();
  EXPECT_TRUE(cd.Has("section MY_SECTION 1"));
  EXPECT_TRUE(cd.Has("result CT_COMMAND 1"));
  EXPECT_TRUE(cd.Has("section LOOP 0")) << "a section calling itself ends";
  EXPECT_TRUE(cd.Logged("Command section [LOOP] not run: sections nested deeper than 16"));
  EXPECT_TRUE(cd.Has("section MISSING 0"));
  EXPECT_TRUE(cd.Logged("Command section [MISSING] not found"));
  // $LANG_ABBR$ gives EN here and $OS_DIR$ expands to nothing, so "$LANG_ABBR$ on $OS_DIR$x"
  // becomes "EN on x".
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Install_Type"), "EN on x") << "variables expanded";
  // One log line per command with all five parameters; a,,b gives two.
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_OPEN_DLG, Param1=a,Param2=b,Param3=,Param4=,Param5=\r\n"))
      << cd.Log();
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_DLG_BACK, Param1=,Param2=,Param3=,Param4=,Param5=\r\n"));
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_SOMETHING_NEW, Param1=x,Param2=,Param3=,Param4=,Param5=\r\n"));
  EXPECT_TRUE(cd.Logged(
      "Call Command : Type = CT_DLG_HELP, Param1=one,Param2=two,Param3=three,Param4=four,Param5=five\r\n"));
  EXPECT_TRUE(cd.Logged("Call Command : Type = CT_OPEN_DLG, Param1=PLAIN_PAGE,Param2=,Param3=,Param4=,Param5=\r\n"));
  // MY_SECTION once (8 lines; the second run read no lines), BOTH 1 + 1, OUTER 1 + 1 + (1 + 1), the switch
  // twice, LOOP's 16 nested calls, three actions, one command with five parameters.
  EXPECT_EQ(Count(cd.Log(), "Call Command : "), 8u + 2 + 4 + 2 + 16 + 3 + 1) << cd.Log();
}

TEST_F(CommandEngine, AddRegAndDelRegWithTheSectionFilter) {
  CmdCd cd("cmd_reg");
  // Each section tests one rule: a VALUE line splits into type, name and data only at its first
  // two commas, so C:\a,b stays whole; the type is matched in any case; $SRC_DIR$ is expanded;
  // keys other than VALUE write nothing. The filter sections are skipped by SUPPORTED_OS or
  // UNSUPPORTED_LANG, and REG_LANG_OK passes with its SUPPORTED_LANG in lower case.
  cd.Commands(
      "[REG_HKLM]\r\nKEYNAME = Software\\CvCmdTest\\Reg\r\n"
      "VALUE = REG_SZ, Path, C:\\a,b\r\n"
      "VALUE = REG_DWORD, Count, 0x10\r\n"
      "VALUE = reg_dword, Dec, 42\r\n"
      "VALUE = REG_SZ, Src, $SRC_DIR$\\x\r\n"
      "VALUE = REG_SZ\r\n"
      "OTHER = REG_SZ, Other, 1\r\n"
      "[REG_HKCU]\r\nROOTKEY = HKCU\r\nKEYNAME = Software\\CvCmdTest\\Reg\r\nVALUE = REG_SZ, User, x, y ,z\r\n"
      "[REG_OS_SKIP]\r\nSUPPORTED_OS = W7, XP\r\nKEYNAME = Software\\CvCmdTest\\OsSkip\r\nVALUE = REG_SZ, X, 1\r\n"
      "[REG_LANG_SKIP]\r\nUNSUPPORTED_LANG = FN, EN\r\nKEYNAME = Software\\CvCmdTest\\LangSkip\r\n"
      "VALUE = REG_SZ, X, 1\r\n"
      "[REG_LANG_OK]\r\nSUPPORTED_LANG = fn, en\r\nUNSUPPORTED_OS = W7\r\nKEYNAME = Software\\CvCmdTest\\LangOk\r\n"
      "VALUE = REG_SZ, X, 1\r\n"
      "[REG_NO_KEYNAME]\r\nVALUE = REG_SZ, X, 1\r\n"
      "[DEL_VALUES]\r\nKEYNAME = Software\\CvCmdTest\\Reg\r\nVALUE = Count\r\nVALUE = Dec\r\n"
      "[DEL_MISSING]\r\nKEYNAME = Software\\CvCmdTest\\Reg\r\nVALUE = Missing\r\n"
      "[DEL_LANG_SKIP]\r\nSUPPORTED_LANG = GR\r\nKEYNAME = Software\\CvCmdTest\\Reg\r\nDELETE_KEY = 1\r\n"
      "[DEL_KEY]\r\nROOTKEY = HKCU\r\nKEYNAME = Software\\CvCmdTest\\Reg\r\nDELETE_KEY = 1\r\n"
      "[DEL_NO_KEYNAME]\r\nDELETE_KEY = 1\r\n");
  cd.Run({"run CT_ADDREG|REG_HKLM", "run CT_ADDREG|REG_HKCU", "run CT_ADDREG|REG_OS_SKIP",
          "run CT_ADDREG|REG_LANG_SKIP", "run CT_ADDREG|REG_LANG_OK", "run CT_ADDREG|REG_NO_KEYNAME",
          "run CT_ADDREG|NO_SUCH_SECTION", "run CT_DELREG|DEL_VALUES", "run CT_DELREG|DEL_MISSING",
          "run CT_DELREG|DEL_LANG_SKIP", "run CT_DELREG|DEL_KEY", "run CT_DELREG|DEL_NO_KEYNAME",
          "run CT_DELREG|NO_SUCH_SECTION"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText() << cd.Log();
  std::vector<std::string> results = cd.Lines("result ");
  // A section skipped by its filter still reports 1; a missing KEYNAME or a missing section
  // reports 0, as does deleting a value that is not there.
  std::vector<std::string> expected = {
      "result CT_ADDREG 1", "result CT_ADDREG 1", "result CT_ADDREG 1", "result CT_ADDREG 1", "result CT_ADDREG 1",
      "result CT_ADDREG 0", "result CT_ADDREG 0", "result CT_DELREG 1", "result CT_DELREG 0", "result CT_DELREG 1",
      "result CT_DELREG 1", "result CT_DELREG 0", "result CT_DELREG 0"};
  EXPECT_EQ(results, expected) << cd.Log();
  const std::string reg = "Software\\CvCmdTest\\Reg";
  // The data keeps its comma, because only the first two commas separate fields.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, reg, "Path"), "C:\\a,b");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, reg, "Count"), "<no value>") << "deleted by DEL_VALUES";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, reg, "Dec"), "<no value>");
  // $SRC_DIR$ is the CD folder, the same path cd.Path() gives.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, reg, "Src"), cd.Path() + "\\x");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, reg, "Other"), "<no value>") << "only VALUE lines write";
  EXPECT_EQ(RegText(HKEY_CURRENT_USER, reg, "User"), "<no key>") << "HKCU key deleted by DEL_KEY";
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, reg));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, reg)) << "DEL_LANG_SKIP was filtered out";
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\CvCmdTest\\OsSkip"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, "Software\\CvCmdTest\\LangSkip"));
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\CvCmdTest\\LangOk", "X"), "1");
  // Each failure leaves its own log line; the key deletion line is matched by its start, which
  // names the key.
  for (const char* line : {"Get Add registry Key Name error!", "Get Add registry section error!",
                           "Get Delete registry Key Name error!", "Get Delete registry section error!",
                           "Delete value fail!", "Delete Key (Software\\CvCmdTest\\Reg) "}) {
    EXPECT_TRUE(cd.Logged(line)) << line;
  }
}

TEST_F(CommandEngine, AddRegValuesBeforeTheyAreDeleted) {
  // The values DEL_VALUES removes really were there: the DWORD rules on their own.
  CmdCd cd("cmd_reg_dword");
  cd.Commands(
      "[REG]\r\nKEYNAME = Software\\CvCmdTest\\Dw\r\n"
      "VALUE = REG_DWORD, Hex, 0x10\r\nVALUE = REG_DWORD, Dec, 42\r\nVALUE = REG_DWORD, Text, abc\r\n"
      "VALUE = REG_SZ, Empty\r\n");
  cd.Run({"run CT_ADDREG|REG"});
  // RegText marks DWORD data with #: 0x10 is read as hex and gives #16, 42 is read as decimal, and
  // text that is no number gives 0.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\CvCmdTest\\Dw", "Hex"), "#16");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\CvCmdTest\\Dw", "Dec"), "#42");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\CvCmdTest\\Dw", "Text"), "#0");
  // A VALUE line with no data writes an empty string.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, "Software\\CvCmdTest\\Dw", "Empty"), "");
}

TEST_F(CommandEngine, ProgramsStartWithAndWithoutWaiting) {
  CmdCd cd("cmd_exe");
  // The START section starts the same helper through a command line, so its argument text must
  // survive the section split unchanged.
  cd.Commands("[START]\r\nCT_EXE_FILE_WAIT = $SRC_DIR$\\cmdtool.exe, sleep=500 write=section.out\r\n");
  // A state line follows each start and each waitmsg, which gives the seven enabled= lines checked
  // below.
  cd.Run({"run CT_EXE_FILE_WAIT|.\\missing.exe|x", "state",
          "run CT_EXE_FILE_NOWAIT|.\\cmdtool.exe|write=nowait.out", "run CT_EXE_FILE_WAIT|$SRC_DIR$\\cmdtool.exe|"
          "sleep=800 write=wait.out exit=3",
          "state", "waitmsg 0x07F8 30000 1", "state", "run CT_EXE_FILE_ACTIVE|cmdtool.exe|sleep=300 write=active.out",
          "state", "waitmsg 0x07F8 30000 2", "state", "run CT_SET_ALTITUDE|cmdtool.exe|write=altitude.out",
          "section START", "state", "waitmsg 0x07F8 30000 3", "state"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText() << cd.Log();
  std::vector<std::string> results = cd.Lines("result ");
  // A missing program gives 0 and leaves the wizard enabled; waited-for starts return 1 at once,
  // before their end message.
  std::vector<std::string> expected = {"result CT_EXE_FILE_WAIT 0", "result CT_EXE_FILE_NOWAIT 1",
                                       "result CT_EXE_FILE_WAIT 1", "result CT_EXE_FILE_ACTIVE 1",
                                       "result CT_SET_ALTITUDE 1"};
  EXPECT_EQ(results, expected) << cd.OutText() << cd.Log();
  EXPECT_TRUE(cd.Logged("missing.exe) file does not exist."));
  // The wizard is disabled while the waited-for program runs and enabled by 0x07F8 once it has ended.
  std::vector<std::string> states = cd.Lines("enabled=");
  std::vector<std::string> expectedStates = {"enabled=1", "enabled=0", "enabled=1", "enabled=0",
                                             "enabled=1", "enabled=0", "enabled=1"};
  EXPECT_EQ(states, expectedStates) << cd.OutText();
  // One end message per waited start: the plain wait, CT_EXE_FILE_ACTIVE and the START section;
  // NOWAIT and ALTITUDE send none.
  std::vector<std::string> ends = cd.Lines("msg 0x07F8");
  ASSERT_EQ(ends.size(), 3u) << cd.OutText();
  // The second field is 1 for the plain wait and 0 for CT_EXE_FILE_ACTIVE; the rest of the line
  // names the started command, so its output file tells which start the message ends.
  EXPECT_EQ(ends[0].rfind("msg 0x07F8 1 ", 0), 0u) << ends[0];
  EXPECT_NE(ends[0].find("wait.out"), std::string::npos) << "sent only after the program ended: " << ends[0];
  EXPECT_EQ(ends[1].rfind("msg 0x07F8 0 ", 0), 0u) << ends[1];
  EXPECT_NE(ends[1].find("active.out"), std::string::npos) << ends[1];
  // The result of the successful wait is written before its end message arrives.
  EXPECT_LT(cd.Index("result CT_EXE_FILE_WAIT 1"), cd.Index("msg 0x07F8 1"));
  // The program runs in its own folder with the arguments given.
  std::string wait = ReadFileBytes(cd.FilePath("wait.out"));
  // The helper writes its working folder and arguments: it runs in the CD folder, where it lies,
  // and gets the argument text after the first separator.
  EXPECT_EQ(wait, "cwd=" + cd.Path() + "\nargs=sleep=800 write=wait.out exit=3\n");
  EXPECT_NE(ends[2].find("section.out"), std::string::npos) << ends[2];
  EXPECT_EQ(ReadFileBytes(cd.FilePath("section.out")), "cwd=" + cd.Path() + "\nargs=sleep=500 write=section.out\n");
  // NOWAIT returns without waiting, so its output file is polled for up to 20 seconds.
  EXPECT_TRUE(gui_driver::WaitUntil(
      [&] { return GetFileAttributesA(cd.FilePath("nowait.out").c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000));
  // ALTITUDE is off: CT_SET_ALTITUDE starts nothing.
  EXPECT_EQ(ReadFileBytes(cd.FilePath("altitude.out")), "");
}

// Cancel confirmation: the three forms, each answered both ways by clicking the message box.
TEST_F(CommandEngine, CancelConfirmationInItsThreeForms) {
  struct Case {
    const char* name;
    const char* cancelType;  // DLG_COMMON value (null: no key)
    const char* message;     // CANCEL_DLG / CANCEL_MSG (null: none)
    int button;              // button clicked (0: no box expected)
    bool ends;
    const char* text;        // start of the text shown
  } cases[] = {
      {"resume/exit: exit", nullptr, nullptr, IDCANCEL, true, "Setup is not complete. If you quit"},
      {"resume/exit: resume", "RESUME_EXIT", "Quit $LANG_ABBR$?", IDRETRY, false, "Quit EN?"},
      {"unknown type is resume/exit", "SOMETHING", nullptr, IDRETRY, false, "Setup is not complete."},
      {"ok/cancel: yes", "ok_cancel", "Really quit?", IDYES, true, "Really quit?"},
      {"ok/cancel: no", "OK_CANCEL", nullptr, IDNO, false, "Setup is not complete."},
      {"null: ends without asking", "NULL", nullptr, 0, true, ""},
  };
  // Each case gets a fresh CD; the driver clicks the button in the message box of the host
  // process, and the output then shows whether the loop ended.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmdCd cd("cmd_cancel");
    // CANCEL_TYPE is read without regard to case (ok_cancel), and an unknown value acts as
    // RESUME_EXIT; a CANCEL_MSG is expanded, so "Quit $LANG_ABBR$?" shows as "Quit EN?".
    std::string config = "[DLG_COMMON]\r\n";
    if (c.cancelType) config += std::string("CANCEL_TYPE = ") + c.cancelType + "\r\n";
    if (c.message) config += std::string("[CANCEL_DLG]\r\nCANCEL_MSG = ") + c.message + "\r\n";
    cd.Config(config);
    std::string shown, caption;
    bool clicked = false;
    cd.Run({"run CT_DLG_CANCEL", "run CT_OPEN_DLG|AFTER"}, [&](DWORD pid) {
      if (!c.button) return;
      // #32770 is the dialog class message boxes use; the wait looks only at windows of the host's
      // process.
      HWND box = gui_driver::WaitForWindow("#32770", nullptr, 20000, pid);
      ASSERT_NE(box, nullptr) << "no message box";
      caption = gui_driver::GetText(box);
      HWND text = gui_driver::FindChild(box, 0xFFFF);
      shown = text ? gui_driver::GetText(text) : "";
      // Only the first case saves a screenshot of the box.
      if (&c == &cases[0]) testing_support::SaveScreenshot("cmd_cancel_resume_exit");
      HWND button = gui_driver::FindChild(box, c.button);
      ASSERT_NE(button, nullptr) << gui_driver::Describe(box);
      clicked = gui_driver::Click(button);
    });
    ASSERT_TRUE(cd.Has("init=1")) << cd.OutText() << cd.Log();
    if (c.button) {
      EXPECT_TRUE(clicked);
      EXPECT_EQ(caption, "Cmd Test Program");
      EXPECT_EQ(shown.rfind(c.text, 0), 0u) << shown;
    }
    // A quit line means the message loop ended; then the CT_OPEN_DLG after it never runs and the
    // installing key has been deleted.
    EXPECT_EQ(cd.Has("quit"), c.ends) << cd.OutText();
    EXPECT_EQ(cd.Has("msg 0x07FA 0 AFTER"), !c.ends) << "the loop ends before the next command";
    EXPECT_EQ(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling), !c.ends) << "ending deletes the installing key";
    // The host prints the parsed cancel type: 0 for no key, RESUME_EXIT or an unknown value, 2 for
    // NULL and 1 for OK_CANCEL.
    EXPECT_TRUE(cd.Has("cancelType=" + std::string(!c.cancelType || !_stricmp(c.cancelType, "RESUME_EXIT") ||
                                                           !_stricmp(c.cancelType, "SOMETHING")
                                                       ? "0"
                                                   : !_stricmp(c.cancelType, "NULL") ? "2"
                                                                                     : "1")));
  }
}

TEST_F(CommandEngine, TerminateMergesTheHistoryDeletesTheInstallingKeyAndEndsTheLoop) {
  // An installing history of this run and an installed history of an earlier one.
  std::string installingHistory = std::string(kInstalling) + "\\InstHistory";
  std::string installedHistory = std::string(kInstalled) + "\\InstHistory";
  // Two files and one key recorded by this run; one file recorded by an earlier run.
  ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, installingHistory, "NumOfFiles", 2));
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, installingHistory, "File0", "C:\\new0.txt"));
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, installingHistory, "File1", "C:\\new1.txt"));
  ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, installingHistory, "NumOfKeys", 1));
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, installingHistory, "Key0", "HKEY_LOCAL_MACHINE\\Software\\X"));
  ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, installedHistory, "NumOfFiles", 1));
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, installedHistory, "File0", "C:\\old.txt"));
  CmdCd cd("cmd_terminate");
  cd.Run({"run CT_APP_TERMINATE", "run CT_OPEN_DLG|NEVER"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText() << cd.Log();
  EXPECT_TRUE(cd.Has("result CT_APP_TERMINATE 1"));
  EXPECT_TRUE(cd.Has("quit")) << cd.OutText();
  EXPECT_FALSE(cd.Has("msg 0x07FA 0 NEVER"));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling));
  // Merged count: 1 earlier file plus 2 of this run gives #3; the earlier entry keeps index 0 and
  // the new ones follow as File1 and File2.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, installedHistory, "NumOfFiles"), "#3");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, installedHistory, "File0"), "C:\\old.txt");
  // Moved entries are appended as new records: on 64-bit Windows file entries take the 64-bit form.
  const bool wow64 = testing_support::Is64BitWindows();
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, installedHistory, "File1"), wow64 ? "C:\\NEW0.TXT" : "C:\\new0.txt");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, installedHistory, "File2"), wow64 ? "C:\\NEW1.TXT" : "C:\\new1.txt");
  // Key entries are moved as given, with no change of case.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, installedHistory, "Key0"), "HKEY_LOCAL_MACHINE\\Software\\X");
}

TEST_F(CommandEngine, ExeAndTerminateEndsOnlyWhenTheProgramStarted) {
  for (bool present : {false, true}) {
    CmdCd cd("cmd_exeterm");
    // A missing program leaves the run going: no quit, the next page post arrives and the
    // installing key stays; a started one ends the run as CT_APP_TERMINATE does.
    cd.Run({std::string("run CT_EXE_AND_TERMINATE|") + (present ? "cmdtool.exe" : "none.exe") + "|write=t.out",
            "run CT_OPEN_DLG|NEXT"});
    ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
    EXPECT_EQ(cd.Has("quit"), present) << cd.OutText();
    EXPECT_EQ(cd.Has("msg 0x07FA 0 NEXT"), !present);
    EXPECT_EQ(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling), !present);
  }
}

// The print commands fall back to the system test page exactly when the module says -1 (or, for
// PrintTestPage and MetaTestPage, when the module lacks the function).
TEST_F(CommandEngine, PrintCommandsFallBackToTheSystemTestPage) {
  // Each case names the module copied in as data\Cvdiag.dll, the probe control that sets what its
  // functions return, the command, the call line the probe must record and whether the system test
  // page is used.
  struct Case {
    const char* name;
    const char* module;   // file copied as data\Cvdiag.dll
    const char* control;  // probe control
    const char* command;
    const char* call;     // expected probe record ("" none)
    bool fallback;
  } cases[] = {
      {"PrintTestPage -1", "Cvdiag.dll", "[*]\r\nPrintTestPage = -1\r\n",
       "run CT_PRINT_TEST_PAGE|Printer A|Some text|http://x|pic.bmp",
       "Cvdiag.dll|PrintTestPage|Printer A|Some text|http://x|<res>|pic.bmp", true},
      {"PrintTestPage 0", "Cvdiag.dll", "", "run CT_PRINT_TEST_PAGE|Printer A|t|u|b",
       "Cvdiag.dll|PrintTestPage|Printer A|t|u|<res>|b", false},
      {"MetaTestPage -1", "Cvdiag.dll", "[*]\r\nMetaTestPage = -1\r\n", "run CT_PRINT_META_TEST_PAGE|Printer A|m.emf",
       "Cvdiag.dll|MetaTestPage|Printer A|m.emf", true},
      {"MetaTestPage 5", "Cvdiag.dll", "[*]\r\nMetaTestPage = 5\r\n", "run CT_PRINT_META_TEST_PAGE|Printer A|m.emf",
       "Cvdiag.dll|MetaTestPage|Printer A|m.emf", false},
      {"PrintPrnFile -1", "Cvdiag.dll", "[*]\r\nPrintPrnFile = -1\r\n", "run CT_PRINT_PRN_TEST_PAGE|Printer A|f.prn",
       "Cvdiag.dll|PrintPrnFile|Printer A|f.prn", true},
      {"PrintPrnFile 0", "Cvdiag.dll", "", "run CT_PRINT_PRN_TEST_PAGE|Printer A|f.prn",
       "Cvdiag.dll|PrintPrnFile|Printer A|f.prn", false},
      {"PrintTestPage missing", "ProbeBare.dll", "", "run CT_PRINT_TEST_PAGE|Printer A", "", true},
      {"PrintPrnFile missing", "ProbeLegacy.dll", "", "run CT_PRINT_PRN_TEST_PAGE|Printer A|f.prn", "", false},
      {"no printer: Default_Printer", "Cvdiag.dll", "[*]\r\nPrintTestPage = -1\r\n", "run CT_PRINT_TEST_PAGE",
       "Cvdiag.dll|PrintTestPage||||<res>|", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmdCd cd("cmd_print");
    cd.Module("Cvdiag.dll", c.module);
    cd.Control(c.control);
    // Only the case named for Default_Printer records a printer in the installing key; its command
    // gives no printer, so the module gets an empty name while the fallback line names the
    // recorded printer.
    bool byDefault = strstr(c.name, "Default_Printer") != nullptr;
    if (byDefault) {
      ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kInstalling, "Default_Printer", "Recorded Printer"));
    }
    cd.Run({c.command});
    ASSERT_TRUE(cd.Has("init=1")) << cd.OutText() << cd.Log();
    std::string call = c.call;
    size_t res = call.find("<res>");
    // <res> in the expected call becomes the full path of CVres.dll beside the program.
    if (res != std::string::npos) call.replace(res, 5, cd.Path() + "\\CVres.dll");
    if (!call.empty()) {
      EXPECT_NE(cd.Probe().find(call + "\r\n"), std::string::npos) << cd.Probe();
    }
    std::string printer = byDefault ? "Recorded Printer" : "Printer A";
    // The fallback line names the printer and the system entry point used.
    EXPECT_EQ(cd.Logged("Print system test page (" + printer + ") : PrintUIEntryW"), c.fallback) << cd.Log();
    // Exactly one fallback line when the command falls back, none otherwise.
    EXPECT_EQ(Count(cd.Log(), "Print system test page"), c.fallback ? 1u : 0u);
  }
}

TEST_F(CommandEngine, UtilityAndDiagnosisModuleCommands) {
  CmdCd cd("cmd_util");
  // DiagnosisEx is set to report 1, so the named printer gets DiagnosisEx and then Diagnosis; the
  // call without a printer, with none recorded, reaches no module and gives 0.
  cd.Control("[*]\r\nDiagnosisEx = 1\r\n");
  cd.Run({"run CT_START_PREVENT_PNP", "run CT_END_PREVENT_PNP", "run CT_REFRESH_SYSTEM", "run CT_RMHW_DLG",
          "run CT_REMOVE_DEV", "run CT_DIAGNOSIS|Printer B", "run CT_DIAGNOSIS"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText() << cd.Log();
  // The probe lines show the argument forms: the PnP and remove-device calls get MFG and MDL
  // joined (CvCmdTestCV-1), the refresh and device removal add VIDPID, and the diagnosis calls get
  // MFG, printer, MDL and VIDPID as separate arguments.
  std::string expected =
      "Cvutil.dll|StartPreventPnP|CvCmdTestCV-1\r\n"
      "Cvutil.dll|EndPreventPnP|CvCmdTestCV-1\r\n"
      "Cvutil.dll|SystemRefresh|CvCmdTestCV-1|VID_1234&PID_5678\r\n"
      "Cvutil.dll|RemoveHardwareWizardDialog\r\n"
      "Cvutil.dll|RemoveUnknownDev|CvCmdTestCV-1|VID_1234&PID_5678\r\n"
      "Cvdiag.dll|DiagnosisEx|CvCmdTest|Printer B|CV-1|VID_1234&PID_5678|0\r\n"
      "Cvdiag.dll|Diagnosis|CvCmdTest|Printer B|CV-1|VID_1234&PID_5678\r\n";
  EXPECT_EQ(cd.Probe(), expected);
  EXPECT_TRUE(cd.Logged("Diagnose [Printer B]"));
  EXPECT_TRUE(cd.Logged("Diagnosis fail!! (Printer Name not found)"));
  std::vector<std::string> results = cd.Lines("result CT_DIAGNOSIS");
  std::vector<std::string> want = {"result CT_DIAGNOSIS 1", "result CT_DIAGNOSIS 0"};
  EXPECT_EQ(results, want);
}

TEST_F(CommandEngine, DiagnosisOfTheInstalledPrinterSkipsDiagnosisEx) {
  struct Case {
    const char* printer;
    const char* control;
    const char* calls;
  } cases[] = {
      // The recorded printer itself: Diagnosis only.
      {"", "", "Cvdiag.dll|Diagnosis|CvCmdTest|Installed P|CV-1|VID_1234&PID_5678\r\n"},
      {"installed p", "", "Cvdiag.dll|Diagnosis|CvCmdTest|installed p|CV-1|VID_1234&PID_5678\r\n"},
      // Another printer: DiagnosisEx first, which ends the command unless it reports 1.
      {"Other", "", "Cvdiag.dll|DiagnosisEx|CvCmdTest|Other|CV-1|VID_1234&PID_5678|0\r\n"},
  };
  for (const Case& c : cases) {
    // Installed P is recorded before each run; no printer given, or one matching it in any case,
    // goes straight to Diagnosis with the given or recorded name.
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kInstalling, "Default_Printer", "Installed P"));
    CmdCd cd("cmd_diag");
    cd.Control(c.control);
    cd.Run({std::string("run CT_DIAGNOSIS|") + c.printer});
    EXPECT_EQ(cd.Probe(), c.calls) << c.printer;
    // The result is 1 in every case, also when DiagnosisEx ends the command before Diagnosis.
    EXPECT_TRUE(cd.Has("result CT_DIAGNOSIS 1")) << c.printer;
  }
}

TEST_F(CommandEngine, SettersOfTheInstallingKeyAndTheLanguage) {
  CmdCd cd("cmd_setters");
  // A German string file: after CT_CHANGE_LANG|0x0407 the HELLO section's @HELLO@ is read from it
  // as Hallo.
  cd.File("data\\String\\Lang_GR.str", "[MESSAGES]\r\nHELLO = Hallo\r\n");
  cd.Commands("[HELLO]\r\nCT_OPEN_DLG = @HELLO@\r\n");
  struct Case {
    const char* text;
    const char* value;
  } types[] = {{"INSTALL", "#1"}, {"uninst", "#2"}, {"reinst", "#3"}, {" Reinst ", "#3"}, {"OTHER", "#0"}};
  for (const Case& t : types) {
    // A fresh CD for each type; every run writes Setup_Type of the same installing key.
    CmdCd one("cmd_setup_type");
    one.Run({std::string("run CT_SET_SETUP_TYPE|") + t.text});
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Setup_Type"), t.value) << t.text;
  }
  cd.Run({"run CT_SET_INST_TYPE|Typical, really", "run CT_CHANGE_LANG|0x0407", "run CT_COMMAND|HELLO"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  // The install type is stored whole, comma and all.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "Install_Type"), "Typical, really");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "LangAbbr"), "GR");
  // The language change stores LangAbbr GR and LangCode 7 in the installing key.
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kInstalling, "LangCode"), "#7");
  EXPECT_TRUE(cd.Has("msg 0x07FA 0 Hallo")) << "command sections read in the new language";
}

TEST_F(CommandEngine, RemoteInstallExportsTheKeyAndCallsTheModule) {
  // The installing key is exported to tmp\RtReg.reg first; only when that export succeeds is the
  // remote module called, with the computers joined by semicolons and their count, the account
  // values, the command line for the remote copy, the export file and the CD folder.
  for (bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "exported" : "export fails");
    std::string info = std::string(kInstalling) + "\\Remote_Info";
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "User_Name", "admin"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "Password", "secret"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "Domain", "WORK"));
    ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, info, "NumOfPCs", 2));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "PC_0", "127.0.0.2"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "PC_1", "pc-two"));
    CmdCd cd("cmd_remote");
    cd.Module("Cvrmtint.dll", "cmdrmtprobe.dll");
    // SaveFile = 0 makes the probe's export report failure.
    if (!saved) cd.Control("[*]\r\nSaveFile = 0\r\n");
    cd.Run({"run CT_RUN_REMOTE_INSTALL", "waitremote"});
    ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
    std::string reg = cd.Path() + "\\tmp\\RtReg.reg";
    std::string lines = "Cvutil.dll|SaveFile|" + reg + "|" + kInstalling + "|0\r\n";
    if (saved) {
      lines += "Cvrmtint.dll|DoRemoteInstall|1|127.0.0.2;pc-two|2|admin|secret|WORK|Setup.exe /Remote|" + reg + "|" +
               cd.Path() + "\r\n";
    }
    EXPECT_EQ(cd.Probe(), lines);
    EXPECT_TRUE(cd.Has(std::string("result CT_RUN_REMOTE_INSTALL ") + (saved ? "1" : "0")));
    EXPECT_EQ(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling), !saved) << "the installing key goes after the export";
    EXPECT_FALSE(cd.Logged("secret")) << "the password stays out of the log";
    // SetUp runs only once per test, so the keys are deleted inside the loop before the next case
    // writes them again.
    DeleteRegTree(HKEY_LOCAL_MACHINE, kVendorKey);
  }
}

// The probe module's DoRemoteInstall takes no arguments (stdcall): the call leaves the stack unbalanced,
// which the engine's call absorbs.
TEST_F(CommandEngine, RemoteInstallSurvivesAModuleWithAnotherDeclaration) {
  std::string info = std::string(kInstalling) + "\\Remote_Info";
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "User_Name", "u"));
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "Password", "p"));
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "Domain", "d"));
  ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, info, "NumOfPCs", 1));
  ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, "PC_0", "127.0.0.3"));
  CmdCd cd("cmd_remote_probe");
  cd.Module("Cvrmtint.dll", "Cvrmtint.dll");
  // The run must go on after the remote call: the remote ended line, the next page post and done
  // all come through.
  cd.Run({"run CT_RUN_REMOTE_INSTALL", "waitremote", "run CT_OPEN_DLG|AFTER"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  EXPECT_NE(cd.Probe().find("Cvrmtint.dll|DoRemoteInstall\r\n"), std::string::npos) << cd.Probe();
  EXPECT_TRUE(cd.Has("remote ended"));
  EXPECT_TRUE(cd.Has("msg 0x07FA 0 AFTER"));
  EXPECT_TRUE(cd.Has("done")) << cd.OutText();
}

TEST_F(CommandEngine, RemoteInstallWithIncompleteInformationCallsNothing) {
  struct Case {
    const char* name;
    const char* missing;  // value left out
  } cases[] = {{"no user", "User_Name"}, {"no count", "NumOfPCs"}, {"no second computer", "PC_1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string info = std::string(kInstalling) + "\\Remote_Info";
    // Every value except the case's missing one is written as text, with NumOfPCs 2, so two
    // computer names are needed.
    for (const char* v : {"User_Name", "Password", "Domain", "PC_0", "PC_1"})
      if (strcmp(v, c.missing)) {
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, info, v, "x"));
      }
    if (strcmp("NumOfPCs", c.missing)) {
      ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, info, "NumOfPCs", 2));
    }
    CmdCd cd("cmd_remote_missing");
    cd.Module("Cvrmtint.dll", "cmdrmtprobe.dll");
    cd.Run({"run CT_RUN_REMOTE_INSTALL", "waitremote"});
    // The worker starts anyway (result 1), finds the values incomplete, logs it and calls nothing.
    EXPECT_TRUE(cd.Has("result CT_RUN_REMOTE_INSTALL 1")) << "the worker started";
    EXPECT_EQ(cd.Probe().find("DoRemoteInstall"), std::string::npos) << cd.Probe();
    EXPECT_TRUE(cd.Logged("Remote install: ")) << cd.Log();
    DeleteRegTree(HKEY_LOCAL_MACHINE, kVendorKey);
  }
}

TEST_F(CommandEngine, CommandsWithoutWorkAndTheWirelessOptionOff) {
  // (CT_WRITE_ITEM_INFO and CT_CHECK_ITEM work on the item set: tests/commands/item_commands_test.cpp;
  // CT_OPEN_WIRELESS with the option on: tests/commands/wireless_command_test.cpp.)
  CmdCd cd("cmd_later");
  // CT_OPEN_WIRELESS with the option off, CT_RUNDLL and CT_VIEW_LICESNE all report 1.
  cd.Run({"run CT_OPEN_WIRELESS|X|Y", "run CT_RUNDLL", "run CT_VIEW_LICESNE"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  EXPECT_TRUE(cd.Has("result CT_OPEN_WIRELESS 1"));
  EXPECT_TRUE(cd.Logged("Wireless Option is off!!"));
  EXPECT_TRUE(cd.Has("result CT_RUNDLL 1"));
  EXPECT_TRUE(cd.Has("result CT_VIEW_LICESNE 1"));
}

TEST_F(CommandEngine, ManualOpensThroughTheOpenerProgram) {
  CmdCd cd("cmd_manual");
  cd.File("data\\manual.pdf", "%PDF");
  // The first names an existing manual with $LANG_ABBR$ as second parameter; the second names a
  // missing file and gives 0.
  cd.Run({"run CT_OPEN_MANUAL|.\\data\\manual.pdf|$LANG_ABBR$", "run CT_OPEN_MANUAL|.\\data\\none.pdf|x"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  EXPECT_TRUE(cd.Has("result CT_OPEN_MANUAL 1")) << cd.OutText() << cd.Log();
  EXPECT_TRUE(cd.Has("result CT_OPEN_MANUAL 0"));
  EXPECT_TRUE(cd.Logged("none.pdf) file does not exist."));
  // The opener (the helper program, which records "/T" calls in opener.out) got "/T <manual> <p2>".
  std::string opener;
  EXPECT_TRUE(gui_driver::WaitUntil([&] {
    opener = ReadFileBytes(cd.FilePath("opener.out"));
    // The opener writes its file while it runs, so the poll waits for an args= line that ends in a
    // newline.
    return opener.find("args=") != std::string::npos && opener.back() == '\n';
  }, 20000));
  // The manual's relative path is made absolute against the CD folder, and $LANG_ABBR$ becomes EN.
  EXPECT_NE(opener.find("args=/T " + cd.Path() + "\\data\\manual.pdf EN\n"), std::string::npos) << opener;
}

TEST_F(CommandEngine, SilentRunStartsProgramsWithoutAWizard) {
  CmdCd cd("cmd_silent");
  // nowizard runs without the wizard window: navigation gives 0 and no message is sent, yet
  // programs still start and CT_APP_TERMINATE removes the installing key.
  cd.Run({"nowizard", "run CT_OPEN_DLG|PAGE", "run CT_EXE_FILE_WAIT|cmdtool.exe|write=silent.out",
          "run CT_APP_TERMINATE"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  EXPECT_TRUE(cd.Has("result CT_OPEN_DLG 0")) << "no wizard to navigate";
  EXPECT_TRUE(cd.Has("result CT_EXE_FILE_WAIT 1"));
  EXPECT_TRUE(cd.Lines("msg ").empty());
  EXPECT_TRUE(gui_driver::WaitUntil(
      [&] { return GetFileAttributesA(cd.FilePath("silent.out").c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling));
}

// Before Windows 2000 the system test page goes through the shell; on Windows NT 4.0 the system refresh is
// not called.
TEST_F(CommandEngine, WindowsNt4UsesTheShellTestPageAndSkipsTheRefresh) {
  CmdCd cd("cmd_nt4");
  cd.Version("nt40");
  cd.Control("[*]\r\nPrintTestPage = -1\r\n");
  cd.Run({"run CT_REFRESH_SYSTEM", "run CT_PRINT_TEST_PAGE|Printer C"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  // If the fallback still went through PrintUIEntryW, the prefix did not take the version and
  // nothing here can be checked.
  if (cd.Logged(": PrintUIEntryW")) GTEST_SKIP() << "Wine does not report Windows NT 4.0 in this prefix";
  EXPECT_TRUE(cd.Logged("Print system test page (Printer C) : SHInvokePrinterCommandA")) << cd.Log();
  // Wine has only a stub of SHInvokePrinterCommandA, which raises an exception: the guard takes it and the
  // command fails instead of the installer ending.
  EXPECT_TRUE(cd.Has("result CT_PRINT_TEST_PAGE 1") || cd.Logged("Call SHInvokePrinterCommandA() ==> GPF!!!!"))
      << cd.Log();
  // done means the host reached the end of its script, so the exception did not end the process.
  EXPECT_TRUE(cd.Has("done")) << cd.OutText();
  // No SystemRefresh probe line appears, yet the command still reports 1.
  EXPECT_EQ(cd.Probe().find("SystemRefresh"), std::string::npos) << cd.Probe();
  EXPECT_TRUE(cd.Has("result CT_REFRESH_SYSTEM 1"));
}

TEST_F(CommandEngine, AltitudeOptionStartsTheProgram) {
  CmdCd cd("cmd_altitude");
  // An ALTITUDE_LANG section in the program data turns the option on, unlike the earlier test
  // where CT_SET_ALTITUDE started nothing.
  cd.Data("[ALTITUDE_LANG]\r\nX = 1\r\n");
  cd.Run({"run CT_SET_ALTITUDE|cmdtool.exe|write=altitude.out", "run CT_SET_ALTITUDE|none.exe"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  EXPECT_TRUE(cd.Has("result CT_SET_ALTITUDE 1"));
  EXPECT_TRUE(cd.Has("result CT_SET_ALTITUDE 0")) << "a missing program fails as CT_EXE_FILE_NOWAIT does";
  EXPECT_TRUE(gui_driver::WaitUntil(
      [&] { return GetFileAttributesA(cd.FilePath("altitude.out").c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000));
}

TEST_F(CommandEngine, DocumentsOpenThroughTheShell) {
  CmdCd cd("cmd_docs");
  // Open commands succeed for an existing file and fail for a missing file or an empty name;
  // neither form sends an end message, not even the WAIT one.
  cd.Run({"run CT_OPEN_FILE_NOWAIT|.\\cmdtool.exe", "run CT_OPEN_FILE_WAIT|$SRC_DIR$\\cmdtool.exe",
          "run CT_OPEN_FILE_NOWAIT|.\\missing.txt", "run CT_OPEN_FILE_WAIT|"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  std::vector<std::string> results = cd.Lines("result ");
  std::vector<std::string> expected = {"result CT_OPEN_FILE_NOWAIT 1", "result CT_OPEN_FILE_WAIT 1",
                                       "result CT_OPEN_FILE_NOWAIT 0", "result CT_OPEN_FILE_WAIT 0"};
  EXPECT_EQ(results, expected) << cd.Log();
  EXPECT_TRUE(cd.Logged("missing.txt) file does not exist."));
  EXPECT_TRUE(cd.Lines("msg 0x07F8").empty()) << "documents never wait";
}

// ---- Copy and delete sections, the install history ------------------------------------------------------

// The entries of one list of a history key, by number; texts folded to lower case (64-bit Windows records
// file entries upper-cased).
std::vector<std::string> HistoryList(const std::string& key, const char* count, const char* prefix) {
  std::vector<std::string> r;
  std::string n = RegText(HKEY_LOCAL_MACHINE, key, count);
  // Counts come back from RegText as #n; any other form, such as a missing value, gives an empty
  // list.
  if (n.empty() || n[0] != '#') return r;
  for (int i = 0; i < std::stoi(n.substr(1)); ++i) {
    std::string e = RegText(HKEY_LOCAL_MACHINE, key, (prefix + std::to_string(i)).c_str());
    for (char& c : e) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    r.push_back(e);
  }
  return r;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(CommandEngine, CopyAndDeleteSectionsRecordWhatTheyCreate) {
  CmdCd cd("cmd_copy");
  const std::string out = cd.Path() + "\\out";
  cd.File("data\\src\\a.txt", "A");
  cd.File("data\\src\\sub\\b.txt", "B");
  cd.File("data\\src\\sub\\deep\\c.txt", "C");
  // Paths in the section go through $SRC_DIR$: the command file turns the sequences \r and \n of its own
  // text into line breaks, and the scratch folder's path holds "\root".
  const std::string o = "$SRC_DIR$\\out";
  // COPY_ONE creates two missing folder levels for its first file, while the quoted target with a
  // trailing 0 is copied but kept out of the history. COPY_TREE copies recursively, COPY_FLAT with
  // its two 0 flags copies only top-level files and records nothing, COPY_SKIP is filtered out,
  // COPY_BAD has an empty and a missing source, and DELETE_ROOT names a drive root.
  cd.Commands(
      "[COPY_ONE]\r\nFILE = $SRC_DIR$\\data\\src\\a.txt, " + o + "\\made\\lvl\\a.txt\r\n"
      "FILE = .\\data\\src\\a.txt, \"" + o + "\\plain.txt\", 0\r\nOTHER = ignored\r\n"
      "[COPY_TREE]\r\nDIRECTORY = \"$SRC_DIR$\\data\\src\\\", " + o + "\\tree\r\n"
      "[COPY_FLAT]\r\nDIRECTORY = $SRC_DIR$\\data\\src, " + o + "\\flat, 0, 0\r\n"
      "[COPY_SKIP]\r\nSUPPORTED_LANG = GR\r\nFILE = $SRC_DIR$\\data\\src\\a.txt, " + o + "\\skipped.txt\r\n"
      "[COPY_BAD]\r\nFILE = , " + o + "\\x.txt\r\nFILE = $SRC_DIR$\\data\\src\\missing.txt, " + o + "\\y.txt\r\n"
      "[DELETE_SOME]\r\nFILE = \"" + o + "\\plain.txt\"\r\nDIRECTORY = " + o + "\\flat, 0\r\n"
      "DIRECTORY = " + o + "\\tree\r\n"
      "[DELETE_ROOT]\r\nDIRECTORY = C:\\\r\n");
  cd.Run({"run CT_COPY_FILE|COPY_ONE", "run CT_COPY_FILE|COPY_TREE", "run CT_COPY_FILE|COPY_FLAT",
          "run CT_COPY_FILE|COPY_SKIP", "run CT_COPY_FILE|COPY_BAD", "run CT_COPY_FILE|NO_SUCH",
          "run CT_DELETE_FILE|DELETE_SOME", "run CT_DELETE_FILE|DELETE_ROOT", "run CT_DELETE_FILE|NO_SUCH"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  // A filtered section reports 1; a section with a failed line, or none at all, reports 0, as does
  // deleting a drive root.
  std::vector<std::string> expected = {"result CT_COPY_FILE 1",   "result CT_COPY_FILE 1", "result CT_COPY_FILE 1",
                                       "result CT_COPY_FILE 1",   "result CT_COPY_FILE 0", "result CT_COPY_FILE 0",
                                       "result CT_DELETE_FILE 1", "result CT_DELETE_FILE 0",
                                       "result CT_DELETE_FILE 0"};
  EXPECT_EQ(cd.Lines("result "), expected) << cd.Log();
  EXPECT_EQ(ReadFileBytes(out + "\\made\\lvl\\a.txt"), "A");
  EXPECT_EQ(ReadFileBytes(out + "\\flat\\a.txt"), "A");
  EXPECT_FALSE(Exists(out + "\\flat\\sub")) << "no subfolders without the flag";
  EXPECT_TRUE(Exists(out + "\\flat")) << "a folder that still holds files stays without recursing";
  EXPECT_FALSE(Exists(out + "\\plain.txt"));
  EXPECT_FALSE(Exists(out + "\\tree")) << "deleted with its content";
  EXPECT_FALSE(Exists(out + "\\skipped.txt")) << "the section filter";
  EXPECT_FALSE(Exists(out + "\\x.txt"));
  EXPECT_FALSE(Exists(out + "\\y.txt"));
  // The drive root was refused, so the system folder is still there.
  EXPECT_TRUE(Exists("C:\\windows"));
  for (const char* line : {"Copy file section [COPY_BAD] : line skipped, a path is empty",
                           "Copy file section [COPY_BAD] : not every line succeeded",
                           "Copy file section [NO_SUCH] not found", "Delete file section [NO_SUCH] not found",
                           "Delete file section [DELETE_ROOT] : (C:\\) is a drive root or a system folder"}) {
    EXPECT_TRUE(cd.Logged(line)) << line;
  }
  // The history: every file copied with its record flag, and each folder level the copies created (the
  // CD's own folder existed and is not recorded); nothing of the flat copy.
  const std::string history = std::string(kInstalling) + "\\InstHistory";
  // HistoryList folds entries to lower case, so the expected paths are folded too.
  const std::string lo = Lower(out);
  std::vector<std::string> files = {lo + "\\made\\lvl\\a.txt", lo + "\\tree\\a.txt", lo + "\\tree\\sub\\b.txt",
                                    lo + "\\tree\\sub\\deep\\c.txt"};
  std::vector<std::string> dirs = {lo, lo + "\\made", lo + "\\made\\lvl", lo + "\\tree", lo + "\\tree\\sub",
                                   lo + "\\tree\\sub\\deep"};
  std::vector<std::string> gotFiles = HistoryList(history, "NumOfFiles", "File");
  std::vector<std::string> gotDirs = HistoryList(history, "NumOfDirs", "Dir");
  // Both sides are sorted: the order of the history entries is not checked.
  std::sort(gotFiles.begin(), gotFiles.end());
  std::sort(gotDirs.begin(), gotDirs.end());
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  EXPECT_EQ(gotFiles, files);
  EXPECT_EQ(gotDirs, dirs);
}

TEST_F(CommandEngine, AddRegRecordsOnlyWhatItAddsAndTerminateUndoesIt) {
  const std::string pre = std::string(kVendorKey) + "\\Pre";
  // A key and value that existed before the run must survive the undo.
  SetRegString(HKEY_LOCAL_MACHINE, pre, "Old", "before");
  // The installed key already exists before the run; the undo must delete it.
  SetRegDword(HKEY_LOCAL_MACHINE, kInstalled, "LangCode", 9);
  CmdCd cd("cmd_addreg_history");
  cd.Commands("[NEW_KEY]\r\nKEYNAME = " + pre + "\\New\\Deeper\r\nVALUE = REG_SZ, V1, x\r\n"
              "[OLD_KEY]\r\nKEYNAME = " + pre + "\r\nVALUE = REG_SZ, Old, changed\r\nVALUE = REG_DWORD, Fresh, 1\r\n"
              "VALUE = REG_SZ, Odd\\Name, 1\r\n");
  // items nothing gives Terminate an item set that reports nothing installed, so the installed
  // history is undone.
  cd.Run({"items nothing", "run CT_ADDREG|NEW_KEY", "run CT_ADDREG|OLD_KEY", "run CT_APP_TERMINATE"});
  ASSERT_TRUE(cd.Has("result CT_APP_TERMINATE 1")) << cd.OutText() << cd.Log();
  // Recorded (then moved to the installed history, undone, and the installed key deleted).
  EXPECT_TRUE(cd.Logged("Nothing is installed: removing what the installed history lists")) << cd.Log();
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, pre + "\\New")) << "both created levels removed";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, pre, "Fresh"), "<no value>") << "a new value is removed";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, pre, "Old"), "changed") << "a value that was there is not removed";
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, pre, "Odd\\Name"), "1") << "a name with a backslash cannot be recorded";
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, pre)) << "a key that was there stays";
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalled));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling));
}

TEST_F(CommandEngine, TerminateCleansUpOnlyWhenTheItemSetSaysNothingIsInstalled) {
  // An installed history that lists a file beside a sibling that is not the product's.
  struct Case {
    const char* items;
    bool removed;
    const char* logLine;
  } cases[] = {
      {"none", false, "Terminate : no item set given; installed key kept"},
      {"installed", false, nullptr},
      {"nothing", true, "Nothing is installed: removing what the installed history lists"},
  };
  // none gives Terminate no item set, installed says items remain, nothing says none remain; only
  // the last removes the listed file and the installed key.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    CmdCd cd("cmd_term_items");
    const std::string file = cd.Path() + "\\product.dll", sibling = cd.Path() + "\\sibling.dll";
    testing_support::WriteFileBytes(file, "p");
    testing_support::WriteFileBytes(sibling, "s");
    const std::string installedHistory = std::string(kInstalled) + "\\InstHistory";
    SetRegDword(HKEY_LOCAL_MACHINE, installedHistory, "NumOfFiles", 1);
    SetRegString(HKEY_LOCAL_MACHINE, installedHistory, "File0", file);
    SetRegString(HKEY_LOCAL_MACHINE, kInstalled, "Dest_Dir", cd.Path());
    cd.Run({std::string("items ") + c.items, "run CT_APP_TERMINATE"});
    ASSERT_TRUE(cd.Has("result CT_APP_TERMINATE 1")) << cd.OutText();
    EXPECT_EQ(Exists(file), !c.removed);
    // The sibling is not listed in the history, so it stays although it lies in the same Dest_Dir
    // as the product file.
    EXPECT_TRUE(Exists(sibling));
    EXPECT_EQ(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalled), !c.removed);
    if (c.logLine) {
      EXPECT_TRUE(cd.Logged(c.logLine)) << cd.Log();
    }
    // The installing key goes in every case.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kInstalling));
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, kVendorKey);
  }
}

TEST_F(CommandEngine, ShortcutsAndTheDestinationAreRecorded) {
  const std::string shortcut = std::string(kInstalling) + "\\Shortcut\\SC_MAIN";
  SetRegString(HKEY_LOCAL_MACHINE, shortcut, "Shortcut_Path", "C:\\users\\x\\Desktop\\Tool.lnk");
  // SC_NONE has a key but no Shortcut_Path and SC_MISSING has no key at all; both report 0 and add
  // nothing to the history.
  SetRegString(HKEY_LOCAL_MACHINE, std::string(kInstalling) + "\\Shortcut\\SC_NONE", "Name", "No path");
  CmdCd cd("cmd_record");
  cd.Data("[PROGRAM_INFO_EXTRA]\r\n");
  cd.Run({"recordshortcut SC_MAIN", "recordshortcut SC_NONE", "recordshortcut SC_MISSING", "recorddestdir"});
  ASSERT_TRUE(cd.Has("init=1")) << cd.OutText();
  EXPECT_TRUE(cd.Has("record shortcut 1"));
  EXPECT_EQ(cd.Lines("record shortcut 0").size(), 2u);
  EXPECT_TRUE(cd.Has("record destdir 1"));
  const std::string history = std::string(kInstalling) + "\\InstHistory";
  EXPECT_EQ(HistoryList(history, "NumOfShortcuts", "Shortcut"),
            std::vector<std::string>{"c:\\users\\x\\desktop\\tool.lnk"});
  std::vector<std::string> dest = HistoryList(history, "NumOfDestDirs", "DestDir");
  ASSERT_EQ(dest.size(), 1u);
  // Only part of the default destination is checked: it holds the vendor name, here in lower case.
  EXPECT_NE(dest[0].find("cvcmdtest"), std::string::npos) << dest[0] << " (the default destination)";
}

}  // namespace
