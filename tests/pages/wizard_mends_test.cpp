// What a review of the wizard engine found, each in a real wizard window under Xvfb: descriptions longer
// than 4095 characters are kept whole; CT_DO_MODAL on a section that is no page runs nothing; a language
// change chosen by the user shows its window while the pages are rebuilt and re-shows the page once; a
// disabled label keeps its text colour; a page whose section has a more specific variant is created once
// (back from it keeps the list order); CT_SHOW_TOGGLE with a list of names toggles each of them.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../wizard/cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "log/log.h"
#include "test_support.h"
#include "wizard/wizard.h"

namespace {

using wiz_test::Env;

// Two languages are listed. The abbreviation of each selects its string file, Lang_EN.str or
// Lang_FN.str, and main writes both.
const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvMendTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Mend Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n0x000C = French\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n0X000C = FN\r\n";

// Written as data\cvinst.cvi. Under English, NORMAL.ONE resolves to NORMAL.ONE.EN. STATIC.RED is
// disabled, with COLOR red and DIS_COLOR blue. CHANGE_LANG_WIN's caption is the window title that
// WatchingPage searches for. NOTAPAGE is a section that is not a page.
const char* kConfig = R"([DLG_COMMON]
[START]
[PAGE_LIST]
NORMAL.ZERO
NORMAL.ONE
NORMAL.TWO
[NORMAL.ZERO]
DLG_RECT = 0,0,400,300
CAPTION = Zero
[NORMAL.ONE]
DLG_RECT = 0,0,400,300
CAPTION = One (base)
[NORMAL.ONE.EN]
DLG_RECT = 0,0,400,300
CAPTION = One (English)
NORMAL_DESC = STATIC.LONG_DESC
NUM_OF_OBJ = 3
OBJ_0 = STATIC.A
OBJ_1 = STATIC.B
OBJ_2 = STATIC.RED
[NORMAL.TWO]
DLG_RECT = 0,0,400,300
CAPTION = Two
[STATIC.LONG_DESC]
POSITION = 10,250
SIZE = 380,40
NAME = @D1@ @D2@ @D3@
[STATIC.A]
POSITION = 10,10
SIZE = 100,20
NAME = Label A
[STATIC.B]
POSITION = 10,40
SIZE = 100,20
NAME = Label B
[STATIC.RED]
POSITION = 10,80
SIZE = 200,40
NAME = @RED_TEXT@
COLOR = 255,0,0
DIS_COLOR = 0,0,255
ENABLE = 0
[CHANGE_LANG_WIN]
CAPTION = Changing the language
DLG_RECT = 0,0,240,60
[NOTAPAGE]
CAPTION = Not a page
)";

// Three messages of 3000 characters make a 9002-character description (a line holds at most 4095).
std::string Strings(const char* red) {
  // red fills RED_TEXT, so each language file gives STATIC.RED its own text: "Red" in English,
  // "Rouge" in French.
  return std::string("[MESSAGES]\r\nRED_TEXT = ") + red + "\r\nD1 = " + std::string(3000, 'a') + "\r\nD2 = " +
         std::string(3000, 'b') + "\r\nD3 = " + std::string(3000, 'c') + "\r\n";
}

// Reads the whole log file. Tests search it for lines the wizard wrote.
std::string LogText() { return testing_support::ReadFileBytes(wiz_test::Log().FileName()); }

// A page that notes, each time it refreshes, whether the language-change window is on the screen.
class WatchingPage : public CNormalPage {
 public:
  WatchingPage(CWizardContext& ctx, HWND parent, std::vector<bool>* seen) : CNormalPage(ctx, parent), seen_(seen) {}
  // The visibility is noted before the base Refresh runs, so each refresh of any NORMAL page adds
  // exactly one entry.
  bool Refresh() override {
    HWND w = FindWindowA(nullptr, "Changing the language");
    seen_->push_back(w && IsWindowVisible(w));
    return CNormalPage::Refresh();
  }

 private:
  // Points at the fixture's refreshSeen, which owns the vector.
  std::vector<bool>* seen_;
};

// Counts the re-show messages posted to the wizard.
HWND g_wizard = nullptr;
int g_navigations = 0;
// A WH_GETMESSAGE hook sees each message fetched from this thread's queue. Checking wp ==
// PM_REMOVE counts only messages actually taken, not ones that were only peeked at.
LRESULT CALLBACK CountNavigations(int code, WPARAM wp, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  // wParam 0 with lParam 0 is a re-show of the current page. Back (-1) and navigation to a named
  // page are not counted.
  if (code == HC_ACTION && wp == PM_REMOVE && m && m->hwnd == g_wizard && m->message == WM_NAVIGATE && m->wParam == 0 &&
      m->lParam == 0)
    ++g_navigations;
  // Passes the message on, so the wizard still receives it.
  return CallNextHookEx(nullptr, code, wp, lp);
}

class WizardMendsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every NORMAL. page is a WatchingPage, so any refresh is noted.
    wizard.SetPageFactory(CWizard::PageType("NORMAL."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new WatchingPage(ctx, w, &refreshSeen);
    });
    ASSERT_EQ(wizard.Create("Mend Test"), 2);
    ASSERT_TRUE(wizard.InitDialogs("START", nullptr));
  }
  void Pump(DWORD ms = 150) { testing_support::PumpMessages(ms); }

  // Declared before wizard, so it outlives the pages that hold a pointer to it.
  std::vector<bool> refreshSeen;
  CWizard wizard{Env()};
};

TEST_F(WizardMendsTest, APageWithAMoreSpecificVariantIsCreatedOnceAndBackKeepsTheListOrder) {
  ASSERT_TRUE(wizard.AddDialogs("PAGE_LIST", nullptr));
  ASSERT_EQ(wizard.PageCount(), 3);
  // English is the current language, so the list's second page is built from the more specific
  // section.
  EXPECT_STREQ(wizard.Page(1)->SectionName(), "NORMAL.ONE.EN");
  // Opening by the base name has to find the page already in the list, not create a new one.
  wizard.OpenDlg("NORMAL.ONE");
  Pump();
  EXPECT_EQ(wizard.PageCount(), 3) << "opening by the base name finds the page of the list";
  EXPECT_EQ(wizard.CurrentIndex(), 1);
  EXPECT_EQ(gui_driver::GetText(wizard.hwnd()), "One (English)");
  // wParam -1 posts a step back, which goes to the previous index in list order.
  PostMessageA(wizard.hwnd(), WM_NAVIGATE, static_cast<WPARAM>(-1), 0);
  Pump();
  EXPECT_EQ(wizard.CurrentIndex(), 0);
  EXPECT_EQ(gui_driver::GetText(wizard.hwnd()), "Zero");
}

TEST_F(WizardMendsTest, DescriptionsLongerThan4095CharactersAreKeptWhole) {
  wizard.OpenDlg("NORMAL.ONE");
  Pump();
  CMyDialog* page = wizard.CurrentPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->NormalDescription().size(), 9002u);
  // 9002 - 8992 = 10, so these are the last ten characters. They show that D3's tail survived.
  EXPECT_EQ(page->NormalDescription().substr(8992), std::string(10, 'c'));
  EXPECT_EQ(gui_driver::GetText(page->Description()->hwnd()).size(), 9002u);
}

TEST_F(WizardMendsTest, DoModalOfASectionThatIsNoPageRunsNothing) {
  // A DoModal that ran a modal loop would wait for the user. Returning -1 within 5 s shows that
  // none ran.
  DWORD start = GetTickCount();
  EXPECT_EQ(wizard.DoModal("NOTAPAGE"), -1);
  EXPECT_LT(GetTickCount() - start, 5000u) << "no dialog waited for the user";
  EXPECT_NE(LogText().find("NOTAPAGE Section is invalid dialog section"), std::string::npos);
  // A section that does not exist gives -1 as well.
  EXPECT_EQ(wizard.DoModal("NOSUCHSECTION"), -1);
}

TEST_F(WizardMendsTest, ShowToggleWithAListOfNamesTogglesEachOfThem) {
  wizard.OpenDlg("NORMAL.ONE");
  Pump();
  CDlgSkin& skin = wizard.CurrentPage()->GetSkin();
  HWND a = skin.List(ObjKind::Static).at(0).control->hwnd();
  HWND b = skin.List(ObjKind::Static).at(1).control->hwnd();
  ASSERT_TRUE(IsWindowVisible(a) && IsWindowVisible(b));
  // Names are separated by commas and may carry spaces or quotes. The call returns 1 when it
  // toggled something.
  EXPECT_EQ(wizard.PostCommand("CT_SHOW_TOGGLE", "STATIC.A, \"STATIC.B\""), 1);
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowVisible(b));
  EXPECT_EQ(wizard.PostCommand("CT_SHOW_TOGGLE", "STATIC.B"), 1);
  EXPECT_TRUE(IsWindowVisible(b));
  // Neither name exists on the page, so nothing is toggled and the call returns 0.
  EXPECT_EQ(wizard.PostCommand("CT_SHOW_TOGGLE", "STATIC.NONE,STATIC.OTHER"), 0);
}

TEST_F(WizardMendsTest, ADisabledLabelKeepsItsTextColour) {
  wizard.OpenDlg("NORMAL.ONE");
  Pump(300);
  CDlgSkin& skin = wizard.CurrentPage()->GetSkin();
  HWND red = skin.List(ObjKind::Static).at(2).control->hwnd();
  // STATIC.RED has ENABLE = 0.
  ASSERT_FALSE(IsWindowEnabled(red));
  // Forces the paint before the pixels are read.
  UpdateWindow(red);
  RECT rc;
  GetClientRect(red, &rc);
  int redPixels = 0, bluePixels = 0;
  HDC dc = GetDC(red);
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x) {
      // Counts exact colour matches. Red comes from COLOR, and blue would come from DIS_COLOR.
      COLORREF c = GetPixel(dc, x, y);
      redPixels += c == RGB(255, 0, 0);
      bluePixels += c == RGB(0, 0, 255);
    }
  ReleaseDC(red, dc);
  EXPECT_GT(redPixels, 0);
  EXPECT_EQ(bluePixels, 0);
}

TEST_F(WizardMendsTest, LanguageChangeShowsItsWindowWhileThePagesAreRebuiltAndReshowsOnce) {
  wizard.OpenDlg("NORMAL.ONE");
  Pump();
  g_wizard = wizard.hwnd();
  g_navigations = 0;
  // The hook is limited to this thread, where the wizard's messages are pumped.
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, CountNavigations, nullptr, GetCurrentThreadId());
  refreshSeen.clear();
  // true marks the change as chosen by the user, which is the case that shows the window.
  Env().SetLanguage(0x000C, true);
  Pump(500);
  EXPECT_EQ(g_navigations, 1) << "the page is shown again once";
  ASSERT_EQ(refreshSeen.size(), 1u) << "each page is refreshed once";
  EXPECT_TRUE(refreshSeen[0]) << "the language-change window shows while the pages are rebuilt";
  EXPECT_EQ(FindWindowA(nullptr, "Changing the language"), nullptr) << "and goes afterwards";
  EXPECT_TRUE(IsWindowVisible(wizard.hwnd()));
  // The text now comes from Lang_FN.str.
  EXPECT_EQ(gui_driver::GetText(wizard.CurrentPage()->GetSkin().List(ObjKind::Static).at(2).control->hwnd()),
            "Rouge");
  // A change that the user did not choose refreshes the pages without the window.
  g_navigations = 0;
  refreshSeen.clear();
  // false marks a change the user did not choose.
  Env().SetLanguage(0x0009, false);
  Pump(500);
  EXPECT_EQ(g_navigations, 1);
  ASSERT_EQ(refreshSeen.size(), 1u);
  EXPECT_FALSE(refreshSeen[0]);
  UnhookWindowsHookEx(hook);
}

}  // namespace

// Both string files are written, so the language change has French texts to load.
int main(int argc, char** argv) {
  wiz_test::Files files = {
      {"wizard_mends_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", Strings("Red")},
      {"data\\String\\Lang_FN.str", Strings("Rouge")},
  };
  return wiz_test::RunTestsInCd(argc, argv, "wizard_mends_test.exe", files, {}, 0x0009);
}
