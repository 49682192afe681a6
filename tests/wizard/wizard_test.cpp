// The wizard engine under Wine: page flow, placement and closing rules of the wizard window, the dialog
// keys with their BASE_ON and DLG_COMMON fallbacks, object sections, the controls behind the objects, Next
// once per activation, refresh, modal dialogs and the message box. The environment starts for a scratch CD
// with the test's own data, configure and string files; the wizard runs on the test's thread, which pumps
// while it waits.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "log/log.h"
#include "test_support.h"
#include "ui/gdi.h"
#include "wizard/wizard.h"

#include <commctrl.h>

namespace {

using wiz_test::Env;

// Moves through the wizard for the commands of navigation: CT_OPEN_DLG (parameter 1: the page text),
// CT_DLG_BACK, CT_CHANGE_LANG (parameter 1: language id), CT_DLG_CANCEL and CT_APP_TERMINATE (end the
// message loop). Other commands are only logged.
class CNavigationExecutor : public ICommandExecutor {
 public:
  // Keeps the wizard's window handle as the one target of every message this executor posts; the
  // executor does not create or destroy that window.
  explicit CNavigationExecutor(HWND wizard) : wizard_(wizard) {}
  // Compares the command type case-insensitively with each navigation type in turn and returns 1
  // as soon as one matches; a type that matches none returns 0, so the caller sees the command as
  // not handled.
  int Execute(COMMAND_RECORD& r) override {
    const char* type = r.CMD_TYPE;
    if (lstrcmpiA(type, "CT_OPEN_DLG") == 0) {
      // The posted message carries only a pointer, so parameter 1 is first copied into the member
      // buffer, which outlives the command record; lstrcpynA cuts a longer text to the buffer size
      // and always terminates it.
      lstrcpynA(page_, r.CMD_PARAM1, sizeof page_);
      PostMessageA(wizard_, WM_NAVIGATE, 0, reinterpret_cast<LPARAM>(page_));
      return 1;
    }
    if (lstrcmpiA(type, "CT_DLG_BACK") == 0) {
      // A WPARAM of -1 with no text asks the wizard to go back one page: the tests show Back
      // follows the order in which pages were created and stays on the first page when there is
      // none before it.
      PostMessageA(wizard_, WM_NAVIGATE, static_cast<WPARAM>(-1), 0);
      return 1;
    }
    if (lstrcmpiA(type, "CT_CHANGE_LANG") == 0) {
      // Base 0 lets strtoul read the hexadecimal keys of the language list as well as decimal
      // ones: "0x000C" gives 12 and "9" gives 9; the cast keeps the low 16 bits.
      Env().SetLanguage(static_cast<WORD>(strtoul(r.CMD_PARAM1, nullptr, 0)), true);
      return 1;
    }
    if (lstrcmpiA(type, "CT_DLG_CANCEL") == 0 || lstrcmpiA(type, "CT_APP_TERMINATE") == 0) {
      // Cancel and terminate both post WM_QUIT to this thread's queue, which ends the message loop
      // running on it rather than closing the wizard window directly.
      PostQuitMessage(0);
      return 1;
    }
    // An empty type is not logged; any other unknown type is written to the environment's log with
    // its first parameter before reporting 0.
    if (type[0]) Env().Log().Write("Command %s (%s) not handled here", type, r.CMD_PARAM1);
    return 0;
  }

 private:
  HWND wizard_;
  // Reused by each CT_OPEN_DLG, so the wizard reads whatever page text is stored here at the time
  // it handles the message.
  char page_[COMMAND_RECORD::kFieldSize] = {};  // the one page-name slot that WM_NAVIGATE points to
};

// Written as wizard_test.dat in the scratch CD. Tests that change options search this text for the
// exact 17-character string "PRECREATE_DLG = 1", so its spelling and spacing must stay as they
// are; with the option on, InitDialogs creates every listed page at once.
const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvWizTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Wiz Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 1\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n0x000C = French\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n0X000C = FN\r\n"
    "[LANG_LIST]\r\n0x0009 = LANG_ENGLISH\r\n0x000C = LANG_FRENCH\r\n";

// Written as data\cvinst.cvi and read through the environment's config reader. It holds the
// DLG_COMMON fallbacks, the start section and its page list, pages for each placement mode,
// BASE_ON chains for pages and objects, a font section, one object of each kind and the ITEM_TYPE
// cases. NORMAL.FIRST declares 8 objects, so OBJ_8 lies beyond the count and is never read, while
// OBJ_4 is simply absent; NORMAL.HUGE_COUNT gives a count that does not fit any page.
const char* kConfig = R"([DLG_COMMON]
CAPTION = Common caption
DLG_RECT = 0,0,400,300
NUM_OF_OBJ = 1
OBJ_0 = STATIC.COMMON_ONLY
CANCEL_TYPE = RESUME_EXIT

BACKGROUND_DLG = BACKDROP.MAIN
DLG_BACK_COLOR = 0,64,128

[BACKDROP.MAIN]
DLG_POS_TYPE = FULL_SCREEN
NUM_OF_OBJ = 1
OBJ_0 = STATIC.HELLO

[STATIC.COMMON_ONLY]
NAME = from common

[CHANGE_LANG_WIN]
CAPTION = Changing the language
DLG_RECT = 0,0,240,60
NUM_OF_OBJ = 1
OBJ_0 = STATIC.HELLO

[INSTALL_START_INFO]
DIALOGS = DIALOG_LIST
START_CMD = CMDS.AT_START
INSTALLING_CMD = CMDS.INSTALLING
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.FIRST

[DIALOG_LIST]
NORMAL.FIRST
NORMAL.SECOND
NORMAL.BLOCKED

[NORMAL.FIRST]
CAPTION = First page
DLG_RECT = 0,0,500,350
FIXED_NEXT = CMD.NEXT_FIRST
NORMAL_DESC = STATIC.DESC
NUM_OF_OBJ = 8
OBJ_0 = STATIC.HELLO
OBJ_1 = BUTTON.GO
OBJ_2 = MY.BUTTON.LINK.X
OBJ_3 = BUTTON.MISSING_PROGRAM
OBJ_5 = RECTANGLE.BOX
OBJ_6 = NOTHING.HERE
OBJ_7 = LANG.LIST
OBJ_8 = STATIC.BEYOND

[CMD.NEXT_FIRST]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.SECOND
CMD_PARAM2 = NORMAL.CENTRE

[STATIC.DESC]
POSITION = 10,300
SIZE = 400,30
NAME = Normal description
BACK_COLOR = 255,255,255

[STATIC.HELLO]
POSITION = 10,10
NAME = @HELLO@

[STATIC.BEYOND]
NAME = never read

[BUTTON.GO]
POSITION = 10,200
SIZE = 90,24
NAME = Go
TOOLTIP = Runs the go command
CMD_TYPE = CT_GO
CMD_PARAM1 = one

[MY.BUTTON.LINK.X]
POSITION = 10,60
NAME = A link
SCRIPT = Link description
COLOR = 0,0,255
CMD_TYPE = CT_LINK

[BUTTON.MISSING_PROGRAM]
NAME = Run it
CMD_TYPE = CT_EXE_FILE_WAIT
CMD_PARAM1 = .\data\nothere.exe

[RECTANGLE.BOX]
POSITION = 5,5
SIZE = 100,50
COLOR = 255,0,0
LINE_WIDTH = 2

[LANG.LIST]
POSITION = 200,10
SIZE = 150,20
DATA_SECTION = LANG_LIST

[NORMAL.SECOND]
CAPTION = Second page
NUM_OF_OBJ = 2
OBJ_0 = BUTTON.PRESENT_PROGRAM
OBJ_1 = STATIC.P64

[BUTTON.PRESENT_PROGRAM]
NAME = Present
CMD_TYPE = ct_exe_file_wait
CMD_PARAM1 = .\data\present.exe

[STATIC.P64]
NAME = sixty-four
CMD_TYPE = CT_X
CMD_PARAM1 = plain
CMD_PARAM1.64 = wide
CMD_PARAM2.64 = only64

[NORMAL.BLOCKED]
CAPTION = Blocked page
BLOCK_CANCEL = 1

[NORMAL.BLOCKED_CHILD]
BASE_ON = NORMAL.BLOCKED

[NORMAL.FREE]
DLG_RECT = 0,0,300,200
DLG_POS_TYPE = Free

[NORMAL.FULL]
DLG_RECT = 0,0,300,200
DLG_POS_TYPE = full_screen

[NORMAL.CENTRE]
DLG_RECT = 0,0,320,240
DLG_POS_TYPE = Centre

[NORMAL.DERIVED]
BASE_ON = NORMAL.BASE1

[NORMAL.BASE1]
BASE_ON = NORMAL.BASE2
CAPTION = Base caption
DLG_RECT = 0,0,360,260
DLG_POS_TYPE = FREE
BLOCK_CANCEL = 1
NUM_OF_OBJ = 1
OBJ_0 = STATIC.FROM_BASE
FIXED_NEXT = CMD.BASE_NEXT

[NORMAL.BASE2]
ITEM_TYPE = ALL
STRETCH_BACK_BMP = 1

[CMD.BASE_NEXT]
CMD_TYPE = CT_FROM_BASE

[STATIC.FROM_BASE]
NAME = base object

[NORMAL.COMMONS]
ITEM_TYPE = INST CHK

[STATIC.CHILD]
BASE_ON = STATIC.MID
POSITION = 5,6

[STATIC.MID]
BASE_ON = STATIC.DEEP
NAME = mid
SIZE = 50,20

[STATIC.DEEP]
NAME = deep
POSITION = 1,1
COLOR = 1,2,3
TOOLTIP = deep tip

[STATIC.EMPTY]

[FONT.T]
LF_FACENAME = Tahoma
LF_HEIGHT = -15
LF_WIDTH = 6
LF_BOLD = 1
LF_ITALIC = 1
LF_UNDERLINE = 0

[STATIC.FONTED]
FONT = FONT.T

[STATIC.FONT_MISSING]
BASE_ON = STATIC.FONTED
FONT = FONT.NONE

[LINK.COLOR_ONLY]
NAME = colour
COLOR = 0,128,0

[LINK.UNSUPPORTED]
NAME = old
UNSUPPORTED_OS = $OS_LIST$

[NORMAL.ALL_KINDS]
DLG_RECT = 0,0,400,300
NUM_OF_OBJ = 12
OBJ_0 = STATIC.HELLO
OBJ_1 = BUTTON.GO
OBJ_2 = LINK.COLOR_ONLY
OBJ_3 = BITMAP.ICON
OBJ_4 = LANG.LIST
OBJ_5 = EDIT.TEXT
OBJ_6 = RESULTLIST.R
OBJ_7 = LINE.L
OBJ_8 = GROUP_BOX.G
OBJ_9 = AVI.NO_FILE
OBJ_10 = DEST_DIR.PANEL
OBJ_11 = AVI.WITH_FILE

[AVI.WITH_FILE]
POSITION = 300,200
SIZE = 40,40
AVI_FILE = .\data\search.avi

[AVI.NO_FILE]
POSITION = 1,1

[DEST_DIR.PANEL]
POSITION = 10,10

[BITMAP.ICON]
NAME = IDB_ON_BUTTON
POSITION = 360,10
TRANS_COLOR = 198,195,198

[EDIT.TEXT]
POSITION = 10,100
SIZE = 200,80
TEXT_FILE = .\data\readme.txt

[RESULTLIST.R]
POSITION = 220,100
SIZE = 150,80

[LINE.L]
POSITION = 0,90
SIZE = 400,2
COLOR = 0,0,128

[GROUP_BOX.G]
POSITION = 5,190
SIZE = 390,100
NAME = Group

[MODAL.DIALOG]
CAPTION = Modal dialog
DLG_RECT = 0,0,300,160
FIXED_BTN_MODAL_BACK = BUTTON.MBACK
FIXED_BTN_MODAL_CANCEL = BUTTON.MCANCEL

[BUTTON.MBACK]
POSITION = 20,120
SIZE = 80,24
NAME = Back

[BUTTON.MCANCEL]
POSITION = 200,120
SIZE = 80,24
NAME = Cancel

[NORMAL.HUGE_COUNT]
NUM_OF_OBJ = 0xFFFFFFFF
OBJ_0 = STATIC.HELLO
OBJ_4095 = STATIC.EMPTY
OBJ_4096 = STATIC.BEYOND

[NORMAL.IT_A]
ITEM_TYPE = NOT_INST,UNCHK,TYPE_UNIN
[NORMAL.IT_B]
ITEM_TYPE = INST CHK
[NORMAL.IT_C]
ITEM_TYPE = ALL
[NORMAL.IT_D]
ITEM_TYPE = TYPE_INST
[NORMAL.IT_E]
ITEM_TYPE = normal,TYPE_REIN,unchk
)";

// English strings: HELLO resolves the @HELLO@ name of STATIC.HELLO, and the BUTTON.* entries give
// the message box its button captions.
const char* kStringsEn = "[MESSAGES]\r\nHELLO = Hello\r\nLANG_ENGLISH = English\r\nLANG_FRENCH = French\r\n"
                         "BUTTON.YES = Yes\r\nBUTTON.NO = No\r\nBUTTON.OK = OK\r\nBUTTON.CANCEL = Cancel\r\n"
                         "BUTTON.RESUME = Resume\r\nBUTTON.EXIT = Exit\r\n";
// The string is split after \xE7 because a hex escape takes every following hex digit: written as
// "\xE7ais" the 'a' would join the escape. The French file has no OK, Cancel, Resume or Exit
// entries.
const char* kStringsFn = "[MESSAGES]\r\nHELLO = Bonjour\r\nLANG_ENGLISH = Anglais\r\nLANG_FRENCH = Fran\xE7"
                         "ais\r\nBUTTON.YES = Oui\r\nBUTTON.NO = Non\r\n";

// Records every command and moves through the wizard like the command engine.
class Recorder : public ICommandExecutor {
 public:
  // The recorder owns a navigation executor for the same wizard window and hands it only the
  // commands that move between pages.
  explicit Recorder(HWND wizard) : nav_(wizard) {}
  int Execute(COMMAND_RECORD& r) override {
    // Every command is recorded before navigation is considered, so Count also sees the navigation
    // commands that were forwarded.
    commands.push_back({r.CMD_TYPE, r.CMD_PARAM1, r.CMD_PARAM2});
    if (navigate) {
      std::string t = r.CMD_TYPE;
      // Only these three types are forwarded; CT_DLG_CANCEL and CT_APP_TERMINATE are recorded but
      // never reach the navigation executor, so a close request can be counted without a WM_QUIT
      // ending the test's loop.
      if (t == "CT_OPEN_DLG" || t == "CT_DLG_BACK" || t == "CT_CHANGE_LANG") return nav_.Execute(r);
    }
    // Reports every command as handled, including ones it only recorded.
    return 1;
  }
  struct Cmd {
    std::string type, p1, p2;
  };
  std::vector<Cmd> commands;
  // Tests set this to false when a Next command must be recorded without the wizard moving to
  // another page.
  bool navigate = true;
  // Counts records whose type equals the given text exactly, with case; the wizard passes types as
  // written in the config or by the test.
  int Count(const char* type) const {
    int n = 0;
    for (auto& c : commands) n += c.type == type;
    return n;
  }

 private:
  CNavigationExecutor nav_;
};

// A generic page that remembers how it was entered.
class TracePage : public CNormalPage {
 public:
  // Built by the page factory the fixture installs for page type 0, which covers NORMAL.*
  // sections, so Trace can reach the counters.
  TracePage(CWizardContext& ctx, HWND parent) : CNormalPage(ctx, parent) {}
  void OnEnterPage(const char* parameter) override {
    // The base page does its own entry work first; the trace is only updated after it returns.
    CNormalPage::OnEnterPage(parameter);
    lastParameter = parameter;
    ++entered;
  }
  std::string lastParameter;
  int entered = 0;
};

// Returns whether pred turned true within ms milliseconds (5000 by default); the wizard lives on
// this thread, so its posted messages are only handled while this waits.
bool Pump(const std::function<bool()>& pred, DWORD ms = 5000) { return gui_driver::WaitUntil(pred, ms, true); }

// Gives posted messages 100 ms to be handled where the test has no condition to wait for, such as
// checking that something did not happen.
void Settle() { testing_support::PumpMessages(100); }

// Reads the whole log file on each call; tests search it for the messages the wizard writes on
// failures.
std::string LogText() { return testing_support::ReadFileBytes(wiz_test::Log().FileName()); }

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before Create so every NORMAL.* page the wizard makes, whether at InitDialogs or
    // on demand, is a TracePage.
    wizard.SetPageFactory(0, [](CWizardContext& ctx, HWND w) { return new TracePage(ctx, w); });
    // 2 means this is the first instance and its window was created; a second wizard with the same
    // name gets 1 and no window.
    ASSERT_EQ(wizard.Create("Wiz Test"), 2);
    // The recorder needs the wizard's window handle, so it can only be built after Create
    // succeeds.
    recorder.reset(new Recorder(wizard.hwnd()));
    wizard.SetCommandExecutor(recorder.get());
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so the recorder goes before the wizard; detaching it
    // first keeps commands posted during Settle or the wizard's destruction away from it.
    wizard.SetCommandExecutor(nullptr);
    Settle();
  }
  // Returns null for a page not made by the fixture's factory, so callers only use it on NORMAL.*
  // pages.
  TracePage* Trace(int i) { return dynamic_cast<TracePage*>(wizard.Page(i)); }
  // The client rectangle starts at 0,0, so right and bottom are the client width and height that
  // DLG_RECT sets.
  RECT Client() {
    RECT rc;
    GetClientRect(wizard.hwnd(), &rc);
    return rc;
  }
  // Screen coordinates of the whole window including its border, used for the placement checks.
  RECT Frame() {
    RECT rc;
    GetWindowRect(wizard.hwnd(), &rc);
    return rc;
  }
  // OpenDlg works synchronously and also without InitDialogs: pages not in DIALOG_LIST, such as
  // NORMAL.CENTRE, are created when first opened. After an unknown name the previous page stays
  // current.
  CMyDialog* Open(const char* name) {
    wizard.OpenDlg(name);
    return wizard.CurrentPage();
  }

  // Built from the environment that RunTestsInCd started for the scratch CD; every test gets a
  // fresh wizard but shares that environment.
  CWizard wizard{Env()};
  std::unique_ptr<Recorder> recorder;
};

// ---- page types and creation ----

TEST(PageTypes, FirstMarkerInTableOrderAnywhereInTheName) {
  // Each name maps to the type of the first marker found, checked in table order, wherever the
  // marker sits in the name.
  struct {
    const char* name;
    int type;
  } cases[] = {{"NORMAL.A", 0},         {"normal.a", 0},          {"DLG_UNINSTALL.X", 4},
               {"X.INSTALL1.Y", 5},     {"SELECT_NET_PRINTER1.A", 9}, {"SET_PRINTER1.B", 13}, {"A.INSTALL.INSTALL1.", 4},
               {"MY.LICENSE.", 15},     {"CUSTOM.NORMAL.Z", 0},   {"PLAIN", -1}, {"", -1}};
  // "CUSTOM.NORMAL.Z" gives 0 like "NORMAL.A", so the marker need not start the name; lowercase
  // matches too, while a name without a marker, or an empty one, gives -1.
  for (auto& c : cases) EXPECT_EQ(CWizard::PageType(c.name), c.type) << c.name;
}

// The fixture's wizard already runs under the name "Wiz Test", so a second one only asks it to
// come forward and makes no window.
TEST_F(WizardTest, AnotherInstanceIsAskedToComeForward) {
  CWizard second(Env());
  EXPECT_EQ(second.Create("Wiz Test"), 1);
  EXPECT_FALSE(second.IsWindow());
  // The first wizard reads CANCEL_TYPE from DLG_COMMON, since no page is open yet.
  EXPECT_STREQ(wizard.CancelType(), "RESUME_EXIT");
}

TEST_F(WizardTest, InitDialogsRunsStartCommandAndCreatesTheListHiddenAndDisabled) {
  // An empty start section name fails before any command is run or any page is made.
  ASSERT_FALSE(wizard.InitDialogs("", nullptr));
  ASSERT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", nullptr));
  // InitDialogs runs only START_CMD, as a CT_COMMAND naming its section; the start section's own
  // CT_OPEN_DLG waits for WM_START.
  ASSERT_EQ(recorder->commands.size(), 1u);
  EXPECT_EQ(recorder->commands[0].type, "CT_COMMAND");
  EXPECT_EQ(recorder->commands[0].p1, "CMDS.AT_START");
  // Three pages, in the order DIALOG_LIST gives them, each created hidden, disabled and as a child
  // of the wizard window.
  ASSERT_EQ(wizard.PageCount(), 3);
  const char* names[] = {"NORMAL.FIRST", "NORMAL.SECOND", "NORMAL.BLOCKED"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(wizard.Page(i)->SectionName(), names[i]);
    EXPECT_FALSE(IsWindowVisible(wizard.Page(i)->hwnd()));
    EXPECT_FALSE(IsWindowEnabled(wizard.Page(i)->hwnd()));
    EXPECT_EQ(GetParent(wizard.Page(i)->hwnd()), wizard.hwnd());
  }
  // -1 until a page has been shown.
  EXPECT_EQ(wizard.CurrentIndex(), -1);

  // The start message runs the start section's command, which opens the first page.
  wizard.Post(WM_START, 1);
  // WM_START with 1 runs the start section's CT_OPEN_DLG NORMAL.FIRST, which the recorder
  // forwards, so the first page is entered once and the client takes its 500 by 350 DLG_RECT.
  ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == 0; }));
  EXPECT_TRUE(IsWindowVisible(wizard.hwnd()));
  EXPECT_EQ(gui_driver::GetText(wizard.hwnd()), "First page");
  RECT c = Client();
  EXPECT_EQ(c.right, 500);
  EXPECT_EQ(c.bottom, 350);
  EXPECT_EQ(Trace(0)->entered, 1);
}

// WM_START with 0 is treated as a failed start: the wizard logs it and posts CT_APP_TERMINATE,
// which the recorder only records.
TEST_F(WizardTest, StartFailureTerminates) {
  ASSERT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", nullptr));
  wizard.Post(WM_START, 0);
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_APP_TERMINATE") == 1; }));
  EXPECT_NE(LogText().find("Initializing fail"), std::string::npos);
}

// Opening by name parses the page text as a name, an optional dash and a parameter that the page
// receives on entry.
TEST_F(WizardTest, OpenByNameWithParameterAndBackInCreationOrder) {
  ASSERT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", nullptr));
  wizard.OpenDlg("NORMAL.FIRST");
  ASSERT_EQ(wizard.CurrentIndex(), 0);
  // Spaces around the whole text and around the dash are dropped: "  NORMAL.SECOND - 2 " opens
  // NORMAL.SECOND with the parameter "2".
  wizard.OpenDlg("  NORMAL.SECOND - 2 ");
  ASSERT_EQ(wizard.CurrentIndex(), 1);
  EXPECT_EQ(Trace(1)->lastParameter, "2");
  EXPECT_FALSE(IsWindowVisible(wizard.Page(0)->hwnd()));
  EXPECT_TRUE(IsWindowVisible(wizard.Page(1)->hwnd()));
  EXPECT_EQ(gui_driver::GetText(wizard.hwnd()), "Second page");

  // Quotes around a name followed by a dash are trimmed; the parameter keeps its own text.
  wizard.OpenDlg("\"NORMAL.SECOND\"\t-\tx y");
  EXPECT_EQ(wizard.CurrentIndex(), 1);
  EXPECT_EQ(Trace(1)->lastParameter, "x y");
  // An unknown page changes nothing.
  wizard.OpenDlg("NORMAL.NOPE");
  EXPECT_EQ(wizard.CurrentIndex(), 1);

  // Back goes by creation order; back on the first page stays there.
  wizard.Post(WM_NAVIGATE, static_cast<WPARAM>(-1));
  ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == 0; }));
  wizard.Post(WM_NAVIGATE, static_cast<WPARAM>(-1));
  Settle();
  EXPECT_EQ(wizard.CurrentIndex(), 0);
  EXPECT_TRUE(IsWindowVisible(wizard.Page(0)->hwnd()));

  // Navigation by command: CT_OPEN_DLG with a name, then an empty text re-shows the current page.
  ASSERT_TRUE(wizard.Context().PostCommand([] {
    static COMMAND_RECORD r;
    SetCommand(&r, "CT_OPEN_DLG", "NORMAL.BLOCKED - p");
    return r;
  }()));
  ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == 2; }));
  EXPECT_EQ(Trace(2)->lastParameter, "p");
  int before = Trace(2)->entered;
  // WM_NAVIGATE with WPARAM 0 and no page text enters the current page again, so its entry count
  // rises by one while the index stays 2.
  wizard.Post(WM_NAVIGATE, 0, 0);
  ASSERT_TRUE(Pump([&] { return Trace(2)->entered == before + 1; }));
  EXPECT_EQ(wizard.CurrentIndex(), 2);

  // Out of range indexes do nothing.
  EXPECT_FALSE(wizard.ShowDialog(3, ""));
  EXPECT_FALSE(wizard.ShowDialog(-2, ""));
}

TEST_F(WizardTest, PagesCreatedOnDemandWithoutPrecreate) {
  std::string data = std::string(kData);
  std::string off = data;
  // 17 is the length of "PRECREATE_DLG = 1", so only the digit changes and the rest of the data
  // file stays the same.
  off.replace(off.find("PRECREATE_DLG = 1"), 17, "PRECREATE_DLG = 0");
  ASSERT_TRUE(testing_support::WriteFileBytes(Env().DataFile(), off));
  // The reader is reloaded before ReadOptions so the options come from the rewritten file.
  ASSERT_TRUE(Env().DataReader().Reload(Env().DataFile()));
  Env().ReadOptions();
  ASSERT_EQ(Env().Options().precreateDlg, 0);

  EXPECT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", nullptr));
  // With the option off InitDialogs still succeeds but creates no page.
  EXPECT_EQ(wizard.PageCount(), 0);
  // Pages are appended in the order they are first opened: NORMAL.SECOND becomes index 0 and
  // NORMAL.FIRST index 1, unlike DIALOG_LIST.
  wizard.OpenDlg("NORMAL.SECOND");
  EXPECT_EQ(wizard.PageCount(), 1);
  EXPECT_EQ(wizard.CurrentIndex(), 0);
  wizard.OpenDlg("NORMAL.FIRST");
  EXPECT_EQ(wizard.PageCount(), 2);
  EXPECT_EQ(wizard.CurrentIndex(), 1);
  wizard.OpenDlg("NORMAL.SECOND");  // already there: not created again
  EXPECT_EQ(wizard.PageCount(), 2);
  wizard.OpenDlg("NORMAL.FIRST");
  wizard.Post(WM_NAVIGATE, static_cast<WPARAM>(-1));
  ASSERT_TRUE(Pump([&] { return wizard.CurrentIndex() == 0; }));
  // Back from NORMAL.FIRST at index 1 lands on NORMAL.SECOND, showing that back follows creation
  // order and not the config list.
  EXPECT_STREQ(wizard.CurrentPage()->SectionName(), "NORMAL.SECOND");

  // The environment is shared by every test in the process, so the original data file and options
  // are restored.
  ASSERT_TRUE(testing_support::WriteFileBytes(Env().DataFile(), data));
  ASSERT_TRUE(Env().DataReader().Reload(Env().DataFile()));
  Env().ReadOptions();
}

TEST_F(WizardTest, BadNamesAreLoggedAndLeftOut) {
  // AddDialog needs a page-type marker in the name; "PLAIN.SECTION" has none, so nothing is added
  // and the log names the section.
  EXPECT_EQ(wizard.AddDialog("PLAIN.SECTION"), -1);
  EXPECT_EQ(wizard.FindDialog("NORMAL.MISSING"), -1);
  EXPECT_EQ(wizard.FindDialog(""), -1);
  EXPECT_FALSE(wizard.AddDialogs("NO_SUCH_LIST", nullptr));
  EXPECT_FALSE(wizard.AddDialogs("", nullptr));
  std::string log = LogText();
  EXPECT_NE(log.find("PLAIN.SECTION Section is invalid dialog section"), std::string::npos);
  EXPECT_NE(log.find("Dialog section is empty!!!"), std::string::npos);
  EXPECT_NE(log.find("Invalid Dialogs section!!! [NO_SUCH_LIST]"), std::string::npos);
  EXPECT_NE(log.find("Set Start Section Name Fail"), std::string::npos);
  EXPECT_EQ(wizard.PageCount(), 0);
}

// Placement is chosen by DLG_POS_TYPE: FREE keeps the window where it is, FULL_SCREEN covers the
// screen, and any other word centres it.
TEST_F(WizardTest, PlacementModes) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Centred (any word other than FREE / FULL_SCREEN).
  Open("NORMAL.CENTRE");
  RECT f = Frame(), c = Client();
  EXPECT_EQ(c.right, 320);
  EXPECT_EQ(c.bottom, 240);
  // Centred on the screen by frame size: with a 1024-pixel-wide screen and a 326-pixel frame the
  // left edge is (1024 - 326) / 2 = 349.
  EXPECT_EQ(f.left, (sw - (f.right - f.left)) / 2);
  EXPECT_EQ(f.top, (sh - (f.bottom - f.top)) / 2);

  // Free: resized where it is.
  SetWindowPos(wizard.hwnd(), nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Open("NORMAL.FREE");
  f = Frame();
  c = Client();
  EXPECT_EQ(f.left, 37);
  EXPECT_EQ(f.top, 41);
  EXPECT_EQ(c.right, 300);
  EXPECT_EQ(c.bottom, 200);

  // Full screen, whatever the case of the word.
  Open("NORMAL.FULL");
  f = Frame();
  EXPECT_EQ(f.left, 0);
  EXPECT_EQ(f.top, 0);
  EXPECT_EQ(f.right, sw);
  EXPECT_EQ(f.bottom, sh);
  // The full-screen page sits at the wizard's client origin.
  RECT pr = gui_driver::RectInParent(wizard.CurrentPage()->hwnd());
  EXPECT_EQ(pr.left, 0);
  EXPECT_EQ(pr.top, 0);
}

TEST_F(WizardTest, BlockedPageDropsTheSystemMenuAndCloseRequests) {
  Open("NORMAL.FIRST");
  EXPECT_TRUE(GetWindowLongA(wizard.hwnd(), GWL_STYLE) & WS_SYSMENU);
  EXPECT_FALSE(wizard.ClosingBlocked());
  // On a page without BLOCK_CANCEL a close request becomes CT_DLG_CANCEL; the recorder does not
  // forward it, so the window stays.
  SendMessageA(wizard.hwnd(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_DLG_CANCEL") == 1; }));
  EXPECT_TRUE(IsWindow(wizard.hwnd()));

  // BLOCK_CANCEL drops WS_SYSMENU and closing is blocked, so the WM_CLOSE below produces no second
  // cancel command.
  Open("NORMAL.BLOCKED");
  EXPECT_FALSE(GetWindowLongA(wizard.hwnd(), GWL_STYLE) & WS_SYSMENU);
  EXPECT_TRUE(wizard.ClosingBlocked());
  SendMessageA(wizard.hwnd(), WM_CLOSE, 0, 0);
  Settle();
  EXPECT_EQ(recorder->Count("CT_DLG_CANCEL"), 1);
  EXPECT_TRUE(IsWindowVisible(wizard.hwnd()));

  // BLOCK_CANCEL is not inherited through BASE_ON, although the caption is.
  CMyDialog* child = Open("NORMAL.BLOCKED_CHILD");
  EXPECT_STREQ(child->Caption(), "Blocked page");
  EXPECT_FALSE(wizard.ClosingBlocked());
  EXPECT_TRUE(GetWindowLongA(wizard.hwnd(), GWL_STYLE) & WS_SYSMENU);
}

// WM_END_WAIT with 1 enables the wizard window that was disabled during a wait.
TEST_F(WizardTest, EndOfWaitEnablesTheWizard) {
  Open("NORMAL.FIRST");
  EnableWindow(wizard.hwnd(), FALSE);
  wizard.Post(WM_END_WAIT, 1);
  ASSERT_TRUE(Pump([&] { return IsWindowEnabled(wizard.hwnd()) != FALSE; }));
}

TEST_F(WizardTest, EmbeddedCommandEngineNavigatesTogglesAndAsksBeforeCancel) {
  // With no executor set, the wizard's own command engine handles commands, and PostCommand runs
  // them before returning, so the index can be checked at once.
  wizard.SetCommandExecutor(nullptr);
  ASSERT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", nullptr));
  EXPECT_EQ(wizard.PostCommand("CT_OPEN_DLG", "NORMAL.SECOND - 3"), 1);
  ASSERT_EQ(wizard.CurrentIndex(), 1);
  EXPECT_EQ(Trace(1)->lastParameter, "3");
  EXPECT_EQ(wizard.PostCommand("CT_DLG_BACK"), 1);
  ASSERT_EQ(wizard.CurrentIndex(), 0);

  // The first static object is STATIC.HELLO, the one object of NORMAL.FIRST that reaches the
  // static list.
  HWND hello = wizard.Page(0)->GetSkin().List(ObjKind::Static).at(0).control->hwnd();
  ASSERT_TRUE(IsWindowVisible(hello));
  // CT_SHOW_TOGGLE finds the object by section without case and flips its visibility; an unknown
  // section returns 0 and changes nothing.
  EXPECT_EQ(wizard.PostCommand("CT_SHOW_TOGGLE", "static.hello"), 1);
  EXPECT_FALSE(IsWindowVisible(hello));
  EXPECT_EQ(wizard.PostCommand("CT_SHOW_TOGGLE", "STATIC.HELLO"), 1);
  EXPECT_TRUE(IsWindowVisible(hello));
  EXPECT_EQ(wizard.PostCommand("CT_SHOW_TOGGLE", "STATIC.NONE"), 0);

  // A close request becomes CT_DLG_CANCEL; with CANCEL_TYPE RESUME_EXIT the program's message box asks,
  // and Resume keeps the wizard.
  std::string okText;
  // The message box runs on this thread, so a helper thread finds it by the program name, polls up
  // to 500 times 20 ms until its OK button exists, reads that button's text and posts a click.
  std::thread t([&] {
    HWND box = gui_driver::WaitForWindow(nullptr, "Wiz Test", 10000, GetCurrentProcessId(), false);
    for (int i = 0; i < 500 && box && !gui_driver::FindChild(box, CMyMessageBox::kOk); ++i) {
      Sleep(20);
      box = gui_driver::FindTopWindow(nullptr, "Wiz Test", GetCurrentProcessId(), true);
    }
    if (!box) return;
    HWND ok = gui_driver::FindChild(box, CMyMessageBox::kOk);
    gui_driver::WaitUntil([&] { return IsWindowVisible(box) != FALSE; }, 5000);
    okText = gui_driver::GetText(ok);
    gui_driver::PostClick(ok);
  });
  SendMessageA(wizard.hwnd(), WM_CLOSE, 0, 0);
  // Waits 15 s, longer than the helper's 10 s search, so the helper has given up before this
  // fails.
  ASSERT_TRUE(Pump([&] { return !okText.empty(); }, 15000));
  t.join();
  // Under CANCEL_TYPE RESUME_EXIT the OK button reads Resume, and clicking it keeps the wizard
  // open.
  EXPECT_EQ(okText, "Resume");
  Settle();
  EXPECT_TRUE(IsWindowVisible(wizard.hwnd()));
}

// Records the progress messages that page creation and the language refresh send.
class ProgressWindow : public ui::Window {
 public:
  // Each WM_PROGRESS received, as its WPARAM and LPARAM pair, in arrival order.
  std::vector<std::pair<WPARAM, LPARAM>> steps;

 protected:
  // Records the progress message and still lets the base window handle it.
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_PROGRESS) steps.push_back({wp, lp});
    return ui::Window::WindowProc(msg, wp, lp);
  }
};

// Page creation and the refresh both report to a progress window: a first message with a stage
// value and the page count, then one zero pair per page.
TEST_F(WizardTest, ProgressWhileCreatingAndRefreshingPages) {
  ui::Window::RegisterClass("WizTestProgress");
  ProgressWindow progress;
  ASSERT_TRUE(progress.Create("WizTestProgress", "progress", WS_POPUP, 0, 0, 0, 10, 10));
  ASSERT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", progress.hwnd()));
  // Creating the 3 listed pages sends {60, 3} and then {0, 0} three times.
  std::vector<std::pair<WPARAM, LPARAM>> created = {{60, 3}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(progress.steps, created);
  progress.steps.clear();
  wizard.OpenDlg("NORMAL.FIRST");
  wizard.RefreshPages();
  // Refreshing sends {90, 3} and then one {0, 0} per page.
  std::vector<std::pair<WPARAM, LPARAM>> refreshed = {{90, 3}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(progress.steps, refreshed);
  int entered = Trace(0)->entered;
  // The refresh enters the current page again through a posted message, so the count only rises
  // while this pumps.
  ASSERT_TRUE(Pump([&] { return Trace(0)->entered == entered + 1; }));  // shown again
  EXPECT_TRUE(IsWindowVisible(wizard.Page(0)->hwnd()));
}

// Writes the DWORD Setup_Type under the given HKLM key, or deletes the value when value is null;
// the ASSERT returns from this function if the key cannot be opened or created.
void SetSetupType(const char* key, DWORD* value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  if (value)
    RegSetValueExA(k, "Setup_Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
  else
    RegDeleteValueA(k, "Setup_Type");
  RegCloseKey(k);
}

// The installing command comes from INSTALLING_CMD of the start section; the end command is chosen
// from the Setup_Type value.
TEST_F(WizardTest, InstallingAndEndCommandsFollowTheStartSectionOrTheSetupType) {
  ASSERT_TRUE(wizard.InitDialogs("INSTALL_START_INFO", nullptr));
  recorder->commands.clear();
  wizard.RunInstallingCommand();  // the start section names it
  ASSERT_EQ(recorder->commands.size(), 1u);
  EXPECT_EQ(recorder->commands[0].p1, "CMDS.INSTALLING");

  bool remain = false;
  // The predicate decides whether an uninstall still has installed items; the table below turns it
  // on for one case.
  wizard.SetInstalledItemsRemain([&] { return remain; });
  // Setup_Type picks the end section: no value runs nothing, 1 runs INST_END_CMD, 2 runs
  // UNINST_END_CMD only when no items remain, 3 and 5 run REINST_END_CMD, and 6 runs CT_COMMAND
  // with an empty section.
  struct {
    DWORD type;
    bool present;
    bool remain;
    const char* section;  // null: nothing run
  } cases[] = {{0, false, false, nullptr},          {1, true, false, "INST_END_CMD"},
               {2, true, false, "UNINST_END_CMD"},  {2, true, true, nullptr},
               {3, true, false, "REINST_END_CMD"},  {5, true, false, "REINST_END_CMD"},
               {6, true, false, ""}};
  for (auto& c : cases) {
    DWORD v = c.type;
    SetSetupType(Env().InstallingKey(), c.present ? &v : nullptr);
    remain = c.remain;
    recorder->commands.clear();
    wizard.RunEndCommand();
    if (!c.section) {
      EXPECT_TRUE(recorder->commands.empty()) << c.type;
      continue;
    }
    ASSERT_EQ(recorder->commands.size(), 1u) << c.type;
    EXPECT_EQ(recorder->commands[0].type, "CT_COMMAND");
    EXPECT_EQ(recorder->commands[0].p1, c.section) << c.type;
  }
  // The value is removed so it does not carry over to later runs.
  SetSetupType(Env().InstallingKey(), nullptr);
}

// ---- dialog keys ----

TEST_F(WizardTest, BaseOnIsOneLevelDeepForDialogKeys) {
  // NORMAL.DERIVED has no keys of its own; its dialog keys come from NORMAL.BASE1 only, one
  // BASE_ON step.
  CMyDialog* page = Open("NORMAL.DERIVED");
  ASSERT_TRUE(page);
  CDlgSkin& s = page->GetSkin();
  EXPECT_STREQ(s.BaseSection(), "NORMAL.BASE1");
  EXPECT_STREQ(s.Caption(), "Base caption");
  EXPECT_TRUE(s.OwnRect());
  EXPECT_EQ(s.PosType(), CDlgSkin::kFree);
  // BLOCK_CANCEL is set in NORMAL.BASE1 but is not taken through BASE_ON.
  EXPECT_FALSE(s.CancelBlocked());
  EXPECT_EQ(s.List(ObjKind::Static).size(), 1u);
  EXPECT_EQ(s.List(ObjKind::Static).at(0).text, "base object");
  EXPECT_EQ(page->NextCommand().CMD_TYPE, "CT_FROM_BASE");
  // Keys of the base's base are not read.
  EXPECT_EQ(page->GetItemType(), 0u);
  EXPECT_FALSE(s.Stretch());
  RECT c = Client();
  EXPECT_EQ(c.right, 360);
  EXPECT_EQ(c.bottom, 260);
}

// NORMAL.COMMONS has only ITEM_TYPE; caption and rectangle fall back to DLG_COMMON, and its object
// list does not.
TEST_F(WizardTest, DlgCommonOnlyForTheCommonKeys) {
  CMyDialog* page = Open("NORMAL.COMMONS");
  ASSERT_TRUE(page);
  CDlgSkin& s = page->GetSkin();
  EXPECT_STREQ(s.Caption(), "Common caption");
  RECT r;
  s.GetDialogRect(&r);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 300);
  // The rectangle came from DLG_COMMON, so it does not count as the page's own and the wizard
  // keeps its size when showing this page.
  EXPECT_FALSE(s.OwnRect());  // the wizard keeps its size for it
  // NUM_OF_OBJ / OBJ_n are not common keys.
  EXPECT_EQ(s.List(ObjKind::Static).size(), 0u);
  // ITEM_TYPE is the page's own key, so it is read as for any page.
  EXPECT_EQ(page->GetItemType(), 0x21u);
}

// ITEM_TYPE words may be separated by commas or spaces and may be lowercase; a page without the
// key gives 0.
TEST_F(WizardTest, ItemTypeFlags) {
  struct {
    const char* page;
    DWORD flags;
  } cases[] = {{"NORMAL.IT_A", 0x112}, {"NORMAL.IT_B", 0x21}, {"NORMAL.IT_C", 3}, {"NORMAL.IT_D", 1},
               {"NORMAL.IT_E", 0x210}, {"NORMAL.FIRST", 0}};
  for (auto& c : cases) {
    CMyDialog* page = Open(c.page);
    ASSERT_TRUE(page) << c.page;
    EXPECT_EQ(page->GetItemType(), c.flags) << c.page;
  }
}

TEST_F(WizardTest, ObjectEntriesMarkersAndValidation) {
  CMyDialog* page = Open("NORMAL.FIRST");
  ASSERT_TRUE(page);
  CDlgSkin& s = page->GetSkin();
  // OBJ_0..OBJ_7 only; OBJ_4 absent, NOTHING.HERE without a marker; MY.BUTTON.LINK.X is a link; the
  // button whose program is missing is dropped.
  ASSERT_EQ(s.List(ObjKind::Static).size(), 1u);
  // Entries are read only for OBJ_0 to OBJ_7 as NUM_OF_OBJ is 8, and each goes to the list of the
  // kind whose marker its section name carries.
  EXPECT_EQ(s.List(ObjKind::Static).at(0).section, "STATIC.HELLO");
  ASSERT_EQ(s.List(ObjKind::Link).size(), 1u);
  EXPECT_EQ(s.List(ObjKind::Link).at(0).section, "MY.BUTTON.LINK.X");
  ASSERT_EQ(s.List(ObjKind::Button).size(), 1u);
  EXPECT_EQ(s.List(ObjKind::Button).at(0).section, "BUTTON.GO");
  EXPECT_EQ(s.List(ObjKind::Lang).size(), 1u);
  ASSERT_EQ(s.Shapes().size(), 1u);
  EXPECT_EQ(s.Shapes()[0].kind, DRAW_OBJECT::kRectangle);
  EXPECT_EQ(s.Shapes()[0].lineWidth, 2);
  EXPECT_EQ(s.Shapes()[0].color, RGB(255, 0, 0));
  // Texts come through @NAME@ messages; the button's id is its index in the BUTTON list.
  HWND hello = s.List(ObjKind::Static).at(0).control->hwnd();
  EXPECT_EQ(gui_driver::GetText(hello), "Hello");
  EXPECT_TRUE(IsWindowVisible(hello));
  // A button's control id is its index in the BUTTON list, here 0.
  EXPECT_EQ(GetDlgCtrlID(s.List(ObjKind::Button).at(0).control->hwnd()), 0);
  // The button of NORMAL.FIRST naming a program that does not exist is dropped, and the log
  // records the missing file.
  EXPECT_NE(LogText().find("file does not exist."), std::string::npos);

  // A program that exists keeps its object.
  CMyDialog* second = Open("NORMAL.SECOND");
  // NORMAL.SECOND's program exists in the scratch CD, written by main, and its lowercase command
  // type still counts for the check.
  ASSERT_EQ(second->GetSkin().List(ObjKind::Button).size(), 1u);
}

TEST_F(WizardTest, HugeObjectCountIsCapped) {
  CMyDialog* page = Open("NORMAL.HUGE_COUNT");
  ASSERT_TRUE(page);
  // Only OBJ_0 and OBJ_4095 are read: the count is capped so that 4095 is the last index tried and
  // OBJ_4096 is never reached.
  ASSERT_EQ(page->GetSkin().List(ObjKind::Static).size(), 2u);
  EXPECT_EQ(page->GetSkin().List(ObjKind::Static).at(1).section, "STATIC.EMPTY");
  // The log prints the count in decimal, 0xFFFFFFFF being 4294967295.
  EXPECT_NE(LogText().find("[NORMAL.HUGE_COUNT] NUM_OF_OBJ = 4294967295 is too large"), std::string::npos);
}

TEST_F(WizardTest, SixtyFourBitParametersOnlyUnder64BitWindows) {
  // The environment's 64-bit check must agree with the test's own before the branch below means
  // anything.
  ASSERT_EQ(Env().Is64BitWindows(), testing_support::Is64BitWindows());
  CMyDialog* page = Open("NORMAL.SECOND");
  ASSERT_EQ(page->GetSkin().List(ObjKind::Static).size(), 1u);
  const COMMAND_TEXT& c = page->GetSkin().List(ObjKind::Static).at(0).command;
  // Under 64-bit Windows the .64 keys replace CMD_PARAM1 and supply CMD_PARAM2; otherwise they are
  // ignored and CMD_PARAM2 stays empty.
  if (testing_support::Is64BitWindows()) {
    EXPECT_EQ(c.CMD_PARAM1, "wide");
    EXPECT_EQ(c.CMD_PARAM2, "only64");
  } else {
    EXPECT_EQ(c.CMD_PARAM1, "plain");
    EXPECT_EQ(c.CMD_PARAM2, "");
  }
}

// BASE_ON is followed to the end and applied deepest first: STATIC.DEEP sets 1,1, deep, colour and
// tooltip, STATIC.MID then sets mid and 50,20, and STATIC.CHILD finally sets 5,6.
TEST(ReadObjectTest, RecursiveBaseOnDeepestFirst) {
  OBJECT_DATA o;
  ASSERT_TRUE(ReadObject(Env(), Env().ConfigReader(), &o, "STATIC.CHILD"));
  EXPECT_EQ(o.section, "STATIC.CHILD");
  EXPECT_EQ(o.text, "mid");
  EXPECT_EQ(o.x, 5);
  EXPECT_EQ(o.y, 6);
  EXPECT_EQ(o.cx, 50);
  EXPECT_EQ(o.cy, 20);
  EXPECT_TRUE(o.colorGiven);
  EXPECT_EQ(o.color, RGB(1, 2, 3));
  EXPECT_EQ(o.tooltip, "deep tip");

  // An empty section still succeeds and shows the defaults; the transparent colour 0xC6C3C6 is the
  // COLORREF of 198,195,198.
  OBJECT_DATA empty;
  ASSERT_TRUE(ReadObject(Env(), Env().ConfigReader(), &empty, "STATIC.EMPTY"));
  EXPECT_EQ(empty.text, "");
  EXPECT_TRUE(empty.enabled);
  EXPECT_TRUE(empty.shown);
  EXPECT_EQ(empty.transColor, 0xC6C3C6u);
  OBJECT_DATA missing;
  // A section that does not exist makes ReadObject return false.
  EXPECT_FALSE(ReadObject(Env(), Env().ConfigReader(), &missing, "STATIC.NOT_THERE"));
}

// A FONT key names a section whose LF_ keys fill a LOGFONT; LF_BOLD = 1 becomes weight 700.
TEST(ReadObjectTest, FontSections) {
  OBJECT_DATA o;
  ASSERT_TRUE(ReadObject(Env(), Env().ConfigReader(), &o, "STATIC.FONTED"));
  ASSERT_TRUE(o.fontGiven);
  EXPECT_STREQ(o.font.lfFaceName, "Tahoma");
  EXPECT_EQ(o.font.lfHeight, -15);
  EXPECT_EQ(o.font.lfWidth, 6);
  EXPECT_EQ(o.font.lfWeight, 700);
  EXPECT_TRUE(o.font.lfItalic);
  EXPECT_FALSE(o.font.lfUnderline);
  // A font section that does not exist keeps the inherited font.
  OBJECT_DATA m;
  // FONT.NONE does not exist, so the font read from STATIC.FONTED through BASE_ON stays in place.
  ASSERT_TRUE(ReadObject(Env(), Env().ConfigReader(), &m, "STATIC.FONT_MISSING"));
  EXPECT_TRUE(m.fontGiven);
  EXPECT_STREQ(m.font.lfFaceName, "Tahoma");
  OBJECT_DATA none;
  ASSERT_TRUE(ReadObject(Env(), Env().ConfigReader(), &none, "STATIC.EMPTY"));
  EXPECT_FALSE(none.fontGiven);
}

// Two sections that name each other as BASE_ON stop at the depth limit and still give a result.
TEST(ReadObjectTest, BaseOnCycleEnds) {
  // A chain that points back to itself stops at a fixed depth instead of recursing without end.
  const char* cfg = "[STATIC.LOOP_A]\r\nBASE_ON = STATIC.LOOP_B\r\nNAME = a\r\n"
                    "[STATIC.LOOP_B]\r\nBASE_ON = STATIC.LOOP_A\r\nSIZE = 3,4\r\n";
  // Written into the scratch CD and opened as a separate reader, so the shared config stays
  // unchanged.
  std::string path = wiz_test::CdDir() + "\\data\\loop.cvi";
  ASSERT_TRUE(testing_support::WriteFileBytes(path, cfg));
  CProfileReader r;
  ASSERT_TRUE(r.Open(path.c_str(), Env().DataFile(), "", false));
  OBJECT_DATA o;
  ASSERT_TRUE(ReadObject(Env(), r, &o, "STATIC.LOOP_A"));
  // Both ends of the loop contribute: NAME from LOOP_A and SIZE from LOOP_B, and the log reports
  // the cut.
  EXPECT_EQ(o.text, "a");
  EXPECT_EQ(o.cx, 3);
  EXPECT_NE(LogText().find("BASE_ON chain too deep"), std::string::npos);
}

// ---- controls ----

TEST_F(WizardTest, EveryKindCreatesItsControl) {
  // The result list takes its items from this source when the page is entered; it is cleared right
  // after so other tests do not use it.
  wizard.Context().SetResultListSource(
      [] { return std::vector<std::string>{"Printer driver", "Scan utility with a long name"}; });
  CMyDialog* page = Open("NORMAL.ALL_KINDS");
  wizard.Context().SetResultListSource(nullptr);
  ASSERT_TRUE(page);
  CDlgSkin& s = page->GetSkin();
  // Gives the first control of a kind, or null when the list is empty or its first entry has no
  // control.
  auto hwndOf = [&](ObjKind k) { return s.List(k).size() && s.List(k).at(0).control ? s.List(k).at(0).control->hwnd() : nullptr; };
  for (ObjKind k : {ObjKind::Static, ObjKind::Button, ObjKind::Link, ObjKind::Bitmap, ObjKind::Lang, ObjKind::Edit,
                    ObjKind::ResultList}) {
    HWND h = hwndOf(k);
    ASSERT_TRUE(h) << static_cast<int>(k);
    EXPECT_TRUE(IsWindowVisible(h)) << static_cast<int>(k);
  }
  EXPECT_EQ(gui_driver::ClassName(hwndOf(ObjKind::Edit)), "Edit");
  // Entering the page refilled the result list with the selected items.
  ASSERT_EQ(SendMessageA(hwndOf(ObjKind::ResultList), LB_GETCOUNT, 0, 0), 2);
  char item[64] = {};
  SendMessageA(hwndOf(ObjKind::ResultList), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Scan utility with a long name");
  EXPECT_EQ(gui_driver::GetText(hwndOf(ObjKind::Edit)), "Read me\r\nsecond line");
  // The bitmap takes its own size when SIZE is missing; the transparent colour is given.
  RECT br = gui_driver::RectInParent(hwndOf(ObjKind::Bitmap));
  EXPECT_EQ(br.left, 360);
  EXPECT_GT(br.right - br.left, 0);
  EXPECT_TRUE(dynamic_cast<CMyBitmap*>(s.List(ObjKind::Bitmap).at(0).control.get())->Transparent());
  // COLOR alone on a link: normal colour as given, hover and disabled black.
  CMyLink* link = dynamic_cast<CMyLink*>(s.List(ObjKind::Link).at(0).control.get());
  // With only COLOR given, the normal colour is that one and the hover and disabled colours stay
  // 0.
  EXPECT_EQ(link->NormalColor(), RGB(0, 128, 0));
  EXPECT_EQ(link->HoverColor(), 0u);
  EXPECT_EQ(link->DisabledColor(), 0u);
  // An animation without AVI_FILE has no control; the destination panel is a child dialog of the page.
  ASSERT_EQ(s.List(ObjKind::Avi).size(), 2u);
  EXPECT_FALSE(s.List(ObjKind::Avi).at(0).control);
  ASSERT_TRUE(s.List(ObjKind::Avi).at(1).control);
  EXPECT_EQ(gui_driver::ClassName(s.List(ObjKind::Avi).at(1).control->hwnd()), "SysAnimate32");
  ASSERT_TRUE(s.DestDirPanel());
  EXPECT_EQ(GetParent(s.DestDirPanel()->hwnd()), page->hwnd());
  EXPECT_TRUE(gui_driver::FindChild(s.DestDirPanel()->hwnd(), 1066));
  // LINE.L and GROUP_BOX.G are drawn shapes rather than controls; the group box is the second
  // shape and keeps its caption.
  ASSERT_EQ(s.Shapes().size(), 2u);
  EXPECT_EQ(s.Shapes()[1].kind, DRAW_OBJECT::kGroupBox);
  EXPECT_STREQ(s.Shapes()[1].caption, "Group");
}

TEST_F(WizardTest, TextFileThatCannotBeOpenedHasNoControl) {
  std::string path = wiz_test::CdDir() + "\\data\\readme.txt";
  std::string keep = testing_support::ReadFileBytes(path);
  DeleteFileA(path.c_str());
  CMyDialog* page = Open("NORMAL.ALL_KINDS");
  // The file is put back before any assertion so a failure cannot leave it missing for later
  // tests.
  testing_support::WriteFileBytes(path, keep);
  ASSERT_EQ(page->GetSkin().List(ObjKind::Edit).size(), 1u);
  // The entry stays in the edit list, but without a control, and the log records the failed open.
  EXPECT_FALSE(page->GetSkin().List(ObjKind::Edit).at(0).control);
  EXPECT_NE(LogText().find("CFile::Open"), std::string::npos);
}

TEST_F(WizardTest, LinkHoverDescriptionAndClick) {
  CMyDialog* page = Open("NORMAL.FIRST");
  ASSERT_TRUE(page);
  // Hover tracking needs the page to be visible before the pointer moves over the link.
  ASSERT_TRUE(Pump([&] { return IsWindowVisible(page->hwnd()) != FALSE; }));
  CMyLink* link = dynamic_cast<CMyLink*>(page->GetSkin().List(ObjKind::Link).at(0).control.get());
  ASSERT_TRUE(link);
  ASSERT_TRUE(page->Description());
  EXPECT_EQ(page->NormalDescription(), "Normal description");
  EXPECT_EQ(page->Description()->LabelText(), "Normal description");
  EXPECT_EQ(page->Description()->Color(CMyLabel::kBack), RGB(255, 255, 255));

  // Hovering makes the link hot, paints it in its hover colour and puts its SCRIPT text in the
  // page's description label.
  gui_driver::Hover(link->hwnd(), 3, 3);
  ASSERT_TRUE(Pump([&] { return link->Hot(); }));
  EXPECT_EQ(page->Description()->LabelText(), "Link description");
  EXPECT_EQ(link->CurrentColor(), link->HoverColor());
  testing_support::SaveScreenshot("wizard_test_link_hover");

  // Moving the pointer to another control ends the hover and the description returns to
  // NORMAL_DESC text.
  gui_driver::Hover(page->Description()->hwnd(), 3, 3);
  ASSERT_TRUE(Pump([&] { return !link->Hot(); }));
  EXPECT_EQ(page->Description()->LabelText(), "Normal description");

  recorder->navigate = false;
  gui_driver::MouseClick(link->hwnd(), 3, 3);
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_LINK") == 1; }));
}

TEST_F(WizardTest, ButtonPostsItsCommandWhenClickedWhileHot) {
  CMyDialog* page = Open("NORMAL.FIRST");
  CMyButton* button = dynamic_cast<CMyButton*>(page->GetSkin().List(ObjKind::Button).at(0).control.get());
  ASSERT_TRUE(button);
  // The button only posts its command when clicked while hot, so the hover must be seen before the
  // click.
  gui_driver::Hover(button->hwnd());
  ASSERT_TRUE(Pump([&] { return button->Hot(); }));
  gui_driver::MouseClick(button->hwnd());
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_GO") == 1; }));
  EXPECT_EQ(recorder->commands.back().p1, "one");
}

TEST_F(WizardTest, ButtonTooltipAndSizeFromCaption) {
  CMyDialog* page = Open("NORMAL.FIRST");
  HWND button = page->GetSkin().List(ObjKind::Button).at(0).control->hwnd();
  // The tooltip window only exists after the first mouse message reaches the button.
  gui_driver::Hover(button);  // the first mouse message creates the tooltip
  testing_support::PumpMessages(50);
  // The button's tooltip: the tooltip window whose one tool is the button.
  HWND tip = nullptr;
  char text[128] = {};
  // Walks top-level windows in z-order and asks each tooltip window for the text of the tool whose
  // id is the button's handle; the first non-empty answer identifies the button's tooltip. The
  // version 1 size is the smallest cbSize the control accepts.
  for (HWND h = GetTopWindow(nullptr); h && !tip; h = GetWindow(h, GW_HWNDNEXT)) {
    if (gui_driver::ClassName(h) != "tooltips_class32") continue;
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = button;
    ti.uId = reinterpret_cast<UINT_PTR>(button);
    ti.lpszText = text;
    text[0] = 0;
    SendMessageA(h, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    if (text[0]) tip = h;
  }
  ASSERT_TRUE(tip);
  EXPECT_STREQ(text, "Runs the go command");
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  RECT pr;
  GetWindowRect(page->hwnd(), &pr);
  // The tooltip's maximum width is 7/10 of the page window's width: a 500-pixel-wide page gives
  // 350.
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), (pr.right - pr.left) * 7 / 10);

  // Without SIZE a button is as wide as its widest caption line + 10.
  OBJECT_DATA o;
  o.text = "One\r\nA longer line";
  CMyButton b(wizard.Context());
  ASSERT_TRUE(b.CreateButton(page->hwnd(), &o, 7));
  HFONT font = ui::Fonts().DefaultGui(FW_NORMAL);
  SIZE wide = ui::MeasureText(font, "A longer line", 0, DT_NOPREFIX);
  RECT r = gui_driver::RectInParent(b.hwnd());
  EXPECT_EQ(r.right - r.left, wide.cx + 10);
  EXPECT_EQ(GetDlgCtrlID(b.hwnd()), 7);
}

TEST_F(WizardTest, RightToLeftLayoutWhenTheOptionIsOn) {
  std::string data = kData;
  std::string rtl = data;
  // Inserts the RIGHT_ALIGN line right after the found option, keeping the rest of the data file
  // as it is.
  rtl.replace(rtl.find("PRECREATE_DLG = 1"), 17, "PRECREATE_DLG = 1\r\nRIGHT_ALIGN = 1");
  ASSERT_TRUE(testing_support::WriteFileBytes(Env().DataFile(), rtl));
  ASSERT_TRUE(Env().DataReader().Reload(Env().DataFile()));
  Env().ReadOptions();
  // The test reads back the option instead of assuming it, since the environment may turn it off.
  bool on = Env().Options().rightAlign != 0;  // forced off on the oldest Windows versions
  CMyDialog* page = Open("NORMAL.FIRST");
  HWND hello = page->GetSkin().List(ObjKind::Static).at(0).control->hwnd();
  EXPECT_EQ((GetWindowLongA(page->hwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, on);
  EXPECT_EQ((GetWindowLongA(page->Description()->hwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, on);
  // WM_START is what applies the layout to the wizard window itself, so the wizard's style is only
  // checked after it has run.
  wizard.Post(WM_START, 1);
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_OPEN_DLG") >= 1; }));
  EXPECT_EQ((GetWindowLongA(wizard.hwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, on);

  // With the original file restored and the page refreshed, the page loses its right-to-left
  // layout.
  ASSERT_TRUE(testing_support::WriteFileBytes(Env().DataFile(), data));
  ASSERT_TRUE(Env().DataReader().Reload(Env().DataFile()));
  Env().ReadOptions();
  ASSERT_TRUE(page->Refresh());
  EXPECT_FALSE(GetWindowLongA(page->hwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  (void)hello;
}

TEST_F(WizardTest, UnsupportedLinkIsDrawnDisabled) {
  // UNSUPPORTED_OS takes a variable so the test can name the define of whatever Windows Wine reports.
  OBJECT_DATA o;
  ASSERT_TRUE(ReadObject(Env(), Env().ConfigReader(), &o, "LINK.UNSUPPORTED"));
  // The list names the current OS, so the link is unavailable whenever the environment reports a
  // non-empty OS string.
  o.unsupportedOs = std::string("WIN98,") + Env().OsString();
  Open("NORMAL.FIRST");
  CMyLink link(wizard.Context());
  ASSERT_TRUE(link.CreateLink(wizard.CurrentPage()->hwnd(), &o));
  EXPECT_EQ(link.Unavailable(), Env().OsString()[0] != 0);
  if (link.Unavailable()) {
    // An unavailable link is drawn in its disabled colour and does not become hot on hover.
    EXPECT_EQ(link.CurrentColor(), link.DisabledColor());
    gui_driver::Hover(link.hwnd());
    testing_support::PumpMessages(200);
    EXPECT_FALSE(link.Hot());
  }
}

TEST_F(WizardTest, NextIsSentOncePerActivation) {
  recorder->navigate = false;
  CMyDialog* page = Open("NORMAL.FIRST");
  EXPECT_TRUE(page->NextArmed());
  // The first call posts FIXED_NEXT's command; any later call, with true or false, returns false
  // until the page is shown again.
  EXPECT_TRUE(page->RunNextCommand(true));
  EXPECT_FALSE(page->RunNextCommand(true));
  EXPECT_FALSE(page->RunNextCommand(false));
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_OPEN_DLG") >= 1; }));
  Settle();
  ASSERT_EQ(recorder->Count("CT_OPEN_DLG"), 1);
  EXPECT_EQ(recorder->commands.back().p1, "NORMAL.SECOND");
  EXPECT_EQ(recorder->commands.back().p2, "NORMAL.CENTRE");

  // Shown again: armed again; the secondary target goes in the first parameter.
  wizard.ShowDialog(-1, "");
  EXPECT_TRUE(page->RunNextCommand(false));
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_OPEN_DLG") == 2; }));
  EXPECT_EQ(recorder->commands.back().p1, "NORMAL.CENTRE");
  EXPECT_EQ(recorder->commands.back().p2, "");
}

// Counts each child window; returning TRUE keeps the enumeration going over all descendants.
BOOL CALLBACK CountOne(HWND, LPARAM p) {
  ++*reinterpret_cast<int*>(p);
  return TRUE;
}

int CountChildren(HWND h) {
  int n = 0;
  EnumChildWindows(h, &CountOne, reinterpret_cast<LPARAM>(&n));
  return n;
}

// Refreshing twice must leave every object list, the shape list and the number of child windows as
// they were after the first build.
TEST_F(WizardTest, RefreshLeavesOneCopyOfEachObject) {
  CMyDialog* page = Open("NORMAL.ALL_KINDS");
  CDlgSkin& s = page->GetSkin();
  size_t counts[8];
  // The loop assumes the object kinds are the values 0 to 7.
  for (int k = 0; k < 8; ++k) counts[k] = s.List(static_cast<ObjKind>(k)).size();
  size_t shapes = s.Shapes().size();
  int children = CountChildren(page->hwnd());
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(page->Refresh());
    for (int k = 0; k < 8; ++k) EXPECT_EQ(s.List(static_cast<ObjKind>(k)).size(), counts[k]) << k;
    EXPECT_EQ(s.Shapes().size(), shapes);
    EXPECT_EQ(CountChildren(page->hwnd()), children);
    // A refresh leaves the page hidden; it is shown again only when entered.
    EXPECT_FALSE(IsWindowVisible(page->hwnd()));
  }
}

TEST_F(WizardTest, LanguageChangeRefreshesTextsAndReshowsThePage) {
  CMyDialog* page = Open("NORMAL.FIRST");
  CDlgSkin& s = page->GetSkin();
  HWND combo = s.List(ObjKind::Lang).at(0).control->hwnd();
  // The language list holds both LANG_LIST entries with English selected.
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  char text[64] = {};
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "French");

  // Choosing French posts CT_CHANGE_LANG; the language change refreshes every page and re-shows this one.
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  // The notification is sent as the page would receive it from the combo box, so the page posts
  // CT_CHANGE_LANG itself.
  SendMessageA(page->hwnd(), WM_COMMAND, MAKEWPARAM(0xFFFF, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  ASSERT_TRUE(Pump([&] { return recorder->Count("CT_CHANGE_LANG") == 1; }));
  // The parameter is the LANG_LIST key as written; the navigation executor reads it with strtoul
  // base 0.
  EXPECT_EQ(recorder->commands.back().p1, "0x000C");
  // After the switch the static list is rebuilt, so the condition looks up the control again each
  // time instead of keeping an old handle.
  ASSERT_TRUE(Pump([&] {
    return s.List(ObjKind::Static).size() == 1 && s.List(ObjKind::Static).at(0).control &&
           gui_driver::GetText(s.List(ObjKind::Static).at(0).control->hwnd()) == "Bonjour" &&
           IsWindowVisible(page->hwnd());
  }));
  EXPECT_EQ(wizard.CurrentPage(), page);
  // Switches back to English so later tests in the same process see English strings.
  Env().SetLanguage(9, true);
  ASSERT_TRUE(Pump([&] {
    return s.List(ObjKind::Static).at(0).control &&
           gui_driver::GetText(s.List(ObjKind::Static).at(0).control->hwnd()) == "Hello" && IsWindowVisible(page->hwnd());
  }));
}

// ---- modal dialogs and the message box ----

// Clicks a control of the first visible top-level window with that title from another thread.
std::thread ClickLater(const char* title, int id, std::atomic<bool>* seen) {
  // The title is copied into a string the thread owns, since the caller's text may be gone before
  // the thread reads it.
  std::string t = title;
  return std::thread([t, id, seen] {
    // Waits up to 10 s for a top-level window of this process with that title, then up to 5 s for
    // the control.
    HWND w = gui_driver::WaitForWindow(nullptr, t.c_str(), 10000, GetCurrentProcessId());
    if (!w) return;
    HWND b = gui_driver::WaitForChild(w, id, 5000);
    if (!b) return;
    gui_driver::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 5000);
    *seen = true;
    gui_driver::PostClick(b);
  });
}

// The modal Back button ends the dialog with 1 and the modal Cancel button with 2.
TEST_F(WizardTest, ModalBackEndsWithOneAndCancelWithTwo) {
  struct {
    int button;
    INT_PTR result;
  } cases[] = {{CMyDialog::kModalBack, 1}, {CMyDialog::kModalCancel, 2}};
  for (auto& c : cases) {
    CMyDialog dlg(wizard.Context(), CNormalPage::kTemplate, wizard.hwnd());
    dlg.SetConfig("MODAL.DIALOG");
    std::atomic<bool> seen{false};
    std::thread t = ClickLater("Modal dialog", c.button, &seen);
    // DoModal runs its own message loop on this thread, so the click has to come from the helper
    // thread.
    INT_PTR r = dlg.DoModal();
    t.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(r, c.result) << c.button;
  }
}

// FIXED_BTN_MODAL_BACK and FIXED_BTN_MODAL_CANCEL give the two buttons their text and position
// from their sections, while Next and OK stay hidden.
TEST_F(WizardTest, ModalButtonsComeFromTheirSections) {
  CMyDialog dlg(wizard.Context(), CNormalPage::kTemplate, wizard.hwnd());
  dlg.SetConfig("MODAL.DIALOG");
  struct Seen {
    std::string back, cancel;
    bool nextVisible = true, okVisible = true;
    RECT backRect{};
  } seen;
  // Everything is read on the helper thread while the dialog is open, then Cancel is clicked so
  // DoModal returns 2.
  std::thread t([&] {
    HWND w = gui_driver::WaitForWindow(nullptr, "Modal dialog", 10000, GetCurrentProcessId());
    if (!w) return;
    HWND back = gui_driver::WaitForChild(w, CMyDialog::kModalBack, 5000);
    gui_driver::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 5000);
    seen.back = gui_driver::GetText(back);
    seen.cancel = gui_driver::GetText(gui_driver::FindChild(w, CMyDialog::kModalCancel));
    seen.nextVisible = IsWindowVisible(gui_driver::FindChild(w, CMyDialog::kModalNext));
    seen.okVisible = IsWindowVisible(gui_driver::FindChild(w, CMyDialog::kModalOk));
    seen.backRect = gui_driver::RectInParent(back);
    gui_driver::PostClick(gui_driver::FindChild(w, CMyDialog::kModalCancel));
  });
  EXPECT_EQ(dlg.DoModal(), 2);
  t.join();
  EXPECT_EQ(seen.back, "Back");
  EXPECT_EQ(seen.cancel, "Cancel");
  EXPECT_FALSE(seen.nextVisible);
  EXPECT_FALSE(seen.okVisible);
  // The Back button sits at POSITION 20,120 with width 80, as BUTTON.MBACK gives.
  EXPECT_EQ(seen.backRect.left, 20);
  EXPECT_EQ(seen.backRect.top, 120);
  EXPECT_EQ(seen.backRect.right - seen.backRect.left, 80);
}

// Each message box type gives one or two buttons with its own captions; OK ends the box with 1 and
// Cancel with 2.
TEST_F(WizardTest, MessageBoxButtonSetsAndLayout) {
  struct {
    UINT type;
    int buttons;
    const char* ok;
    const char* cancel;
    int click;
    INT_PTR result;
  } cases[] = {
      {0x00, 1, "OK", nullptr, CMyMessageBox::kOk, 1},
      {0x24, 2, "Yes", "No", CMyMessageBox::kCancel, 2},
      {0x36, 2, "Resume", "Exit", CMyMessageBox::kOk, 1},
      {0x11, 2, "OK", "Cancel", CMyMessageBox::kCancel, 2},
  };
  for (auto& c : cases) {
    CMyMessageBox box(wizard.Context(), wizard.hwnd());
    // An empty message text makes Setup fail whatever the type.
    EXPECT_FALSE(box.Setup("", "x", c.type));
    ASSERT_TRUE(box.Setup("A question for the user.", "Box caption", c.type));
    struct {
      std::string ok, cancel;
      bool cancelVisible = false;
      RECT okRect{}, cancelRect{}, client{};
      RECT frame{};
    } seen;
    std::thread t([&] {
      HWND w = gui_driver::WaitForWindow(nullptr, "Box caption", 10000, GetCurrentProcessId());
      if (!w) return;
      gui_driver::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 5000);
      HWND ok = gui_driver::FindChild(w, CMyMessageBox::kOk), cancel = gui_driver::FindChild(w, CMyMessageBox::kCancel);
      seen.ok = gui_driver::GetText(ok);
      seen.cancel = gui_driver::GetText(cancel);
      seen.cancelVisible = IsWindowVisible(cancel);
      seen.okRect = gui_driver::RectInParent(ok);
      seen.cancelRect = gui_driver::RectInParent(cancel);
      GetClientRect(w, &seen.client);
      GetWindowRect(w, &seen.frame);
      // Disabled and enabled again by the device message.
      SendMessageA(w, WM_DEVICE_ARRIVED, 0, 0);
      bool disabled = !IsWindowEnabled(ok) && !IsWindowEnabled(cancel);
      SendMessageA(w, WM_DEVICE_ARRIVED, 1, 0);
      if (!disabled) seen.ok = "<not disabled>";
      gui_driver::PostClick(gui_driver::FindChild(w, c.click));
    });
    EXPECT_EQ(box.Show(), c.result) << c.type;
    t.join();
    EXPECT_EQ(seen.ok, c.ok) << c.type;
    EXPECT_EQ(seen.cancelVisible, c.buttons == 2) << c.type;
    if (c.cancel) {
      EXPECT_EQ(seen.cancel, c.cancel) << c.type;
    }
    // The window is at least 300 by 100 pixels whatever the text.
    EXPECT_GE(seen.frame.right - seen.frame.left, 300);
    EXPECT_GE(seen.frame.bottom - seen.frame.top, 100);
    int bw = seen.okRect.right - seen.okRect.left, bh = seen.okRect.bottom - seen.okRect.top;
    // Buttons sit 10 pixels above the client bottom; a pair is centred with a 10-pixel gap: client
    // 300 and buttons 80 wide give OK at (300 - 170) / 2 = 65 and Cancel at 155.
    EXPECT_EQ(seen.okRect.bottom, seen.client.bottom - 10) << c.type;
    if (c.buttons == 1) {
      EXPECT_EQ(seen.okRect.left, (seen.client.right - bw) / 2);
    } else {
      EXPECT_EQ(seen.cancelRect.left - seen.okRect.right, 10);
      EXPECT_EQ(seen.okRect.left, (seen.client.right - (2 * bw + 10)) / 2);
      EXPECT_EQ(seen.cancelRect.top, seen.okRect.top);
    }
    (void)bh;
  }
}

// The background window is an unowned, full-screen tool window that keeps itself right behind the
// wizard.
TEST_F(WizardTest, BackgroundWindowCoversTheScreenBehindTheWizard) {
  Open("NORMAL.CENTRE");
  CBackgroundDlg back(wizard.Context());
  ASSERT_TRUE(back.Start());
  back.SetWizard(wizard.hwnd());
  // The wizard and the background are told of each other, so activating the background can reorder
  // both windows.
  wizard.SetBackground(back.hwnd());
  EXPECT_TRUE(back.Active());
  EXPECT_TRUE(IsWindowVisible(back.hwnd()));
  EXPECT_FALSE(GetParent(back.hwnd()));
  LONG ex = GetWindowLongA(back.hwnd(), GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  RECT r;
  GetWindowRect(back.hwnd(), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  COLORREF c = 0;
  // The background colour comes from DLG_BACK_COLOR in DLG_COMMON.
  EXPECT_TRUE(wizard.Context().DialogBackColor(&c));
  EXPECT_EQ(c, RGB(0, 64, 128));
  // Activated, it puts the wizard on top and itself right behind it.
  SetActiveWindow(wizard.hwnd());
  Settle();
  SetActiveWindow(back.hwnd());
  Settle();
  // Hidden windows are skipped, so the first visible window under the wizard must be the
  // background and the first visible one above it must not be.
  HWND below = GetWindow(wizard.hwnd(), GW_HWNDNEXT);
  while (below && !IsWindowVisible(below)) below = GetWindow(below, GW_HWNDNEXT);
  EXPECT_EQ(below, back.hwnd());
  HWND above = GetWindow(wizard.hwnd(), GW_HWNDPREV);
  while (above && !IsWindowVisible(above)) above = GetWindow(above, GW_HWNDPREV);
  EXPECT_NE(above, back.hwnd());
  testing_support::SaveScreenshot(testing_support::Is64BitWindows() ? "wizard_test_background"
                                                                    : "wizard_test_background_32");
  // The colour and the wizard's background are reset because the context and the wizard outlive
  // this local background window.
  wizard.Context().SetDialogBackColor(false, 0);
  wizard.SetBackground(nullptr);
}

TEST_F(WizardTest, ScreenshotsOfTheTestPages) {
  for (const char* name : {"NORMAL.FIRST", "NORMAL.ALL_KINDS"}) {
    Open(name);
    Settle();
    // 32-bit runs add "_32" so both builds can save their screenshots side by side.
    std::string shot = std::string("wizard_test_") + name + (testing_support::Is64BitWindows() ? "" : "_32");
    EXPECT_FALSE(testing_support::SaveScreenshot(shot).empty()) << shot;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Every file the environment and the tests read goes into the scratch CD; present.exe only has
  // to exist for its button to be kept, and readme.txt gives the edit control its text.
  wiz_test::Files files = {
      {"wizard_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", kStringsEn},
      {"data\\String\\Lang_FN.str", kStringsFn},
      {"data\\present.exe", "MZ"},
      {"data\\readme.txt", "Read me\r\nsecond line"},
  };
  // The environment starts as if run from <CD>\wizard_test.exe, with no files copied from
  // elsewhere and English chosen.
  return wiz_test::RunTestsInCd(argc, argv, "wizard_test.exe", files, {}, 0x0009);
}
