// The COPYFILE page in a real wizard window under Xvfb, driven as a user would: the copy runs on its worker
// with the percent bar, the file line and the description line; the cancel question pauses it; "Resume"
// lets it go on to the next page, "Exit" removes the files copied so far, last first, with the bar running
// back, and ends the program. Screenshots of each state go to test-out/screens.
//
// When the user answers is fixed by a message hook on this (the user-interface) thread: the cancel button is
// clicked right after the page has taken the n-th progress step, and when the question appears the worker's
// pending message is answered, so that the worker really waits in its pause loop while the question is open.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../wizard/cd_child.h"
#include "page_recorder.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "install/installed_items.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "pages/copy_page.h"
#include "scratch_cd.h"
#include "test_support.h"
#include "wizard/wizard.h"
#include "test_registry.h"

namespace {

using wiz_test::Env;

const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvCopyPageTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Copy Page Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n";

const char* kConfig = R"([DLG_COMMON]
[COPYFILE.PAGE]
DLG_RECT = 0,0,480,300
CAPTION = Copying files
COPY_FILE_NAME = STATIC.FILE_LINE
COPY_FILE_DESC = STATIC.DESC_LINE
FIXED_CANCEL = BUTTON.COPY_CANCEL
PROGRESS_BAR = OBJECT.BAR
STR_FILE_DESC = Installing: %s
STR_DELETE_FILE = Removing the copied files...
FIXED_NEXT = CMD.AFTER_COPY
[STATIC.FILE_LINE]
POSITION = 20,40
SIZE = 440,20
[STATIC.DESC_LINE]
POSITION = 20,70
SIZE = 440,20
[BUTTON.COPY_CANCEL]
POSITION = 370,250
SIZE = 90,26
NAME = Cancel
[OBJECT.BAR]
POSITION = 20,120
SIZE = 440,24
[CMD.AFTER_COPY]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.DONE
[NORMAL.DONE]
DLG_RECT = 0,0,480,300
CAPTION = Done
)";

const char* kStrings = "[MESSAGES]\r\nBUTTON.RESUME = Resume\r\nBUTTON.EXIT = Exit\r\n";

const char* const kDest = "C:\\CvCopyPageDest";
const int kFiles = 5;

std::string DestFile(int i) { return std::string(kDest) + "\\part" + std::to_string(i) + ".dat"; }

int CopiedCount() {
  int n = 0;
  for (int i = 1; i <= kFiles; ++i) n += GetFileAttributesA(DestFile(i).c_str()) != INVALID_FILE_ATTRIBUTES;
  return n;
}

std::string Shot(const std::string& name) {
  return name + (testing_support::Is64BitWindows() ? "" : "_32");
}

// The item set's answer, fixed.
class NothingInstalledItems : public IInstalledItems {
 public:
  bool IsthereInstalledItem() override { return false; }
};

using page_test::Recorder;

// What the hook does and sees on the user-interface thread.
struct HookState {
  HWND page = nullptr;
  HWND wizard = nullptr;
  int clickAfterStep = 0;  // 0: never
  int shotAfterStep = 0;   // a screenshot of the page at work after that step (0: none)
  std::string shot;
  bool byClosing = false;  // ask through the wizard's close box instead of the cancel button
  int steps = 0;
  bool clicked = false;
  bool questionShown = false;
  std::vector<std::string> rollbackLines;  // file lines shown while cancelling
  CCopyFilePage* copyPage = nullptr;
};
HookState g_hook;

// Runs after the window procedure has handled a message (the bar has taken the step when the click comes).
LRESULT CALLBACK CallWndProcRet(int code, WPARAM wp, LPARAM lp) {
  const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lp);
  if (code == HC_ACTION && m) {
    if (m->hwnd == g_hook.page && m->message == WM_PROGRESS && m->wParam == 0 && m->lParam == 0) {
      ++g_hook.steps;
      if (g_hook.steps == g_hook.shotAfterStep) testing_support::SaveScreenshot(g_hook.shot);
      if (g_hook.steps == g_hook.clickAfterStep && !g_hook.clicked) {
        g_hook.clicked = true;
        if (g_hook.byClosing)
          SendMessageA(g_hook.wizard, WM_CLOSE, 0, 0);
        else
          SendMessageA(gui_driver::FindChild(g_hook.page, CCopyFilePage::kCancelButton), BM_CLICK, 0, 0);
      }
    }
    if (m->message == WM_INITDIALOG && g_hook.clicked && !g_hook.questionShown &&
        gui_driver::GetText(m->hwnd) == Env().ProgramName() && gui_driver::FindChild(m->hwnd, CMyMessageBox::kOk)) {
      // The question is up and the copy state says "paused": let the worker go on to its pause loop.
      g_hook.questionShown = true;
      ReplyMessage(0);
    }
    if (m->hwnd == g_hook.page && m->message == WM_COPY_TEXT && m->wParam == 0 && g_hook.copyPage &&
        g_hook.copyPage->Cancelling()) {
      g_hook.rollbackLines.push_back(reinterpret_cast<const char*>(m->lParam));
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

class CopyPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::RemoveTree(kDest);
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvCopyPageTest");
    // The copy records the item set writes under the installing key: five files, two descriptions.
    for (int i = 1; i <= kFiles; ++i) {
      std::string source = wiz_test::CdDir() + "\\data\\files\\part" + std::to_string(i) + ".dat";
      std::string key = std::string(Env().InstallingKey()) + "\\CopyFiles\\R" + std::to_string(i);
      testing_support::SetRegString(HKEY_LOCAL_MACHINE, key.c_str(), "Src", source.c_str());
      testing_support::SetRegString(HKEY_LOCAL_MACHINE, key.c_str(), "Dest", DestFile(i).c_str());
      testing_support::SetRegString(HKEY_LOCAL_MACHINE, key.c_str(), "Description", i <= 2 ? "Printer driver" : "Scanner driver");
      testing_support::SetRegDword(HKEY_LOCAL_MACHINE, key.c_str(), "Delete", 1);
    }
    history.reset(new CUtl(Env().Log(), Env().InstallingHistoryKey(), testing_support::Is64BitWindows()));
    wizard.SetPageFactory(CWizard::PageType("COPYFILE."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CCopyFilePage(ctx, w, *history, &items);
    });
    ASSERT_EQ(wizard.Create("Copy Page Test"), 2);
    recorder.reset(new Recorder(wizard.hwnd()));
    wizard.SetCommandExecutor(recorder.get());
    g_hook = HookState();
    g_hook.wizard = wizard.hwnd();
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, CallWndProcRet, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(hook_);
    wizard.SetCommandExecutor(nullptr);
    testing_support::PumpMessages(100);
    testing_support::RemoveTree(kDest);
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvCopyPageTest");
  }
  // Opens the page; the hook learns its window before the worker sends anything.
  CCopyFilePage* OpenPage() {
    int index = wizard.FindDialog("COPYFILE.PAGE");
    CCopyFilePage* page = dynamic_cast<CCopyFilePage*>(wizard.Page(index));
    if (!page) return nullptr;
    g_hook.page = page->hwnd();
    g_hook.copyPage = page;
    wizard.ShowDialog(index, "");
    return page;
  }
  bool Pump(const std::function<bool()>& pred, DWORD ms = 20000) { return gui_driver::WaitUntil(pred, ms, true); }

  NothingInstalledItems items;
  std::unique_ptr<CUtl> history;
  CWizard wizard{Env()};
  std::unique_ptr<Recorder> recorder;
  HHOOK hook_ = nullptr;
};

// Answers the question from another thread once it is up: waits pauseMs looking at the copied files, takes
// the screenshot, clicks the button.
struct Answer {
  int button;
  DWORD pauseMs;
  std::string shot;
  std::atomic<int> countAtQuestion{-1}, countBeforeAnswer{-1};
  std::atomic<bool> clicked{false};
  std::string questionText;
  std::thread Start() {
    return std::thread([this] {
      HWND box = gui_driver::WaitForWindow("#32770", Env().ProgramName(), 15000, GetCurrentProcessId());
      if (!box) return;
      gui_driver::WaitUntil([&] { return IsWindowVisible(box) != FALSE; }, 5000);
      countAtQuestion = CopiedCount();
      Sleep(pauseMs);
      countBeforeAnswer = CopiedCount();
      testing_support::SaveScreenshot(shot);
      questionText = gui_driver::GetText(gui_driver::FindChild(box, CMyMessageBox::kOk)) + "/" +
                     gui_driver::GetText(gui_driver::FindChild(box, CMyMessageBox::kCancel));
      clicked = gui_driver::PostClick(gui_driver::FindChild(box, button));
    });
  }
};

TEST_F(CopyPageTest, CancelAnsweredResumeLetsTheCopyGoOn) {
  g_hook.clickAfterStep = 2;
  g_hook.byClosing = true;  // the wizard's close box asks the same question
  Answer answer{CMyMessageBox::kOk, 1600, Shot("copy_page_question")};
  std::thread t = answer.Start();
  CCopyFilePage* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); })) << gui_driver::Describe(wizard.hwnd());
  t.join();
  ASSERT_TRUE(answer.clicked) << "steps seen " << g_hook.steps << " clicked " << g_hook.clicked;
  EXPECT_EQ(answer.questionText, "Resume/Exit");
  EXPECT_EQ(answer.countAtQuestion, 2) << "the question came after the second file";
  EXPECT_EQ(answer.countBeforeAnswer, 2) << "no file is copied while the question is open";
  EXPECT_EQ(CopiedCount(), kFiles);
  EXPECT_FALSE(page->Cancelling());
  EXPECT_EQ(page->Bar().Position(), kFiles);
  EXPECT_EQ(page->Bar().Percent(), 100);
  EXPECT_EQ(gui_driver::GetText(page->DescriptionLine()->hwnd()), "Installing: Scanner driver");
  EXPECT_EQ(gui_driver::GetText(page->FileLine()->hwnd()), std::string(Env().Destination()) + "\\...\\part5.dat");
  EXPECT_FALSE(recorder->Has("CT_APP_TERMINATE "));
  EXPECT_TRUE(Pump([&] { return wizard.CurrentPage() && std::string(wizard.CurrentPage()->SectionName()) == "NORMAL.DONE"; }));
  // Every copied file is in the installing history.
  std::string count = testing_support::RegText(HKEY_LOCAL_MACHINE, Env().InstallingHistoryKey(), "NumOfFiles");
  EXPECT_EQ(count, "#" + std::to_string(kFiles));
}

TEST_F(CopyPageTest, CancelAnsweredExitRemovesTheCopiedFilesLastFirst) {
  g_hook.clickAfterStep = 3;
  g_hook.shotAfterStep = 3;
  g_hook.shot = Shot("copy_page_progress");
  Answer answer{CMyMessageBox::kCancel, 1100, Shot("copy_page_cancel_question")};
  std::thread t = answer.Start();
  CCopyFilePage* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_APP_TERMINATE "); })) << gui_driver::Describe(wizard.hwnd());
  t.join();
  ASSERT_TRUE(answer.clicked);
  EXPECT_EQ(answer.countAtQuestion, 3);
  EXPECT_EQ(answer.countBeforeAnswer, 3);
  testing_support::SaveScreenshot(Shot("copy_page_cancelled"));
  EXPECT_TRUE(page->Cancelling());
  EXPECT_EQ(page->Bar().Position(), 0) << "the bar ran back";
  EXPECT_EQ(page->Bar().Percent(), 0);
  int lo = -1, hi = -1;
  page->Bar().Range(&lo, &hi);
  EXPECT_EQ(hi, kFiles);
  EXPECT_EQ(g_hook.rollbackLines, (std::vector<std::string>{DestFile(3), DestFile(2), DestFile(1)}));
  EXPECT_EQ(gui_driver::GetText(page->FileLine()->hwnd()), std::string(Env().Destination()) + "\\...\\part1.dat");
  EXPECT_EQ(CopiedCount(), 0);
  EXPECT_EQ(GetFileAttributesA(kDest), INVALID_FILE_ATTRIBUTES) << "the folder the copy created is removed too";
  EXPECT_EQ(gui_driver::GetText(page->DescriptionLine()->hwnd()), "Removing the copied files...");
  EXPECT_FALSE(gui_driver::IsEnabled(gui_driver::FindChild(page->hwnd(), CCopyFilePage::kCancelButton)));
  EXPECT_FALSE(recorder->Has("CT_OPEN_DLG NORMAL.DONE"));
}

TEST_F(CopyPageTest, AnotherSetupTypeDisablesCancel) {
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, Env().InstallingKey(), "Setup_Type", 3);
  g_hook.shotAfterStep = kFiles;
  g_hook.shot = Shot("copy_page_done");
  CCopyFilePage* page = OpenPage();
  ASSERT_NE(page, nullptr);
  HWND cancel = gui_driver::FindChild(page->hwnd(), CCopyFilePage::kCancelButton);
  EXPECT_FALSE(gui_driver::IsEnabled(cancel));
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }));
  EXPECT_EQ(CopiedCount(), kFiles);
  EXPECT_EQ(gui_driver::GetText(page->DescriptionLine()->hwnd()), "Installing: Scanner driver");
}

}  // namespace

int main(int argc, char** argv) {
  wiz_test::Files files = {
      {"copy_page_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", kStrings},
  };
  for (int i = 1; i <= kFiles; ++i)
    files["data\\files\\part" + std::to_string(i) + ".dat"] = std::string(64 * 1024, static_cast<char>('0' + i));
  return wiz_test::RunTestsInCd(argc, argv, "copy_page_test.exe", files, {}, 0x0009);
}
