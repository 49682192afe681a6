// The harness itself: a real top-level window under Wine on the virtual display, found by its class,
// painted, and captured to a picture a person can open.
#include <windows.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH brush = CreateSolidBrush(RGB(0, 90, 160));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, "Harness window", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(Harness, RealWindowIsShownAndCaptured) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "HarnessTestWindow";
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND hwnd = CreateWindowA("HarnessTestWindow", "Harness", WS_OVERLAPPEDWINDOW, 100, 100, 400, 200, nullptr,
                            nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  testing_support::PumpMessages(200);

  EXPECT_EQ(FindWindowA("HarnessTestWindow", nullptr), hwnd);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 400);

  // The painted colour is on the screen Wine draws to.
  HDC screen = GetDC(nullptr);
  POINT pt{150, 100};
  ClientToScreen(hwnd, &pt);
  COLORREF c = GetPixel(screen, pt.x, pt.y);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(c, RGB(0, 90, 160));

  std::string shot = testing_support::SaveScreenshot("harness_window");
  EXPECT_FALSE(shot.empty());
  DestroyWindow(hwnd);
}

}  // namespace
