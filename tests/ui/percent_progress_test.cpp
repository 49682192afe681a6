// The percent progress bar paints itself: filled part in the bar colour, the rest in the background colour,
// the percentage centred in the colour that stands out on each part. Checked on what the control paints into
// a 32-bit memory bitmap (WM_PRINTCLIENT).
#include "ui/percent_progress.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "ui/gdi.h"

namespace {

class PercentProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    HWND control = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 200, 20, parent_,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(bar_.Take(control));
  }
  void TearDown() override {
    bar_.Unsubclass();
    DestroyWindow(parent_);
  }
  // The control's painting into a 200 x 20 bitmap; the colour at (x, y).
  COLORREF PixelAt(int x, int y) {
    HDC screen = GetDC(nullptr);
    ui::ScopedMemoryDC dc(CreateCompatibleDC(screen));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 200;
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    ui::ScopedBitmap bmp(CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    ui::SelectObjectScope sel(dc.get(), bmp.get());
    ui::FillSolid(dc.get(), RECT{0, 0, 200, 20}, RGB(1, 2, 3));
    SendMessageA(bar_.hwnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    return GetPixel(dc.get(), x, y);
  }
  // True when some pixel of the column range [x0, x1) has the colour.
  bool AnyPixel(int x0, int x1, COLORREF color) {
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < 20; ++y)
        if (PixelAt(x, y) == color) return true;
    return false;
  }
  HWND parent_ = nullptr;
  ui::PercentProgress bar_;
};

TEST_F(PercentProgressTest, ColoursComeFromTheSystem) {
  EXPECT_EQ(bar_.BarColor(), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(bar_.TextOnBackColor(), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(bar_.BackColor(), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(bar_.TextOnBarColor(), GetSysColor(COLOR_WINDOW));
}

TEST_F(PercentProgressTest, FilledPartRestAndText) {
  bar_.SetRange(0, 4);
  bar_.SetPosition(1);
  EXPECT_EQ(bar_.Position(), 1);
  EXPECT_EQ(bar_.Percent(), 25);
  // 25 % of 200 pixels: columns 0..49 bar colour, from 50 on background colour (away from the text).
  EXPECT_EQ(PixelAt(5, 2), bar_.BarColor());
  EXPECT_EQ(PixelAt(49, 2), bar_.BarColor());
  EXPECT_EQ(PixelAt(50, 2), bar_.BackColor());
  EXPECT_EQ(PixelAt(190, 17), bar_.BackColor());
  // "25%" is centred, on the background part: drawn in the highlight colour there.
  EXPECT_TRUE(AnyPixel(85, 115, bar_.TextOnBackColor()));
  // At 75 % the text lies on the filled part and is drawn in the window colour.
  bar_.Step(2);
  EXPECT_EQ(bar_.Percent(), 75);
  EXPECT_EQ(PixelAt(149, 2), bar_.BarColor());
  EXPECT_EQ(PixelAt(150, 2), bar_.BackColor());
  EXPECT_TRUE(AnyPixel(85, 115, bar_.TextOnBarColor()));
  // Back to 0 and beyond the range: the control keeps its range.
  bar_.Step(-5);
  EXPECT_EQ(bar_.Position(), 0);
  EXPECT_EQ(PixelAt(0, 2), bar_.BackColor());
  int lo = -1, hi = -1;
  bar_.Range(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 4);
}

}  // namespace
