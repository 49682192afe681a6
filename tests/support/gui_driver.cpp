/*
 * Drives Win32 windows for tests by finding windows and controls, sending or posting them input,
 * and reading their state back. Searches go through EnumWindows or EnumChildWindows callbacks that
 * fill a small search struct and stop at the first match. Waits poll a predicate every 20 ms and
 * can pump this thread's messages, so windows owned by the calling thread keep working while it
 * waits. Every sent message carries a timeout so a hung window cannot stall the test. BoxAnswerer
 * combines these on a worker thread to answer a sequence of message boxes.
 */
#include "gui_driver.h"

#include <algorithm>
#include <vector>

#include <cstdio>
#include <cstring>

#include "test_support.h"

namespace gui_driver {
namespace {

// Bound for every SendMessageTimeoutA here; a window that does not answer within it makes the call
// report failure instead of blocking.
constexpr UINT kSendTimeoutMs = 5000;

// Drains this thread's queue without waiting. WM_QUIT is posted again so an outer message loop
// still sees it. Dialog messages go through IsDialogMessageA of the top-level ancestor, so Tab and
// Enter behave as in the dialog's own loop.
void PumpOnce() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!IsDialogMessageA(GetAncestor(msg.hwnd, GA_ROOT), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// Filters for TopProc; a null string or zero pid means that criterion is not checked, and found
// stays null when nothing matches.
struct TopSearch {
  const char* cls;
  const char* title;
  DWORD pid;
  bool visibleOnly;
  HWND found;
};

// Checks cheap filters first (visibility, process) before the class and text queries; returning
// FALSE stops EnumWindows at the first match in its order.
BOOL CALLBACK TopProc(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<TopSearch*>(lp);
  if (s->visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
  if (s->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid) return TRUE;
  }
  if (s->cls && ClassName(hwnd) != s->cls) return TRUE;
  if (s->title && GetText(hwnd) != s->title) return TRUE;
  s->found = hwnd;
  return FALSE;
}

struct ChildSearch {
  int id;
  const char* text;
  const char* cls;
  HWND found;
};

// With text set the control id is ignored and the class is an optional extra filter; without text
// only the control id decides.
BOOL CALLBACK ChildProc(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ChildSearch*>(lp);
  if (s->text) {
    if (GetText(hwnd) != s->text) return TRUE;
    if (s->cls && ClassName(hwnd) != s->cls) return TRUE;
  } else if (GetDlgCtrlID(hwnd) != s->id) {
    return TRUE;
  }
  s->found = hwnd;
  return FALSE;
}

// A negative coordinate means the centre of the client area: for a 200x100 client, (-1,-1) gives
// (100,50).
POINT ClientPoint(HWND hwnd, int x, int y) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return POINT{x < 0 ? rc.right / 2 : x, y < 0 ? rc.bottom / 2 : y};
}

bool MoveCursorTo(HWND hwnd, POINT client) {
  POINT screen = client;
  ClientToScreen(hwnd, &screen);
  return SetCursorPos(screen.x, screen.y) != 0;
}

// One line per window, indented two spaces per depth through "%*s", with text cut to 60
// characters; snprintf truncates anything past the 512-byte buffer.
void DescribeOne(HWND hwnd, int depth, std::string* out) {
  RECT r = RectInParent(hwnd);
  char line[512];
  snprintf(line, sizeof line, "%*s%p id=%d class=%s text=\"%s\" %s %s (%ld,%ld %ldx%ld)\n", depth * 2, "",
           static_cast<void*>(hwnd), GetDlgCtrlID(hwnd), ClassName(hwnd).c_str(), GetText(hwnd).substr(0, 60).c_str(),
           IsWindowVisible(hwnd) ? "visible" : "hidden", IsWindowEnabled(hwnd) ? "enabled" : "disabled", r.left,
           r.top, r.right - r.left, r.bottom - r.top);
  *out += line;
  // Walks direct children in z-order and recurses, so the output lists the whole tree depth-first.
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) DescribeOne(c, depth + 1, out);
}

}  // namespace

// The predicate is tested at least once, even with a zero timeout. The tick difference is
// unsigned, so it stays correct across a GetTickCount wrap.
bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs, bool pump) {
  const DWORD start = GetTickCount();
  for (;;) {
    // Pumping before the test lets messages the predicate depends on be handled first.
    if (pump) PumpOnce();
    if (pred()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    if (pump) {
      // Waits up to 20 ms but wakes early when input arrives for this thread.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    } else {
      Sleep(20);
    }
  }
}

HWND FindTopWindow(const char* className, const char* title, DWORD processId, bool visibleOnly) {
  TopSearch s{className, title, processId, visibleOnly, nullptr};
  EnumWindows(TopProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Only visible windows count here; returns null on timeout.
HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs, DWORD processId, bool pump) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopWindow(className, title, processId, true)) != nullptr; }, timeoutMs, pump);
  return found;
}

HWND FindChild(HWND parent, int id) {
  if (!parent) return nullptr;
  ChildSearch s{id, nullptr, nullptr, nullptr};
  EnumChildWindows(parent, ChildProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND FindChildByText(HWND parent, const char* text, const char* className) {
  if (!parent || !text) return nullptr;
  ChildSearch s{0, text, className, nullptr};
  EnumChildWindows(parent, ChildProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForChild(HWND parent, int id, DWORD timeoutMs, bool pump) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindChild(parent, id)) != nullptr; }, timeoutMs, pump);
  return found;
}

// A destroyed handle ends the wait; a hidden window ends it only when hiddenCounts is set.
bool WaitForClose(HWND hwnd, DWORD timeoutMs, bool pump, bool hiddenCounts) {
  return WaitUntil([&] { return !IsWindow(hwnd) || (hiddenCounts && !IsWindowVisible(hwnd)); }, timeoutMs, pump);
}

// True only when the button handled BM_CLICK before the timeout; a timeout or a dead handle gives
// false.
bool Click(HWND button) {
  DWORD_PTR result = 0;
  return IsWindow(button) &&
         SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &result) != 0;
}

bool PostClick(HWND button) { return IsWindow(button) && PostMessageA(button, BM_CLICK, 0, 0) != 0; }

// The cursor is moved so code that reads the real cursor position agrees with the messages, but a
// failed move does not change the result. The posts stop at the first failure.
bool MouseClick(HWND control, int x, int y) {
  if (!IsWindow(control)) return false;
  POINT p = ClientPoint(control, x, y);
  MoveCursorTo(control, p);
  LPARAM at = MAKELPARAM(p.x, p.y);
  return PostMessageA(control, WM_MOUSEMOVE, 0, at) && PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
         PostMessageA(control, WM_LBUTTONUP, 0, at);
}

bool Hover(HWND control, int x, int y) {
  if (!IsWindow(control)) return false;
  POINT p = ClientPoint(control, x, y);
  MoveCursorTo(control, p);
  return PostMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)) != 0;
}

// Unlike MouseClick, failing to move the cursor is fatal here, because SendInput clicks wherever
// the cursor is.
bool InputClick(HWND control, int x, int y) {
  if (!IsWindow(control)) return false;
  POINT p = ClientPoint(control, x, y);
  if (!MoveCursorTo(control, p)) return false;
  // No MOUSEEVENTF_MOVE and zero dx/dy, so both events act at the cursor position just set; true
  // only when both events were inserted.
  INPUT in[2] = {};
  in[0].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].type = INPUT_MOUSE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(2, in, sizeof(INPUT)) == 2;
}

// The lParam has repeat count 1 and the scan code in bits 16 to 23; key-up also sets bit 30
// (previously down) and bit 31 (released).
bool PressKey(HWND control, UINT vk) {
  if (!IsWindow(control)) return false;
  UINT scan = MapVirtualKeyA(vk, 0);
  return PostMessageA(control, WM_KEYDOWN, vk, 1 | (scan << 16)) &&
         PostMessageA(control, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

bool TypeText(HWND control, const char* text) {
  if (!IsWindow(control) || !text) return false;
  for (const char* c = text; *c; ++c) {
    // The cast keeps bytes above 0x7F from sign-extending into a huge wParam. On a failed post the
    // earlier characters have already been posted.
    if (!PostMessageA(control, WM_CHAR, static_cast<unsigned char>(*c), 1)) return false;
  }
  return true;
}

// A null text is sent as the empty string; success needs both a delivered message and a nonzero
// WM_SETTEXT result.
bool SetText(HWND control, const char* text) {
  DWORD_PTR result = 0;
  return IsWindow(control) && SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""),
                                                  SMTO_NORMAL, kSendTimeoutMs, &result) && result;
}

// Asks for the length, then fetches into a buffer one larger for the terminator. Any failure or
// dead window gives an empty string.
std::string GetText(HWND hwnd) {
  if (!IsWindow(hwnd)) return {};
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &len)) return {};
  std::string text(len + 1, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_NORMAL,
                           kSendTimeoutMs, &got))
    return {};
  // Trims to the first NUL, so the result holds only the characters actually copied, even when
  // fewer were copied than the reported length.
  text.resize(strlen(text.c_str()));
  return text;
}

std::string ClassName(HWND hwnd) {
  char name[256] = {};
  if (!GetClassNameA(hwnd, name, sizeof name)) return {};
  return name;
}

int GetCheck(HWND button) {
  DWORD_PTR state = 0;
  // -1 on failure, distinct from every BST_ value.
  if (!SendMessageTimeoutA(button, BM_GETCHECK, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &state)) return -1;
  return static_cast<int>(state);
}

bool IsEnabled(HWND hwnd) { return IsWindow(hwnd) && IsWindowEnabled(hwnd); }
bool IsVisible(HWND hwnd) { return IsWindow(hwnd) && IsWindowVisible(hwnd); }

RECT ScreenRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Only child windows are mapped into their parent's client coordinates; a top-level window keeps
// screen coordinates.
RECT RectInParent(HWND hwnd) {
  RECT r = ScreenRect(hwnd);
  HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
  // Treats the RECT as two POINTs: the top-left and bottom-right corners.
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Describe(HWND root) {
  std::string out;
  if (IsWindow(root)) DescribeOne(root, 0, &out);
  return out;
}

namespace {
// Collects every visible window of class "Button", whatever its style, at any depth.
BOOL CALLBACK CollectButton(HWND h, LPARAM lp) {
  if (ClassName(h) == "Button" && IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}
}  // namespace

// With buttons whose left edges are at 300, 100 and 200, index 0 returns the one at 100. An index
// out of range returns null.
HWND ButtonFromLeft(HWND dialog, int index) {
  std::vector<HWND> buttons;
  EnumChildWindows(dialog, CollectButton, reinterpret_cast<LPARAM>(&buttons));
  std::sort(buttons.begin(), buttons.end(),
            [](HWND a, HWND b) { return ScreenRect(a).left < ScreenRect(b).left; });
  return index >= 0 && index < static_cast<int>(buttons.size()) ? buttons[index] : nullptr;
}

namespace {
// Keeps the first of equally long texts, because it replaces only on a strictly longer one.
BOOL CALLBACK LongestStatic(HWND h, LPARAM lp) {
  std::string* best = reinterpret_cast<std::string*>(lp);
  if (ClassName(h) == "Static") {
    std::string t = GetText(h);
    if (t.size() > best->size()) *best = t;
  }
  return TRUE;
}
}  // namespace

std::string BoxText(HWND box) {
  std::string best;
  EnumChildWindows(box, &LongestStatic, reinterpret_cast<LPARAM>(&best));
  return best;
}

// The thread captures this, so the BoxAnswerer must stay alive until the thread is joined. The
// thread ends silently when a box does not appear or a click cannot be posted, and answered then
// tells how many boxes were handled.
std::thread BoxAnswerer::Start() {
  return std::thread([this] {
    for (int button : buttons) {
      // "#32770" is the dialog window class; only visible boxes of this process with the exact
      // title match.
      HWND box = WaitForWindow("#32770", title.c_str(), 15000, GetCurrentProcessId(), false);
      if (!box) return;
      WaitUntil([&] { return IsWindowVisible(box) != FALSE; }, 5000);
      Sleep(200);
      texts.push_back(BoxText(box));
      // The screenshot is taken only before the first answer, while that box is still on screen.
      if (!shot.empty() && answered == 0) testing_support::SaveScreenshot(shot);
      // Posted, not sent, so this thread never waits on the modal box's handler; a missing button
      // id makes FindChild return null and the post fail.
      if (!PostClick(FindChild(box, button))) return;
      ++answered;
      // Waiting for the box to go keeps the next iteration from finding this same box again.
      WaitForClose(box, 5000);
    }
  });
}

}  // namespace gui_driver
