// The device-connect page in a real wizard window under Xvfb with the probe utility module standing in for
// the printer (GetDevicePort answers what the test writes): a USB arrival starts the PnP wait and the page
// moves on; another device's arrival changes nothing; the polling thread finds a printer on LPT; pending
// installs that never end give up after the maximum wait (clock shortened through the page's timing: 100 ms
// steps, 3 s maximum, instead of 1000 ms and 60 s); Next without a device warns, Cancel goes on without it; a
// thread that does not stop within the bound is left running on its own state. With DEVICE_TEST_USB_ONLY=1
// the product has USB_ONLY: no polling thread, and a printer on LPT1 is found only by Next.
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../wizard/cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "log/log.h"
#include "pages/device_connect_page.h"
#include "system/sysutil.h"
#include "test_support.h"
#include "wizard/wizard.h"
#include "page_recorder.h"

namespace {

using wiz_test::Env;

std::string Data(bool usbOnly) {
  return std::string(
             "[VERSION]\r\nVERSION = 1.0\r\n"
             "[PROGRAM_INFO]\r\nMFG = Corvane\r\nMDL = CV-2400 Series\r\nVIDPID = VID_1A2B&PID_2400\r\n"
             "PROGRAM_NAME = Device Page Test\r\n"
             "[OPTION]\r\nPRECREATE_DLG = 0\r\nUSB_ONLY = ") +
         (usbOnly ? "1" : "0") +
         "\r\n[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n"
         "[INSTALLER_FILE_INFO]\r\nUTILITY_DLL = .\\data\\Cvutil.dll\r\n";
}

const char* kConfig = R"([DLG_COMMON]
[DEVICE_CONNECT.PAGE]
DLG_RECT = 0,0,480,300
CAPTION = Connect the printer
CONNECT_WARNNING_MSG = No printer is connected yet. Connect it and press OK.
FIXED_NEXT = CMD.NEXT
[CMD.NEXT]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.DONE
CMD_PARAM2 = NORMAL.NODEVICE
[NORMAL.DONE]
DLG_RECT = 0,0,480,300
[NORMAL.NODEVICE]
DLG_RECT = 0,0,480,300
)";

std::string ControlFile() { return wiz_test::CdDir() + "\\probe.ini"; }
// What the probe utility module reports as the model's device ports ("" none).
void Ports(const std::string& ports) {
  testing_support::WriteFileBytes(ControlFile(), "[Cvutil.dll]\r\nGetDevicePort.out = " + ports + "\r\n");
}

using page_test::Recorder;

// Pending device installs that never end: every wait times out after its step.
DWORD NeverDone(DWORD ms) {
  Sleep(ms);
  return WAIT_TIMEOUT;
}
// A wait that ignores the stop flag for 1.5 s at a time.
DWORD Stubborn(DWORD) {
  Sleep(1500);
  return WAIT_TIMEOUT;
}

class DeviceConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The probe reads its answers from the control file in the CD (written by the tests).
    SetEnvironmentVariableA("PROBE_CONTROL", ControlFile().c_str());
    Ports("");
    logStart = testing_support::ReadFileBytes(wiz_test::Log().FileName()).size();
    timing.pollMs = 200;
    wizard.reset(new CWizard(Env()));
    wizard->SetPageFactory(CWizard::PageType("DEVICE_CONNECT."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CDeviceConnnectDlg(ctx, w, timing);
    });
    ASSERT_EQ(wizard->Create("Device Page Test"), 2);
    recorder.reset(new Recorder(wizard->hwnd()));
    wizard->SetCommandExecutor(recorder.get());
  }
  void TearDown() override {
    if (wizard) wizard->SetCommandExecutor(nullptr);
    testing_support::PumpMessages(100);
    wizard.reset();
    Ports("");
  }
  CDeviceConnnectDlg* Open() {
    int index = wizard->FindDialog("DEVICE_CONNECT.PAGE");
    auto* page = dynamic_cast<CDeviceConnnectDlg*>(wizard->Page(index));
    if (page) wizard->ShowDialog(index, "");
    return page;
  }
  // A USB device interface arrives, as Windows reports it.
  void Arrive(CDeviceConnnectDlg* page) {
    DEV_BROADCAST_DEVICEINTERFACE_A d{};
    d.dbcc_size = sizeof d;
    d.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    SendMessageA(page->hwnd(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&d));
  }
  std::string RunLog() { return testing_support::ReadFileBytes(wiz_test::Log().FileName()).substr(logStart); }
  bool Logged(const std::string& line) { return RunLog().find(line) != std::string::npos; }
  bool Pump(const std::function<bool()>& pred, DWORD ms = 15000) { return gui_driver::WaitUntil(pred, ms, true); }
  bool UsbOnly() { return Env().OptionUsbOnly(); }

  size_t logStart = 0;
  DeviceConnectTiming timing;
  std::unique_ptr<CWizard> wizard;
  std::unique_ptr<Recorder> recorder;
};

TEST_F(DeviceConnectTest, UsbArrivalWaitsForPlugAndPlayThenMovesOn) {
  if (UsbOnly()) GTEST_SKIP() << "product without USB_ONLY";
  CDeviceConnnectDlg* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Registered());
  EXPECT_TRUE(page->PollingRunning());
  testing_support::SaveScreenshot(testing_support::Is64BitWindows() ? "device_connect_page" : "device_connect_page_32");
  // Another device: the printer is not reported, nothing changes.
  Arrive(page);
  Pump([] { return false; }, 300);
  EXPECT_FALSE(page->PnPWaitRunning());
  EXPECT_FALSE(Logged("Waiting PNP Process started !!"));
  EXPECT_TRUE(page->PollingRunning());
  // The printer on USB.
  Ports("USB001");
  Arrive(page);
  ASSERT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); })) << RunLog();
  EXPECT_TRUE(Logged("Waiting PNP Process started !!"));
  EXPECT_TRUE(Logged("Waiting PNP Process End !!"));
  EXPECT_TRUE(Logged("Terminate Thread (Polling Thread)"));
  EXPECT_TRUE(Logged("Check Device Connection polling Thread ended!!!"));
  EXPECT_FALSE(page->PollingRunning());
  EXPECT_FALSE(page->Registered());
}

TEST_F(DeviceConnectTest, PollingFindsAPrinterOnTheParallelPort) {
  if (UsbOnly()) GTEST_SKIP() << "product without USB_ONLY";
  CDeviceConnnectDlg* page = Open();
  ASSERT_NE(page, nullptr);
  Pump([] { return false; }, 500);
  EXPECT_FALSE(recorder->Has("CT_OPEN_DLG NORMAL.DONE"));
  Ports("LPT1:");
  ASSERT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); })) << RunLog();
  EXPECT_TRUE(Logged("Check Device Connection polling Thread started!!!"));
  EXPECT_TRUE(Logged("A printer was detected on LPT"));
  EXPECT_FALSE(Logged("Waiting PNP Process started !!"));
}

TEST_F(DeviceConnectTest, PendingInstallsThatNeverEndGiveUpAfterTheMaximumWait) {
  if (UsbOnly()) GTEST_SKIP() << "product without USB_ONLY";
  timing.waitPnP = &NeverDone;
  timing.pnpStepMs = 100;
  timing.pnpMaxMs = 3000;
  CDeviceConnnectDlg* page = Open();
  ASSERT_NE(page, nullptr);
  Ports("USB001");
  DWORD start = GetTickCount();
  Arrive(page);
  EXPECT_TRUE(page->PnPWaitRunning());
  ASSERT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }, 20000)) << RunLog();
  DWORD took = GetTickCount() - start;
  // More than the maximum in whole steps: 3,100 ms here, 61,000 ms with the page's own clock.
  EXPECT_GE(took, 3000u);
  EXPECT_LT(took, 6000u);
  EXPECT_TRUE(Logged("Waiting time is over then MAX_WAIT_TIME !!"));
}

TEST_F(DeviceConnectTest, NextWithoutDeviceWarnsAndCancelGoesOnWithoutIt) {
  if (UsbOnly()) GTEST_SKIP() << "product without USB_ONLY";
  CDeviceConnnectDlg* page = Open();
  ASSERT_NE(page, nullptr);
  std::atomic<int> boxes{0};
  std::thread answer([&] {
    // First OK (check again: still nothing), then Cancel.
    for (int button : {CMyMessageBox::kOk, CMyMessageBox::kCancel}) {
      HWND box = nullptr;
      gui_driver::WaitUntil(
          [&] {
            box = gui_driver::FindTopWindow("#32770", "Device Page Test", GetCurrentProcessId(), true);
            return box && gui_driver::FindChild(box, CMyMessageBox::kOk);
          },
          15000);
      if (!box) return;
      ++boxes;
      gui_driver::PostClick(gui_driver::FindChild(box, button));
      gui_driver::WaitForClose(box, 5000, false, true);
    }
  });
  ASSERT_TRUE(gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT)));
  bool moved = Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.NODEVICE"); }, 30000);
  answer.join();
  EXPECT_TRUE(moved) << RunLog();
  EXPECT_EQ(boxes.load(), 2);
  EXPECT_FALSE(recorder->Has("CT_OPEN_DLG NORMAL.DONE"));
}

TEST_F(DeviceConnectTest, AThreadThatDoesNotStopIsLeftRunningOnItsOwnState) {
  if (UsbOnly()) GTEST_SKIP() << "product without USB_ONLY";
  timing.waitPnP = &Stubborn;
  timing.stopBoundMs = 300;
  CDeviceConnnectDlg* page = Open();
  ASSERT_NE(page, nullptr);
  Ports("USB001");
  Arrive(page);
  ASSERT_TRUE(page->PnPWaitRunning());
  // The page goes while the wait is in its call: the stop gives up after its bound.
  wizard->SetCommandExecutor(nullptr);
  wizard.reset();
  EXPECT_TRUE(Logged("Terminate Thread (Pnp Wait Thread)"));
  EXPECT_TRUE(Logged("Thread Waiting time is over than MAX Waiting Time"));
  EXPECT_TRUE(Logged("Terminate Thread (Pnp Wait Thread) End"));
  // The thread ends by itself later, on its own state, and posts nothing.
  EXPECT_TRUE(Pump([&] { return Logged("Waiting PNP Process End !!"); }, 5000));
}

TEST_F(DeviceConnectTest, UsbOnlyHasNoPollingAndNextFindsTheLptPrinter) {
  if (!UsbOnly()) GTEST_SKIP() << "product with USB_ONLY (DEVICE_TEST_USB_ONLY=1)";
  Ports("LPT1:");
  CDeviceConnnectDlg* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->PollingRunning());
  Pump([] { return false; }, 600);
  EXPECT_FALSE(recorder->Has("CT_OPEN_DLG NORMAL.DONE"));
  EXPECT_FALSE(Logged("polling Thread started"));
  ASSERT_TRUE(gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT)));
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); })) << RunLog();
}

}  // namespace

int main(int argc, char** argv) {
  bool usbOnly = testing_support::Env("DEVICE_TEST_USB_ONLY") == "1";
  BindOptionalFunctions();  // as the application does at start: RegisterDeviceNotificationA and the PnP wait
  wiz_test::Files files = {
      {"device_connect_page_test.dat", Data(usbOnly)},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\nBUTTON.OK = OK\r\nBUTTON.CANCEL = Cancel\r\n"},
  };
  std::string bin = testing_support::WinPath(testing_support::Env("TEST_BIN_DIR"));
  std::map<std::string, std::string> copies = {{"data\\Cvutil.dll", bin + "\\Cvutil.dll"}};
  return wiz_test::RunTestsInCd(argc, argv, "device_connect_page_test.exe", files, copies, 0x0009);
}
