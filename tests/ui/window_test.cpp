// Window base: routing from the first message, ownership, subclassing (also stacked and orphaned), timers
// and PreTranslateMessage up the parent chain.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gui_driver.h"
#include "ui/thunk.h"

namespace {

// Registered again in every SetUp; a second registration of the same name is accepted.
constexpr char kClass[] = "UiTestWindow";

// Linear search; asks only whether a message reached a window, regardless of order or count.
bool Has(const std::vector<UINT>& v, UINT m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// Records every message it is sent and passes it on to default handling, except swallowed
// characters.
class Recorder : public ui::Window {
 public:
  std::vector<UINT> seen;
  // Filled during WM_NCCREATE to prove the object already knows its handle on the first message.
  HWND hwndAtNcCreate = nullptr;
  HWND finalHwnd = nullptr;
  UINT swallow = 0;        // WM_CHAR of this character is kept from the control
  int commands = 0;        // WM_COMMAND received
  int timerTicks = 0;
  bool quitAfterTicks = false;

 protected:
  // Runs for every message routed to this object, whether the window was created by it or
  // subclassed.
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    seen.push_back(msg);
    if (msg == WM_NCCREATE) hwndAtNcCreate = hwnd();
    // Returns without default handling, so a subclassed control never receives the character.
    if (msg == WM_CHAR && swallow && wp == swallow) return 0;
    if (msg == WM_COMMAND) ++commands;
    // Only timer id 1 is counted; it is killed on the third tick, so the count stays at 3.
    if (msg == WM_TIMER && wp == 1 && ++timerTicks == 3) {
      KillTimer(1);
      if (quitAfterTicks) PostQuitMessage(0);
    }
    return DefaultProc(msg, wp, lp);
  }
  // Records the handle the window had when its last message arrived, since hwnd() is cleared by
  // then.
  void OnFinalMessage(HWND h) override { finalHwnd = h; }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::Window::RegisterClass(kClass, CS_HREDRAW | CS_VREDRAW, nullptr, nullptr,
                                          reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)));
    // Counts the thunks alive before the test, so TearDown can demand that every thunk the test
    // made is released.
    thunks_ = ui::detail::LiveThunks();
  }
  void TearDown() override { EXPECT_EQ(ui::detail::LiveThunks(), thunks_) << "a thunk was leaked"; }
  int thunks_ = 0;
};

TEST_F(WindowTest, OwnClassRoutesFromTheFirstMessageAndReleasesOnDestroy) {
  Recorder w;
  // Created by the object, so messages route to it from WM_NCCREATE on.
  ASSERT_TRUE(w.Create(kClass, "routed", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100));
  HWND h = w.hwnd();
  EXPECT_EQ(w.hwndAtNcCreate, h);
  EXPECT_TRUE(Has(w.seen, WM_NCCREATE));
  EXPECT_TRUE(Has(w.seen, WM_CREATE));
  EXPECT_EQ(ui::Window::FromHandle(h), &w);
  EXPECT_TRUE(ui::Window::RegisterClass(kClass));  // registering again is fine
  // Fails because the object already holds a window.
  EXPECT_FALSE(w.Create(kClass, "twice", WS_OVERLAPPEDWINDOW, 0, 0, 0, 10, 10));

  EXPECT_TRUE(w.Destroy());
  EXPECT_TRUE(Has(w.seen, WM_DESTROY));
  EXPECT_TRUE(Has(w.seen, WM_NCDESTROY));
  EXPECT_EQ(w.finalHwnd, h);
  // After Destroy the object forgets the handle, and the handle no longer maps back to the object.
  EXPECT_EQ(w.hwnd(), nullptr);
  EXPECT_EQ(ui::Window::FromHandle(h), nullptr);
  // The object can make a new window.
  ASSERT_TRUE(w.Create(kClass, "again", WS_OVERLAPPEDWINDOW, 0, 0, 0, 50, 50));
  EXPECT_TRUE(w.Destroy());

  // A window of the class made without an object (whatever its creation parameter) gets default handling.
  HWND plain = CreateWindowExA(0, kClass, "plain", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, &w);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(ui::Window::FromHandle(plain), nullptr);
  EXPECT_EQ(gui_driver::GetText(plain), "plain");
  EXPECT_EQ(w.hwnd(), nullptr);
  DestroyWindow(plain);
}

TEST_F(WindowTest, DestructorDestroysOwnedWindowButNotAttachedOne) {
  HWND owned;
  {
    // Made by Create, so the object owns the window and its destructor destroys it.
    Recorder w;
    ASSERT_TRUE(w.Create(kClass, "owned", WS_POPUP, 0, 0, 0, 50, 50));
    owned = w.hwnd();
  }
  EXPECT_FALSE(IsWindow(owned));

  HWND plain = CreateWindowExA(0, "STATIC", "plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  {
    ui::Window w;
    // Attached rather than created, so the object's destructor leaves the window alive.
    ASSERT_TRUE(w.Attach(plain));
    char text[8];
    EXPECT_EQ(w.GetText(text, sizeof text), 5);
    EXPECT_STREQ(text, "plain");
    // With a 3-byte buffer only "pl" fits before the terminator, and the return counts the
    // characters copied.
    EXPECT_EQ(w.GetText(text, 3), 2);  // cut and terminated
    EXPECT_STREQ(text, "pl");
  }
  EXPECT_TRUE(IsWindow(plain));
  DestroyWindow(plain);
}

TEST_F(WindowTest, SubclassedControlGetsMessagesAndForwardsTheRest) {
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  auto original = GetWindowLongPtrA(edit, GWLP_WNDPROC);
  Recorder r;
  r.swallow = 'x';
  // Puts the object's procedure in front of the edit control's own, which is checked again after
  // Unsubclass.
  ASSERT_TRUE(r.Subclass(edit));
  EXPECT_EQ(ui::Window::FromHandle(edit), &r);

  EXPECT_TRUE(r.SetText("abc"));
  EXPECT_TRUE(Has(r.seen, WM_SETTEXT));
  EXPECT_EQ(gui_driver::GetText(edit), "abc");  // reached the edit control itself
  // Caret to the end, so the typed characters are appended after "abc".
  SendMessageA(edit, EM_SETSEL, 3, 3);
  gui_driver::TypeText(edit, "dxe");
  // Dispatches the typed characters waiting in this thread's queue before the text is read.
  ui::MessageLoop().PumpPending();
  EXPECT_EQ(gui_driver::GetText(edit), "abcde");  // 'x' kept from the control

  r.seen.clear();
  // Restores the original procedure; after this the recorder sees nothing and holds no handle.
  EXPECT_TRUE(r.Unsubclass());
  EXPECT_EQ(GetWindowLongPtrA(edit, GWLP_WNDPROC), original);
  SetWindowTextA(edit, "after");
  EXPECT_TRUE(r.seen.empty());
  EXPECT_EQ(r.hwnd(), nullptr);

  ASSERT_TRUE(r.Subclass(edit));
  // Detach also restores the original procedure and returns the handle; a second Detach has
  // nothing to return.
  EXPECT_EQ(r.Detach(), edit);
  EXPECT_EQ(GetWindowLongPtrA(edit, GWLP_WNDPROC), original);
  EXPECT_EQ(r.Detach(), nullptr);
  DestroyWindow(edit);
}

TEST_F(WindowTest, StackedSubclassesKeepTheChainAndOutliveTheirObjects) {
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  auto* lower = new Recorder;
  Recorder upper;
  ASSERT_TRUE(lower->Subclass(edit));
  // Subclassed last, so upper's procedure runs first and hands each message down to lower and then
  // the control.
  ASSERT_TRUE(upper.Subclass(edit));
  EXPECT_FALSE(lower->Unsubclass());  // would cut `upper` off the chain
  SetWindowTextA(edit, "one");
  EXPECT_TRUE(Has(lower->seen, WM_SETTEXT));
  EXPECT_TRUE(Has(upper.seen, WM_SETTEXT));

  // The lower object goes away while the window lives on: its thunk keeps forwarding.
  delete lower;
  // Lower has been deleted, but the chain still passes through it, so the text still reaches the
  // control.
  SetWindowTextA(edit, "two");
  EXPECT_EQ(gui_driver::GetText(edit), "two");

  upper.seen.clear();
  DestroyWindow(edit);
  // Destruction reaches the outer subclass, which clears its handle and gets OnFinalMessage.
  EXPECT_TRUE(Has(upper.seen, WM_NCDESTROY));
  EXPECT_EQ(upper.finalHwnd, edit);
  EXPECT_EQ(upper.hwnd(), nullptr);
}

TEST_F(WindowTest, SystemClassControlIsCreatedSubclassedAndOwned) {
  Recorder parent;
  ASSERT_TRUE(parent.Create(kClass, "parent", WS_OVERLAPPEDWINDOW, 0, 0, 0, 200, 100));
  Recorder button;
  // A system class is created and subclassed at once, so the recorder sees the button's own mouse
  // messages.
  ASSERT_TRUE(button.Create("BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 10, 10, 80, 24,
                            parent.hwnd(), 42));
  EXPECT_EQ(GetDlgCtrlID(button.hwnd()), 42);
  EXPECT_EQ(parent.Item(42), button.hwnd());
  // The button reports the click to its parent as WM_COMMAND, counted once by the parent recorder.
  EXPECT_TRUE(gui_driver::Click(button.hwnd()));
  EXPECT_TRUE(Has(button.seen, WM_LBUTTONUP));
  EXPECT_EQ(parent.commands, 1);
  HWND b = button.hwnd();
  EXPECT_TRUE(button.Destroy());
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(button.finalHwnd, b);
}

TEST_F(WindowTest, WindowTimerTicksUntilKilled) {
  Recorder w;
  w.quitAfterTicks = true;
  ASSERT_TRUE(w.Create(kClass, "timer", WS_POPUP, 0, 0, 0, 10, 10));
  // The recorder kills the timer and posts quit on the third tick, so Run returns that 0.
  ASSERT_TRUE(w.SetTimer(1, 10));
  ui::MessageLoop loop;
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(w.timerTicks, 3);
}

class KeyCatcher : public Recorder {
 public:
  int keys = 0;
  // Claims only F2 key-down messages; everything else goes on to the next window up or to
  // dispatch.
  bool PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_F2) return false;
    ++keys;
    return true;
  }
};

TEST_F(WindowTest, PreTranslateMessageWalksFromTheTargetUpToItsTopLevelWindow) {
  KeyCatcher top;
  ASSERT_TRUE(top.Create(kClass, "top", WS_OVERLAPPEDWINDOW, 0, 0, 0, 200, 100));
  Recorder child;
  ASSERT_TRUE(child.Create("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, 20, top.hwnd(), 7));
  child.seen.clear();
  // Key-up is not claimed, so the child still receives it, while the key-down stops at the
  // top-level window.
  gui_driver::PressKey(child.hwnd(), VK_F2);  // down and up
  ui::MessageLoop().PumpPending();
  // The child does not claim the key, so the walk went up to its top-level parent, which did.
  EXPECT_EQ(top.keys, 1);
  EXPECT_FALSE(Has(child.seen, WM_KEYDOWN));  // handled before dispatch
  EXPECT_TRUE(Has(child.seen, WM_KEYUP));
}

}  // namespace
