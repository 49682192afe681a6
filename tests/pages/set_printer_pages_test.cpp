// The printer-settings pages in a real wizard window under Xvfb, driven with the mouse and the keyboard as a
// user would, on the run's printer table and Wine's real spooler: share names made unique (PRINTERS on three
// rows gives PRINTERS, PRINTER1, PRINTER2), two rows of the same name, refused characters typed, the server
// box, a table of 10 records; the single-printer page without a "No" choice when the new printer is the only
// one, renaming and a name that another printer has. Message boxes are answered from a helper thread.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../printer/spooler_fixture.h"
#include "../wizard/cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "pages/set_printer_pages.h"
#include "test_support.h"
#include "wizard/wizard.h"
#include "page_recorder.h"

namespace {

using wiz_test::Env;

// Written by main as the setup data file, named after the test executable. It lists English
// (0x0009) as the only language, which is the language main starts the run with.
const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvSetPrnTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = Set Printer Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n";

// Written as data\cvinst.cvi. The Next button on both pages runs CMD.NEXT, a CT_OPEN_DLG of
// NORMAL.AFTER, and that is the command Went() looks for. The STR_WARNING_* and FIXED_MSG_* texts
// are the exact strings the tests compare against the message boxes the answerer reads.
const char* kConfig = R"([DLG_COMMON]
[SET_PRINTER.PAGE]
DLG_RECT = 0,0,620,380
CAPTION = Printer settings
FIXED_NEXT = CMD.NEXT
FIXED_CTL_LIST = LIST.PRINTERS
FIXED_INSTALL_SERVER = BOX.SERVER
STR_TOOLTIP_INSTALL_SERVER = Share every printer of this installation
STR_WARNING_SAME_PRINTER = Two printers cannot have the same name.
STR_WARNING_SHARE_NAME = A share name cannot hold , / or \.
STR_WARNING_PRINTER_NAME = A printer name cannot hold ! , or \.
[LIST.PRINTERS]
POSITION = 10,10
SIZE = 600,220
COLUMN_NAME_0 = Printer name
COLUMN_NAME_1 = Port
COLUMN_NAME_2 = Default
COLUMN_NAME_3 = Share
[BOX.SERVER]
POSITION = 10,240
SIZE = 300,20
NAME = Install a printer as server
[SET_PRINTER1.PAGE]
DLG_RECT = 0,0,520,300
CAPTION = Printer name
FIXED_NEXT = CMD.NEXT
FIXED_EDIT_SETDEFAULT = EDIT.NAME
FIXED_STATIC_SETDEFAULT = STATIC.TEXT
FIXED_RADIO_0 = RADIO.YES
FIXED_RADIO_1 = RADIO.NO
FIXED_MSG_PRINTERNAME = A printer name cannot hold ! , or \.
FIXED_MSG_SAMEPRINTER = Another printer has this name.
[EDIT.NAME]
POSITION = 20,20
SIZE = 400,24
[STATIC.TEXT]
POSITION = 20,60
SIZE = 400,20
NAME = Make this printer the default printer?
BACK_COLOR = 255,255,220
[RADIO.YES]
POSITION = 20,90
SIZE = 100,20
NAME = Yes
[RADIO.NO]
POSITION = 20,115
SIZE = 100,20
NAME = No
[CMD.NEXT]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.AFTER
[NORMAL.AFTER]
DLG_RECT = 0,0,520,300
)";

// Outside 64-bit Windows the name gets a "_32" suffix, so each kind of run saves its screenshots
// under its own names.
std::string Shot(const std::string& name) { return name + (testing_support::Is64BitWindows() ? "" : "_32"); }

using page_test::Recorder;

// Installed name and printer name start out equal and the port is always LPT1:. Fields not set
// here keep PRINTER_RECORD's defaults.
PRINTER_RECORD Record(const std::string& name, const std::string& share, bool shared, bool isDefault = false) {
  PRINTER_RECORD r;
  r.installedName = name;
  r.printerName = name;
  r.shareName = share;
  r.shared = shared;
  r.isDefault = isDefault;
  r.port = "LPT1:";
  return r;
}

// Each test fills the printer table first and then opens a page. The factories read printers only
// when a page is built, so records added before Open are the ones the page lists.
class SetPrinterPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pages of this type are built over the fixture's own table. The lambda captures this, so the
    // fixture has to outlive the wizard's pages.
    wizard.SetPageFactory(CWizard::PageType("SET_PRINTER."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CSetPrinterPage(ctx, w, *printers, nullptr);
    });
    wizard.SetPageFactory(CWizard::PageType("SET_PRINTER1."), [this](CWizardContext& ctx, HWND w) -> CMyDialog* {
      return new CSetPrinter1Page(ctx, w, *printers);
    });
    // Every test needs a created wizard, and a failed assertion here stops the test before its
    // body runs.
    ASSERT_EQ(wizard.Create("Set Printer Test"), 2);
    // The recorder holds no wizard window, so it only records CT_OPEN_DLG and never posts
    // WM_NAVIGATE. The page therefore stays on screen and can still be checked after Next.
    wizard.SetCommandExecutor(&recorder);
  }
  void TearDown() override {
    // recorder is the last member declared and is destroyed first, so the wizard is detached from
    // it before then. The 50 ms pump handles messages still posted.
    wizard.SetCommandExecutor(nullptr);
    testing_support::PumpMessages(50);
  }
  template <class Page>
  Page* Open(const char* section) {
    // If the page at that index is not of class Page, dynamic_cast gives null and the page is
    // never shown. The test's ASSERT_NE then stops it.
    int index = wizard.FindDialog(section);
    Page* page = dynamic_cast<Page*>(wizard.Page(index));
    if (!page) return nullptr;
    wizard.ShowDialog(index, "");
    // Gives the show time to be handled before the test reads the page's controls.
    testing_support::PumpMessages(200);
    return page;
  }
  void ClickNext(CMyDialog* page) {
    // The click is posted rather than sent, so it is handled during the 300 ms pump. Any message
    // box it raises blocks that pump, so the answerer thread must already be running.
    gui_driver::PostClick(gui_driver::FindChild(page->hwnd(), CMyDialog::IDC_BUTTON_NEXT));
    testing_support::PumpMessages(300);
  }
  // True only when the page accepted its input and let CMD.NEXT reach the recorder. A warning that
  // keeps the page open leaves this false.
  bool Went() {
    return std::find(recorder.commands.begin(), recorder.commands.end(), "CT_OPEN_DLG NORMAL.AFTER") !=
           recorder.commands.end();
  }
  // Reads the table record back. A failed read leaves whatever GetPrinterRecord writes into r.
  PRINTER_RECORD Stored(int i) {
    PRINTER_RECORD r;
    printers->GetPrinterRecord(i, &r);
    return r;
  }

  // Declared before wizard so it is destroyed after it: the pages built by the factories hold a
  // reference to *printers.
  std::unique_ptr<CMyPrinter> printers{new CMyPrinter(Env())};
  CWizard wizard{Env()};
  Recorder recorder;
};

TEST_F(SetPrinterPagesTest, ShareNamesOnThreeRowsBecomePrinterOneAndTwo) {
  for (const char* n : {"CvSet Alpha", "CvSet Beta", "CvSet Gamma"}) printers->AddPrinterRecord(Record(n, "PRINTERS", true));
  CSetPrinterPage* page = Open<CSetPrinterPage>("SET_PRINTER.PAGE");
  ASSERT_NE(page, nullptr);
  // One row per table record.
  ASSERT_EQ(page->Table().Rows(), 3);
  testing_support::SaveScreenshot(Shot("set_printer_page"));
  // Next makes the share names unique while keeping their length. The first row keeps PRINTERS,
  // and the next two get their last character replaced by a counter: PRINTER1, PRINTER2.
  ClickNext(page);
  EXPECT_TRUE(Went());
  EXPECT_EQ(Stored(0).shareName, "PRINTERS");
  EXPECT_EQ(Stored(1).shareName, "PRINTER1");
  EXPECT_EQ(Stored(2).shareName, "PRINTER2");
  EXPECT_EQ(gui_driver::GetText(page->Table().Cell(2, CMySetPrinterCtl::kShareNameBase)), "PRINTER2")
      << "the changed name is written back into the field";
}

TEST_F(SetPrinterPagesTest, TwoRowsOfTheSameNameShowTheWarningAndStay) {
  printers->AddPrinterRecord(Record("CvSet Office", "", false));
  printers->AddPrinterRecord(Record("CvSet Hall", "", false));
  CSetPrinterPage* page = Open<CSetPrinterPage>("SET_PRINTER.PAGE");
  ASSERT_NE(page, nullptr);
  HWND second = page->Table().Cell(1, CMySetPrinterCtl::kNameBase);
  // The name differs from row 0's only in letter case, and it still counts as the same name.
  gui_driver::SetText(second, "cvset office");
  // The box is modal on this thread, so it has to be answered from another one. The answerer gets
  // a single IDOK and keeps the texts it saw.
  gui_driver::BoxAnswerer boxes{Env().ProgramName(), {IDOK}};
  std::thread t = boxes.Start();
  ClickNext(page);
  // Join only after the click, so the box has been answered before its text is read.
  t.join();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Two printers cannot have the same name.");
  EXPECT_FALSE(Went());
  EXPECT_EQ(Stored(1).printerName, "CvSet Hall") << "nothing of that row is written";
  // A name of its own lets the page go on, and the row's new name and default reach the table.
  gui_driver::SetText(second, "CvSet Lobby");
  // Clicking the default cell of row 1 moves the default there. Row 0 loses it, as the last check
  // shows.
  gui_driver::MouseClick(page->Table().Cell(1, CMySetPrinterCtl::kDefaultBase));
  testing_support::PumpMessages(100);
  ClickNext(page);
  EXPECT_TRUE(Went());
  EXPECT_EQ(Stored(1).printerName, "CvSet Lobby");
  EXPECT_TRUE(Stored(1).isDefault);
  EXPECT_FALSE(Stored(0).isDefault);
}

TEST_F(SetPrinterPagesTest, RefusedCharactersAreRemovedWithAWarning) {
  printers->AddPrinterRecord(Record("CvSet Office", "OFFICE", false));
  CSetPrinterPage* page = Open<CSetPrinterPage>("SET_PRINTER.PAGE");
  ASSERT_NE(page, nullptr);
  // The row's share checkbox. Its name field is disabled while the checkbox is unchecked.
  HWND share = page->Table().Cell(0, CMySetPrinterCtl::kShareBase);
  HWND shareName = page->Table().Cell(0, CMySetPrinterCtl::kShareNameBase);
  EXPECT_FALSE(gui_driver::IsEnabled(shareName));
  gui_driver::MouseClick(share);
  testing_support::PumpMessages(100);
  EXPECT_TRUE(gui_driver::IsEnabled(shareName));
  // Two boxes are expected, one for each edit below, in that order.
  gui_driver::BoxAnswerer boxes{Env().ProgramName(), {IDOK, IDOK}};
  std::thread t = boxes.Start();
  // The refused '/' is removed as soon as it is typed: "OF/F" becomes "OFF". The name edit below
  // drops '!' the same way: "CvSet!Office" becomes "CvSetOffice".
  gui_driver::SetText(shareName, "OF/F");
  testing_support::PumpMessages(300);
  gui_driver::SetText(page->Table().Cell(0, CMySetPrinterCtl::kNameBase), "CvSet!Office");
  testing_support::PumpMessages(300);
  t.join();
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"A share name cannot hold , / or \\.", "A printer name cannot hold ! , or \\."}));
  EXPECT_EQ(gui_driver::GetText(shareName), "OFF");
  EXPECT_EQ(gui_driver::GetText(page->Table().Cell(0, CMySetPrinterCtl::kNameBase)), "CvSetOffice");
}

TEST_F(SetPrinterPagesTest, TheServerBoxSharesEveryPrinterAndUncheckedSharesNone) {
  printers->AddPrinterRecord(Record("CvSet One", "ONE", false));
  printers->AddPrinterRecord(Record("CvSet Two", "", false));
  CSetPrinterPage* page = Open<CSetPrinterPage>("SET_PRINTER.PAGE");
  ASSERT_NE(page, nullptr);
  HWND server = gui_driver::FindChild(page->hwnd(), CSetPrinterPage::kServer);
  // Row 0 has the share name ONE, and that enables the server box.
  EXPECT_TRUE(gui_driver::IsEnabled(server)) << "a record has a share name";
  // Row 1 starts with no share name, and its share box is disabled.
  EXPECT_FALSE(gui_driver::IsEnabled(page->Table().Cell(1, CMySetPrinterCtl::kShareBase)));
  // Checking the server box checks and locks every row's share box and enables all the name
  // fields.
  gui_driver::MouseClick(server);
  testing_support::PumpMessages(100);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(gui_driver::GetCheck(page->Table().Cell(r, CMySetPrinterCtl::kShareBase)), BST_CHECKED);
    EXPECT_FALSE(gui_driver::IsEnabled(page->Table().Cell(r, CMySetPrinterCtl::kShareBase)));
    EXPECT_TRUE(gui_driver::IsEnabled(page->Table().Cell(r, CMySetPrinterCtl::kShareNameBase)));
  }
  testing_support::SaveScreenshot(Shot("set_printer_server"));
  // Unchecking clears every share box and disables the name fields again.
  gui_driver::MouseClick(server);
  testing_support::PumpMessages(100);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(gui_driver::GetCheck(page->Table().Cell(r, CMySetPrinterCtl::kShareBase)), BST_UNCHECKED);
    EXPECT_FALSE(gui_driver::IsEnabled(page->Table().Cell(r, CMySetPrinterCtl::kShareNameBase)));
  }
  // A third click checks the box again, so Next stores the rows as shared.
  gui_driver::MouseClick(server);
  testing_support::PumpMessages(100);
  ClickNext(page);
  EXPECT_TRUE(Stored(0).shared);
  EXPECT_EQ(Stored(0).shareName, "ONE");
  // Row 1 has no share name and was not shared before, so it ends up not shared even with the
  // server box checked.
  EXPECT_FALSE(Stored(1).shared) << "shared without a share name, and none before: not shared";
}

TEST_F(SetPrinterPagesTest, ATableOfTenRecordsIsListedAndWritten) {
  for (int i = 0; i < 10; ++i) printers->AddPrinterRecord(Record("CvSet Printer " + std::to_string(i), "", false));
  CSetPrinterPage* page = Open<CSetPrinterPage>("SET_PRINTER.PAGE");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Table().Rows(), 10);
  // No record has a share name, so the server box stays disabled.
  EXPECT_FALSE(gui_driver::IsEnabled(gui_driver::FindChild(page->hwnd(), CSetPrinterPage::kServer)));
  // Scrolled to the end, the last row's controls come into view.
  for (int i = 0; i < 10; ++i) {
    // Ten line-down scrolls move the list view. The cell controls follow their rows, so row 9
    // comes into view and row 0 goes out of it.
    SendMessageA(page->Table().hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  }
  testing_support::PumpMessages(150);
  // A top index above 0 shows the list really scrolled.
  int top = static_cast<int>(SendMessageA(page->Table().hwnd(), LVM_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 0);
  EXPECT_TRUE(gui_driver::IsVisible(page->Table().Cell(9, CMySetPrinterCtl::kNameBase)));
  EXPECT_FALSE(gui_driver::IsVisible(page->Table().Cell(0, CMySetPrinterCtl::kNameBase)));
  testing_support::SaveScreenshot(Shot("set_printer_ten"));
  // Editing a row that was scrolled into view still reaches the table on Next.
  gui_driver::SetText(page->Table().Cell(9, CMySetPrinterCtl::kNameBase), "CvSet Last");
  ClickNext(page);
  EXPECT_TRUE(Went());
  EXPECT_EQ(Stored(9).printerName, "CvSet Last");
}

TEST_F(SetPrinterPagesTest, OnePrinterPageHasNoNoChoiceWhenTheNewPrinterIsTheOnlyOne) {
  testing_support::SpoolerFixture spooler;
  ASSERT_TRUE(spooler.AddDriver("CvSet Driver"));
  ASSERT_TRUE(spooler.AddQueue("CvSet Queue", "CvSet Driver"));
  // The record is the default and the installed one, so the page shows its name in the edit.
  PRINTER_RECORD r = Record("CvSet Queue", "", false, true);
  r.installed = true;
  printers->AddPrinterRecord(r);
  // Taken after the test queue exists. A single queue therefore means the new printer is the only
  // one on the machine.
  std::vector<std::string> queues = testing_support::LocalQueues();
  CSetPrinter1Page* page = Open<CSetPrinter1Page>("SET_PRINTER1.PAGE");
  ASSERT_NE(page, nullptr);
  HWND no = gui_driver::FindChild(page->hwnd(), CSetPrinter1Page::kNo);
  EXPECT_EQ(gui_driver::GetText(gui_driver::FindChild(page->hwnd(), CSetPrinter1Page::kName)), "CvSet Queue");
  // Other printers may already exist on the machine, so both outcomes are accepted, each with its
  // own check.
  if (queues.size() == 1) {
    EXPECT_FALSE(gui_driver::IsVisible(no)) << "the only printer is the new one";
    testing_support::SaveScreenshot(Shot("set_printer1_page"));
  } else {
    EXPECT_TRUE(gui_driver::IsVisible(no)) << "other printers: " << queues.size();
  }
  // Another printer on the machine: "No" can keep it as the default.
  ASSERT_TRUE(spooler.AddQueue("CvSet Other", "CvSet Driver", "FILE:"));
  // Opening the page again shows it anew, so it counts the queues again now that CvSet Other
  // exists.
  page = Open<CSetPrinter1Page>("SET_PRINTER1.PAGE");
  EXPECT_TRUE(gui_driver::IsVisible(no));
  // A name that the other printer has is refused with the warning and selected.
  HWND edit = gui_driver::FindChild(page->hwnd(), CSetPrinter1Page::kName);
  // Only the letter case differs from the other queue's name, and it is still refused.
  gui_driver::SetText(edit, "cvset other");
  gui_driver::BoxAnswerer boxes{Env().ProgramName(), {IDOK}};
  std::thread t = boxes.Start();
  ClickNext(page);
  t.join();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Another printer has this name.");
  EXPECT_FALSE(Went());
  // Typed characters a printer name cannot hold are removed.
  gui_driver::BoxAnswerer typed{Env().ProgramName(), {IDOK}};
  std::thread t2 = typed.Start();
  // The comma is removed: "CvSet, Renamed" becomes "CvSet Renamed".
  gui_driver::SetText(edit, "CvSet, Renamed");
  testing_support::PumpMessages(300);
  t2.join();
  EXPECT_EQ(gui_driver::GetText(edit), "CvSet Renamed");
  ClickNext(page);
  EXPECT_TRUE(Went());
  spooler.RememberRename("CvSet Queue", "CvSet Renamed");
  EXPECT_EQ(Stored(0).printerName, "CvSet Renamed");
}

}  // namespace

// The files are written relative to the run folder. The .dat name matches the executable, and
// 0x0009 starts the run in English, the only language kData lists.
int main(int argc, char** argv) {
  wiz_test::Files files = {
      {"set_printer_pages_test.dat", kData},
      {"data\\cvinst.cvi", kConfig},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\n"},
  };
  return wiz_test::RunTestsInCd(argc, argv, "set_printer_pages_test.exe", files, {}, 0x0009);
}
