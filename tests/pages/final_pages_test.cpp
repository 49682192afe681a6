// The licence, finish and test-page pages in a real wizard window under Xvfb, driven with the mouse as a
// user would: licence files in rich text, plain text, empty, binary, missing and 50 MB; the accept and
// decline radios; the finish page's End with and without an online address, its test print and its end
// command; the test-page page printing, declining (second target) and cancelled while the printer is not
// connected. Commands are recorded instead of run. Screenshots go to test-out/screens.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../wizard/cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "log/log.h"
#include "pages/final_pages.h"
#include "test_support.h"
#include "wizard/wizard.h"
#include "page_recorder.h"

namespace {

using wiz_test::Env;

// Program data written as final_pages_test.dat. It names the program "Final Pages Test", turns
// page pre-creation off, and declares English (0x0009) as the only language, matching the language
// id main passes to RunTestsInCd.
const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvFinalTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Final Pages Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n";

const char* kConfig = R"([DLG_COMMON]
[START]
END_CMD = END.COMMANDS
[LICENSE.BASE]
DLG_RECT = 0,0,520,360
CAPTION = Licence agreement
FIXED_NEXT = CMD.NEXT
FIXED_RADIO_0 = RADIO.ACCEPT
FIXED_RADIO_1 = RADIO.DECLINE
[LICENSE.RTF]
BASE_ON = LICENSE.BASE
FIXED_RICHEDIT_LICENSE = RICH.RTF
[LICENSE.HALFRTF]
BASE_ON = LICENSE.BASE
FIXED_RICHEDIT_LICENSE = RICH.HALFRTF
[LICENSE.EMPTY]
BASE_ON = LICENSE.BASE
FIXED_RICHEDIT_LICENSE = RICH.EMPTY
[LICENSE.BINARY]
BASE_ON = LICENSE.BASE
FIXED_RICHEDIT_LICENSE = RICH.BINARY
[LICENSE.MISSING]
BASE_ON = LICENSE.BASE
FIXED_RICHEDIT_LICENSE = RICH.MISSING
[LICENSE.HUGE]
BASE_ON = LICENSE.BASE
FIXED_RICHEDIT_LICENSE = RICH.HUGE
[LICENSE.ONLYACCEPT]
DLG_RECT = 0,0,520,360
FIXED_NEXT = CMD.NEXT
FIXED_RICHEDIT_LICENSE = RICH.RTF
FIXED_RADIO_0 = RADIO.ACCEPT
[LICENSE.ACCEPTED]
BASE_ON = LICENSE.RTF
FIXED_RADIO_INIT = 0
[RICH.RTF]
POSITION = 20,20
SIZE = 480,200
TEXT_FILE = .\data\license.rtf
[RICH.HALFRTF]
POSITION = 20,20
SIZE = 480,200
TEXT_FILE = .\data\half.rtf
[RICH.EMPTY]
POSITION = 20,20
SIZE = 480,200
TEXT_FILE = .\data\empty.txt
[RICH.BINARY]
POSITION = 20,20
SIZE = 480,200
TEXT_FILE = .\data\binary.bin
[RICH.MISSING]
POSITION = 20,20
SIZE = 480,200
TEXT_FILE = .\data\nothere.txt
[RICH.HUGE]
POSITION = 20,20
SIZE = 480,200
TEXT_FILE = $TEMP_HUGE$
[RADIO.ACCEPT]
POSITION = 20,230
SIZE = 300,20
NAME = Yes, I agree
BACK_COLOR = 220,240,255
[RADIO.DECLINE]
POSITION = 20,255
SIZE = 300,20
NAME = No, I don't agree
[CMD.NEXT]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.AFTER
CMD_PARAM2 = NORMAL.SECOND
[FINISH.PAGE]
DLG_RECT = 0,0,520,360
CAPTION = Finished
FIXED_END = CMD.END
FIXED_CHECKBOX = BOX.ONLINE
FIXED_CHECKBOX_TESTPRINT = BOX.TESTPRINT
FIXED_CHECKBOX_REBOOT = BOX.REBOOT
FIXED_RADIO_REBOOT = RADIO.NOW
FIXED_RADIO_NO_REBOOT = RADIO.LATER
TEST_PAGE_TYPE = " prn "
TESTPAGE_FILE = .\data\test.prn
[FINISH.ONLINE]
BASE_ON = FINISH.PAGE
ONLINE_REG_URL = "http://127.0.0.1/register"
[BOX.ONLINE]
POSITION = 20,40
SIZE = 300,20
NAME = Register online
CHECK_BOX_INIT = 1
[BOX.TESTPRINT]
POSITION = 20,70
SIZE = 300,20
NAME = Print a test page
BACK_COLOR = 255,255,200
[BOX.REBOOT]
POSITION = 20,100
SIZE = 300,20
NAME = Restart
[RADIO.NOW]
POSITION = 40,130
SIZE = 300,20
NAME = Yes, I want to restart my computer now.
RADIO_INIT = 1
[RADIO.LATER]
POSITION = 40,155
SIZE = 300,20
NAME = No, I will restart my computer later.
[CMD.END]
CMD_TYPE = CT_NOTHING
[TEST_PAGE.PAGE]
DLG_RECT = 0,0,520,360
CAPTION = Test page
FIXED_NEXT = CMD.NEXT
FIXED_CHECKBOX = BOX.TESTPAGE
FIXED_RADIO_0 = RADIO.YES
FIXED_RADIO_1 = RADIO.NO
DEVICE_CONNECT_MSG = Connect the printer and click OK.
TESTPAGE_STRING = Hello from the test page
TESTPAGE_URL = "http://127.0.0.1/support"
[TEST_PAGE.DECLINED]
BASE_ON = TEST_PAGE.PAGE
FIXED_RADIO_0 = RADIO.YES_NO
[BOX.TESTPAGE]
POSITION = 20,40
SIZE = 300,20
NAME = Print a test page now
[RADIO.YES]
POSITION = 20,80
SIZE = 100,20
NAME = Yes
[RADIO.YES_NO]
POSITION = 20,80
SIZE = 100,20
NAME = Yes
RADIO_INIT = 1
[RADIO.NO]
POSITION = 20,105
SIZE = 100,20
NAME = No
[NORMAL.AFTER]
DLG_RECT = 0,0,520,360
[NORMAL.SECOND]
DLG_RECT = 0,0,520,360
)";

// On 32-bit Windows the name gets a "_32" suffix, so the two kinds of run write different
// screenshot files.
std::string Shot(const std::string& name) { return name + (testing_support::Is64BitWindows() ? "" : "_32"); }
// Reads the whole log file again on each call, so a case sees lines written by the page it just
// opened. Lines from earlier cases of the same test are in it too.
std::string LogText() { return testing_support::ReadFileBytes(wiz_test::Log().FileName()); }

using page_test::Recorder;

// Each test gets its own wizard. Section-name prefixes pick the page class, and every command a
// page issues goes to a Recorder instead of being run.
class FinalPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // host is handed to the finish and test-page pages. Its deviceConnected reads connected on
    // every call, so a test can set connected to false before it opens a page.
    host.deviceConnected = [this] { return connected; };
    // The factories capture this, so pages get the fixture's host. host is declared before wizard,
    // so it is destroyed after the wizard and its pages.
    wizard.SetPageFactory(CWizard::PageType("LICENSE."), [](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CLicensePage(ctx, w);
    });
    wizard.SetPageFactory(CWizard::PageType("FINISH."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CFinishPage(ctx, w, host);
    });
    wizard.SetPageFactory(CWizard::PageType("TEST_PAGE."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CTestPagePage(ctx, w, host);
    });
    ASSERT_EQ(wizard.Create("Final Pages Test"), 2);
    // The recorder needs the wizard's window, so it is made after Create. It is installed before
    // InitDialogs, so commands issued while the dialogs are set up are already recorded.
    recorder.reset(new Recorder(wizard.hwnd()));
    wizard.SetCommandExecutor(recorder.get());
    ASSERT_TRUE(wizard.InitDialogs("START", nullptr));
  }
  // The recorder is destroyed before the wizard (reverse declaration order), so the wizard is
  // detached from it first. The pumping then drains messages still queued for the pages.
  void TearDown() override {
    wizard.SetCommandExecutor(nullptr);
    testing_support::PumpMessages(50);
  }
  // Looks the page up by section and checks its class with dynamic_cast before showing it. If the
  // page there is not a Page, it returns null without showing anything. The 150 ms of pumping lets
  // the page lay out and load before a test reads it.
  template <class Page>
  Page* Open(const char* section) {
    int index = wizard.FindDialog(section);
    Page* page = dynamic_cast<Page*>(wizard.Page(index));
    if (!page) return nullptr;
    wizard.ShowDialog(index, "");
    testing_support::PumpMessages(150);
    return page;
  }
  // A real mouse click on the child with this id, followed by 200 ms of pumping. By then the page
  // has handled the click and recorded any commands.
  void Click(CMyDialog* page, int id) {
    gui_driver::MouseClick(gui_driver::FindChild(page->hwnd(), id));
    testing_support::PumpMessages(200);
  }
  // Reads at most the first 200 characters of the licence rich-edit in the ANSI code page, which
  // covers the prefixes the cases compare. A length of zero or an error gives "".
  std::string EditText(CMyDialog* page) {
    HWND edit = gui_driver::FindChild(page->hwnd(), CLicensePage::kText);
    GETTEXTLENGTHEX len = {GTL_DEFAULT, CP_ACP};
    LRESULT n = SendMessageA(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&len), 0);
    if (n <= 0) return "";
    if (n > 200) n = 200;
    // One extra byte holds the terminator. The resize to strlen cuts at the first NUL, so text
    // with an embedded zero comes back shorter than n.
    std::string t(static_cast<size_t>(n) + 1, '\0');
    TEXTRANGEA range = {{0, static_cast<LONG>(n)}, &t[0]};
    SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    t.resize(strlen(t.c_str()));
    return t;
  }

  // Starts true in every test; host.deviceConnected returns it.
  bool connected = true;
  TestPrintHost host;
  CWizard wizard{Env()};
  std::unique_ptr<Recorder> recorder;
};

// Each case opens a licence page and checks three things: whether it was loaded as RTF, the start
// of the visible text (skipped when textStart is null, as for binary data), and an expected log
// line. half.rtf begins with {\rtf1 but never closes, so it shows as plain text including that
// header.
TEST_F(FinalPagesTest, LicenceFilesAreShownAsRichOrPlainTextAndBadOnesAreLogged) {
  struct Case {
    const char* section;
    bool rtf;
    const char* textStart;
    const char* logged;
  };
  // The MISSING log line is matched only up to "[" because the file path follows it. For HUGE,
  // only the first 4096 KB of the 50 MB file are expected.
  const Case cases[] = {
      {"LICENSE.RTF", true, "End-user licence", "License File Format is RTF !!"},
      {"LICENSE.HALFRTF", false, "{\\rtf1 Not closed", "License File Format is not RTF !!"},
      {"LICENSE.EMPTY", false, "", "License File is empty"},
      {"LICENSE.BINARY", false, nullptr, "License File Format is not RTF !!"},
      {"LICENSE.MISSING", false, "", "Couldn't open the License File : ["},
      {"LICENSE.HUGE", false, "Licence line 0", "only its first 4096 KB are shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // The unsigned subtraction stays right even if the tick count wraps. The 30 s bound catches a
    // page that hangs on the 50 MB file.
    DWORD start = GetTickCount();
    CLicensePage* page = Open<CLicensePage>(c.section);
    ASSERT_NE(page, nullptr);
    EXPECT_LT(GetTickCount() - start, 30000u) << "no hang";
    EXPECT_EQ(page->ShownAsRtf(), c.rtf);
    if (c.textStart) {
      EXPECT_EQ(EditText(page).substr(0, strlen(c.textStart)), c.textStart);
    }
    EXPECT_NE(LogText().find(c.logged), std::string::npos);
    // Only the RTF page is screenshotted, after extra pumping so the rich text is painted.
    if (std::string(c.section) == "LICENSE.RTF") {
      testing_support::PumpMessages(100);
      testing_support::SaveScreenshot(Shot("license_page"));
    }
  }
}

// Decline (index 1) is selected at start and Next stays disabled until Accept is clicked. Decline
// disables Next again. Next then records the first target, and the accept radio reports the
// BACK_COLOR from RADIO.ACCEPT.
TEST_F(FinalPagesTest, DeclineIsSelectedAtStartAndNextWaitsForAccept) {
  CLicensePage* page = Open<CLicensePage>("LICENSE.RTF");
  ASSERT_NE(page, nullptr);
  HWND next = gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT);
  EXPECT_EQ(page->Selected(), 1);
  EXPECT_FALSE(gui_driver::IsEnabled(next));
  Click(page, CLicensePage::kAccept);
  EXPECT_EQ(page->Selected(), 0);
  EXPECT_TRUE(gui_driver::IsEnabled(next));
  Click(page, CLicensePage::kDecline);
  EXPECT_FALSE(gui_driver::IsEnabled(next));
  Click(page, CLicensePage::kAccept);
  Click(page, CMyDialog::IDC_BUTTON_NEXT);
  EXPECT_TRUE(recorder->HasLine("CT_OPEN_DLG NORMAL.AFTER"));
  COLORREF c = 0;
  EXPECT_TRUE(page->ControlColour(CLicensePage::kAccept, &c));
  EXPECT_EQ(c, RGB(220, 240, 255));
}

// ONLYACCEPT has only the accept radio, yet Selected() is expected to be 1 with Next enabled.
// FIXED_RADIO_INIT = 0 in ACCEPTED preselects Accept. HALFRTF keeps the default state.
TEST_F(FinalPagesTest, LicenceRadioStatesTable) {
  struct Case {
    const char* section;
    int selected;
    bool nextEnabled;
  };
  const Case cases[] = {{"LICENSE.ONLYACCEPT", 1, true}, {"LICENSE.ACCEPTED", 0, true}, {"LICENSE.HALFRTF", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    CLicensePage* page = Open<CLicensePage>(c.section);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Selected(), c.selected);
    EXPECT_EQ(gui_driver::IsEnabled(gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT)), c.nextEnabled);
  }
}

// BOX.ONLINE starts checked (CHECK_BOX_INIT = 1), but FINISH.PAGE has no ONLINE_REG_URL, so End
// must record no CT_OPEN_URL. The clicks turn on the test-print and restart boxes. End then
// records the PRN test page, the START section's END_CMD, and CT_APP_TERMINATE as the last line.
TEST_F(FinalPagesTest, FinishWithTheOnlineBoxCheckedAndNoAddressOpensNothingAndEnds) {
  CFinishPage* page = Open<CFinishPage>("FINISH.PAGE");
  ASSERT_NE(page, nullptr);
  testing_support::SaveScreenshot(Shot("finish_page"));
  EXPECT_TRUE(wizard.ClosingBlocked());
  EXPECT_EQ(gui_driver::GetCheck(gui_driver::FindChild(page->hwnd(), CFinishPage::kOnline)), BST_CHECKED);
  EXPECT_EQ(gui_driver::GetCheck(gui_driver::FindChild(page->hwnd(), CFinishPage::kRestartLater)), BST_CHECKED);
  EXPECT_EQ(page->TestPageKind(), kTestPagePrn);
  Click(page, CFinishPage::kTestPrint);
  Click(page, CFinishPage::kReboot);
  Click(page, CFinishPage::kEnd);
  EXPECT_FALSE(recorder->HasLine("CT_OPEN_URL"));
  EXPECT_TRUE(recorder->HasLine("CT_PRINT_PRN_TEST_PAGE")) << testing::PrintToString(recorder->lines);
  // 22 is the length of "CT_PRINT_PRN_TEST_PAGE". Every line starting with that command must carry
  // the configured file name.
  for (const auto& c : recorder->lines)
    if (c.compare(0, 22, "CT_PRINT_PRN_TEST_PAGE") == 0) {
      EXPECT_NE(c.find("test.prn"), std::string::npos) << c;
    }
  EXPECT_TRUE(recorder->HasLine("CT_COMMAND END.COMMANDS"));
  ASSERT_FALSE(recorder->lines.empty());
  EXPECT_EQ(recorder->lines.back(), "CT_APP_TERMINATE");
  EXPECT_TRUE(page->RebootChecked());
  EXPECT_FALSE(page->RestartNow());
}

// With ONLINE_REG_URL set, the address is the very first recorded command and termination is still
// the last. The test-print box is left unchecked, so no print line is expected.
TEST_F(FinalPagesTest, FinishWithAnAddressOpensItFirst) {
  CFinishPage* page = Open<CFinishPage>("FINISH.ONLINE");
  ASSERT_NE(page, nullptr);
  Click(page, CFinishPage::kEnd);
  ASSERT_GE(recorder->lines.size(), 2u);
  EXPECT_EQ(recorder->lines[0], "CT_OPEN_URL http://127.0.0.1/register");
  EXPECT_FALSE(recorder->HasLine("CT_PRINT"));
  EXPECT_EQ(recorder->lines.back(), "CT_APP_TERMINATE");
}

// TEST_PAGE.DECLINED swaps radio 0 for RADIO.YES_NO, and the test expects the No radio checked at
// start. Next then prints nothing and opens CMD.NEXT's second target.
TEST_F(FinalPagesTest, TestPageDeclinedTakesTheSecondTarget) {
  CTestPagePage* page = Open<CTestPagePage>("TEST_PAGE.DECLINED");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(gui_driver::GetCheck(gui_driver::FindChild(page->hwnd(), CTestPagePage::kNo)), BST_CHECKED);
  Click(page, CMyDialog::IDC_BUTTON_NEXT);
  EXPECT_FALSE(recorder->HasLine("CT_PRINT"));
  EXPECT_TRUE(recorder->HasLine("CT_OPEN_DLG NORMAL.SECOND"));
}

// Yes is checked by default. Next must record CT_DIAGNOSIS first, then the print line with the
// string and address, and then open the first target.
TEST_F(FinalPagesTest, TestPagePrintedTakesTheFirstTarget) {
  CTestPagePage* page = Open<CTestPagePage>("TEST_PAGE.PAGE");
  ASSERT_NE(page, nullptr);
  testing_support::SaveScreenshot(Shot("test_page_page"));
  EXPECT_EQ(gui_driver::GetCheck(gui_driver::FindChild(page->hwnd(), CTestPagePage::kYes)), BST_CHECKED);
  Click(page, CMyDialog::IDC_BUTTON_NEXT);
  ASSERT_GE(recorder->lines.size(), 3u);
  EXPECT_EQ(recorder->lines[0], "CT_DIAGNOSIS");
  // 18 is the length of "CT_PRINT_TEST_PAGE".
  EXPECT_EQ(recorder->lines[1].compare(0, 18, "CT_PRINT_TEST_PAGE"), 0) << recorder->lines[1];
  EXPECT_NE(recorder->lines[1].find("Hello from the test page"), std::string::npos);
  // The address is written quoted ("//" would start a comment); the quotes are not part of it.
  EXPECT_NE(recorder->lines[1].find("Hello from the test page http://127.0.0.1/support"), std::string::npos)
      << recorder->lines[1];
  EXPECT_TRUE(recorder->HasLine("CT_OPEN_DLG NORMAL.AFTER"));
}

// With the printer reported absent, Next brings up the connect message box. The box is modal on
// this thread, so the click is posted rather than sent, and another thread answers the box.
TEST_F(FinalPagesTest, TestPageWithThePrinterNotConnectedCancelledTakesTheSecondTarget) {
  connected = false;
  CTestPagePage* page = Open<CTestPagePage>("TEST_PAGE.PAGE");
  ASSERT_NE(page, nullptr);
  // The first time the user clicks OK (the printer is still not there), the second time Cancel.
  gui_driver::BoxAnswerer boxes{Env().ProgramName(), {CMyMessageBox::kOk, CMyMessageBox::kCancel},
                                Shot("test_page_connect")};
  // The answerer runs on its own thread. It answers OK first, which shows the box again because
  // connected is still false, then Cancel.
  std::thread t = boxes.Start();
  gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT));
  // Waits up to 20 s for any CT_OPEN_DLG line. The join follows so that answered is read only
  // after the answerer thread is done.
  gui_driver::WaitUntil([&] { return recorder->HasLine("CT_OPEN_DLG"); }, 20000, true);
  t.join();
  EXPECT_EQ(boxes.answered, 2);
  EXPECT_FALSE(recorder->HasLine("CT_DIAGNOSIS"));
  EXPECT_FALSE(recorder->HasLine("CT_PRINT"));
  EXPECT_TRUE(recorder->HasLine("CT_OPEN_DLG NORMAL.SECOND"));
}

// Quotes and surrounding blanks are trimmed and case is ignored. Anything other than wmf or prn,
// including "emf" and "", gives kTestPageStandard.
TEST(TestPageKindTest, Values) {
  EXPECT_EQ(TestPageKindOf(" \"wmf\"\t"), kTestPageWmf);
  EXPECT_EQ(TestPageKindOf("PRN"), kTestPagePrn);
  EXPECT_EQ(TestPageKindOf("prn "), kTestPagePrn);
  EXPECT_EQ(TestPageKindOf("emf"), kTestPageStandard);
  EXPECT_EQ(TestPageKindOf(""), kTestPageStandard);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary;
  // (i * 37) & 0xFF steps through all 256 byte values per 256 bytes because 37 is odd: 0, 37, 74,
  // ... and 259 & 255 = 3 at i = 7. The 4096 bytes are 16 such cycles, starting with a zero byte.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  // A 50 MB licence file, written outside the CD (the CD is copied by the harness).
  testing_support::ScratchDir huge("hugelic");
  std::string hugePath = huge.File("huge.txt");
  {
    HANDLE f = CreateFileA(hugePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string block;
    for (int i = 0; block.size() < (1 << 20); ++i) block += "Licence line " + std::to_string(i) + " of a very long agreement.\r\n";
    block.resize(1 << 20);
    DWORD n = 0;
    for (int i = 0; i < 50; ++i) WriteFile(f, block.data(), static_cast<DWORD>(block.size()), &n, nullptr);
    CloseHandle(f);
  }
  std::string config = kConfig;
  size_t at = config.find("$TEMP_HUGE$");
  // 11 is the length of "$TEMP_HUGE$".
  config.replace(at, 11, hugePath);
  // Paths are relative to the CD folder the harness builds. data\license.rtf is well-formed RTF
  // whose bold text begins "End-user licence", matching the RTF case.
  wiz_test::Files files = {
      {"final_pages_test.dat", kData},
      {"data\\cvinst.cvi", config},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\n"},
      {"data\\license.rtf", "{\\rtf1\\ansi {\\b End-user licence} of the sample product.\\par Read it.\\par}"},
      {"data\\half.rtf", "{\\rtf1 Not closed: shown as plain text"},
      {"data\\empty.txt", ""},
      {"data\\binary.bin", binary},
      {"data\\test.prn", "%!PS test"},
  };
  // 0x0009 selects English, the one language in kData.
  return wiz_test::RunTestsInCd(argc, argv, "final_pages_test.exe", files, {}, 0x0009);
}
