// The network pages in a real wizard window under Xvfb, driven as a user would, against snmpd agents on
// 127.0.0.1-3 (a printer of the model, one of another model, one answering only the community "s3cret")
// and the reference network manager: Update lists the printers of the model behind the search window, a
// found printer gets its port and the queue ends on it, the community dialog finds the third printer (an
// empty entry is "public"), a typed address of the other model asks the mismatch question, the first
// address field 0 keeps Next disabled, the typed name is filtered and the proposed port name made unique;
// the choice page moves to the page of its radio. Screenshots go to test-out/screens.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../wizard/cd_child.h"
#include "core/os_version.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "log/log.h"
#include "pages/network_pages.h"
#include "printer/my_printer.h"
#include "printer/net_printer_search.h"
#include "printer_network.h"
#include "spooler_fixture.h"
#include "system/sysutil.h"
#include "test_support.h"
#include "wizard/wizard.h"
#include "page_recorder.h"

namespace {

using wiz_test::Env;

const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = Corvane\r\nMDL = CV-2400 Series\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Net Page Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\nNETWORK = 1\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n"
    "[INSTALLER_FILE_INFO]\r\nNETWORKMAN_DLL = .\\data\\CvNetMan.dll\r\nUTILITY_DLL = .\\data\\Cvutil.dll\r\n";

// Defines the pages for the page types registered in SetUp. The common messages are the texts the
// tests look for in the message boxes, with %s filled in: for example, the mismatch text with
// 127.0.0.2. CMD.NEXT opens NORMAL.DONE, which the recorder sees as "CT_OPEN_DLG NORMAL.DONE".
const char* kConfig = R"([DLG_COMMON]
[COMMON_MESSAGES]
FIXED_IP_ERROR = No printer answers at %s.
FIXED_PRINT_NOT_MACHED = The printer at %s is not a CV-2400. Use it anyway?
FIXED_MONITOR_ERROR = The port %s cannot be created.
FIXED_UNC_ERROR = %s cannot be connected.
FIXED_SETIP_CONFIRM_MSG = Give the printer the address %s (mask %s, gateway %s)?
FIXED_SETIP_SUCCESS_MSG = The printer has its new address.
FIXED_SETIP_FAIL_MSG = The address could not be set.
[ADD_TCPIP_PORT.PAGE]
DLG_RECT = 0,0,520,330
CAPTION = Printer connection
FIXED_RADIO_TCPIP = OBJ.R_TCPIP
FIXED_RADIO_UNC = OBJ.R_UNC
FIXED_RADIO_ADDPORT = OBJ.R_ADD
FIXED_CTL_LIST = LIST.PRINTERS
FIXED_UPDATE = OBJ.UPDATE
FIXED_BUTTON_ADVENCED = OBJ.ADVANCED
FIXED_SNMP_COMMUNITY_DLG = COMMUNITY
FIXED_EDIT_IP = OBJ.IP
FIXED_STATIC_IP = OBJ.IP_LABEL
FIXED_EDIT_IP_NAME = OBJ.IP_NAME
FIXED_EDIT_PORTNAME = OBJ.PORTNAME
FIXED_EDIT_UNCNAME = OBJ.UNC
FIXED_NEXT = CMD.NEXT
SEARCH_DLG = SEARCH
[OBJ.R_TCPIP]
POSITION = 20,10
SIZE = 300,20
[OBJ.R_UNC]
POSITION = 20,32
SIZE = 300,20
[OBJ.R_ADD]
POSITION = 20,54
SIZE = 300,20
[LIST.PRINTERS]
POSITION = 20,90
SIZE = 360,150
COLUMN_NAME_0 = Printer
COLUMN_NAME_1 = Address
[OBJ.UPDATE]
POSITION = 400,90
SIZE = 100,26
[OBJ.ADVANCED]
POSITION = 400,124
SIZE = 100,26
[OBJ.IP]
POSITION = 160,90
SIZE = 160,24
[OBJ.IP_LABEL]
POSITION = 20,92
SIZE = 130,20
[OBJ.IP_NAME]
POSITION = 160,124
SIZE = 200,24
[OBJ.PORTNAME]
POSITION = 160,158
SIZE = 200,24
[OBJ.UNC]
POSITION = 20,90
SIZE = 300,24
[CMD.NEXT]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.DONE
[SEARCH]
NAME = Searching for printers...
[COMMUNITY]
CAPTION = Community
[NORMAL.DONE]
DLG_RECT = 0,0,520,330
CAPTION = Done
[SET_IP.PAGE]
DLG_RECT = 0,0,520,330
CAPTION = Printer address
FIXED_CTL_LIST = LIST.SETIP
FIXED_UPDATE = OBJ.UPDATE
FIXED_EDIT_MACADDR = OBJ.MAC
FIXED_IPADDRESS = OBJ.SETIP_IP
FIXED_SUBNET = OBJ.SETIP_MASK
FIXED_GATEWAY = OBJ.SETIP_GATEWAY
FIXED_BTN_SETIP = OBJ.SETIP_BUTTON
FIXED_NEXT = CMD.NEXT
SEARCH_DLG = SEARCH
[LIST.SETIP]
POSITION = 20,20
SIZE = 360,120
COLUMN_NAME_0 = Printer
COLUMN_NAME_1 = MAC address
COLUMN_NAME_2 = IP address
[OBJ.MAC]
POSITION = 160,150
SIZE = 160,24
[OBJ.SETIP_IP]
POSITION = 160,180
SIZE = 160,24
[OBJ.SETIP_MASK]
POSITION = 160,210
SIZE = 160,24
[OBJ.SETIP_GATEWAY]
POSITION = 160,240
SIZE = 160,24
[OBJ.SETIP_BUTTON]
POSITION = 400,180
SIZE = 100,26
[SELECT_NET_PRINTER1.CHOICE]
DLG_RECT = 0,0,520,330
CAPTION = How is the printer connected?
FIXED_RADIO_0 = RADIO.USB
FIXED_RADIO_1 = RADIO.NET
FIXED_RADIO_INIT = 0
FIXED_NEXT = CMD.NEXT
[RADIO.USB]
POSITION = 20,20
SIZE = 300,20
NAME = With a USB cable
NEXT_DLG = NORMAL.USB
[RADIO.NET]
POSITION = 20,50
SIZE = 300,20
NAME = On the network
NEXT_DLG = ADD_TCPIP_PORT.PAGE
)";

// Adds "_32" on systems that are not 64-bit, the same as in the list test.
std::string Shot(const std::string& name) { return name + (testing_support::Is64BitWindows() ? "" : "_32"); }

bool VistaOrLater() {
  int type = 0, family = 0;
  // False when GetOsType fails as well as for OS types other than the two NT6 kinds.
  return GetOsType(&type, &family) && (type == OS_NT6_WORKSTATION || type == OS_NT6_SERVER);
}

using page_test::Recorder;

// Answers the next message box of the program (from another thread): its text, then a click on the button.
struct BoxAnswer {
  // The id of the button the thread clicks, for example IDNO.
  int button;
  // When this is empty, no screenshot is taken.
  std::string shot;
  // Written by the thread; read only after join.
  std::string text;
  // Atomic because the test thread polls it while the answering thread sets it.
  std::atomic<bool> clicked{false};
  // The title is copied into t because the caller's pointer may not live as long as the thread.
  // The lambda captures this, so every caller joins the thread before its BoxAnswer goes out of
  // scope.
  std::thread Start(const char* title) {
    std::string t = title;
    return std::thread([this, t] {
      // Waits up to 20 seconds for a dialog-class window of this process with that title; if none
      // appears, the thread ends and clicked stays false.
      HWND box = gui_driver::WaitForWindow("#32770", t.c_str(), 20000, GetCurrentProcessId());
      if (!box) return;
      gui_driver::WaitUntil([&] { return IsWindowVisible(box) != FALSE; }, 5000);
      text = gui_driver::Describe(box);
      if (!shot.empty()) testing_support::SaveScreenshot(shot);
      clicked = gui_driver::PostClick(gui_driver::FindChild(box, button));
    });
  }
};

class NetworkPagesTest : public ::testing::Test {
 protected:
  // One set of agents is shared by the whole suite: the printer of the model, one of another model
  // and one that answers only its own community.
  static void SetUpTestSuite() {
    network_ = new testing_support::PrinterNetwork(
        {testing_support::kModelPrinter, testing_support::kOtherPrinter, testing_support::kPrivatePrinter});
    ASSERT_TRUE(network_->ok()) << network_->logs();
    testing_support::WriteFileBytes(
        wiz_test::CdDir() + "\\Config.ini",
        std::string("[NETWORK_PRINTER_INFO]\r\nNET_ID_STRING = ") + testing_support::kModelId + "\r\n" +
            testing_support::NetManSettings("127.0.0.1-127.0.0.4", network_->port(), 800));
  }
  static void TearDownTestSuite() {
    delete network_;
    network_ = nullptr;
  }
  void SetUp() override {
    // Checked again in each test, so every test fails at once when the suite's agents did not
    // start.
    ASSERT_TRUE(network_ && network_->ok());
    // The probe IP-setting module lists the printer of the model without an address of its own.
    testing_support::WriteFileBytes(wiz_test::CdDir() + "\\probe.ini",
                                    "[Setip.dll]\r\nGetNetPrinter.rec0 = CV-2400 front|001A2B000001|0.0.0.0|0.0.0.0|0.0.0.0\r\n"
                                    "SetIP = 0\r\n");
    // The two environment variables point at the control file written above and at the log that
    // the IP-setting test reads for the SetIP call.
    SetEnvironmentVariableA("PROBE_CONTROL", (wiz_test::CdDir() + "\\probe.ini").c_str());
    SetEnvironmentVariableA("PROBE_LOG", (wiz_test::CdDir() + "\\probe.log").c_str());
    // Rebuilt for each test so no printer records carry over. printers comes first because the
    // search is built with a reference to it.
    printers.reset(new CMyPrinter(Env()));
    search.reset(new CNetPrinterSearch(Env(), *printers));
    // Registered before wizard.Create so that the pages are built by these factories. The lambdas
    // dereference search and printers when a page is built.
    wizard.SetPageFactory(CWizard::PageType("ADD_TCPIP_PORT."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CTcpIpPortPage(ctx, w, *search, *printers);
    });
    wizard.SetPageFactory(CWizard::PageType("SET_IP."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CSetIpPage(ctx, w, *search, *printers);
    });
    wizard.SetPageFactory(CWizard::PageType("SELECT_NET_PRINTER1."), [](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CSelectNetPage(ctx, w);
    });
    ASSERT_EQ(wizard.Create("Net Page Test"), 2);
    // Message boxes from the search are owned by the wizard window, and the wizard's commands go
    // to the recorder, which the tests query with Has.
    search->SetHost(&host);
    host.owner = wizard.hwnd();
    recorder.reset(new Recorder(wizard.hwnd()));
    wizard.SetCommandExecutor(recorder.get());
  }
  void TearDown() override {
    // The recorder is destroyed before wizardOwner, so the wizard must stop pointing at it first.
    wizard.SetCommandExecutor(nullptr);
    testing_support::PumpMessages(100);
  }
  CTcpIpPortPage* OpenPortPage() {
    int index = wizard.FindDialog("ADD_TCPIP_PORT.PAGE");
    // dynamic_cast gives null when the page is of another type; then nothing is shown and the
    // caller's ASSERT_NE fails.
    auto* page = dynamic_cast<CTcpIpPortPage*>(wizard.Page(index));
    if (page) wizard.ShowDialog(index, "");
    return page;
  }
  // Waits up to ms, 20 seconds by default; a predicate that always returns false just pumps for
  // the full time.
  bool Pump(const std::function<bool()>& pred, DWORD ms = 20000) { return gui_driver::WaitUntil(pred, ms, true); }
  HWND Control(CMyDialog* page, UINT id) { return gui_driver::FindChild(page->hwnd(), static_cast<int>(id)); }
  void SelectRow(CTcpIpPortPage* page, int row) {
    HWND list = Control(page, CTcpIpPortPage::kList);
    // Sets selection and focus directly instead of clicking the row.
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  void TypeIp(CTcpIpPortPage* page, int a, int b, int c, int d) {
    HWND ip = Control(page, CTcpIpPortPage::kEditIp);
    SendMessageA(ip, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
    // After the address is set, the EN_CHANGE that the page handles is sent, so it checks Next and
    // the proposed port name again.
    SendMessageA(page->hwnd(), WM_COMMAND, MAKEWPARAM(CTcpIpPortPage::kEditIp, EN_CHANGE), reinterpret_cast<LPARAM>(ip));
  }

  // The message boxes of the network search, shown with the wizard as owner (as the application does).
  struct Host : INetSearchHost {
    // Always titled "Net Page Test", which is the title BoxAnswer waits for.
    int NetMessageBox(const char* text, UINT type) override { return MessageBoxA(owner, text, "Net Page Test", type); }
    // Every copy command reports success.
    bool RunCopyFileCommand(const char*) override { return true; }
    HWND owner = nullptr;
  } host;

  // Created in SetUpTestSuite and deleted in TearDownTestSuite; the other members are rebuilt for
  // each test.
  static testing_support::PrinterNetwork* network_;
  std::unique_ptr<CMyPrinter> printers;
  std::unique_ptr<CNetPrinterSearch> search;
  std::unique_ptr<CWizard> wizardOwner{new CWizard(Env())};
  // Declared after wizardOwner, so the pointer it is bound to already exists.
  CWizard& wizard = *wizardOwner;
  std::unique_ptr<Recorder> recorder;
};
testing_support::PrinterNetwork* NetworkPagesTest::network_ = nullptr;

TEST_F(NetworkPagesTest, FoundPrinterGetsItsPortAndTheQueueEndsOnIt) {
  // The queue the install made, on LPT1: until the page gives it its port.
  testing_support::SpoolerFixture spooler;
  // The process id keeps the queue name unique to this run.
  const std::string driver = "Corvane CV-2400 Series PCL 6", queue = "CvNetPage " + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(spooler.AddDriver(driver));
  ASSERT_TRUE(spooler.AddQueue(queue, driver, "LPT1:"));
  // Marks the queue as installed so the page has a record whose port it can change.
  PRINTER_RECORD record;
  record.installedName = queue;
  record.printerName = queue;
  record.installed = true;
  ASSERT_TRUE(printers->AddPrinterRecord(record));

  CTcpIpPortPage* page = OpenPortPage();
  ASSERT_NE(page, nullptr);
  // The page opens in list mode, and Next stays disabled until a row is chosen.
  EXPECT_EQ(page->Mode(), CTcpIpPortPage::kModeList);
  EXPECT_FALSE(gui_driver::IsEnabled(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CTcpIpPortPage::kUpdate)));
  // The search runs behind the search window, the page disabled.
  EXPECT_TRUE(Pump([&] { return page->Searching(); }, 5000));
  HWND searching = gui_driver::FindTopWindow("#32770", "Searching", GetCurrentProcessId(), true);
  // The search window can close before it is found, so the screenshot is taken only if it was.
  if (searching) testing_support::SaveScreenshot(Shot("net_search_window"));
  EXPECT_TRUE(Pump([&] { return !page->Searching(); }));
  ASSERT_EQ(page->RowCount(), 2);
  EXPECT_EQ(page->RowText(0), "Net Page Test|FILE:");  // no local printer: the fixed row on top
  EXPECT_EQ(page->RowText(1), "localhost|127.0.0.1");  // the model's printer by its host name; not the other model
  testing_support::SaveScreenshot(Shot("net_port_page_found"));

  SelectRow(page, 1);
  EXPECT_EQ(page->ChoiceKind(), CTcpIpPortPage::kChoicePrinter);
  EXPECT_TRUE(gui_driver::IsEnabled(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  // On failure, the wizard window's description is printed.
  ASSERT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); })) << gui_driver::Describe(wizard.hwnd());
  // The port gets the found printer's host name, and the environment records it as both port and
  // address.
  EXPECT_EQ(page->PortName(), "localhost");
  EXPECT_STREQ(Env().PrinterPort(), "localhost");
  EXPECT_STREQ(Env().PrinterIp(), "localhost");
  EXPECT_TRUE(PortExists("localhost"));
  PRINTER_RECORD after;
  // Record 0 is the queue added above; it now holds the new port and is marked as a network port.
  ASSERT_TRUE(printers->GetPrinterRecord(0, &after));
  EXPECT_EQ(after.port, "localhost");
  EXPECT_TRUE(after.networkPort);
  // The install update puts the queue on it.
  printers->ApplyPorts();
  EXPECT_EQ(testing_support::ReadQueue(queue).port, "localhost");
  // The queue goes back to LPT1: before the ports the search saved are deleted, and the localhost
  // port must then be gone.
  printers->SetPrinterPort(queue.c_str(), "LPT1:");
  search->DeleteSavedPorts();
  EXPECT_FALSE(PortExists("localhost"));
}

TEST_F(NetworkPagesTest, CommunityDialogFindsThePrinterOfItsCommunity) {
  CTcpIpPortPage* page = OpenPortPage();
  ASSERT_NE(page, nullptr);
  // The dialog is answered from another thread: "s3cret", then OK.
  std::thread answer([] {
    HWND dlg = gui_driver::WaitForWindow("#32770", "Community", 15000, GetCurrentProcessId());
    if (!dlg) return;
    gui_driver::WaitUntil([&] { return IsWindowVisible(dlg) != FALSE; }, 5000);
    gui_driver::SetText(gui_driver::FindChild(dlg, CSetCommunityNameDlg::kEdit), "s3cret");
    testing_support::SaveScreenshot(Shot("net_community_dialog"));
    gui_driver::PostClick(gui_driver::FindChild(dlg, CSetCommunityNameDlg::kOk));
  });
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CTcpIpPortPage::kAdvanced)));
  ASSERT_TRUE(Pump([&] { return page->Searching(); }, 15000));
  // The thread is joined after the search has begun; the dialog was answered before the search
  // could start.
  answer.join();
  ASSERT_TRUE(Pump([&] { return !page->Searching(); }));
  EXPECT_STREQ(search->Community(), "s3cret");
  ASSERT_EQ(page->RowCount(), 2);
  // Only the third agent answers "s3cret", so the second row is that printer.
  EXPECT_EQ(page->RowText(1), "cv2400-lab|127.0.0.3");  // no host name for 127.0.0.3: its own name

  // An empty entry is "public".
  std::thread empty([] {
    HWND dlg = gui_driver::WaitForWindow("#32770", "Community", 15000, GetCurrentProcessId());
    if (!dlg) return;
    gui_driver::WaitUntil([&] { return IsWindowVisible(dlg) != FALSE; }, 5000);
    gui_driver::SetText(gui_driver::FindChild(dlg, CSetCommunityNameDlg::kEdit), "");
    gui_driver::PostClick(gui_driver::FindChild(dlg, CSetCommunityNameDlg::kOk));
  });
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CTcpIpPortPage::kAdvanced)));
  ASSERT_TRUE(Pump([&] { return page->Searching(); }, 15000));
  empty.join();
  ASSERT_TRUE(Pump([&] { return !page->Searching(); }));
  EXPECT_STREQ(search->Community(), "public");
  EXPECT_EQ(page->RowText(1), "localhost|127.0.0.1");
  // Leaving without a completed Next: the community is "public" again.
  search->SetCommunity("s3cret");
  // SetCommunity first puts a non-default value in place, so the reset done by OnLeavePage can be
  // seen.
  page->OnLeavePage();
  EXPECT_STREQ(search->Community(), "public");
}

TEST_F(NetworkPagesTest, TypedAddressOfAnotherModelAsksTheMismatchQuestion) {
  CTcpIpPortPage* page = OpenPortPage();
  ASSERT_NE(page, nullptr);
  // The add-port radio switches the page to entering an address: the IP field is shown and the
  // list is hidden.
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CTcpIpPortPage::kRadioAddPort)));
  ASSERT_TRUE(Pump([&] { return page->Mode() == CTcpIpPortPage::kModeNewPort; }));
  EXPECT_TRUE(gui_driver::IsVisible(Control(page, CTcpIpPortPage::kEditIp)));
  EXPECT_FALSE(gui_driver::IsVisible(Control(page, CTcpIpPortPage::kList)));
  TypeIp(page, 0, 0, 0, 2);
  EXPECT_FALSE(gui_driver::IsEnabled(Control(page, CMyDialog::IDC_BUTTON_NEXT))) << "first field 0";
  TypeIp(page, 127, 0, 0, 2);
  EXPECT_TRUE(gui_driver::IsEnabled(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  // The proposed port name is "IP_" followed by the typed address.
  EXPECT_EQ(gui_driver::GetText(Control(page, CTcpIpPortPage::kEditPortName)), "IP_127.0.0.2");

  // Aggregate initialisation: button IDNO and an empty shot name, so no screenshot is taken.
  BoxAnswer no{IDNO, ""};
  // The thread starts before Next is clicked, so it is already waiting when the box opens.
  std::thread t = no.Start("Net Page Test");
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  // The wait result is not checked here; the join and the ASSERT below decide.
  Pump([&] { return no.clicked.load(); }, 25000);
  t.join();
  ASSERT_TRUE(no.clicked);
  EXPECT_NE(no.text.find("The printer at 127.0.0.2 is not a CV-2400. Use it anyway?"), std::string::npos) << no.text;
  // Pumps for half a second so any command sent after the No answer would have arrived.
  Pump([&] { return false; }, 500);
  EXPECT_FALSE(recorder->Has("CT_OPEN_DLG NORMAL.DONE"));
  EXPECT_FALSE(PortExists("IP_127.0.0.2"));
  std::string log = testing_support::ReadFileBytes(wiz_test::Log().FileName());
  // After No, the program log holds the mismatch line.
  EXPECT_NE(log.find("This IP is mismatched with CV-2400"), std::string::npos);

  BoxAnswer yes{IDYES, ""};
  // Started before the page is shown again, so the next box is answered too.
  t = yes.Start("Net Page Test");
  // Next is armed again after a failure: the page stayed.
  wizard.ShowDialog(wizard.FindDialog("ADD_TCPIP_PORT.PAGE"), "");
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CTcpIpPortPage::kRadioAddPort)));
  Pump([&] { return page->Mode() == CTcpIpPortPage::kModeNewPort; });
  TypeIp(page, 127, 0, 0, 2);
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  // With Yes, the page goes on to NORMAL.DONE and the port for the address is created.
  ASSERT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }));
  t.join();
  EXPECT_TRUE(yes.clicked);
  EXPECT_TRUE(PortExists("IP_127.0.0.2"));
  EXPECT_STREQ(Env().PrinterPort(), "IP_127.0.0.2");
  search->DeleteSavedPorts();
  EXPECT_FALSE(PortExists("IP_127.0.0.2"));
}

TEST_F(NetworkPagesTest, TypedNamesAreFilteredAndPortNamesMadeUnique) {
  CTcpIpPortPage* page = OpenPortPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CTcpIpPortPage::kRadioAddPort)));
  Pump([&] { return page->Mode() == CTcpIpPortPage::kModeNewPort; });
  HWND name = Control(page, CTcpIpPortPage::kEditIpName);
  HWND port = Control(page, CTcpIpPortPage::kEditPortName);
  bool vista = VistaOrLater();
  gui_driver::SetText(name, "my printer/1");
  // Spaces are always removed; '/' is kept only on Vista and later. The port field copies the
  // filtered name.
  EXPECT_EQ(gui_driver::GetText(name), vista ? "myprinter/1" : "myprinter1");
  EXPECT_EQ(gui_driver::GetText(port), gui_driver::GetText(name));
  // A port of that name exists: the proposal gets "(1)".
  gui_driver::SetText(name, "LPT1:");
  // On earlier versions the colon is filtered out of the name, so the proposal has no "(1)".
  EXPECT_EQ(gui_driver::GetText(port), vista ? "LPT1:(1)" : "LPT1");
  gui_driver::SetText(name, "FILE:");
  EXPECT_EQ(gui_driver::GetText(port), vista ? "FILE:(1)" : "FILE");
  // A port name the user edited stays.
  gui_driver::SetText(port, "Office");
  gui_driver::SetText(name, "lab");
  EXPECT_EQ(gui_driver::GetText(port), "Office");
  gui_driver::SetText(name, std::string(300, 'a').c_str());
  // A 300-character name is cut to at most 126 characters.
  EXPECT_LE(gui_driver::GetText(name).size(), 126u);
}

// Rows of the found list by kind: an IPv4 printer by its name (no host name), an IPv6-only printer only on
// Windows Vista and later, and the fixed row on top when no local printer was found.
TEST_F(NetworkPagesTest, FoundListRowsByKindAndWindowsVersion) {
  // Both printers are added to the search before the page opens, so the list shows them without an
  // Update.
  search->AddSnmpPrinter("p4", "MFG:Corvane;MDL:CV-2400 Series;", "AA", "127.0.0.7", "");
  search->AddSnmpPrinter("p6", "MFG:Corvane;MDL:CV-2400 Series;", "BB", "", "fe80::6");
  CTcpIpPortPage* page = OpenPortPage();
  ASSERT_NE(page, nullptr);
  std::vector<std::string> rows;
  for (int i = 0; i < page->RowCount(); ++i) rows.push_back(page->RowText(i));
  std::vector<std::string> expected = {"Net Page Test|FILE:", "p4|127.0.0.7"};
  // The IPv6-only printer is listed only on Vista and later.
  if (VistaOrLater()) expected.push_back("p6|fe80::6");
  EXPECT_EQ(rows, expected);
  // The fixed row: a port only, Next goes on without creating a port.
  SelectRow(page, 0);
  EXPECT_EQ(page->ChoiceKind(), CTcpIpPortPage::kChoicePortOnly);
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  ASSERT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }));
  // The fixed row gives the port "FILE:".
  EXPECT_EQ(page->PortName(), "FILE:");
  EXPECT_STREQ(Env().PrinterPort(), "FILE:");
}

// A shared printer that cannot be connected (Wine has no network printing): the message names the path and
// the page stays.
TEST_F(NetworkPagesTest, SharedPrinterThatCannotBeConnectedKeepsThePage) {
  CTcpIpPortPage* page = OpenPortPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CTcpIpPortPage::kRadioUnc)));
  ASSERT_TRUE(Pump([&] { return page->Mode() == CTcpIpPortPage::kModeUnc; }));
  EXPECT_FALSE(gui_driver::IsEnabled(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  gui_driver::SetText(Control(page, CTcpIpPortPage::kEditUncName), "\\\\nohost.invalid\\printer");
  // Next is enabled once the shared printer field has text.
  EXPECT_TRUE(gui_driver::IsEnabled(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  BoxAnswer ok{IDOK, ""};
  std::thread t = ok.Start("Net Page Test");
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  Pump([&] { return ok.clicked.load(); }, 25000);
  t.join();
  ASSERT_TRUE(ok.clicked);
  // The message holds the typed path through the FIXED_UNC_ERROR text.
  EXPECT_NE(ok.text.find("nohost.invalid\\printer cannot be connected."), std::string::npos) << ok.text;
  Pump([] { return false; }, 300);
  // The page stays, so the wizard never receives the open command for NORMAL.DONE.
  EXPECT_FALSE(recorder->Has("CT_OPEN_DLG NORMAL.DONE"));
}

TEST_F(NetworkPagesTest, ChoicePageMovesToThePageOfItsRadio) {
  int index = wizard.FindDialog("SELECT_NET_PRINTER1.CHOICE");
  auto* page = dynamic_cast<CSelectNetPage*>(wizard.Page(index));
  ASSERT_NE(page, nullptr);
  wizard.ShowDialog(index, "");
  // FIXED_RADIO_INIT = 0 starts on the first radio.
  EXPECT_EQ(page->Chosen(), 0);
  // The radio ids are kRadio0 plus the radio's index; the second one shows the NAME from
  // RADIO.NET.
  EXPECT_EQ(gui_driver::GetText(gui_driver::FindChild(page->hwnd(), CSelectNetPage::kRadio0 + 1)), "On the network");
  testing_support::SaveScreenshot(Shot("net_choice_page"));
  ASSERT_TRUE(gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CSelectNetPage::kRadio0 + 1)));
  Pump([&] { return page->Chosen() == 1; }, 3000);
  ASSERT_TRUE(gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT)));
  // Next opens the NEXT_DLG of the chosen radio, here ADD_TCPIP_PORT.PAGE.
  EXPECT_TRUE(Pump([&] { return recorder->Has("CT_OPEN_DLG ADD_TCPIP_PORT.PAGE"); }));
}

TEST_F(NetworkPagesTest, IpSettingPageGivesTheListedPrinterAnAddressAndItsPort) {
  int index = wizard.FindDialog("SET_IP.PAGE");
  auto* page = dynamic_cast<CSetIpPage*>(wizard.Page(index));
  ASSERT_NE(page, nullptr);
  // Shown with "CALL_EWS"; the test later expects the CT_OPEN_URL command for the new address.
  wizard.ShowDialog(index, "CALL_EWS");
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CSetIpPage::kUpdate)));
  // Waits until the search has filled its list and the page is no longer searching.
  ASSERT_TRUE(Pump([&] { return !search->SetIpList().empty() && !page->Searching(); }));
  HWND list = Control(page, CSetIpPage::kList);
  // The one row is the probe record written in SetUp; selecting it fills the MAC field.
  ASSERT_EQ(ListView_GetItemCount(list), 1);
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(gui_driver::GetText(Control(page, CSetIpPage::kEditMac)), "001A2B000001");
  // The user types the new address, mask and gateway.
  auto setIp = [&](UINT id, int a, int b, int c, int d) {
    // No EN_CHANGE is sent here, unlike TypeIp.
    SendMessageA(Control(page, id), IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
  };
  setIp(CSetIpPage::kIpAddress, 127, 0, 0, 1);
  setIp(CSetIpPage::kSubnet, 255, 0, 0, 0);
  setIp(CSetIpPage::kGateway, 127, 0, 0, 254);
  testing_support::SaveScreenshot(Shot("net_setip_page"));
  // Next with changed fields: the confirmation (OK), the success message (OK), then the port of the address.
  std::atomic<int> boxes{0};
  std::string confirm;
  // Answers two boxes in turn, the confirmation and then the success message. It waits for each
  // box to close so the second pass does not find the first box again.
  std::thread answer([&] {
    for (int i = 0; i < 2; ++i) {
      HWND box = nullptr;
      gui_driver::WaitUntil([&] {
        box = gui_driver::FindTopWindow("#32770", "Net Page Test", GetCurrentProcessId(), true);
        return box != nullptr;
      }, 20000);
      if (!box) return;
      if (i == 0) confirm = gui_driver::Describe(box);
      ++boxes;
      gui_driver::PostClick(gui_driver::FindChild(box, IDOK));
      gui_driver::WaitForClose(box, 5000, false, true);
    }
  });
  ASSERT_TRUE(gui_driver::PostClick(Control(page, CMyDialog::IDC_BUTTON_NEXT)));
  bool moved = Pump([&] { return recorder->Has("CT_OPEN_DLG NORMAL.DONE"); }, 30000);
  // Joined before any ASSERT, because the thread uses confirm and boxes by reference and a thread
  // still running at return would end the program.
  answer.join();
  ASSERT_TRUE(moved);
  EXPECT_EQ(boxes.load(), 2);
  EXPECT_NE(confirm.find("Give the printer the address 127.0.0.1 (mask 255.0.0.0, gate"),
            std::string::npos) << confirm;
  std::string calls = testing_support::ReadFileBytes(wiz_test::CdDir() + "\\probe.log");
  // The probe logs the address, the gateway, the mask and the MAC, in that order.
  EXPECT_NE(calls.find("Setip.dll|SetIP|127.0.0.1|127.0.0.254|255.0.0.0|001A2B000001"), std::string::npos) << calls;
  EXPECT_TRUE(recorder->Has("CT_OPEN_URL http://127.0.0.1"));
  // The port is named after the address just set.
  EXPECT_STREQ(Env().PrinterPort(), "IP_127.0.0.1");
  EXPECT_TRUE(PortExists("IP_127.0.0.1"));
  search->DeleteSavedPorts();
  EXPECT_FALSE(PortExists("IP_127.0.0.1"));
}

}  // namespace

int main(int argc, char** argv) {
  wiz_test::Files files = {
      {"network_pages_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\n"},
      {"Config.ini", "[NETWORK_PRINTER_INFO]\r\n"},
  };
  std::string bin = testing_support::WinPath(testing_support::Env("TEST_BIN_DIR"));
  // CvNetMan.dll comes from the reference subdirectory of TEST_BIN_DIR. Setip.dll is the module
  // named in the [Setip.dll] section of probe.ini.
  std::map<std::string, std::string> copies = {
      {"data\\CvNetMan.dll", bin + "\\reference\\CvNetMan.dll"},
      {"data\\Cvutil.dll", bin + "\\Cvutil.dll"},
      {"data\\Setip.dll", bin + "\\Setip.dll"},
  };
  return wiz_test::RunTestsInCd(argc, argv, "network_pages_test.exe", files, copies, 0x0009);
}
