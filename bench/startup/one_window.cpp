// The yardstick of the first-page figure: a program that shows one window, found by the start-up benchmark
// exactly as it finds setup's first page (a visible top-level window with a visible dialog child). It
// registers a class, creates the window and a child dialog from a template in memory, shows them and runs
// its message loop until it is ended.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A child dialog template with no controls: style, extended style, count, position and size, then empty
// menu, class and title.
struct PageTemplate {
  DLGTEMPLATE header;
  WORD menu, windowClass, title;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "StartupOneWindow";
  if (!RegisterClassA(&wc)) return 1;
  HWND top = CreateWindowExA(0, wc.lpszClassName, "One window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             640, 480, nullptr, nullptr, instance, nullptr);
  if (!top) return 1;
  PageTemplate page = {};
  page.header.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
  page.header.cx = 300;
  page.header.cy = 200;
  if (!CreateDialogIndirectA(instance, &page.header, top, PageProc)) return 1;
  ShowWindow(top, SW_SHOW);
  UpdateWindow(top);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
