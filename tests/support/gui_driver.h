// Test driver for windows under Wine: find windows and controls, click, hover, type, and read their
// state. Works on windows of this process (driven from another thread, or from the UI thread with
// pumping) and of another process (setup.exe started by the test).
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gui_driver {

// Waits until pred() is true, testing every 20 ms; pumps this thread's messages while waiting when pump is
// set (needed when the windows belong to this thread). False on timeout.
bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs = 10000, bool pump = false);

// A top-level window by class name and/or exact title (null: any), of processId (0: any process). Hidden
// windows count only when visibleOnly is false.
HWND FindTopWindow(const char* className, const char* title, DWORD processId = 0, bool visibleOnly = false);
HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs = 10000, DWORD processId = 0,
                   bool pump = false);
// A descendant (any depth) by control id, or by exact window text (and class name when given).
HWND FindChild(HWND parent, int id);
HWND FindChildByText(HWND parent, const char* text, const char* className = nullptr);
// The index-th visible push button of a dialog counted from the left (0 the leftmost), or null.
HWND ButtonFromLeft(HWND dialog, int index);
HWND WaitForChild(HWND parent, int id, DWORD timeoutMs = 10000, bool pump = false);
// Waits until the window no longer exists (or is hidden, when hiddenCounts is set).
bool WaitForClose(HWND hwnd, DWORD timeoutMs = 10000, bool pump = false, bool hiddenCounts = false);

// BM_CLICK, sent (returns when the click has been handled, or after 5 s) or posted (returns at once). A
// button whose handler opens a modal dialog does not return from a sent click: post that one.
bool Click(HWND button);
bool PostClick(HWND button);
// Mouse messages as a user makes them: the cursor is moved to the point (client coordinates; -1: the centre)
// and WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP are posted to the control.
bool MouseClick(HWND control, int x = -1, int y = -1);
// The cursor is moved onto the control and WM_MOUSEMOVE posted (hover tracking sees the real cursor).
bool Hover(HWND control, int x = -1, int y = -1);
// The cursor moves there and a left click goes through the system's input queue (SendInput), so it reaches
// whichever window is at that point on the screen.
bool InputClick(HWND control, int x = -1, int y = -1);
// WM_KEYDOWN / WM_KEYUP of a virtual key, posted to the control.
bool PressKey(HWND control, UINT vk);
// One WM_CHAR per character, posted.
bool TypeText(HWND control, const char* text);
// WM_SETTEXT.
bool SetText(HWND control, const char* text);

// State.
std::string GetText(HWND hwnd);
std::string ClassName(HWND hwnd);
int GetCheck(HWND button);  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
bool IsEnabled(HWND hwnd);
bool IsVisible(HWND hwnd);  // the window and all its parents are visible
RECT ScreenRect(HWND hwnd);
RECT RectInParent(HWND hwnd);  // window rectangle in its parent's client coordinates
// The text of a message box: its longest static text.
std::string BoxText(HWND box);

// Answers the next message boxes of this process that carry the title, from another thread: one button of
// buttons each, in turn (waiting up to 15 s for each box), keeping each box's text; with shot set, a
// screenshot of the first box is saved under that name. Start it before what shows the boxes, join after.
struct BoxAnswerer {
  std::string title;
  std::vector<int> buttons;
  std::string shot;
  std::vector<std::string> texts;
  std::atomic<int> answered{0};
  std::thread Start();
  std::string Text() const { return texts.empty() ? "" : texts[0]; }
};

// One line per window of the tree below root (id, class, text, visible/enabled, rectangle): for failure
// messages.
std::string Describe(HWND root);

}  // namespace gui_driver
