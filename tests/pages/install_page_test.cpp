// The INSTALL1 page in a real wizard window under Xvfb: three selected items go through the installer module
// (the probe, told per item what to answer) on the page's worker; the state line and the result list follow
// each item (working, then succeeded or failed), the bar moves by itself and ends at 100%, the system update
// runs on its own thread (CT_INSTALL_UPDATE, or CT_DELETE_ALL in an uninstall), and with SHOW_INST_ERROR the
// failed items are listed in the program's message box before the page moves on. Screenshots of the page at
// work, the failure message and the result go to test-out/screens.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../wizard/cd_child.h"
#include "page_recorder.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "install/item.h"
#include "log/log.h"
#include "pages/install_page.h"
#include "test_registry.h"
#include "test_support.h"
#include "wizard/wizard.h"

namespace {

using wiz_test::Env;

// SHOW_INST_ERROR = 1 turns on the failure message box that the first test answers. INSTALLER_DLL
// points at data\Cvrun.dll, which main copies in. DRIVER, SCANNER and MONITOR are items 0, 1 and 2
// for Select and GetItem, and all three use the same tool.exe.
const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvInstallPageTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Install Page Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\nSHOW_INST_ERROR = 1\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n"
    "[INSTALLER_FILE_INFO]\r\nINSTALLER_DLL = .\\data\\Cvrun.dll\r\n"
    "[ITEM_INFO]\r\nDRIVER\r\nSCANNER\r\nMONITOR\r\n"
    "[DRIVER]\r\nDISPLAY_NAME = Printer driver\r\nINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n"
    "[SCANNER]\r\nDISPLAY_NAME = Scanner driver\r\nINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n"
    "[MONITOR]\r\nDISPLAY_NAME = Status monitor\r\nINST_CMD = $SRC_DIR$\\data\\tool.exe\r\n";

// %s takes an item's display name, for example "Scanner driver failed". INSTALL1.PAGE is the list
// page with a state line, bar and result list. INSTALL.TWO_ROWS and INSTALL.THREE_ROWS are row
// pages with fixed content rectangles, and THREE_ROWS adds a third row to TWO_ROWS. Both kinds end
// with CMD.AFTER_INSTALL opening NORMAL.DONE, which each test waits for as the sign the run is
// over.
const char* kConfig = R"([DLG_COMMON]
[INSTALL1.PAGE]
DLG_RECT = 0,0,480,320
CAPTION = Installing
STR_INSTALLING = Installing %s ...
STR_COMPLETED = %s installed
STR_FAIL = %s failed
STR_SYSTEMUPDATE = Updating the system
STR_INST_ERROR = These components could not be installed:
FIXED_STATIC_STATE = STATIC.STATE
FIXED_LIST_RESULT = OBJECT.RESULT
PROGRESS_BAR = OBJECT.BAR
FIXED_NEXT = CMD.AFTER_INSTALL
[STATIC.STATE]
POSITION = 20,30
SIZE = 440,20
[OBJECT.BAR]
POSITION = 20,70
SIZE = 440,24
[OBJECT.RESULT]
POSITION = 20,120
SIZE = 440,150
[CMD.AFTER_INSTALL]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.DONE
[INSTALL.TWO_ROWS]
DLG_RECT = 0,0,480,320
CAPTION = Installing
NUM_OF_CONTENT = 2
CONTENT_RECT_0 = 70,60,440,80
CONTENT_RECT_1 = 70,110,440,130
CONTENT_BK_COLOR = 0xFFFFFF
STR_INSTALLING = Installing %s ...
STR_COMPLETED = %s installed
STR_FAIL = %s failed
STR_SYSTEMUPDATE = Updating the system
FIXED_NEXT = CMD.AFTER_INSTALL
[INSTALL.THREE_ROWS]
BASE_ON = INSTALL.TWO_ROWS
NUM_OF_CONTENT = 3
CONTENT_RECT_2 = 70,160,440,180
[NORMAL.DONE]
DLG_RECT = 0,0,480,320
CAPTION = Done
)";

// On 32-bit Windows the name gets a "_32" suffix, so the two kinds of run write different
// screenshot files.
std::string Shot(const std::string& name) { return name + (testing_support::Is64BitWindows() ? "" : "_32"); }

using page_test::Recorder;

// A screenshot of the page at work, taken on the user-interface thread right after the first item's result.
struct HookState {
  // Window of the page being watched; null until a page is opened.
  HWND page = nullptr;
  // Count of result messages seen so far.
  int results = 0;
  int shotAt = 1;  // the result after which the screenshot is taken
  // Screenshot name; when empty, no screenshot is taken.
  std::string shot;
};
HookState g_hook;

// Runs on this thread after each sent message returns. Only WM_USER_INSTALL_STATE messages to the
// watched page with a state up to kStateSucceeded count as results.
LRESULT CALLBACK CallWndProcRet(int code, WPARAM wp, LPARAM lp) {
  const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lp);
  if (code == HC_ACTION && m && m->hwnd == g_hook.page && m->message == CInstall1Page::WM_USER_INSTALL_STATE &&
      m->wParam <= CInstall1Page::kStateSucceeded) {
    if (++g_hook.results == g_hook.shotAt && !g_hook.shot.empty()) {
      // The worker waits for this message: let the page and its list paint first.
      RedrawWindow(GetParent(g_hook.page), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      testing_support::PumpMessages(300);
      testing_support::SaveScreenshot(g_hook.shot);
    }
  }
  // A null hook handle is accepted here; the message always continues down the chain.
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Text and image index of one result-list row.
struct Row {
  std::string text;
  int image;
};
// Reads every row through the ANSI LVM_GETITEMA message. Text longer than 255 characters is cut.
std::vector<Row> Rows(HWND list) {
  std::vector<Row> rows;
  int n = ListView_GetItemCount(list);
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    rows.push_back({text, item.iImage});
  }
  return rows;
}

class InstallPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's registry tree is removed before and after each test, so installed state does
    // not carry over between tests.
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvInstallPageTest");
    // The probe module reads its answers from PROBE_CONTROL and logs calls to PROBE_LOG. Both are
    // set in this process before the module is loaded here. The old log is deleted so each test
    // reads only its own calls.
    control_ = wiz_test::CdDir() + "\\probe_control.ini";
    probeLog_ = wiz_test::CdDir() + "\\probe_calls.txt";
    DeleteFileA(probeLog_.c_str());
    SetEnvironmentVariableA("PROBE_CONTROL", control_.c_str());
    SetEnvironmentVariableA("PROBE_LOG", probeLog_.c_str());
    // Items are loaded before any page is built, and all three must be present.
    ASSERT_TRUE(items.Init("ITEM_INFO", nullptr));
    ASSERT_EQ(items.GetCount(), 3);
    // "INSTALL1.PAGE" does not start with "INSTALL.", so each page name picks exactly one of the
    // two factories.
    wizard.SetPageFactory(CWizard::PageType("INSTALL."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CInstallPage(ctx, w, items, nullptr, [this](const char* type) {
        // The update callback runs off the user-interface thread, so updates is guarded by mutex.
        std::lock_guard<std::mutex> lock(mutex);
        updates.push_back(type);
        // Notes whether the watched page accepted input while the update ran: 1 enabled, 0
        // disabled.
        enabledDuringUpdate = IsWindowEnabled(g_hook.page) ? 1 : 0;
        return true;
      });
    });
    wizard.SetPageFactory(CWizard::PageType("INSTALL1."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CInstall1Page(
          ctx, w, items, nullptr,
          [this](const char* type) {
            std::lock_guard<std::mutex> lock(mutex);
            updates.push_back(type);
            return true;
          },
          [this] { ++installingCommands; });
    });
    ASSERT_EQ(wizard.Create("Install Page Test"), 2);
    recorder.reset(new Recorder(wizard.hwnd()));
    wizard.SetCommandExecutor(recorder.get());
    // Hook state is reset for each test. The hook watches only this thread, where the page's
    // window lives.
    g_hook = HookState();
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, CallWndProcRet, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override {
    // The hook is removed and the recorder detached before the recorder is destroyed. The pumping
    // drains messages still queued for the pages.
    UnhookWindowsHookEx(hook_);
    wizard.SetCommandExecutor(nullptr);
    testing_support::PumpMessages(100);
    SetEnvironmentVariableA("PROBE_CONTROL", nullptr);
    SetEnvironmentVariableA("PROBE_LOG", nullptr);
    testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvInstallPageTest");
  }
  // An empty control file lets every item succeed. A line such as MyInstall.SCANNER = 0 makes that
  // item fail.
  void Control(const std::string& text) { testing_support::WriteFileBytes(control_, text); }
  // Sets selection by list position; for example, {false, true, false} selects only SCANNER.
  void Select(std::initializer_list<bool> which) {
    int i = 0;
    for (bool on : which) items.GetItem(i++).SetSelected(on);
  }
  CInstall1Page* OpenPage() {
    int index = wizard.FindDialog("INSTALL1.PAGE");
    auto* page = dynamic_cast<CInstall1Page*>(wizard.Page(index));
    if (!page) return nullptr;
    // Set before ShowDialog, because the worker may report its first state as soon as the page is
    // shown.
    g_hook.page = page->hwnd();
    wizard.ShowDialog(index, "");
    return page;
  }
  CInstallPage* OpenRowsPage(const char* name) {
    int index = wizard.FindDialog(name);
    auto* page = dynamic_cast<CInstallPage*>(wizard.Page(index));
    if (!page) return nullptr;
    g_hook.page = page->hwnd();
    wizard.ShowDialog(index, "");
    return page;
  }
  // Waits for pred for up to 30 s by default.
  bool Pump(const std::function<bool()>& pred, DWORD ms = 30000) { return gui_driver::WaitUntil(pred, ms, true); }

  CItem items{Env()};
  CWizard wizard{Env()};
  std::unique_ptr<Recorder> recorder;
  std::mutex mutex;
  std::vector<std::string> updates;
  // Incremented by the installing callback of the list page.
  std::atomic<int> installingCommands{0};
  // -1 means the row page's update callback never ran.
  std::atomic<int> enabledDuringUpdate{-1};
  std::string control_, probeLog_;
  HHOOK hook_ = nullptr;
};

// SCANNER and MONITOR are told to fail. The answer thread waits for a dialog-class window titled
// with the program name in this process, screenshots it, and posts OK. The thread is started
// before the page opens because the box appears during the run.
TEST_F(InstallPageTest, TwoFailedItemsAreListedAndTheRunGoesOn) {
  Control("[Cvrun.dll]\r\nMyInstall.SCANNER = 0\r\nMyInstall.MONITOR = 0\r\n");
  Select({true, true, true});
  g_hook.shot = Shot("install1_page_progress");
  // The failure message is answered from another thread once it is up.
  std::atomic<bool> answered{false};
  std::thread answer([&] {
    HWND box = gui_driver::WaitForWindow("#32770", Env().ProgramName(), 30000, GetCurrentProcessId());
    if (!box) return;
    gui_driver::WaitUntil([&] { return IsWindowVisible(box) != FALSE; }, 5000);
    Sleep(300);
    testing_support::SaveScreenshot(Shot("install1_page_failures"));
    answered = gui_driver::PostClick(gui_driver::FindChild(box, IDOK));
  });
  CInstall1Page* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // NORMAL.DONE opening marks the end of the run, after the failure box has been answered.
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); })) << gui_driver::Describe(wizard.hwnd());
  answer.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(page->ErrorMessage(),
            "These components could not be installed:\r\n\r\nScanner driver\r\nStatus monitor\r\n");
  // Four rows are expected: three item results, then the system update row.
  std::vector<Row> rows = Rows(page->ResultList());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, "Printer driver installed");
  EXPECT_EQ(rows[0].image, CInstall1Page::kImageSucceeded);
  EXPECT_EQ(rows[1].text, "Scanner driver failed");
  EXPECT_EQ(rows[1].image, CInstall1Page::kImageFailed);
  EXPECT_EQ(rows[2].text, "Status monitor failed");
  EXPECT_EQ(rows[3].text, "Updating the system");
  EXPECT_EQ(rows[3].image, CInstall1Page::kImageSucceeded);
  // 100000 is the bar's position at 100%.
  EXPECT_EQ(page->Bar().Position(), 100000);
  EXPECT_TRUE(items.GetItem(0).Installed());
  EXPECT_FALSE(items.GetItem(1).Installed());
  EXPECT_FALSE(items.GetItem(2).Installed());
  EXPECT_EQ(items.GetFailCount(), 2u);
  EXPECT_EQ(updates, std::vector<std::string>{"CT_INSTALL_UPDATE"});
  EXPECT_EQ(installingCommands, 1);
  testing_support::SaveScreenshot(Shot("install1_page_result"));
  // Each item reached the module with its own key under the installing key, in item order.
  std::string calls = testing_support::ReadFileBytes(probeLog_);
  // "|0" follows each item's key: the installed flag it had. The find positions must rise in item
  // order.
  size_t a = calls.find("\\Items\\DRIVER|0"), b = calls.find("\\Items\\SCANNER|0"), c = calls.find("\\Items\\MONITOR|0");
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos && a < b && b < c) << calls;
}

// Setup_Type is set to 2 under the installing key and DRIVER is marked installed, with its
// InstallNow value set under the installed key. The run must clear both, pass the installed flag
// "|1" to the module, and run CT_DELETE_ALL instead of the install update.
TEST_F(InstallPageTest, AnUninstallClearsTheItemAndItsInstalledKeyAndRunsDeleteAll) {
  Control("");
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, Env().InstallingKey(), "Setup_Type", 2);
  std::string installedItem = std::string(Env().InstalledKey()) + "\\Items\\DRIVER";
  testing_support::SetRegDword(HKEY_LOCAL_MACHINE, installedItem.c_str(), "InstallNow", 2);
  items.GetItem(0).SetInstalled(true);
  Select({true, false, false});
  CInstall1Page* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }));
  EXPECT_FALSE(items.GetItem(0).Installed());
  // RegText gives "<no key>" when the value or key is gone.
  EXPECT_EQ(testing_support::RegText(HKEY_LOCAL_MACHINE, installedItem, "InstallNow"), "<no key>");
  EXPECT_EQ(updates, std::vector<std::string>{"CT_DELETE_ALL"});
  EXPECT_TRUE(page->ErrorMessage().empty());
  std::string calls = testing_support::ReadFileBytes(probeLog_);
  EXPECT_NE(calls.find("\\Items\\DRIVER|1"), std::string::npos) << "the installed flag goes to the module" << calls;
}

// With nothing selected, the only progress period is the update. It is checked right after
// opening, and the list then holds a single update row. The probe log must show no install call.
TEST_F(InstallPageTest, WithNoSelectedItemTheSystemUpdateFollowsAtOnce) {
  Control("");
  Select({false, false, false});
  CInstall1Page* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ProgressState().periodsLeft, 1) << "one period: the system update";
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }));
  std::vector<Row> rows = Rows(page->ResultList());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "Updating the system");
  EXPECT_EQ(updates, std::vector<std::string>{"CT_INSTALL_UPDATE"});
  EXPECT_EQ(testing_support::ReadFileBytes(probeLog_).find("MyInstall"), std::string::npos);
}

// Two rows for three items: the rows show the first two items and the third gets none. shotAt = 2
// takes the screenshot after the second result.
TEST_F(InstallPageTest, ThreeItemsOnTwoRowsLeaveTheThirdAndTheUpdateWithoutARow) {
  Control("[Cvrun.dll]\r\nMyInstall.SCANNER = 0\r\n");
  Select({true, true, true});
  g_hook.shot = Shot("install_page_rows");
  g_hook.shotAt = 2;
  CInstallPage* page = OpenRowsPage("INSTALL.TWO_ROWS");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->RowCount(), 2);
  EXPECT_EQ(page->Rows()[0].text, "Installing Printer driver ...");
  EXPECT_EQ(page->Rows()[1].text, "Installing Scanner driver ...");
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); })) << gui_driver::Describe(wizard.hwnd());
  auto rows = page->Rows();
  EXPECT_EQ(rows[0].text, "Printer driver installed");
  EXPECT_EQ(rows[0].icon, CInstallPage::kIconSucceeded);
  EXPECT_EQ(rows[1].text, "Scanner driver failed");
  EXPECT_EQ(rows[1].icon, CInstallPage::kIconFailed);
  // The third item ran all the same and keeps its result; the update ran; the page is usable again.
  EXPECT_TRUE(items.GetItem(2).Installed());
  EXPECT_FALSE(items.GetItem(1).Installed());
  EXPECT_NE(testing_support::ReadFileBytes(probeLog_).find("\\Items\\MONITOR|0"), std::string::npos);
  EXPECT_EQ(updates, std::vector<std::string>{"CT_INSTALL_UPDATE"});
  EXPECT_EQ(enabledDuringUpdate, 0) << "the page is disabled while the system update runs";
}

// Only SCANNER is selected. Row 0 shows item 1 with the initial icon before the run. Row 1 shows
// the update (item -1), and row 2 stays blank.
TEST_F(InstallPageTest, TheRowAfterTheItemsShowsTheSystemUpdate) {
  Control("");
  Select({false, true, false});
  CInstallPage* page = OpenRowsPage("INSTALL.THREE_ROWS");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->RowCount(), 3);
  auto rows = page->Rows();
  EXPECT_EQ(rows[0].item, 1);
  EXPECT_EQ(rows[1].text, "Updating the system");
  EXPECT_EQ(rows[1].item, -1);
  EXPECT_EQ(rows[2].text, "");
  EXPECT_EQ(rows[0].icon, CInstallPage::kIconInitial);
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }));
  EXPECT_EQ(page->Rows()[0].icon, CInstallPage::kIconSucceeded);
}

}  // namespace

int main(int argc, char** argv) {
  wiz_test::Files files = {
      {"install_page_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\n"},
      {"data\\tool.exe", "MZ"},
  };
  // Copies the real Cvrun.dll from TEST_BIN_DIR into data, where INSTALLER_DLL in kData points.
  std::map<std::string, std::string> copies = {
      {"data\\Cvrun.dll", testing_support::WinPath(testing_support::Env("TEST_BIN_DIR")) + "\\Cvrun.dll"}};
  return wiz_test::RunTestsInCd(argc, argv, "install_page_test.exe", files, copies, 0x0009);
}
