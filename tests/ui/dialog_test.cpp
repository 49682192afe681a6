// Dialog base on the program's templates: modeless and modal dialogs open and close, modal dialogs end by
// clicks made in several ways, keyboard navigation of modeless dialogs goes through the message loop, and
// a page painted with the GDI helpers is captured to a picture.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gui_driver.h"
#include "resource.h"
#include "test_support.h"
#include "ui/gdi.h"
#include "ui/thunk.h"

namespace {

// Class name shared by every Host; Make registers it and then creates a window of that class.
constexpr char kHostClass[] = "UiDialogTestHost";

// Plain captioned top-level window that serves as the parent or owner for the dialogs under test;
// it adds no message handling of its own.
class Host : public ui::Window {
 public:
  // Succeeds only if both steps succeed; the && means Create is never reached when RegisterClass
  // fails. The COLOR_BTNFACE + 1 cast is the usual way to pass a system colour as a class brush,
  // and cx and cy are the outer size in pixels, placed at 20,20.
  bool Make(const char* title, int cx = 700, int cy = 450) {
    return ui::Window::RegisterClass(kHostClass, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr,
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) &&
           Create(kHostClass, title, WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN, 0, 20, 20, cx, cy);
  }
};

// Records what happens during one dialog's life: init count, whether the object was already
// attached at init, the handle seen at the final message, and every command id.
class TestDialog : public ui::Dialog {
 public:
  using ui::Dialog::Dialog;
  int inits = 0;
  // True when FromHandle already maps the new handle back to this object inside OnInitDialog, so
  // the object must be attached before WM_INITDIALOG is handled.
  bool fromHandleAtInit = false;
  // Stays nullptr until the window is destroyed and OnFinalMessage passes its old handle.
  HWND finalHwnd = nullptr;
  // When set, OnInitDialog changes the window text to it, so a driver thread can find the dialog
  // by its caption.
  const char* caption = nullptr;
  int postClickAtInit = 0;  // control id clicked by a posted BM_CLICK once the dialog is up
  std::vector<WORD> commands;

 protected:
  // The click is posted, not sent, so it is handled after init returns, once the dialog's message
  // loop runs; returning TRUE keeps the default focus.
  BOOL OnInitDialog() override {
    ++inits;
    fromHandleAtInit = ui::Window::FromHandle(hwnd()) == this;
    if (caption) SetText(caption);
    if (postClickAtInit) gui_driver::PostClick(Item(postClickAtInit));
    return TRUE;
  }
  // OK ends the dialog with 1 and Cancel with 2; any other id goes to the base handler. In the
  // Escape row the expected result is IDCANCEL, which neither branch here produces, so it must
  // come from that base handling.
  bool OnCommand(WORD id, WORD code, HWND control) override {
    commands.push_back(id);
    if (id == IDC_MSGBOX_OK) {
      EndDialog(1);
      return true;
    }
    if (id == IDC_MSGBOX_CANCEL) {
      EndDialog(2);
      return true;
    }
    return ui::Dialog::OnCommand(id, code, control);
  }
  void OnFinalMessage(HWND h) override { finalHwnd = h; }
};

// Expected layout of one template: client size in dialog units, whether the window gets WS_CHILD,
// and the control ids that must exist.
struct TemplateRow {
  UINT id;
  int cx, cy;  // dialog units
  bool child;
  std::vector<int> controls;
};

TEST(Dialog, ModelessDialogsFromEveryTemplateOpenAndClose) {
  const TemplateRow rows[] = {
      {IDD_BACKGROUND, 320, 201, false, {}},
      {IDD_NORMAL_PAGE, 320, 201, true, {}},
      {IDD_MESSAGE_BOX, 200, 66, false, {IDC_MSGBOX_ICON, IDC_MSGBOX_OK, IDC_MSGBOX_CANCEL}},
      {IDD_DEST_DIR, 260, 40, true, {IDC_DEST_DESC, IDC_DEST_PATH, IDC_DEST_BROWSE, IDC_DEST_ICON}},
  };
  Host host;
  ASSERT_TRUE(host.Make("modeless host"));
  // Baseline is taken after the host exists, so only the dialogs' thunks are measured; each dialog
  // must give back the one it took.
  const int thunks = ui::detail::LiveThunks();
  for (const TemplateRow& row : rows) {
    SCOPED_TRACE(row.id);
    TestDialog d(row.id);
    ASSERT_TRUE(d.Create(host.hwnd()));
    HWND h = d.hwnd();
    EXPECT_EQ(d.inits, 1);
    EXPECT_TRUE(d.fromHandleAtInit);
    EXPECT_FALSE(d.IsModal());
    EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & WS_CHILD) != 0, row.child);
    // MapDialogRect converts dialog units to pixels with this dialog's font, so the client size
    // can be compared in pixels.
    RECT want{0, 0, row.cx, row.cy};
    MapDialogRect(h, &want);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, want.right);
    EXPECT_EQ(client.bottom, want.bottom);
    for (int id : row.controls) EXPECT_NE(d.Item(id), nullptr) << "control " << id;

    // For a modeless dialog EndDialog destroys the window instead of ending a loop; OnFinalMessage
    // then saw the old handle and the object is detached.
    d.EndDialog(IDOK);  // modeless: destroyed
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(d.finalHwnd, h);
    EXPECT_EQ(d.hwnd(), nullptr);
  }
  EXPECT_EQ(ui::detail::LiveThunks(), thunks);
}

// Leaving the scope runs the destructor, which must destroy the still-open window; the second half
// shows that an id with no template fails both ways.
TEST(Dialog, DestroyingTheObjectClosesItsModelessDialog) {
  HWND h;
  {
    TestDialog d(IDD_MESSAGE_BOX);
    // A null parent gives an unowned top-level dialog.
    ASSERT_TRUE(d.Create(nullptr));
    h = d.hwnd();
    ASSERT_TRUE(IsWindow(h));
  }
  EXPECT_FALSE(IsWindow(h));
  TestDialog missing(4242);
  EXPECT_FALSE(missing.Create(nullptr));
  // -1 is the result the test expects from DoModal when the dialog could not be made.
  EXPECT_EQ(missing.DoModal(nullptr), -1);
}

// A control object that answers its own notifications, as the skinned labels and buttons do.
class SelfAnswering : public ui::Window {
 public:
  int colours = 0;
  int clicks = 0;

 protected:
  // Returning true claims the message and *result becomes the parent's answer; false leaves it to
  // the dialog's usual handling. For WM_CTLCOLORSTATIC, wp is the DC the static paints with, so a
  // transparent mode plus the null brush lets the background show through.
  bool OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
    if (msg == WM_CTLCOLORSTATIC) {
      ++colours;
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
      return true;
    }
    // BN_CLICKED is in the high word; claiming it keeps the notification from reaching the
    // dialog's OnCommand.
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
      ++clicks;
      *result = 0;
      return true;
    }
    return false;
  }
};

TEST(Dialog, ControlNotificationsAreReflectedToTheControlsObject) {
  Host host;
  ASSERT_TRUE(host.Make("reflection host"));
  TestDialog d(IDD_DEST_DIR);
  ASSERT_TRUE(d.Create(host.hwnd()));
  SelfAnswering label, browse;
  // Subclassing attaches these objects to controls the template already created, so the dialog can
  // route reflected notifications to them.
  ASSERT_TRUE(label.Subclass(d.Item(IDC_DEST_DESC)));
  ASSERT_TRUE(browse.Subclass(d.Item(IDC_DEST_BROWSE)));
  const LRESULT nullBrush = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));

  // Any DC serves for the direct send; what is checked is that the reflected handler changes its
  // background mode.
  ui::WindowDC dc(d.hwnd());
  SetBkMode(dc.get(), OPAQUE);
  EXPECT_EQ(SendMessageA(d.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                         reinterpret_cast<LPARAM>(label.hwnd())),
            nullBrush);
  EXPECT_EQ(GetBkMode(dc.get()), TRANSPARENT);
  // A control without an object of ours gets the dialog manager's answer.
  SetBkMode(dc.get(), OPAQUE);
  // IDC_DEST_PATH has no object of ours, so the brush is the dialog manager's, not NULL_BRUSH, and
  // the mode is left OPAQUE.
  EXPECT_NE(SendMessageA(d.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                         reinterpret_cast<LPARAM>(d.Item(IDC_DEST_PATH))),
            nullBrush);
  EXPECT_EQ(GetBkMode(dc.get()), OPAQUE);
  // The static asks while it paints.
  const int before = label.colours;
  // The windows must be visible for RDW_UPDATENOW to paint synchronously; during that paint the
  // static asks its parent for colours, and the parent reflects the request.
  host.Show();
  d.Show();
  RedrawWindow(label.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  EXPECT_GT(label.colours, before);

  // The button's click notification reaches the button's object instead of the dialog's OnCommand.
  EXPECT_TRUE(gui_driver::Click(browse.hwnd()));
  EXPECT_EQ(browse.clicks, 1);
  EXPECT_TRUE(d.commands.empty());
  // With the object detached, the same click falls through to the dialog and is recorded exactly
  // once.
  browse.Unsubclass();
  EXPECT_TRUE(gui_driver::Click(d.Item(IDC_DEST_BROWSE)));
  ASSERT_EQ(d.commands.size(), 1u);
  EXPECT_EQ(d.commands[0], IDC_DEST_BROWSE);
}

// The ways a modal dialog is ended: BM_CLICK, mouse messages to the control, synthesized input,
// the Escape key, or a click the dialog posts to itself from OnInitDialog.
enum class Way { SendClick, MouseMessages, InputQueue, EscapeKey, PostedFromInit };

struct ModalRow {
  const char* name;
  Way way;
  int control;
  INT_PTR result;
};

// DoModal blocks the test thread, so for most rows a second thread finds the dialog by class and
// caption and acts on it.
TEST(Dialog, ModalDialogEndsWithTheResultOfTheButtonClicked) {
  const ModalRow rows[] = {
      {"BM_CLICK on OK", Way::SendClick, IDC_MSGBOX_OK, 1},
      {"mouse on Cancel", Way::MouseMessages, IDC_MSGBOX_CANCEL, 2},
      {"input queue click on Cancel", Way::InputQueue, IDC_MSGBOX_CANCEL, 2},
      {"Escape key", Way::EscapeKey, IDC_MSGBOX_OK, IDCANCEL},
      {"posted BM_CLICK", Way::PostedFromInit, IDC_MSGBOX_OK, 1},
  };
  Host owner;
  ASSERT_TRUE(owner.Make("modal owner", 300, 200));
  owner.Show();
  for (const ModalRow& row : rows) {
    SCOPED_TRACE(row.name);
    TestDialog d(IDD_MESSAGE_BOX);
    d.caption = "ui modal test";
    bool driverOk = true;
    std::thread driver;
    // No driver thread is needed here: the dialog clicks itself, and driver stays unjoinable.
    if (row.way == Way::PostedFromInit) {
      d.postClickAtInit = row.control;
    } else {
      driver = std::thread([&] {
        // Waits up to 10000 ms for a dialog-class window with the caption set in OnInitDialog,
        // looking only in this process.
        HWND dlg = gui_driver::WaitForWindow("#32770", "ui modal test", 10000, GetCurrentProcessId());
        HWND ctl = gui_driver::FindChild(dlg, row.control);
        // A disabled owner shows DoModal disabled it; this is checked here because the test thread
        // is inside DoModal.
        driverOk = dlg && ctl && !gui_driver::IsEnabled(owner.hwnd());
        switch (row.way) {
          case Way::SendClick:
            gui_driver::Click(ctl);
            // Only this way also waits, up to 5000 ms, for the dialog to close and folds that into
            // driverOk.
            driverOk = driverOk && gui_driver::WaitForClose(dlg, 5000);
            break;
          case Way::MouseMessages:
            gui_driver::MouseClick(ctl);
            break;
          case Way::InputQueue:
            gui_driver::InputClick(ctl);
            break;
          case Way::EscapeKey:
            gui_driver::PressKey(ctl, VK_ESCAPE);
            break;
          case Way::PostedFromInit:
            break;
        }
      });
    }
    INT_PTR r = d.DoModal(owner.hwnd());
    // The thread captures d, row and driverOk by reference, so it must be joined before they go
    // out of scope or are read.
    if (driver.joinable()) driver.join();
    EXPECT_TRUE(driverOk) << "dialog, control or disabled owner not found";
    EXPECT_EQ(r, row.result);
    EXPECT_EQ(d.inits, 1);
    // After DoModal returns, the modal flag is cleared, the object is detached and the owner is
    // enabled again.
    EXPECT_FALSE(d.IsModal());
    EXPECT_EQ(d.hwnd(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  }
}

// The wizard runs page templates (child dialogs) modally as well: the dialog turns itself into a captioned
// top-level window in OnInitDialog and adds its own buttons, which end it.
class ChildTemplateModal : public TestDialog {
 public:
  ChildTemplateModal() : TestDialog(IDD_NORMAL_PAGE) {}

 protected:
  // Reparents to the desktop, swaps WS_CHILD for a captioned popup, and uses SWP_FRAMECHANGED so
  // the new frame takes effect before the buttons are added. The base init runs last so the
  // caption and counters apply to the converted window.
  BOOL OnInitDialog() override {
    SetParent(hwnd(), nullptr);
    LONG style = GetWindowLongA(hwnd(), GWL_STYLE);
    SetWindowLongA(hwnd(), GWL_STYLE, (style & ~WS_CHILD) | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    SetWindowPos(hwnd(), HWND_TOP, 50, 50, 0, 0, SWP_NOSIZE | SWP_FRAMECHANGED);
    CreateWindowExA(0, "BUTTON", "Back", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 80, 24, hwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_MODAL_BACK)), nullptr, nullptr);
    CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 100, 10, 80, 24, hwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_MODAL_CANCEL)), nullptr, nullptr);
    return TestDialog::OnInitDialog();
  }
  // Back ends with 1 and Cancel with 2; other ids fall through to TestDialog.
  bool OnCommand(WORD id, WORD code, HWND control) override {
    if (id == IDC_MODAL_BACK || id == IDC_MODAL_CANCEL) {
      EndDialog(id == IDC_MODAL_BACK ? 1 : 2);
      return true;
    }
    return TestDialog::OnCommand(id, code, control);
  }
};

TEST(Dialog, ChildTemplateRunsModallyAsATopLevelWindow) {
  Host owner;
  ASSERT_TRUE(owner.Make("page owner", 300, 200));
  owner.Show();
  for (int button : {IDC_MODAL_BACK, IDC_MODAL_CANCEL}) {
    ChildTemplateModal d;
    d.caption = "ui child modal";
    bool topLevel = false;
    std::thread driver([&] {
      HWND dlg = gui_driver::WaitForWindow("#32770", "ui child modal", 10000, GetCurrentProcessId());
      // Checked from the driver thread while the dialog is live; a child style here would mean the
      // conversion in OnInitDialog did not take.
      topLevel = dlg && !(GetWindowLongA(dlg, GWL_STYLE) & WS_CHILD);
      gui_driver::MouseClick(gui_driver::FindChild(dlg, button));
    });
    INT_PTR r = d.DoModal(owner.hwnd());
    driver.join();
    EXPECT_TRUE(topLevel);
    EXPECT_EQ(r, button == IDC_MODAL_BACK ? 1 : 2);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  }
}

TEST(Dialog, TabMovesTheFocusOnlyThroughTheMessageLoop) {
  Host host;
  ASSERT_TRUE(host.Make("tab host"));
  host.Show();
  SetForegroundWindow(host.hwnd());
  TestDialog page(IDD_NORMAL_PAGE);
  ASSERT_TRUE(page.Create(host.hwnd()));
  TestDialog panel(IDD_DEST_DIR);  // nested: the panel lies on the page, as on the destination page
  ASSERT_TRUE(panel.Create(page.hwnd()));
  page.Show();
  panel.Show();
  HWND edit = panel.Item(IDC_DEST_PATH);
  HWND browse = panel.Item(IDC_DEST_BROWSE);

  // Dispatched without the loop's filters, TAB is just a key for the edit control.
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  gui_driver::PressKey(edit, VK_TAB);
  // A plain pump dispatches the queued key to the edit control, which does not move the focus.
  testing_support::PumpMessages(50);
  EXPECT_EQ(GetFocus(), edit);

  // Through the loop, the dialog manager moves the focus to the next tab stop.
  gui_driver::PressKey(edit, VK_TAB);
  // PumpPending handles the queued TAB; focus reaching the browse button, a tab stop inside the
  // nested panel, shows the loop hands the key to the dialog manager.
  ui::MessageLoop loop;
  loop.PumpPending();
  EXPECT_EQ(GetFocus(), browse);
}

// A page painted with the drawing helpers: gradient band, shapes, a transparent link bitmap and text.
class PaintedPage : public TestDialog {
 public:
  PaintedPage() : TestDialog(IDD_NORMAL_PAGE) {}
  int paints = 0;

 protected:
  // Only WM_PAINT is taken over; returning TRUE marks it handled, and every other message goes to
  // the base procedure.
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg != WM_PAINT) return TestDialog::DialogProc(msg, wp, lp);
    ++paints;
    ui::PaintDC dc(hwnd());
    RECT client;
    GetClientRect(hwnd(), &client);
    ui::FillSolid(dc.get(), client, RGB(255, 255, 255));
    RECT band{0, 0, client.right, 60};
    // If the gradient cannot be drawn, the band is filled with plain white instead.
    if (!ui::GradientFillRect(dc.get(), band, RGB(0, 60, 140), RGB(255, 255, 255))) ui::FillSolid(dc.get(), band, RGB(255, 255, 255));
    // Bold variant of the GUI font from the shared cache; the scope object keeps it selected for
    // the rest of the paint.
    HFONT title = ui::Fonts().WithWeight(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), FW_BOLD);
    ui::SelectObjectScope font(dc.get(), title);
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), RGB(255, 255, 255));
    const char* text = "Corvane Printer Installer";
    SIZE ts = ui::MeasureText(dc.get(), title, text);
    // Centres the text in the 60-pixel band: a text height of 14 gives y = (60 - 14) / 2 = 23.
    TextOutA(dc.get(), 16, (60 - ts.cy) / 2, text, lstrlenA(text));
    ui::ShapeStyle style;
    style.pen = RGB(0, 60, 140);
    style.penWidth = 2;
    style.fill = true;
    style.brush = RGB(230, 240, 255);
    ui::DrawShape(dc.get(), ui::Shape::RoundRect, RECT{16, 80, 216, 160}, style);
    style.brush = RGB(255, 230, 200);
    // The ellipse spans x 240..340 and y 80..160, so its centre is (290, 120), the point the
    // capture test reads.
    ui::DrawShape(dc.get(), ui::Shape::Ellipse, RECT{240, 80, 340, 160}, style);
    ui::OutlineRect(dc.get(), RECT{360, 80, 460, 160}, RGB(200, 0, 0), 3);
    ui::ScopedBitmap icon(ui::LoadBitmapResource(nullptr, "IDB_ON_BUTTON"));
    ui::DrawTransparentBitmap(dc.get(), RECT{16, 180, 48, 212}, icon.get(), nullptr, RGB(0xC6, 0xC3, 0xC6));
    SetTextColor(dc.get(), RGB(0, 0, 255));
    // 26 is the length of the string, passed because TextOutA takes a count.
    TextOutA(dc.get(), 56, 190, "Install the printer driver", 26);
    return TRUE;
  }
};

TEST(Dialog, PaintedPageIsOnTheScreenAndCaptured) {
  Host host;
  ASSERT_TRUE(host.Make("Corvane dialog layer"));
  PaintedPage page;
  ASSERT_TRUE(page.Create(host.hwnd()));
  TestDialog panel(IDD_DEST_DIR);
  ASSERT_TRUE(panel.Create(page.hwnd()));
  SetWindowPos(panel.hwnd(), nullptr, 16, 230, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetDlgItemTextA(panel.hwnd(), IDC_DEST_DESC, "Destination folder");
  SetDlgItemTextA(panel.hwnd(), IDC_DEST_PATH, "C:\\Program Files\\Corvane");
  // The page template's size converted to pixels; the host is resized to that plus 20 and 40
  // pixels for its frame and caption.
  RECT pageRect{0, 0, 320, 201};
  MapDialogRect(page.hwnd(), &pageRect);
  SetWindowPos(host.hwnd(), nullptr, 0, 0, pageRect.right + 20, pageRect.bottom + 40, SWP_NOMOVE | SWP_NOZORDER);
  panel.Show();
  page.Show();
  host.Show();
  UpdateWindow(host.hwnd());
  // Waits up to 5000 ms for the first WM_PAINT, then pumps a little longer so the panel and its
  // controls paint as well.
  ASSERT_TRUE(gui_driver::WaitUntil([&] { return page.paints > 0; }, 5000, true));
  testing_support::PumpMessages(100);

  // The ellipse's centre shows its brush colour on the screen.
  POINT centre{290, 120};
  ClientToScreen(page.hwnd(), &centre);
  ui::WindowDC screen(nullptr);
  // Reading the screen, not the page's DC, shows the page was really drawn there and not covered
  // at that point.
  EXPECT_EQ(GetPixel(screen.get(), centre.x, centre.y), RGB(255, 230, 200));
  std::string shot = testing_support::SaveScreenshot("ui_painted_page");
  EXPECT_FALSE(shot.empty());
}

}  // namespace
