// Drawing helpers checked pixel by pixel on memory DCs with 32-bit DIB sections.
#include "ui/gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

namespace {

// kTrans is the colour treated as transparent throughout, and the bitmap resources use it in their
// corners; kGround is unlike every source colour, so an unpainted pixel is easy to spot.
const COLORREF kTrans = RGB(0xC6, 0xC3, 0xC6);
const COLORREF kGround = RGB(0, 160, 0);

// A 32-bit DIB section selected into its own memory DC.
class Canvas {
 public:
  // A negative biHeight makes a top-down DIB, so row 0 is the top row, matching GetPixel's y. The
  // fill runs after the select, so the whole surface starts in fill.
  Canvas(int w, int h, COLORREF fill) : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp_.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    old_ = SelectObject(dc_.get(), bmp_.get());
    ui::FillSolid(dc_.get(), RECT{0, 0, w, h}, fill);
  }
  // Puts the original bitmap back before the members are destroyed, so bmp_ is no longer selected
  // when it is deleted.
  ~Canvas() { SelectObject(dc_.get(), old_); }
  HDC dc() const { return dc_.get(); }
  COLORREF at(int x, int y) const { return GetPixel(dc_.get(), x, y); }
  // Hands the bitmap over (deselected) for use as a source.
  HBITMAP TakeBitmap() {
    SelectObject(dc_.get(), old_);
    old_ = nullptr;
    return bmp_.release();
  }

 private:
  ui::ScopedMemoryDC dc_;
  ui::ScopedBitmap bmp_;
  HGDIOBJ old_ = nullptr;
};

// Per-channel tolerance for stretched or blended pixels.
bool Near(COLORREF a, COLORREF b, int tol) {
  return abs(GetRValue(a) - GetRValue(b)) <= tol && abs(GetGValue(a) - GetGValue(b)) <= tol &&
         abs(GetBValue(a) - GetBValue(b)) <= tol;
}

// Six hex digits of the 0x00BBGGRR value, so failures print readably; RGB(255, 0, 0) gives
// "0000ff".
std::string Hex(COLORREF c) {
  char buf[16];
  snprintf(buf, sizeof buf, "%06lx", static_cast<unsigned long>(c));
  return buf;
}

// 4 x 3 source: transparent colour in a diagonal and the corners, other pixels in distinct colours.
const COLORREF kSource[3][4] = {
    {kTrans, RGB(200, 0, 0), RGB(0, 0, 200), kTrans},
    {RGB(10, 20, 30), kTrans, RGB(250, 250, 0), RGB(0, 0, 0)},
    {kTrans, RGB(255, 255, 255), kTrans, RGB(90, 60, 30)},
};

// The canvas starts filled with kTrans, each pixel is then set from kSource, and the bitmap is
// handed out deselected.
HBITMAP MakeSource() {
  Canvas c(4, 3, kTrans);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(c.dc(), x, y, kSource[y][x]);
  return c.TakeBitmap();
}

struct TransRow {
  const char* name;
  ui::TransparentMethod method;
  int scale;
};

// Each method draws the 4 x 3 source scaled by s at (3, 2), and all 400 pixels are checked. A
// destination pixel maps to source ((x - left) / s, (y - top) / s): with s = 2, pixel (6, 5) maps
// to (1, 1), which is kTrans, so it must keep kGround.
TEST(Gdi, TransparentBitmapLeavesTheTransparentColourUnpainted) {
  const TransRow rows[] = {
      {"auto", ui::TransparentMethod::Auto, 1},         {"auto x2", ui::TransparentMethod::Auto, 2},
      {"TransparentBlt", ui::TransparentMethod::TransparentBlt, 1},
      {"TransparentBlt x3", ui::TransparentMethod::TransparentBlt, 3},
      {"MaskBlt", ui::TransparentMethod::MaskBlt, 1},   {"MaskBlt x2", ui::TransparentMethod::MaskBlt, 2},
      {"manual", ui::TransparentMethod::Manual, 1},     {"manual x2", ui::TransparentMethod::Manual, 2},
  };
  ui::ScopedBitmap src(MakeSource());
  ASSERT_TRUE(src);
  for (const TransRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows for TransparentBlt are skipped where that call is not available.
    if (row.method == ui::TransparentMethod::TransparentBlt && !ui::HaveTransparentBlt()) continue;
    Canvas dst(20, 20, kGround);
    const int s = row.scale;
    RECT to{3, 2, 3 + 4 * s, 2 + 3 * s};
    ASSERT_TRUE(ui::DrawTransparentBitmap(dst.dc(), to, src.get(), nullptr, kTrans, row.method));
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        COLORREF want = kGround;
        if (x >= to.left && x < to.right && y >= to.top && y < to.bottom) {
          COLORREF s0 = kSource[(y - to.top) / s][(x - to.left) / s];
          if (s0 != kTrans) want = s0;
        }
        ASSERT_EQ(Hex(dst.at(x, y)), Hex(want)) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(Gdi, TransparentBitmapOfAPartAndBadArguments) {
  ui::ScopedBitmap src(MakeSource());
  Canvas dst(10, 10, kGround);
  RECT part{1, 1, 3, 2};  // (1,1) transparent, (2,1) yellow
  // Only the two-pixel source part is drawn, one to one, at the origin.
  ASSERT_TRUE(ui::DrawTransparentBitmap(dst.dc(), RECT{0, 0, 2, 1}, src.get(), &part, kTrans));
  EXPECT_EQ(Hex(dst.at(0, 0)), Hex(kGround));
  EXPECT_EQ(Hex(dst.at(1, 0)), Hex(RGB(250, 250, 0)));
  // Zero width, a null bitmap and a null DC each make the call return false.
  EXPECT_FALSE(ui::DrawTransparentBitmap(dst.dc(), RECT{0, 0, 0, 5}, src.get(), nullptr, kTrans));
  EXPECT_FALSE(ui::DrawTransparentBitmap(dst.dc(), RECT{0, 0, 5, 5}, nullptr, nullptr, kTrans));
  EXPECT_FALSE(ui::DrawTransparentBitmap(nullptr, RECT{0, 0, 5, 5}, src.get(), nullptr, kTrans));
}

// DrawBitmap copies opaquely, so kTrans pixels land as they are. The second draw stretches 4 x 3
// to 8 x 6 at y 4; pixel (7, 9) maps to source (3, 2), with tolerance for the stretch.
TEST(Gdi, DrawBitmapCopiesAndStretches) {
  ui::ScopedBitmap src(MakeSource());
  Canvas dst(12, 12, kGround);
  ASSERT_TRUE(ui::DrawBitmap(dst.dc(), RECT{0, 0, 4, 3}, src.get()));
  EXPECT_EQ(Hex(dst.at(0, 0)), Hex(kTrans));  // no transparency here
  EXPECT_EQ(Hex(dst.at(1, 0)), Hex(RGB(200, 0, 0)));
  ASSERT_TRUE(ui::DrawBitmap(dst.dc(), RECT{0, 4, 8, 10}, src.get()));
  EXPECT_TRUE(Near(dst.at(7, 9), RGB(90, 60, 30), 40)) << Hex(dst.at(7, 9));
  EXPECT_EQ(Hex(dst.at(9, 9)), Hex(kGround));
}

// Default direction is horizontal; the width of 101 puts x = 50 at the midpoint, about halfway
// between red and blue, and red must never rise from left to right.
TEST(Gdi, GradientRunsFromStartToEndColour) {
  ASSERT_TRUE(ui::HaveGradientFill());
  Canvas c(101, 101, kGround);
  ASSERT_TRUE(ui::GradientFillRect(c.dc(), RECT{0, 0, 101, 4}, RGB(255, 0, 0), RGB(0, 0, 255)));
  EXPECT_TRUE(Near(c.at(0, 1), RGB(255, 0, 0), 4)) << Hex(c.at(0, 1));
  EXPECT_TRUE(Near(c.at(50, 1), RGB(128, 0, 128), 6)) << Hex(c.at(50, 1));
  EXPECT_TRUE(Near(c.at(100, 1), RGB(0, 0, 255), 6)) << Hex(c.at(100, 1));
  for (int x = 1; x < 101; ++x) ASSERT_LE(GetRValue(c.at(x, 2)), GetRValue(c.at(x - 1, 2))) << x;
  EXPECT_EQ(Hex(c.at(50, 4)), Hex(kGround));  // nothing below the rectangle

  // The trailing true selects a vertical gradient, running from top black to bottom white.
  ASSERT_TRUE(ui::GradientFillRect(c.dc(), RECT{0, 10, 4, 101}, RGB(0, 0, 0), RGB(255, 255, 255), true));
  EXPECT_TRUE(Near(c.at(2, 10), RGB(0, 0, 0), 4));
  EXPECT_TRUE(Near(c.at(2, 100), RGB(255, 255, 255), 6));
  EXPECT_FALSE(ui::GradientFillRect(c.dc(), RECT{5, 5, 5, 9}, 0, 0));  // empty
}

// Right and bottom edges are exclusive: on a 0..20 rectangle the pen lies on pixels 0 and 19, and
// 20 is outside. The corners of the ellipse and the round rectangle stay background, while their
// top middle is pen.
TEST(Gdi, ShapesUsePenAndBrushColours) {
  const COLORREF pen = RGB(0, 0, 255), brush = RGB(255, 255, 0), bg = RGB(255, 255, 255);
  struct Row {
    ui::Shape shape;
    int x, y;
    COLORREF want;
  } rows[] = {
      {ui::Shape::Rectangle, 10, 10, brush}, {ui::Shape::Rectangle, 0, 0, pen},  {ui::Shape::Rectangle, 19, 19, pen},
      {ui::Shape::Rectangle, 20, 20, bg},    {ui::Shape::Ellipse, 10, 10, brush}, {ui::Shape::Ellipse, 0, 0, bg},
      {ui::Shape::Ellipse, 10, 0, pen},      {ui::Shape::RoundRect, 0, 0, bg},    {ui::Shape::RoundRect, 10, 0, pen},
      {ui::Shape::RoundRect, 10, 10, brush},
  };
  ui::ShapeStyle style;
  style.pen = pen;
  style.fill = true;
  style.brush = brush;
  for (const Row& r : rows) {
    Canvas c(30, 30, bg);
    ASSERT_TRUE(ui::DrawShape(c.dc(), r.shape, RECT{0, 0, 20, 20}, style));
    EXPECT_EQ(Hex(c.at(r.x, r.y)), Hex(r.want)) << static_cast<int>(r.shape) << " at " << r.x << "," << r.y;
  }
  // Outline only: the inside keeps the background.
  style.fill = false;
  Canvas c(30, 30, bg);
  ASSERT_TRUE(ui::DrawShape(c.dc(), ui::Shape::Rectangle, RECT{0, 0, 20, 20}, style));
  EXPECT_EQ(Hex(c.at(10, 10)), Hex(bg));
  EXPECT_EQ(Hex(c.at(0, 10)), Hex(pen));
}

// With the default width the outline covers x 2..11 and y 2..9; (12, 10) is outside. FillSolid is
// exclusive too, so (8, 6) stays white.
TEST(Gdi, OutlineAndFill) {
  Canvas c(20, 20, RGB(255, 255, 255));
  ui::OutlineRect(c.dc(), RECT{2, 2, 12, 10}, RGB(255, 0, 0));
  for (auto [x, y] : {std::pair<int, int>{2, 2}, {2, 9}, {11, 9}, {11, 2}, {6, 2}, {2, 5}, {6, 9}, {11, 5}})
    EXPECT_EQ(Hex(c.at(x, y)), Hex(RGB(255, 0, 0))) << x << "," << y;
  EXPECT_EQ(Hex(c.at(6, 5)), Hex(RGB(255, 255, 255)));
  EXPECT_EQ(Hex(c.at(12, 10)), Hex(RGB(255, 255, 255)));
  ui::FillSolid(c.dc(), RECT{5, 5, 8, 7}, RGB(1, 2, 3));
  EXPECT_EQ(Hex(c.at(5, 5)), Hex(RGB(1, 2, 3)));
  EXPECT_EQ(Hex(c.at(7, 6)), Hex(RGB(1, 2, 3)));
  EXPECT_EQ(Hex(c.at(8, 6)), Hex(RGB(255, 255, 255)));
}

// Two lines measure as wide as the wider one and twice as tall; a 60-pixel wrap limit must force
// at least three lines.
TEST(Gdi, TextMeasuresWidestLineAndWraps) {
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SIZE one = ui::MeasureText(font, "Hello");
  SIZE longer = ui::MeasureText(font, "World, wider");
  SIZE two = ui::MeasureText(font, "Hello\nWorld, wider");
  ASSERT_GT(one.cx, 0);
  EXPECT_EQ(two.cx, longer.cx);
  EXPECT_EQ(two.cy, 2 * one.cy);
  SIZE wrapped = ui::MeasureText(font, "many short words that cannot fit on one narrow line", 60);
  EXPECT_LE(wrapped.cx, 60);
  EXPECT_GE(wrapped.cy, 3 * one.cy);
  // An empty or null string measures as zero.
  SIZE none = ui::MeasureText(font, "");
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
  EXPECT_EQ(ui::MeasureText(font, nullptr).cx, 0);
  SIZE bold = ui::MeasureText(ui::Fonts().WithWeight(font, FW_BOLD), "Hello");
  EXPECT_GE(bold.cx, one.cx);
}

// The cache compares the face name only up to its terminator, so a change after it finds the same
// entry. Four entries result: a, its bold variant, and the two default GUI weights, which differ
// from each other; asking for the same bold variant again adds none.
TEST(Gdi, FontCacheSharesEqualFonts) {
  ui::FontCache cache;
  LOGFONTA lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lstrcpyA(lf.lfFaceName, "Tahoma");
  HFONT a = cache.Get(lf);
  ASSERT_NE(a, nullptr);
  LOGFONTA same = lf;
  same.lfFaceName[10] = 'x';  // after the terminator: does not count
  EXPECT_EQ(cache.Get(same), a);
  EXPECT_EQ(cache.size(), 1u);
  HFONT bold = cache.WithWeight(a, FW_BOLD);
  EXPECT_NE(bold, a);
  LOGFONTA back{};
  GetObjectA(bold, sizeof back, &back);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(cache.WithWeight(a, FW_BOLD), bold);
  EXPECT_NE(cache.DefaultGui(FW_NORMAL), cache.DefaultGui(FW_BOLD));
  EXPECT_EQ(cache.size(), 4u);
  EXPECT_EQ(cache.WithWeight(nullptr, FW_BOLD), nullptr);
  cache.Clear();
  EXPECT_EQ(cache.size(), 0u);
}

// A 2 x 2 24-bit bottom-up .bmp file.
std::string TinyBmp() {
  std::string px = {
      // bottom row: blue, white (+2 pad)
      '\xff', '\x00', '\x00', '\xff', '\xff', '\xff', 0, 0,
      // top row: red, green (+2 pad)
      '\x00', '\x00', '\xff', '\x00', '\xff', '\x00', 0, 0,
  };
  std::string h(54, '\0');
  auto put32 = [&](size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  h[0] = 'B';
  h[1] = 'M';
  put32(2, 54 + static_cast<unsigned>(px.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  h[26] = 1;
  h[28] = 24;
  put32(34, static_cast<unsigned>(px.size()));
  return h + px;
}

// The scope object deselects the bitmap before the temporary DC is deleted.
COLORREF PixelOf(HBITMAP bmp, int x, int y) {
  ui::ScopedMemoryDC dc(CreateCompatibleDC(nullptr));
  ui::SelectObjectScope sel(dc.get(), bmp);
  return GetPixel(dc.get(), x, y);
}

TEST(Gdi, BitmapsFromFilesAndResources) {
  testing_support::ScratchDir dir("uibmp");
  ASSERT_TRUE(testing_support::WriteFileBytes(dir.File("tiny.bmp"), TinyBmp()));
  ASSERT_TRUE(testing_support::WriteFileBytes(dir.File("junk.bmp"), "BM not a bitmap at all"));
  ui::ScopedBitmap file(ui::LoadBitmapFile(dir.File("tiny.bmp").c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(ui::BitmapSize(file.get()).cx, 2);
  EXPECT_EQ(ui::BitmapSize(file.get()).cy, 2);
  // Top-left red and (0, 1) blue show the bottom-up row order was honoured.
  EXPECT_EQ(Hex(PixelOf(file.get(), 0, 0)), Hex(RGB(255, 0, 0)));
  EXPECT_EQ(Hex(PixelOf(file.get(), 0, 1)), Hex(RGB(0, 0, 255)));
  EXPECT_EQ(ui::LoadBitmapFile(dir.File("missing.bmp").c_str()), nullptr);
  EXPECT_EQ(ui::LoadBitmapFile(dir.File("junk.bmp").c_str()), nullptr);
  EXPECT_EQ(ui::LoadBitmapFile(""), nullptr);

  HINSTANCE self = GetModuleHandleA(nullptr);
  // Looks a bitmap resource up by name in the given module.
  EXPECT_TRUE(ui::HasBitmapResource(self, "IDB_OFF_BUTTON"));
  EXPECT_TRUE(ui::HasBitmapResource(self, "idb_on_button"));  // resource names ignore case
  EXPECT_FALSE(ui::HasBitmapResource(self, "NO_SUCH_BITMAP"));
  ui::ScopedBitmap off(ui::LoadBitmapResource(nullptr, "IDB_OFF_BUTTON"));
  ASSERT_TRUE(off);
  EXPECT_EQ(ui::BitmapSize(off.get()).cx, 16);
  // The corner is the transparent key colour; the centre pixel is checked against a known colour.
  EXPECT_EQ(Hex(PixelOf(off.get(), 0, 0)), Hex(kTrans));
  EXPECT_EQ(Hex(PixelOf(off.get(), 8, 8)), Hex(RGB(0, 70, 160)));

  // A resource module without the bitmap: the program's own is taken; with neither: nothing.
  HINSTANCE other = GetModuleHandleA("kernel32.dll");
  // The module lacks the bitmap, so the program's own copy is loaded.
  ui::ScopedBitmap fallback(ui::LoadBitmapPreferring(other, "IDB_CLICKED_BUTTON"));
  EXPECT_TRUE(fallback);
  EXPECT_EQ(ui::LoadBitmapPreferring(other, "NO_SUCH_BITMAP"), nullptr);
  // Null module and null name yield null, and BitmapSize of a null handle is zero.
  EXPECT_EQ(ui::LoadBitmapPreferring(nullptr, nullptr), nullptr);
  EXPECT_EQ(ui::BitmapSize(nullptr).cx, 0);
}

}  // namespace
