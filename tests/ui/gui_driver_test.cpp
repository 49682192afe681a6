// The GUI test driver against real controls of this process, driven from a second thread as a test drives
// the wizard: finding windows, hover tracking with the real cursor, typing, clicks through the input queue.
#include "gui_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ui/message_loop.h"
#include "ui/window.h"

namespace {

// Used for both the frame and the hover box; each test's Make registers it again.
constexpr char kClass[] = "UiDriverTestWindow";

// A control that tracks hover and leave like the skinned buttons and links do.
class HoverBox : public ui::Window {
 public:
  // Atomic because the message-loop thread writes them while the driver thread's WaitUntil reads
  // them.
  std::atomic<int> hovers{0}, leaves{0}, clicks{0};

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_MOUSEMOVE: {
        // Hover and leave tracking ends after each notice, so every mouse move re-arms it; the
        // hover time of 1 ms makes WM_MOUSEHOVER come almost as soon as the cursor rests.
        TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, hwnd(), 1};
        TrackMouseEvent(&tme);
        // Falls through to default handling after arming, unlike the counted messages below, which
        // are consumed.
        break;
      }
      case WM_MOUSEHOVER:
        ++hovers;
        return 0;
      case WM_MOUSELEAVE:
        ++leaves;
        return 0;
      case WM_LBUTTONUP:
        ++clicks;
        return 0;
    }
    return DefaultProc(msg, wp, lp);
  }
};

struct Ui {
  ui::Window frame;
  HoverBox box;
  ui::Window edit, check;
  // The && chain stops at the first failure, so false can mean later controls were never made; the
  // children get ids 11, 12 and 13, which the tests look up.
  bool Make() {
    return ui::Window::RegisterClass(kClass, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr,
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)) &&
           frame.Create(kClass, "driver test", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 300, 300, 400, 200) &&
           box.Create(kClass, "box", WS_CHILD | WS_VISIBLE, 0, 10, 10, 100, 60, frame.hwnd(), 11) &&
           edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 130, 10, 150, 22, frame.hwnd(), 12) &&
           check.Create("BUTTON", "Tick", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 130, 50, 100, 20, frame.hwnd(),
                        13);
  }
};

// Runs the steps on a driver thread while this thread runs the message loop.
template <class F>
void Drive(F steps) {
  std::atomic<bool> done{false};
  // The windows belong to this thread, so messages the driver sends them are handled only while
  // this thread runs its loop; doing the steps on this thread would block on them.
  std::thread driver([&] {
    steps();
    done = true;
  });
  ui::MessageLoop loop;
  // Polls the flag every 10 ms as well as on messages, so the loop ends soon after the steps
  // finish even when no message arrives.
  loop.RunUntil([](void* c) { return static_cast<std::atomic<bool>*>(c)->load(); }, &done, 10);
  // Joined only after the loop has ended; done is the driver's last write, so the thread is
  // finishing by then.
  driver.join();
}

TEST(GuiDriver, FindsWindowsAndReadsTheirState) {
  Ui ui;
  ASSERT_TRUE(ui.Make());
  Drive([&] {
    // Restricted to this process and waiting up to 5000 ms, so a window with the same class and
    // title in another process cannot match.
    HWND top = gui_driver::WaitForWindow(kClass, "driver test", 5000, GetCurrentProcessId());
    EXPECT_EQ(top, ui.frame.hwnd());
    EXPECT_EQ(gui_driver::FindTopWindow(kClass, "no such title"), nullptr);
    EXPECT_EQ(gui_driver::FindChild(top, 12), ui.edit.hwnd());
    // A match needs both the text and the class; the same caption with the class Edit finds
    // nothing, as the next line checks.
    EXPECT_EQ(gui_driver::FindChildByText(top, "Tick", "Button"), ui.check.hwnd());
    EXPECT_EQ(gui_driver::FindChildByText(top, "Tick", "Edit"), nullptr);
    // No child has id 99, so this waits out its 100 ms and returns null.
    EXPECT_EQ(gui_driver::WaitForChild(top, 99, 100), nullptr);

    EXPECT_TRUE(gui_driver::SetText(ui.edit.hwnd(), "old"));
    EXPECT_EQ(gui_driver::GetText(ui.edit.hwnd()), "old");
    // Emptied first so the typed characters make up the whole text.
    EXPECT_TRUE(gui_driver::SetText(ui.edit.hwnd(), ""));
    gui_driver::TypeText(ui.edit.hwnd(), "C:\\Typed Path");
    // Typing is not finished when TypeText returns, so the text is polled for up to 3000 ms and
    // printed on failure.
    EXPECT_TRUE(gui_driver::WaitUntil([&] { return gui_driver::GetText(ui.edit.hwnd()) == "C:\\Typed Path"; }, 3000))
        << gui_driver::GetText(ui.edit.hwnd());

    EXPECT_EQ(gui_driver::GetCheck(ui.check.hwnd()), BST_UNCHECKED);
    // An auto checkbox toggles itself on the click, and the state is read right after, so the
    // click has been handled when Click returns.
    EXPECT_TRUE(gui_driver::Click(ui.check.hwnd()));
    EXPECT_EQ(gui_driver::GetCheck(ui.check.hwnd()), BST_CHECKED);
    EXPECT_TRUE(gui_driver::IsVisible(ui.box.hwnd()));
    EXPECT_TRUE(gui_driver::IsEnabled(ui.box.hwnd()));
    // In the parent's client coordinates, so it matches the x, y and width given to Create for the
    // box.
    RECT r = gui_driver::RectInParent(ui.box.hwnd());
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right - r.left, 100);
    std::string tree = gui_driver::Describe(top);
    EXPECT_NE(tree.find("id=13 class=Button text=\"Tick\""), std::string::npos) << tree;
  });
}

TEST(GuiDriver, HoverIsSeenByHoverTrackingAndLeavingEndsIt) {
  Ui ui;
  ASSERT_TRUE(ui.Make());
  Drive([&] {
    // Moves the real cursor, so the box sees genuine mouse moves and arms its tracking.
    gui_driver::Hover(ui.box.hwnd());
    EXPECT_TRUE(gui_driver::WaitUntil([&] { return ui.box.hovers > 0; }, 3000));
    gui_driver::Hover(ui.edit.hwnd());  // the real cursor leaves the box
    // The leave notice comes from the tracking the box armed, not from anything the driver sends.
    EXPECT_TRUE(gui_driver::WaitUntil([&] { return ui.box.leaves > 0; }, 3000));
  });
}

TEST(GuiDriver, ClicksByMouseMessagesAndThroughTheInputQueue) {
  Ui ui;
  ASSERT_TRUE(ui.Make());
  // Brought to the front before driving, so input injected through the system queue goes to this
  // frame.
  SetForegroundWindow(ui.frame.hwnd());
  Drive([&] {
    // Client point (5, 5) of the box; each click is counted on button-up.
    gui_driver::MouseClick(ui.box.hwnd(), 5, 5);
    EXPECT_TRUE(gui_driver::WaitUntil([&] { return ui.box.clicks == 1; }, 3000));
    // The count must reach 2, so this click through the input queue is checked apart from the
    // first.
    gui_driver::InputClick(ui.box.hwnd());
    EXPECT_TRUE(gui_driver::WaitUntil([&] { return ui.box.clicks == 2; }, 3000)) << "SendInput click not seen";
  });
}

}  // namespace
