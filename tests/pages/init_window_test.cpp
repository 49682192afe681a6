// The INIT window with its worker, in a real window under Xvfb: the worker loads the items with the window as
// their progress window (the bar takes the items' share in steps), hands the printer records over, asks the
// given window for the wizard (its answer decides), calls the pre-installer with the window's handle and
// ends the window with 1; a refused wizard or items that cannot load end it with 0 and their log lines.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "../wizard/cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "install/item.h"
#include "log/log.h"
#include "pages/init_window.h"
#include "test_support.h"

namespace {

using wiz_test::Env;

const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvInitWindowTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Init Window Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n"
    "[ITEM_INFO]\r\nA\r\nB\r\nC\r\n"
    "[A]\r\nDISPLAY_NAME = A\r\nINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n"
    "[B]\r\nDISPLAY_NAME = B\r\nINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n"
    "[C]\r\nDISPLAY_NAME = C\r\nINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n";

const char* kConfig = R"([DLG_COMMON]
[INIT_WINDOW]
CAPTION = Preparing the installation
PROGRESS_BAR = INIT.BAR
[INIT.BAR]
POSITION = 20,40
SIZE = 360,14
[INIT_NOBAR]
CAPTION = No bar
)";

// The window that prepares the wizard: answers WM_USER_INIT_WIZARD as told and keeps what it got.
struct Asked {
  LRESULT answer = 1;
  int calls = 0;
  WPARAM data = 0;
  HWND from = nullptr;
  int positionWhenAsked = -1;
};
Asked g_asked;

LRESULT CALLBACK AskProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == CInitWindow::WM_USER_INIT_WIZARD) {
    ++g_asked.calls;
    g_asked.data = wp;
    g_asked.from = reinterpret_cast<HWND>(lp);
    g_asked.positionWhenAsked =
        static_cast<int>(SendMessageA(GetDlgItem(g_asked.from, CInitWindow::kProgressBar), PBM_GETPOS, 0, 0));
    return g_asked.answer;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

HWND MakeAskWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = AskProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "CvInitAsk";
  RegisterClassA(&wc);
  return CreateWindowA("CvInitAsk", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

std::string LogText() { return testing_support::ReadFileBytes(wiz_test::Log().FileName()); }

class InitWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asked = Asked();
    ask = MakeAskWindow();
    ASSERT_NE(ask, nullptr);
  }
  void TearDown() override { DestroyWindow(ask); }
  HWND ask = nullptr;
  CItem items{Env()};
};

TEST_F(InitWindowTest, TheWorkerLoadsTheItemsAsksForTheWizardAndCallsThePreInstaller) {
  HWND preinstalledWith = nullptr;
  std::string caption;
  CInitWindow init(Env(), "INIT_WINDOW", &items, nullptr, ask, 7, [&](HWND w) {
    preinstalledWith = w;
    caption = gui_driver::GetText(w);
    testing_support::SaveScreenshot(std::string("init_window") + (testing_support::Is64BitWindows() ? "" : "_32"));
  }, true);
  EXPECT_EQ(init.DoModal(nullptr), 1);
  EXPECT_EQ(items.GetCount(), 3);
  EXPECT_EQ(g_asked.calls, 1);
  EXPECT_EQ(g_asked.data, 7u) << "the start-up data goes with the question";
  EXPECT_NE(preinstalledWith, nullptr);
  EXPECT_EQ(preinstalledWith, g_asked.from) << "the pre-installer gets the INIT window";
  EXPECT_EQ(caption, "Preparing the installation");
  // Item loading takes 70% (pages are not made in advance) in three steps of 70 / 3.
  EXPECT_EQ(init.Step(), 23);
  EXPECT_EQ(g_asked.positionWhenAsked, 69);
}

TEST_F(InitWindowTest, ARefusedWizardEndsWithZero) {
  g_asked.answer = 0;
  bool preinstalled = false;
  CInitWindow init(Env(), "INIT_NOBAR", &items, nullptr, ask, 0, [&](HWND) { preinstalled = true; }, true);
  EXPECT_EQ(init.DoModal(nullptr), 0);
  EXPECT_FALSE(preinstalled);
  EXPECT_NE(LogText().find("Init Wizard fail!!"), std::string::npos);
}

TEST_F(InitWindowTest, ItemsThatCannotLoadEndWithZero) {
  CInitWindow init(Env(), "INIT_WINDOW", nullptr, nullptr, ask, 0, nullptr, true);
  EXPECT_EQ(init.DoModal(nullptr), 0);
  EXPECT_EQ(g_asked.calls, 0);
  EXPECT_NE(LogText().find("Initialize installed item information fail"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
  wiz_test::Files files = {
      {"init_window_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\n"},
      {"data\\tool.exe", "MZ"},
  };
  return wiz_test::RunTestsInCd(argc, argv, "init_window_test.exe", files, {}, 0x0009);
}
