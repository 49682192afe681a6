// The item list in a real window under Xvfb, driven with the mouse and the keyboard as a user would:
// check boxes and radio buttons toggled by click, double-click and space, fixed rows that never change,
// the descriptions sent to the owner page, sorting by a header click (twice), a disabled list, rows beyond
// the capacity, a thousand rows, and the system colours read again. Screenshots go to test-out/screens.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../wizard/cd_child.h"
#include "env/environment.h"
#include "gui_driver.h"
#include "test_support.h"
#include "ui/window.h"
#include "wizard/my_list_ctrl.h"
#include "wizard/wizard_context.h"
#include "commands/command_record.h"

namespace {

using wiz_test::Env;

// Each section header and key line ends in CRLF; main writes this text as list_ctrl_test.dat, and
// the language keys match the 0x0009 that main passes to RunTestsInCd.
const char* kData =
    "[VERSION]\r\nVERSION = 1.0\r\n"
    "[PROGRAM_INFO]\r\nMFG = CvListTest\r\nMDL = CV-1\r\nVIDPID = VID_1&PID_2\r\nPROGRAM_NAME = List Test\r\n"
    "[OPTION]\r\nPRECREATE_DLG = 0\r\n"
    "[PROGRAM_LANG_INFO]\r\n0x0009 = English\r\n"
    "[LANGUAGE_ABBR]\r\n0X0009 = EN\r\n";

// The owner page: a window that keeps the descriptions it is sent.
class Host : public ui::Window {
 public:
  // Descriptions are kept in the order they arrive, so index 0 belongs to the first row clicked.
  std::vector<std::string> descriptions;

 protected:
  // WM_SET_DESCRIPTION is answered here with 0 and never reaches the base class; every other
  // message goes on to ui::Window::WindowProc.
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_SET_DESCRIPTION) {
      // A null lParam is stored as an empty string so that it still counts as one description;
      // otherwise the text is copied into the vector at once.
      descriptions.push_back(lp ? reinterpret_cast<const char*>(lp) : "");
      return 0;
    }
    return ui::Window::WindowProc(msg, wp, lp);
  }
};

// Appends "_32" when the system is not 64-bit, so runs on both kinds of system keep separate
// screenshots: "list_radio" becomes "list_radio_32".
std::string Shot(const std::string& name) { return name + (testing_support::Is64BitWindows() ? "" : "_32"); }

// Builds a host window with a three-column report list before each test, and destroys both after
// it. The helpers read rows back through list messages and CMyListCtrl.
class ListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CS_DBLCLKS lets the host class receive double-click messages, and COLOR_BTNFACE + 1 is the
    // Win32 way of naming a system-colour brush.
    ASSERT_TRUE(ui::Window::RegisterClass("CvListHost", CS_DBLCLKS, nullptr, LoadCursorA(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    ASSERT_TRUE(host.Create("CvListHost", "List host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 40, 40, 460, 300));
    // Single selection, and the selection stays visible without focus, so Selected() reads the
    // same whether or not the list has focus; 1009 is the control id under the host.
    ASSERT_TRUE(list.Create(WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            0, 10, 10, 420, 220, host.hwnd(), 1009));
    for (int c = 0; c < 3; ++c) {
      LVCOLUMNA col = {};
      col.mask = LVCF_WIDTH | LVCF_TEXT;
      // The first column is 200 pixels wide and the others are 100, which keeps every row's first
      // cell wide enough to click.
      col.cx = c == 0 ? 200 : 100;
      char title[16];
      // Gives the titles "Column 0" to "Column 2"; the 16-byte buffer holds them.
      wsprintfA(title, "Column %d", c);
      col.pszText = title;
      SendMessageA(list.hwnd(), LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
    // Lets the windows paint before the test starts clicking rows.
    testing_support::PumpMessages(50);
  }
  void TearDown() override {
    // The child list is destroyed before its parent host.
    list.Destroy();
    host.Destroy();
  }
  // The client point in the middle of a row's first cell.
  POINT RowPoint(int row) {
    RECT r = {};
    // LVM_GETITEMRECT reads the part of the row it should measure from rect.left, so LVIR_LABEL
    // has to be written there before the call.
    r.left = LVIR_LABEL;
    SendMessageA(list.hwnd(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    // Centre of the label, for example left 20 and right 200 give x = 110.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickRow(int row) {
    POINT p = RowPoint(row);
    gui_driver::MouseClick(list.hwnd(), p.x, p.y);
    testing_support::PumpMessages(60);
  }
  void DoubleClickRow(int row) {
    // What the system sends for a double-click: down, up, double-click, up.
    POINT p = RowPoint(row);
    // MouseClick supplies the first down and up; the double-click and the last up are posted after
    // it so they reach the list in that order once messages are pumped.
    gui_driver::MouseClick(list.hwnd(), p.x, p.y);
    LPARAM lp = MAKELPARAM(p.x, p.y);
    PostMessageA(list.hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, lp);
    PostMessageA(list.hwnd(), WM_LBUTTONUP, 0, lp);
    testing_support::PumpMessages(60);
  }
  std::vector<WORD> States() {
    std::vector<WORD> s;
    // A row with no record reads as 99, which is outside the states 0 to 3 used here, so a missing
    // record shows up in the comparisons.
    for (int i = 0; i < list.RowCount(); ++i) s.push_back(list.GetRow(i) ? list.GetRow(i)->state : 99);
    return s;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (int i = 0; i < list.RowCount(); ++i) {
      // The buffer starts zeroed, so a failed read gives an empty string. The zeroed LVITEMA asks
      // for subitem 0, the first column.
      char b[256] = {};
      LVITEMA it = {};
      it.pszText = b;
      it.cchTextMax = sizeof b;
      SendMessageA(list.hwnd(), LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it));
      t.push_back(b);
    }
    return t;
  }
  bool Selected(int row) {
    return (SendMessageA(list.hwnd(), LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  }
  COLORREF PixelAt(int x, int y) {
    // Pending paints are forced out first, so the pixel shows the current drawing.
    UpdateWindow(list.hwnd());
    HDC dc = GetDC(list.hwnd());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(list.hwnd(), dc);
    return c;
  }

  // The members are built in declaration order, so ctx exists before list is built with it, and
  // list is destroyed before ctx.
  CWizardContext ctx{Env()};
  Host host;
  CMyListCtrl list{ctx};
};

TEST_F(ListCtrlTest, CheckBoxesToggleByClickDoubleClickAndSpaceAndFixedRowsNeverChange) {
  // The radio test differs only in passing false as the third argument.
  ASSERT_TRUE(list.Prepare(host.hwnd(), 10, true, true, true));
  EXPECT_TRUE(list.StateImagesAvailable());
  // Rows 0 and 1 start at 0 and 1, and rows 2 and 3 hold the fixed states 2 and 3.
  const WORD states[] = {0, 1, 2, 3};
  const char* names[] = {"Printer driver", "Scanner driver", "Status monitor", "Manual"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(list.AddRow(nullptr, names[i], "", "", states[i]));
    ASSERT_TRUE(list.SetRowDescription(i, (std::string("About ") + names[i]).c_str()));
  }
  EXPECT_FALSE(list.AddRow(nullptr, "", "x", "y", 0)) << "an empty first text adds nothing";
  // There is no row 7, so nothing is set.
  EXPECT_FALSE(list.SetRowDescription(7, "none"));
  testing_support::PumpMessages(150);
  testing_support::SaveScreenshot(Shot("list_checkboxes"));

  ClickRow(0);
  ClickRow(1);
  ClickRow(2);
  ClickRow(3);
  // Clicks toggle only 0 and 1: {0,1,2,3} becomes {1,0,2,3}, and the fixed rows keep 2 and 3.
  EXPECT_EQ(States(), (std::vector<WORD>{1, 0, 2, 3}));
  // Each click on a row sends its description to the host, so the first two entries come from the
  // clicks on rows 0 and 1.
  ASSERT_GE(host.descriptions.size(), 2u);
  EXPECT_EQ(host.descriptions[0], "About Printer driver");
  EXPECT_EQ(host.descriptions[1], "About Scanner driver");
  EXPECT_EQ(list.GetChecked(), 0);

  // A double-click is a click and a double-click: two toggles.
  DoubleClickRow(1);
  // Row 1 was 0 after the clicks above, and two toggles bring it back to 0.
  EXPECT_EQ(States()[1], 0);
  // Space toggles the focused row.
  ClickRow(1);
  EXPECT_EQ(States()[1], 1);
  gui_driver::PressKey(list.hwnd(), VK_SPACE);
  testing_support::PumpMessages(60);
  EXPECT_EQ(States()[1], 0);
  gui_driver::PressKey(list.hwnd(), VK_SPACE);
  testing_support::PumpMessages(60);
  EXPECT_EQ(States()[1], 1);

  // SetAll changes only rows in state 0 or 1; the fixed states 2 and 3 stay in both directions.
  list.SetAll(false);
  EXPECT_EQ(States(), (std::vector<WORD>{0, 0, 2, 3}));
  list.SetAll(true);
  EXPECT_EQ(States(), (std::vector<WORD>{1, 1, 2, 3}));
  EXPECT_EQ(list.GetChecked(), 1);
  // After ClearOthers no row is checked, and GetChecked reports that as -1.
  list.ClearOthers();
  EXPECT_EQ(States(), (std::vector<WORD>{0, 0, 2, 3}));
  EXPECT_EQ(list.GetChecked(), -1);
  // Reset removes the rows and their records.
  list.Reset();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(list.GetRow(0), nullptr);
}

TEST_F(ListCtrlTest, RadioButtonsKeepExactlyOneChecked) {
  ASSERT_TRUE(list.Prepare(host.hwnd(), 10, false, true, true));
  ASSERT_TRUE(list.AddRow(nullptr, "Typical", "", "", 0));
  ASSERT_TRUE(list.AddRow(nullptr, "Compact", "", "", 1));
  ASSERT_TRUE(list.AddRow(nullptr, "Custom", "", "", 0));
  testing_support::PumpMessages(100);
  // Row 1 was added in state 1. Drawing must not clear it, and it is also the selected row.
  EXPECT_EQ(States(), (std::vector<WORD>{0, 1, 0})) << "the row added checked keeps its check when drawn";
  EXPECT_TRUE(Selected(1));
  testing_support::PumpMessages(150);
  testing_support::SaveScreenshot(Shot("list_radio"));
  // Checking row 2 clears row 1, so only one row is ever at 1.
  ClickRow(2);
  EXPECT_EQ(States(), (std::vector<WORD>{0, 0, 1}));
  ClickRow(2);
  EXPECT_EQ(States(), (std::vector<WORD>{0, 0, 1})) << "clicking the checked row leaves it checked";
  // The up arrow moves the focus from row 2 to row 1, and space then moves the check there.
  gui_driver::PressKey(list.hwnd(), VK_UP);
  testing_support::PumpMessages(100);
  gui_driver::PressKey(list.hwnd(), VK_SPACE);
  testing_support::PumpMessages(100);
  EXPECT_EQ(States(), (std::vector<WORD>{0, 1, 0}));
  EXPECT_EQ(list.GetChecked(), 1);
}

TEST_F(ListCtrlTest, HeaderClickSortsAscendingThenDescendingAndTheCheckedRowStaysSelected) {
  ASSERT_TRUE(list.Prepare(host.hwnd(), 10, true, true, true));
  const char* rows[][2] = {{"delta", "2"}, {"alpha", "9"}, {"Zulu", "1"}, {"alpha", "5"}, {"charlie", "3"}};
  for (auto& r : rows) ASSERT_TRUE(list.AddRow(nullptr, r[0], r[1], "", 0));
  // Rows 1 and 3 both read "alpha"; the click checks row 3, whose second column is "5", so the
  // check can be followed through the sorts.
  ClickRow(3);  // the second "alpha" is checked
  HWND header = reinterpret_cast<HWND>(SendMessageA(list.hwnd(), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  RECT item = {};
  SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  // The click goes to the middle of the first header item, which sorts on column 0.
  gui_driver::MouseClick(header, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  testing_support::PumpMessages(150);
  EXPECT_TRUE(list.SortAscending(0));
  // Byte order (upper case first); equal texts come out in reverse of their previous order.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Zulu", "alpha", "alpha", "charlie", "delta"}));
  ASSERT_NE(list.GetRow(1), nullptr);
  // Before the sort the order was alpha/9 then alpha/5. Reversed, alpha/5 comes first and lands at
  // row 1 with its check.
  EXPECT_EQ(list.GetRow(1)->text[1], "5");
  EXPECT_EQ(list.GetRow(1)->state, 1);
  EXPECT_TRUE(Selected(1));
  testing_support::PumpMessages(150);
  testing_support::SaveScreenshot(Shot("list_sorted_ascending"));

  // A second click on the same header turns the direction to descending.
  gui_driver::MouseClick(header, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  testing_support::PumpMessages(150);
  EXPECT_FALSE(list.SortAscending(0));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"delta", "charlie", "alpha", "alpha", "Zulu"}));
  // The two alpha rows swap again, from 5,9 to 9,5, so the checked alpha/5 moves to row 3 and
  // stays selected.
  EXPECT_EQ(list.GetRow(3)->text[1], "5");
  EXPECT_EQ(list.GetChecked(), 3);
  EXPECT_TRUE(Selected(3));

  // The second column sorts on its own direction.
  list.SortByColumn(1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Zulu", "delta", "charlie", "alpha", "alpha"}));
  // The list has only columns 0 to 2.
  list.SortByColumn(5);  // no such column: nothing
  EXPECT_EQ(Texts()[0], "Zulu");
}

TEST_F(ListCtrlTest, DisabledListDrawsEveryImageAsFixedOnButtonFace) {
  ASSERT_TRUE(list.Prepare(host.hwnd(), 10, true, true, true));
  ASSERT_TRUE(list.AddRow(nullptr, "Printer driver", "", "", 1));
  ASSERT_TRUE(list.AddRow(nullptr, "Scanner driver", "", "", 0));
  // The list is invalidated after it is disabled so it repaints in the disabled look.
  EnableWindow(list.hwnd(), FALSE);
  InvalidateRect(list.hwnd(), nullptr, TRUE);
  testing_support::PumpMessages(100);
  // Rows in states 1 and 0 both draw image 3, the same image as a fixed row.
  EXPECT_EQ(list.DrawnImage(0), 3);
  EXPECT_EQ(list.DrawnImage(1), 3);
  RECT label = {};
  label.left = LVIR_LABEL;
  SendMessageA(list.hwnd(), LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
  // The pixel 3 pixels inside the right edge and 2 below the top of row 1's label must be the
  // button-face colour while the list is disabled.
  EXPECT_EQ(PixelAt(label.right - 3, label.top + 2), GetSysColor(COLOR_BTNFACE));
  testing_support::PumpMessages(150);
  testing_support::SaveScreenshot(Shot("list_disabled"));
  ClickRow(1);
  // Row 1 keeps 0 because the click reaches a disabled window.
  EXPECT_EQ(States(), (std::vector<WORD>{1, 0})) << "a disabled list takes no clicks";
  EnableWindow(list.hwnd(), TRUE);
  InvalidateRect(list.hwnd(), nullptr, TRUE);
  testing_support::PumpMessages(100);
  // Once enabled again, row 0 draws the image of its own state, 1, on the window colour.
  EXPECT_EQ(list.DrawnImage(0), 1);
  EXPECT_EQ(PixelAt(label.right - 3, label.top + 2), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListCtrlTest, RowsBeyondTheCapacityAreShownWithoutRecord) {
  // With 2 as the second argument, only rows 0 and 1 get a record.
  ASSERT_TRUE(list.Prepare(host.hwnd(), 2, true, true, true));
  ASSERT_TRUE(list.AddRow(nullptr, "one", "", "", 0));
  ASSERT_TRUE(list.AddRow(nullptr, "two", "", "", 0));
  // The third row is still added and counted, but GetRow(2) has no record for it and SetRowTooltip
  // refuses it.
  ASSERT_TRUE(list.AddRow(nullptr, "three", "", "", 0));
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.GetRow(2), nullptr);
  EXPECT_FALSE(list.SetRowTooltip(2, "tip"));
  ClickRow(2);
  // Clicking the row without a record leaves every row unchecked.
  EXPECT_EQ(list.GetChecked(), -1) << "a row without record cannot change";
  ClickRow(1);
  EXPECT_EQ(list.GetChecked(), 1);
}

TEST_F(ListCtrlTest, AThousandRowsFillScrollAndToggle) {
  const int n = 1000;
  // n is passed as the second argument, so every one of the thousand rows has a record.
  ASSERT_TRUE(list.Prepare(host.hwnd(), n, true, true, true));
  DWORD start = GetTickCount();
  // Redraw is off while the rows are added and is turned back on after, so the list does not
  // repaint once per row.
  SendMessageA(list.hwnd(), WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < n; ++i) {
    char name[32];
    wsprintfA(name, "Item %04d", i);
    // Rows 0, 3, 6 and so on start checked.
    ASSERT_TRUE(list.AddRow(nullptr, name, "", "", i % 3 == 0 ? 1 : 0));
  }
  EXPECT_EQ(list.RowCount(), n);
  SendMessageA(list.hwnd(), WM_SETREDRAW, TRUE, 0);
  // Row 998 is scrolled into view first, because RowPoint of a row off screen would give a point
  // outside the list.
  SendMessageA(list.hwnd(), LVM_ENSUREVISIBLE, n - 2, FALSE);
  testing_support::PumpMessages(100);
  ClickRow(n - 2);
  // 998 % 3 is 2, so the row started at 0 and the click made it 1.
  EXPECT_EQ(list.GetRow(n - 2)->state, 1);
  list.SortByColumn(0);
  // The first sort on column 0 is ascending and the second is descending, so "Item 0999" comes
  // first.
  list.SortByColumn(0);
  EXPECT_EQ(Texts()[0], "Item 0999");
  // The unsigned subtraction of tick counts still gives the elapsed time if GetTickCount wraps
  // around.
  EXPECT_LT(GetTickCount() - start, 60000u) << "filling and sorting a thousand rows does not hang";
}

TEST_F(ListCtrlTest, HoverShowsTheRowTooltipAndSendsItsDescription) {
  ASSERT_TRUE(list.Prepare(host.hwnd(), 4, true, true, true));
  ASSERT_TRUE(list.AddRow(nullptr, "Printer driver", "", "", 0));
  ASSERT_TRUE(list.AddRow(nullptr, "Scanner driver", "", "", 0));
  // The 200-character tip is longer than kTooltipMax, so the shown text is cut to exactly
  // kTooltipMax characters.
  std::string longTip(200, 'T');
  ASSERT_TRUE(list.SetRowTooltip(0, longTip.c_str()));
  ASSERT_TRUE(list.SetRowDescription(0, "Installs the printer"));
  POINT p = RowPoint(0);
  gui_driver::Hover(list.hwnd(), p.x, p.y);
  HWND tip = nullptr;
  // The tooltip shows once the cursor has rested on the row.
  bool shown = gui_driver::WaitUntil(
      [&] {
        // Looks for a top-level tooltip window of this process; one with empty text does not count
        // yet.
        tip = gui_driver::FindTopWindow(TOOLTIPS_CLASSA, nullptr, GetCurrentProcessId(), true);
        return tip && gui_driver::GetText(tip).size() > 0;
      },
      5000, true);
  ASSERT_TRUE(shown) << "no tooltip appeared";
  testing_support::PumpMessages(150);
  testing_support::SaveScreenshot(Shot("list_tooltip"));
  EXPECT_EQ(gui_driver::GetText(tip), std::string(CMyListCtrl::kTooltipMax, 'T'));
  ASSERT_FALSE(host.descriptions.empty());
  // Hovering also sends the row's description to the host, so it is the last one received.
  EXPECT_EQ(host.descriptions.back(), "Installs the printer");
}

TEST_F(ListCtrlTest, SystemColourChangeIsReadAgain) {
  ASSERT_TRUE(list.Prepare(host.hwnd(), 4, true, true, true));
  const int which = COLOR_WINDOW;
  const COLORREF before = GetSysColor(which);
  // The new colour always differs from the current one: if the window colour is already the first
  // choice, the second is used.
  const COLORREF changed = before == RGB(250, 240, 200) ? RGB(200, 240, 250) : RGB(250, 240, 200);
  // SetSysColors changes the colour for the whole system, so the test sets it back a few lines
  // below.
  ASSERT_TRUE(SetSysColors(1, &which, &changed));
  // WM_SYSCOLORCHANGE is sent straight to the list so that it reads the system colours again.
  SendMessageA(list.hwnd(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(list.Colour(CMyListCtrl::kWindow), changed);
  SetSysColors(1, &which, &before);
  SendMessageA(list.hwnd(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(list.Colour(CMyListCtrl::kWindow), before);
}

}  // namespace

int main(int argc, char** argv) {
  wiz_test::Files files = {
      {"list_ctrl_test.dat", kData},
      {"data\\cvinst.cvi", "[DLG_COMMON]\r\n"},
      {"data\\cvinst.cmd", "[NOTHING]\r\n"},
      {"data\\String\\Lang_EN.str", "[MESSAGES]\r\n"},
  };
  // Creates the listed data files in the CD directory and runs the tests with 0x0009, the language
  // that kData describes.
  return wiz_test::RunTestsInCd(argc, argv, "list_ctrl_test.exe", files, {}, 0x0009);
}
