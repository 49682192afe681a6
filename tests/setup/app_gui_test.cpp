// setup.exe run as a user runs it: the first page appears, Next and Back move through the pages, closing
// the window asks whether to cancel and ends the run; a second start finds the first one and ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gui_driver.h"
#include "scratch_cd.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;
using namespace gui_driver;

namespace {

const char* kClass = "Gui Test Installer Program";

const char* kData =
    "[PROGRAM_INFO]\r\nMFG = CvGuiTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Gui Test\r\n"
    // No device install: its watcher thread would write to the log at the moment the first idle moment
    // does, and the log drops an entry that arrives while another is written.
    "[OPTION]\r\nMAIN_ONLY = 1\r\nDEVICE_INSTALL = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n";

const char* kPages =
    "[INSTALL_START_INFO]\r\nDIALOGS = DIALOG_LIST\r\nCMD_TYPE = CT_OPEN_DLG\r\nCMD_PARAM1 = NORMAL.WELCOME\r\n"
    "[DIALOG_LIST]\r\nNORMAL.WELCOME\r\nNORMAL.INFO\r\n"
    "[NORMAL.WELCOME]\r\nCAPTION = Welcome page\r\nDLG_RECT = 0,0,480,320\r\nNUM_OF_OBJ = 2\r\n"
    "OBJ_0 = STATIC.HELLO\r\nOBJ_1 = BUTTON.NEXT\r\n"
    "[STATIC.HELLO]\r\nPOSITION = 20,20\r\nSIZE = 400,40\r\nNAME = @HELLO@\r\n"
    "[BUTTON.NEXT]\r\nPOSITION = 370,270\r\nSIZE = 90,24\r\nNAME = Next\r\nCMD_TYPE = CT_OPEN_DLG\r\n"
    "CMD_PARAM1 = NORMAL.INFO\r\n"
    "[NORMAL.INFO]\r\nCAPTION = Information page\r\nDLG_RECT = 0,0,480,320\r\nNUM_OF_OBJ = 2\r\n"
    "OBJ_0 = STATIC.INFO\r\nOBJ_1 = BUTTON.BACK\r\n"
    "[STATIC.INFO]\r\nPOSITION = 20,20\r\nSIZE = 400,40\r\nNAME = Second page\r\n"
    "[BUTTON.BACK]\r\nPOSITION = 270,270\r\nSIZE = 90,24\r\nNAME = Back\r\nCMD_TYPE = CT_DLG_BACK\r\n";

// A started setup.exe that the test does not wait for.
struct Running {
  PROCESS_INFORMATION pi{};
  bool Start(const std::string& exe, const std::string& args) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string cmd = "\"" + exe + "\"" + args;
    return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
  }
  // Exit code once ended within ms, else -1 (and the process is ended).
  int Wait(DWORD ms) {
    if (!pi.hProcess) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    else TerminateProcess(pi.hProcess, 99);
    return static_cast<int>(code);
  }
  ~Running() {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
};

class AppGui : public ::testing::Test {
 protected:
  void SetUp() override { DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvGuiTest"); }
  void TearDown() override { DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\CvGuiTest"); }

  // Writes the CD (setup.exe as Setup.exe) and points TMP at its own folder for the logs.
  void MakeCd(ScratchCd& cd) {
    cd.File("data\\cvinst.cvi", kPages);
    cd.WriteFiles();
    CreateDirectoryA((cd.Path() + "\\tmp").c_str(), nullptr);
    SetEnvironmentVariableA("TMP", (cd.Path() + "\\tmp").c_str());
    SetEnvironmentVariableA("TEMP", (cd.Path() + "\\tmp").c_str());
  }
  std::string Log(ScratchCd& cd, const char* name) { return ReadFileBytes(cd.Path() + "\\tmp\\" + name); }
};

std::string Title(HWND hwnd) { return GetText(hwnd); }



// A skinned button acts on a click while the mouse is over it (after the system's hover time), as a
// user's click is: move there, rest, click. True once the wizard shows the page titled expected.
bool ClickUntilTitle(HWND button, HWND wizard, const std::string& expected) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    Hover(button);
    Sleep(600);
    InputClick(button);
    if (WaitUntil([&] { return Title(wizard) == expected; }, 5000)) return true;
  }
  return false;
}

TEST_F(AppGui, PagesNextBackAndCancel) {
  ScratchCd cd("app_gui", "setup.exe", "none.txt", kData);
  MakeCd(cd);
  Running setup;
  ASSERT_TRUE(setup.Start(cd.Path() + "\\Setup.exe", ""));
  HWND wizard = WaitForWindow(kClass, nullptr, 20000, setup.pi.dwProcessId, true);
  ASSERT_NE(wizard, nullptr) << "the wizard window did not appear";
  ASSERT_TRUE(WaitUntil([&] { return Title(wizard) == "Welcome page"; })) << Title(wizard);
  SaveScreenshot("app_first_page");
  EXPECT_NE(FindChildByText(wizard, "Hello"), nullptr) << Describe(wizard);

  HWND next = FindChildByText(wizard, "Next");
  ASSERT_NE(next, nullptr) << Describe(wizard);
  ASSERT_TRUE(ClickUntilTitle(next, wizard, "Information page")) << Title(wizard) << Log(cd, "Setup.exe.log");
  SaveScreenshot("app_second_page");
  HWND back = FindChildByText(wizard, "Back");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(ClickUntilTitle(back, wizard, "Welcome page")) << Title(wizard);

  // Closing the window asks first; answering "exit" ends the run.
  PostMessageA(wizard, WM_CLOSE, 0, 0);
  HWND box = WaitForWindow("#32770", nullptr, 10000, setup.pi.dwProcessId, true);
  ASSERT_NE(box, nullptr) << "no cancel confirmation";
  SaveScreenshot("app_cancel_confirmation");
  // The confirmation has Resume and Exit: Exit is the second button.
  HWND exitButton = ButtonFromLeft(box, 1);
  ASSERT_NE(exitButton, nullptr) << Describe(box);
  PostClick(exitButton);
  EXPECT_EQ(setup.Wait(20000), 0) << "the run did not end";
  std::string log = Log(cd, "Setup.exe.log");
  EXPECT_NE(log.find("Start installation"), std::string::npos) << log;
  EXPECT_NE(log.find("Call Command : Type = CT_DLG_CANCEL"), std::string::npos);
  size_t end = log.find("End of installation");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(log.find("\r\n", end), log.size() - 2) << "the shutdown line is the last one";
}

TEST_F(AppGui, SecondStartFindsTheFirstAndEnds) {
  ScratchCd cd("app_gui2", "setup.exe", "none.txt", kData);
  MakeCd(cd);
  Running first;
  ASSERT_TRUE(first.Start(cd.Path() + "\\Setup.exe", ""));
  HWND wizard = WaitForWindow(kClass, nullptr, 20000, first.pi.dwProcessId, true);
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Title(wizard) == "Welcome page"; }));

  Running second;
  ASSERT_TRUE(second.Start(cd.Path() + "\\Setup.exe", ""));
  EXPECT_EQ(second.Wait(20000), 2) << "the second start ends by itself, with the code of another instance running";
  std::string log = Log(cd, "Setup.exe0.log");
  EXPECT_NE(log.find("The installer is already running"), std::string::npos) << log;
  EXPECT_EQ(log.find("Start installation"), std::string::npos);
  EXPECT_TRUE(IsWindow(wizard)) << "the first instance goes on";
  first.Wait(0);
}

}  // namespace
