// The component page, the setup-type page and the destination panel in a real wizard window under Xvfb,
// driven with the mouse and the keyboard as a user would; the system-requirement check against its data.
// Message boxes and the folder picker run modally on the user-interface thread: a helper thread answers
// them as the user would. Screenshots go to test-out/screens.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../wizard/cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "install/item.h"
#include "log/log.h"
#include "pages/custom_page.h"
#include "pages/dest_dir_panel.h"
#include "pages/select_type_page.h"
#include "pages/sys_requirement.h"
#include "profile/profile.h"
#include "test_registry.h"
#include "test_support.h"
#include "wizard/wizard.h"
#include "page_recorder.h"

namespace {

using wiz_test::Env;

// Builds the text of one item section. For example, Tool("BETA", "Beta tool", "UNCHK") gives
// "[BETA]", DISPLAY_NAME = Beta tool, an INST_CMD under $SRC_DIR$\data\CvInst.exe and
// DEFAULT_INST_TYPE = UNCHK, each on its own line, followed by more.
std::string Tool(const std::string& key, const std::string& name, const std::string& type,
                 const std::string& more = "") {
  return "[" + key + "]\r\nDISPLAY_NAME = " + name + "\r\nINST_CMD = $SRC_DIR$\\data\\CvInst.exe\r\nDEFAULT_INST_TYPE = " +
         type + "\r\n" + more;
}

// The setup data. ITEM_INFO lists six item sections, one for each default type CHK, UNCHK,
// GRAYCHK, ALL and NO, plus BROKEN. BROKEN's command file is not among the files main writes, and
// no page below lists it. Every OS_DEFINE entry names TESTOS.
const std::string kData =
    std::string("[VERSION]\r\nVERSION = 1.0\r\n"
                "[PROGRAM_INFO]\r\nMFG = CvCompTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Component Test\r\n"
                "[OPTION]\r\nPRECREATE_DLG = 0\r\nDEVICE_INSTALL = 0\r\n"
                "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
                "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n"
                "[OS_DEFINE]\r\n0X00020A00 = TESTOS\r\n0X00020A00.64 = TESTOS\r\n0X00020601 = TESTOS\r\n"
                "0X00020601.64 = TESTOS\r\n0X00020501 = TESTOS\r\n0X00020502.64.PRO = TESTOS\r\n"
                "[ITEM_INFO]\r\nALPHA\r\nBETA\r\nGAMMA\r\nDELTA\r\nEPSILON\r\nBROKEN\r\n") +
    Tool("ALPHA", "Alpha tool", "CHK", "INST_DESC = Installs the alpha tool on this computer\r\nTOOLTIP = The alpha tool\r\n") +
    Tool("BETA", "Beta tool", "UNCHK") + Tool("GAMMA", "Gamma tool", "GRAYCHK") + Tool("DELTA", "Delta tool", "ALL") +
    Tool("EPSILON", "Epsilon tool", "NO") +
    "[BROKEN]\r\nDISPLAY_NAME = Broken tool\r\nINST_CMD = $SRC_DIR$\\data\\nothere.exe\r\nDEFAULT_INST_TYPE = CHK\r\n";

// The wizard layout. The CUSTOM variants take their layout from CUSTOM.BASE through BASE_ON and
// change only ITEM_TYPE, STR_WARNING or STR_CONFIRM. CUSTOM.CONFIRM has no STR_WARNING. CMD.NEXT's
// first target is for a chosen printer and its second for none. CMD.TYPES lists one target per
// radio, in radio order.
const char* kConfig = R"([DLG_COMMON]
[CUSTOM.BASE]
DLG_RECT = 0,0,520,360
CAPTION = Components
ITEM_LIST = LIST.ITEMS
FIXED_NEXT = CMD.NEXT
FIXED_CHECKBOX_ALL = BUTTON.ALL
FIXED_CHANGE_PARAM = BUTTON.PARAM
NORMAL_DESC = STATIC.DESC
NUM_OF_OBJ = 1
OBJ_0 = DEST_DIR.PANEL
[CUSTOM.PAGE]
BASE_ON = CUSTOM.BASE
STR_WARNING = Choose at least one component.
[CUSTOM.ONLYNEW]
BASE_ON = CUSTOM.BASE
STR_WARNING = Choose at least one component.
ITEM_TYPE = NOT_INST,CHK
[CUSTOM.UNCHECKED]
BASE_ON = CUSTOM.BASE
STR_WARNING = Choose at least one component.
ITEM_TYPE = NOT_INST,UNCHK
[CUSTOM.REIN]
BASE_ON = CUSTOM.BASE
STR_WARNING = Choose at least one component.
ITEM_TYPE = ALL,TYPE_REIN
[CUSTOM.INSTALLED]
BASE_ON = CUSTOM.BASE
STR_WARNING = Choose at least one component.
ITEM_TYPE = INST
[CUSTOM.CONFIRM]
BASE_ON = CUSTOM.BASE
ITEM_TYPE = NOT_INST,UNCHK
STR_CONFIRM = Install the chosen components?
[STATIC.DESC]
POSITION = 20,175
SIZE = 480,20
NAME = Choose the components to install.
[LIST.ITEMS]
POSITION = 20,20
SIZE = 480,150
[BUTTON.ALL]
POSITION = 20,200
SIZE = 150,20
NAME = Check All
[BUTTON.PARAM]
POSITION = 200,200
SIZE = 150,20
NAME = Change Param
[CMD.NEXT]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.PRINTERS
CMD_PARAM2 = NORMAL.NOPRINTER
[DEST_DIR.PANEL]
POSITION = 20,230
SIZE = 480,60
ICON_RECT = 0,0,32,32
DESC_RECT = 40,0,470,18
DESC_NAME = Destination folder
PATH_RECT = 40,22,380,44
BROWSE_RECT = 390,22,470,44
BROWSE_NAME = Browse...
BROWSE_DLG = BROWSE.DEST
[BROWSE.DEST]
DLG_TITLE = Choose the destination folder
PATH_NOT_FOUND_MSG = The folder %s does not exist. Create it?
CAN_NOT_CREATE_DIR_MSG = The folder %s cannot be created.
NOT_VALID_PATH_MSG = %s is not a folder name.
[SELECT_TYPE.PAGE]
DLG_RECT = 0,0,520,360
CAPTION = Setup type
FIXED_NEXT = CMD.TYPES
FIXED_RADIO_0 = RADIO.TYPICAL
FIXED_RADIO_1 = RADIO.COMPACT
FIXED_RADIO_2 = RADIO.CUSTOM
FIXED_RADIO_3 = RADIO.NETWORK
FIXED_RADIO_4 = RADIO.REPAIR
FIXED_RADIO_INIT = 3
[RADIO.TYPICAL]
POSITION = 30,30
SIZE = 300,20
NAME = Typical
BACK_COLOR = 255,255,200
[RADIO.COMPACT]
POSITION = 30,60
SIZE = 300,20
NAME = Compact
[RADIO.CUSTOM]
POSITION = 30,90
SIZE = 300,20
NAME = Custom
[RADIO.NETWORK]
POSITION = 30,120
SIZE = 300,20
NAME = Network
[RADIO.REPAIR]
POSITION = 30,150
SIZE = 300,20
NAME = Repair
[CMD.TYPES]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.TYPICAL
CMD_PARAM2 = NORMAL.COMPACT
CMD_PARAM3 = CUSTOM.PAGE
CMD_PARAM4 = NORMAL.NETWORK
CMD_PARAM5 = NORMAL.REPAIR
[NORMAL.PRINTERS]
DLG_RECT = 0,0,520,360
[NORMAL.NOPRINTER]
DLG_RECT = 0,0,520,360
[NORMAL.TYPICAL]
DLG_RECT = 0,0,520,360
[NORMAL.COMPACT]
DLG_RECT = 0,0,520,360
[NORMAL.NETWORK]
DLG_RECT = 0,0,520,360
)";

// Screenshot names get "_32" on 32-bit Windows, so images from the two platforms never overwrite
// each other.
std::string Shot(const std::string& name) { return name + (testing_support::Is64BitWindows() ? "" : "_32"); }

// The whole wizard log read back, so tests can search it for the lines a page writes.
std::string LogText() { return testing_support::ReadFileBytes(wiz_test::Log().FileName()); }

using page_test::Recorder;

class ComponentPagesTest : public ::testing::Test {
 protected:
  // Removes the product's registry key left by earlier runs. The items must be initialised before
  // the page factories are registered, because the CUSTOM factory hands *items to every component
  // page it builds. Both factories must exist before Create builds the pages.
  void SetUp() override {
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvCompTest");
    items.reset(new CItem(Env()));
    ASSERT_TRUE(items->Init("ITEM_INFO"));
    wizard.SetPageFactory(CWizard::PageType("CUSTOM."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CCustomPage(ctx, w, *items);
    });
    wizard.SetPageFactory(CWizard::PageType("SELECT_TYPE."), [](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CSelectTypePage(ctx, w);
    });
    // Returns null when the panel cannot be created from the section. Otherwise the wizard takes
    // ownership of the panel as a ui::Window.
    wizard.Context().SetDestDirPanelFactory([this](HWND owner, const char* section) -> std::unique_ptr<ui::Window> {
      std::unique_ptr<CDestDirPanel> p(new CDestDirPanel(wizard.Context()));
      if (!p->CreatePanel(owner, section)) return nullptr;
      return std::unique_ptr<ui::Window>(p.release());
    });
    // Create must return 2. The recorder then becomes the command executor and stores each command
    // a page runs as text, which Went searches.
    ASSERT_EQ(wizard.Create("Component Test"), 2);
    recorder.reset(new Recorder(wizard.hwnd()));
    wizard.SetCommandExecutor(recorder.get());
    Env().SetDestination("");
  }
  void TearDown() override {
    // recorder is destroyed before wizard, since members are destroyed in reverse declaration
    // order, so the wizard is detached from it first. The pump drains messages still posted to the
    // pages.
    wizard.SetCommandExecutor(nullptr);
    testing_support::PumpMessages(50);
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvCompTest");
  }
  template <class Page>
  Page* Open(const char* section) {
    // If the section's page is not of type Page, this returns null without showing anything.
    // Otherwise it shows the page and pumps for 150 ms so its controls exist before the test reads
    // them.
    int index = wizard.FindDialog(section);
    Page* page = dynamic_cast<Page*>(wizard.Page(index));
    if (!page) return nullptr;
    wizard.ShowDialog(index, "");
    testing_support::PumpMessages(150);
    return page;
  }
  std::vector<std::string> Rows(CCustomPage* page) {
    std::vector<std::string> rows;
    for (int i = 0; i < page->List().RowCount(); ++i) {
      LIST_ROW* r = page->List().GetRow(i);
      // One entry per row as "text:state", for example "Gamma tool:2". A row the list cannot
      // return shows as "?".
      rows.push_back(r ? r->text[0] + ":" + std::to_string(r->state) : "?");
    }
    return rows;
  }
  void ClickRow(CCustomPage* page, int row) {
    RECT r = {};
    // LVM_GETITEMRECT reads left as the part of the row to measure, so LVIR_LABEL must be set
    // before sending. The click then lands in the middle of the row's label.
    r.left = LVIR_LABEL;
    SendMessageA(page->List().hwnd(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    gui_driver::MouseClick(page->List().hwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    testing_support::PumpMessages(80);
  }
  void ClickNext(CMyDialog* page) {
    // The click is posted, and the 300 ms pump gives the page time to check its rows and run its
    // command.
    gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT));
    testing_support::PumpMessages(300);
  }
  bool Went(const std::string& command) {
    // Needs an exact match of the whole command text, for example "CT_OPEN_DLG NORMAL.NOPRINTER".
    for (const auto& c : recorder->commands)
      if (c == command) return true;
    return false;
  }

  // Declared before wizard so it outlives the pages that hold a reference to it.
  std::unique_ptr<CItem> items;
  CWizard wizard{Env()};
  std::unique_ptr<Recorder> recorder;
};

TEST_F(ComponentPagesTest, ItemTypeChoosesTheRowsAndTheirStates) {
  struct Case {
    const char* section;
    std::vector<std::string> rows;
    const char* logged;
  };
  // States as Rows prints them: the CHK row gives 1, the UNCHK row 0 and the GRAYCHK row 2. In the
  // NOT_INST variants, the listed items all share the state named in ITEM_TYPE.
  const Case cases[] = {
      // ITEM_TYPE absent: CHK, UNCHK and GRAYCHK items; ALL and NO are not listed.
      {"CUSTOM.PAGE", {"Alpha tool:1", "Beta tool:0", "Gamma tool:2"}, nullptr},
      // Only items not installed, all checked.
      {"CUSTOM.ONLYNEW", {"Alpha tool:1", "Beta tool:1", "Gamma tool:1", "Delta tool:1", "Epsilon tool:1"}, nullptr},
      {"CUSTOM.UNCHECKED", {"Alpha tool:0", "Beta tool:0", "Gamma tool:0", "Delta tool:0", "Epsilon tool:0"}, nullptr},
      // Nothing here can be reinstalled.
      {"CUSTOM.REIN", {}, "Alpha tool item is invalid to reinstall!!"},
      {"CUSTOM.INSTALLED", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    CCustomPage* page = Open<CCustomPage>(c.section);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(page), c.rows);
    // Only the REIN case expects a line in the wizard log.
    if (c.logged) {
      EXPECT_NE(LogText().find(c.logged), std::string::npos);
    }
  }
}

TEST_F(ComponentPagesTest, NextSelectsTheCheckedRowsAndTheAllItemAndTakesTheSecondTargetWithoutPrinter) {
  CCustomPage* page = Open<CCustomPage>("CUSTOM.PAGE");
  ASSERT_NE(page, nullptr);
  testing_support::SaveScreenshot(Shot("custom_page"));
  // The row's description reaches the description area.
  ClickRow(page, 1);
  ClickRow(page, 0);
  ClickRow(page, 0);
  EXPECT_EQ(gui_driver::GetText(page->Description()->hwnd()), "Installs the alpha tool on this computer");
  EXPECT_EQ(Rows(page), (std::vector<std::string>{"Alpha tool:1", "Beta tool:1", "Gamma tool:2"}));
  // The Change Param button sets the flag that ChangeParameters reports after Next.
  gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CCustomPage::kChangeParam));
  ClickNext(page);
  EXPECT_TRUE(page->Done());
  EXPECT_TRUE(page->ChangeParameters());
  // No printer item is chosen, so Next runs CMD_PARAM2 of CMD.NEXT.
  EXPECT_TRUE(Went("CT_OPEN_DLG NORMAL.NOPRINTER")) << "no printer item selected: the second target";
  EXPECT_TRUE(items->SelectionChosen());
  std::vector<std::string> selected = items->SelectedDisplayNames();
  // Delta (ALL) is selected though no row shows it. Epsilon (NO) is not selected.
  EXPECT_EQ(selected, (std::vector<std::string>{"Alpha tool", "Beta tool", "Gamma tool", "Delta tool"}))
      << "the ALL item is selected though not listed";
  EXPECT_EQ(items->GetItem(1).InstallType(), 2) << "an UNCHK item that was checked counts as CHK";
  // The choice is stored under the installing key's Items subkey.
  std::string itemsKey = std::string(Env().InstallingKey()) + "\\Items";
  EXPECT_TRUE(testing_support::RegKeyExists(HKEY_LOCAL_MACHINE, itemsKey.c_str()));
  EXPECT_EQ(wizard.CurrentPage()->SectionName(), std::string("NORMAL.NOPRINTER"));
}

TEST_F(ComponentPagesTest, NothingCheckedShowsTheWarningAndStays) {
  CCustomPage* page = Open<CCustomPage>("CUSTOM.UNCHECKED");
  ASSERT_NE(page, nullptr);
  // The warning box is modal on this thread, so a helper thread answers it with OK, matching the
  // box by the program name as its title, and takes a screenshot. The thread is started before
  // Next and joined after it.
  gui_driver::BoxAnswerer answer{Env().ProgramName(), {IDOK}, Shot("custom_page_warning")};
  std::thread t = answer.Start();
  ClickNext(page);
  t.join();
  ASSERT_EQ(answer.answered, 1);
  EXPECT_EQ(answer.Text(), "Choose at least one component.");
  EXPECT_FALSE(page->Done());
  EXPECT_TRUE(recorder->commands.empty());
  EXPECT_EQ(wizard.CurrentPage(), page);
  // Checking the Gamma row is enough for Next to go on.
  ClickRow(page, 2);
  ClickNext(page);
  EXPECT_TRUE(page->Done());
  EXPECT_TRUE(Went("CT_OPEN_DLG NORMAL.NOPRINTER"));
}

TEST_F(ComponentPagesTest, ConfirmationNoStaysYesGoesOn) {
  CCustomPage* page = Open<CCustomPage>("CUSTOM.CONFIRM");
  ASSERT_NE(page, nullptr);
  {
    // Answering No keeps the page and runs no command. Answering Yes below runs the no-printer
    // target even though nothing is checked.
    gui_driver::BoxAnswerer no{Env().ProgramName(), {IDNO}, ""};
    std::thread t = no.Start();
    ClickNext(page);
    t.join();
    ASSERT_EQ(no.answered, 1);
    EXPECT_EQ(no.Text(), "Install the chosen components?");
    EXPECT_TRUE(recorder->commands.empty());
  }
  {
    gui_driver::BoxAnswerer yes{Env().ProgramName(), {IDYES}, ""};
    std::thread t = yes.Start();
    ClickNext(page);
    t.join();
    ASSERT_EQ(yes.answered, 1);
    EXPECT_TRUE(Went("CT_OPEN_DLG NORMAL.NOPRINTER")) << "no warning text: nothing checked goes on";
  }
}

TEST_F(ComponentPagesTest, CheckAllChecksAndUnchecksAllButTheFixedRows) {
  CCustomPage* page = Open<CCustomPage>("CUSTOM.PAGE");
  ASSERT_NE(page, nullptr);
  HWND all = gui_driver::FindChild(page->hwnd(), CCustomPage::kCheckAll);
  gui_driver::MouseClick(all);
  testing_support::PumpMessages(100);
  // Check All toggles every row except the GRAYCHK one, which stays at 2 both times.
  EXPECT_EQ(Rows(page), (std::vector<std::string>{"Alpha tool:1", "Beta tool:1", "Gamma tool:2"}));
  gui_driver::MouseClick(all);
  testing_support::PumpMessages(100);
  EXPECT_EQ(Rows(page), (std::vector<std::string>{"Alpha tool:0", "Beta tool:0", "Gamma tool:2"}));
}

TEST_F(ComponentPagesTest, LeavingWithoutNextReturnsTheDestinationToItsDefault) {
  const std::string initial = Env().Destination();
  CCustomPage* page = Open<CCustomPage>("CUSTOM.PAGE");
  ASSERT_NE(page, nullptr);
  HWND path = gui_driver::FindChild(page->hwnd(), CDestDirPanel::kPath);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(gui_driver::IsVisible(path));
  EXPECT_EQ(gui_driver::GetText(path), initial);
  Env().SetDestination("C:\\CvCompElsewhere");
  // Showing another page leaves this one without Next. The destination, and the path box with it,
  // go back to the value the page opened with.
  Open<CMyDialog>("NORMAL.TYPICAL");  // as Back would: the page is left without Next
  EXPECT_EQ(std::string(Env().Destination()), initial);
  EXPECT_EQ(gui_driver::GetText(path), initial);
}

// The folder picker answered as a user would: the typed path, then the questions it asks.
TEST_F(ComponentPagesTest, BrowseWithATypedMissingFolderCreatesItAndMakesItTheDestination) {
  const std::string target = "C:\\CvCompDest\\Sub Folder";
  testing_support::RemoveTree("C:\\CvCompDest");
  CCustomPage* page = Open<CCustomPage>("CUSTOM.PAGE");
  ASSERT_NE(page, nullptr);
  std::atomic<bool> typed{false};
  std::string question;
  std::thread t([&] {
    // Waits up to 15 s for a dialog-class window in this process. A dialog found without the edit
    // box is not the picker, so the loop searches again every 50 ms, up to 200 times.
    HWND picker = gui_driver::WaitForWindow("#32770", nullptr, 15000, GetCurrentProcessId(), false);
    for (int i = 0; i < 200 && !(picker && gui_driver::FindChild(picker, CDestDirPanel::kPickerEdit)); ++i) {
      Sleep(50);
      picker = gui_driver::FindTopWindow("#32770", nullptr, GetCurrentProcessId(), true);
    }
    HWND edit = picker ? gui_driver::FindChild(picker, CDestDirPanel::kPickerEdit) : nullptr;
    if (!edit) return;
    Sleep(300);
    testing_support::SaveScreenshot(Shot("dest_dir_picker"));
    // Types the missing folder and confirms with OK. The question box that follows is answered
    // with Yes, which asks the picker to create the folder.
    gui_driver::SetText(edit, target.c_str());
    typed = true;
    gui_driver::PostClick(gui_driver::FindChild(picker, IDOK));
    HWND box = gui_driver::WaitForWindow("#32770", Env().ProgramName(), 10000, GetCurrentProcessId());
    if (!box) return;
    Sleep(200);
    question = gui_driver::BoxText(box);
    gui_driver::PostClick(gui_driver::FindChild(box, IDYES));
  });
  gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CDestDirPanel::kBrowse));
  // Waits up to 20 s for the destination to change, while the picker and the box run modally on
  // this thread.
  gui_driver::WaitUntil([&] { return std::string(Env().Destination()) == target; }, 20000, true);
  t.join();
  EXPECT_TRUE(typed);
  EXPECT_EQ(question, "The folder " + target + " does not exist. Create it?");
  EXPECT_EQ(std::string(Env().Destination()), target);
  EXPECT_NE(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(gui_driver::GetText(gui_driver::FindChild(page->hwnd(), CDestDirPanel::kPath)), target);
  EXPECT_NE(LogText().find("Change Destination directory ==> " + target), std::string::npos);
  // Clears the destination and the created folder so later tests start from the default.
  Env().SetDestination("");
  testing_support::RemoveTree("C:\\CvCompDest");
}

// Typed paths the picker refuses: each shows its message and keeps the destination.
TEST_F(ComponentPagesTest, BadTypedFoldersGetAClearMessage) {
  CCustomPage* page = Open<CCustomPage>("CUSTOM.PAGE");
  ASSERT_NE(page, nullptr);
  // CheckPath is called directly, on this thread. A helper thread gives the boxes the answers in
  // order and records their texts.
  CDestDirPanel* panel = dynamic_cast<CDestDirPanel*>(page->GetSkin().DestDirPanel());
  ASSERT_NE(panel, nullptr);
  testing_support::WriteFileBytes("C:\\CvCompFile.txt", "x");
  // "C:\" plus 297 letters makes 300 characters, more than MAX_PATH (260). The path passes as a
  // folder name, but after Yes it cannot be created, and the verdict is kRefused.
  const std::string longPath = "C:\\" + std::string(297, 'a');
  struct Case {
    std::string path;
    std::vector<int> answers;
    std::vector<std::string> messages;
    CDestDirPanel::PathVerdict verdict;
  };
  const Case cases[] = {
      {longPath,
       {IDYES, IDOK},
       {"The folder " + longPath + " does not exist. Create it?", "The folder " + longPath + " cannot be created."},
       CDestDirPanel::kRefused},
      {"C:\\Cv<Comp>|Dest", {IDOK}, {"C:\\Cv<Comp>|Dest is not a folder name."}, CDestDirPanel::kKeepOpen},
      {"relative\\folder", {IDOK}, {"relative\\folder is not a folder name."}, CDestDirPanel::kKeepOpen},
      {"C:\\CvCompFile.txt", {IDOK}, {"C:\\CvCompFile.txt is not a folder name."}, CDestDirPanel::kKeepOpen},
      {"C:\\CvCompNever", {IDNO}, {"The folder C:\\CvCompNever does not exist. Create it?"}, CDestDirPanel::kKeepOpen},
  };
  for (const Case& c : cases) {
    // Only the first 40 characters are traced, so the long path stays readable.
    SCOPED_TRACE(c.path.substr(0, 40));
    gui_driver::BoxAnswerer answer{Env().ProgramName(), c.answers, ""};
    std::thread t = answer.Start();
    CDestDirPanel::PathVerdict v = panel->CheckPath(c.path);
    t.join();
    EXPECT_EQ(v, c.verdict);
    EXPECT_EQ(answer.texts, c.messages);
  }
  // Answering No to the creation question left no folder behind.
  EXPECT_EQ(GetFileAttributesA("C:\\CvCompNever"), INVALID_FILE_ATTRIBUTES);
  DeleteFileA("C:\\CvCompFile.txt");
}

TEST_F(ComponentPagesTest, SelectTypeStartsOnTheConfiguredRadioAndNextTakesItsTarget) {
  CSelectTypePage* page = Open<CSelectTypePage>("SELECT_TYPE.PAGE");
  ASSERT_NE(page, nullptr);
  testing_support::SaveScreenshot(Shot("select_type_page"));
  // FIXED_RADIO_INIT = 3 counts from 0, so the fourth radio, Network, starts selected, and Next
  // runs CMD_PARAM4.
  EXPECT_EQ(page->Selected(), 3);
  ClickNext(page);
  EXPECT_TRUE(Went("CT_OPEN_DLG NORMAL.NETWORK"));
  // After Next, the page's command again has NORMAL.TYPICAL as its first parameter.
  EXPECT_EQ(page->NextCommand().CMD_PARAM1, "NORMAL.TYPICAL") << "the first target is put back";
  // Back on the page, the user picks "Compact" with the mouse.
  recorder->commands.clear();
  Open<CSelectTypePage>("SELECT_TYPE.PAGE");
  // The radios' control ids follow kRadio0 in configuration order, so +1 is Compact.
  gui_driver::MouseClick(gui_driver::FindChild(page->hwnd(), CSelectTypePage::kRadio0 + 1));
  testing_support::PumpMessages(100);
  EXPECT_EQ(page->Selected(), 1);
  ClickNext(page);
  EXPECT_TRUE(Went("CT_OPEN_DLG NORMAL.COMPACT"));
}

// The requirement check against requirement sections of its own data file.
TEST(SysRequirementTest, FreeSpaceOperatingSystemAndUsb) {
  struct Case {
    std::string section;
    DWORD freeMb;
    int usbPorts;
    bool needUsb, skipUsb;
    bool pass;
    std::string message;
  };
  const std::string os = Env().OsString();
  const std::string spaceText =
      "The available Disk space is not enough. Please increase available disk space about \"500MB\" and try again.";
  // A free space of 0 passes as unknown. 200 MB against 500 fails with the default text naming
  // "500MB". In a custom message only %s is filled in, and %d and %n stay as written. OS entries
  // may be quoted or not, with spaces and tabs trimmed, and listing the current OS string fails. A
  // USB count of -1 fails with MSG_USB_NOT_AVAILABLE when USB is needed, unless the USB check is
  // skipped.
  const Case cases[] = {
      {"", 10, 0, true, false, true, ""},  // no section: everything passes
      {"[SYSTEM_REQUIREMENT]\r\nFREE_SPACE = 500\r\n", 0, 0, false, false, true, ""},  // 0: unknown, passes
      {"[SYSTEM_REQUIREMENT]\r\nFREE_SPACE = 500\r\n", 200, 0, false, false, false, spaceText},
      {"[SYSTEM_REQUIREMENT]\r\nFREE_SPACE = 500\r\n", 800, 0, false, false, true, ""},
      {"[SYSTEM_REQUIREMENT]\r\nFREE_SPACE = 500\r\nMSG_NO_FREE_SPACE = Need %s (%d %n)\r\n", 10, 0, false, false,
       false, "Need 500MB (%d %n)"},
      {"[MY_SYSTEM_REQUIREMENT.X]\r\nUNSUPPORTED_OS = W95 ,  \"WME\" , \"" + os.substr(0, 0) + "\"\r\n", 0, 0, false,
       false, true, ""},
      {"[MY_SYSTEM_REQUIREMENT.X]\r\nUNSUPPORTED_OS = W95 ,\t\"" + os + "\" \r\n", 0, 0, false, false, false,
       "This Windows Version is not supported.\r\nThe Setup program will be terminated."},
      {"[SYSTEM_REQUIREMENT]\r\nMSG_USB_NOT_AVAILABLE = No USB\r\n", 0, -1, true, false, false, "No USB"},
      {"[SYSTEM_REQUIREMENT]\r\nMSG_USB_NOT_AVAILABLE = No USB\r\n", 0, -1, true, true, true, ""},
      {"[SYSTEM_REQUIREMENT]\r\n", 0, 2, true, false, true, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section.c_str());
    // Each case writes its own numbered file holding a VERSION section and the case's section.
    std::string file = testing_support::OutDir("sysreq") + "\\req" + std::to_string(n++) + ".dat";
    testing_support::WriteFileBytes(file, std::string("[VERSION]\r\nVERSION = 1\r\n") + c.section);
    CProfileReader data;
    data.SetEnvironment(&Env());
    ASSERT_TRUE(data.Open(file.c_str(), "", "", true));
    std::vector<std::string> shown;
    CSysRequirement::Probes probes;
    // The probes take the place of measuring free space and counting USB ports, and collect each
    // text the check would show.
    probes.freeSpaceMb = [&](const char*) { return c.freeMb; };
    probes.usbPortCount = [&] { return c.usbPorts; };
    probes.show = [&](const char* t) { shown.push_back(t); };
    CSysRequirement req(Env(), data, probes);
    EXPECT_EQ(req.Check(c.needUsb, c.skipUsb), c.pass);
    // A passing check shows nothing. A failing one shows exactly one message.
    if (c.pass) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Files written for the run: the setup data, the layout, a command file, the program the items'
  // INST_CMD names, and an English string table. 0x0009 is the language listed in the data's
  // PROGRAM_LANG_INFO.
  wiz_test::Files files = {
      {"component_pages_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\CvInst.exe", "MZ stand-in"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\n"},
  };
  return wiz_test::RunTestsInCd(argc, argv, "component_pages_test.exe", files, {}, 0x0009);
}
