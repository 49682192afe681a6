// GDI helpers for pages and controls: owners for GDI objects and device contexts, bitmap loading, text
// measuring, a font cache, transparent bitmap drawing, gradient fill and simple shapes. The msimg32
// functions (TransparentBlt, GradientFill) are bound at run time; each has a fallback. UI-thread only.
#pragma once
#include <windows.h>

#include <vector>

#include "base/scoped_handle.h"

namespace ui {

// ---- Owners ----

template <class H>
struct GdiTraits {
  using Handle = H;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { DeleteObject(h); }
};
struct MemoryDCTraits {  // CreateCompatibleDC / CreateDC
  using Handle = HDC;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { DeleteDC(h); }
};
struct IconTraits {  // icons and cursors made at run time (not the shared ones from LoadIcon/LoadCursor)
  using Handle = HICON;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { DestroyIcon(h); }
};

using ScopedBitmap = base::ScopedObject<GdiTraits<HBITMAP>>;
using ScopedBrush = base::ScopedObject<GdiTraits<HBRUSH>>;
using ScopedPen = base::ScopedObject<GdiTraits<HPEN>>;
using ScopedFont = base::ScopedObject<GdiTraits<HFONT>>;
using ScopedRegion = base::ScopedObject<GdiTraits<HRGN>>;
using ScopedMemoryDC = base::ScopedObject<MemoryDCTraits>;
using ScopedIcon = base::ScopedObject<IconTraits>;

// GetDC/ReleaseDC of a window (null: the screen).
class WindowDC {
 public:
  explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint/EndPaint for WM_PAINT.
class PaintDC {
 public:
  explicit PaintDC(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &ps_); }
  ~PaintDC() { EndPaint(hwnd_, &ps_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return dc_; }
  const PAINTSTRUCT& ps() const { return ps_; }

 private:
  HWND hwnd_;
  HDC dc_;
  PAINTSTRUCT ps_;
};

// Selects an object into a DC and puts the previous one back at the end of the scope (before the object's
// own owner deletes it: declare the owner first).
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~SelectObjectScope() {
    if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// ---- Bitmaps ----

// A bitmap resource of module (null: the program) by name or MAKEINTRESOURCE id, as a DIB section so that
// its colours stay exact. Null when missing.
HBITMAP LoadBitmapResource(HINSTANCE module, const char* name);
// A .bmp file. Null when missing or unreadable.
HBITMAP LoadBitmapFile(const char* path);
// True when module holds a bitmap resource of that name.
bool HasBitmapResource(HINSTANCE module, const char* name);
// From `preferred` (the resource module) when it holds the bitmap, else from `fallback` (null: the
// program's own resources). Either module may be null.
HBITMAP LoadBitmapPreferring(HINSTANCE preferred, const char* name, HINSTANCE fallback = nullptr);
// Width and height of a bitmap ({0, 0} for none).
SIZE BitmapSize(HBITMAP bitmap);

// ---- Text ----

// Size of text drawn in font (null: the DC's current font) with DrawTextA. wrapWidth > 0 wraps words within
// that width; otherwise lines break only at line breaks and the width is that of the widest line. format
// adds DrawText flags (DT_NOPREFIX, ...). Empty or null text: {0, 0}.
SIZE MeasureText(HDC dc, HFONT font, const char* text, int wrapWidth = 0, UINT format = 0);
// The same on a screen-compatible DC.
SIZE MeasureText(HFONT font, const char* text, int wrapWidth = 0, UINT format = 0);

// ---- Fonts ----

// Fonts created once and kept until Clear or destruction; identical LOGFONTs share one HFONT.
class FontCache {
 public:
  FontCache() = default;
  ~FontCache() { Clear(); }
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Null only when the system cannot create the font.
  HFONT Get(const LOGFONTA& lf);
  // The default GUI font with the given weight (400 normal, 700 bold).
  HFONT DefaultGui(LONG weight = FW_NORMAL);
  // The font's LOGFONT with another weight.
  HFONT WithWeight(HFONT base, LONG weight);
  size_t size() const { return fonts_.size(); }
  void Clear();

 private:
  struct Entry {
    LOGFONTA lf;
    HFONT font;
  };
  std::vector<Entry> fonts_;
};
// The program's font cache.
FontCache& Fonts();

// ---- Drawing ----

enum class TransparentMethod {
  Auto,            // TransparentBlt when msimg32 has it, else the mask method
  TransparentBlt,  // msimg32 only (false when unavailable)
  MaskBlt,         // monochrome mask and MaskBlt (unstretched), composed by hand where MaskBlt fails
  Manual,          // mask composed by hand: SRCAND, DSna, SRCPAINT
};
// Draws the bitmap (or its src part; null: all) into dst, stretched to dst's size, leaving the pixels of
// colour `transparent` unpainted. False when nothing could be drawn.
bool DrawTransparentBitmap(HDC dc, const RECT& dst, HBITMAP bitmap, const RECT* src, COLORREF transparent,
                           TransparentMethod method = TransparentMethod::Auto);
// Draws the bitmap (or its src part) stretched to dst with halftone stretching (SRCCOPY).
bool DrawBitmap(HDC dc, const RECT& dst, HBITMAP bitmap, const RECT* src = nullptr);

// Gradient from `from` to `to`, left to right (vertical: top to bottom), through msimg32's GradientFill.
// False, with nothing drawn, when the function is missing or fails.
bool GradientFillRect(HDC dc, const RECT& rc, COLORREF from, COLORREF to, bool vertical = false);
// True when msimg32 provides TransparentBlt / GradientFill here.
bool HaveTransparentBlt();
bool HaveGradientFill();

// Fills rc with a solid colour.
void FillSolid(HDC dc, const RECT& rc, COLORREF color);
// Outlines rc with a solid pen of the width and colour: left edge down, bottom edge right, right edge up,
// top edge left. The pen is centred on the rectangle's edge lines (left, top, right - 1, bottom - 1).
void OutlineRect(HDC dc, const RECT& rc, COLORREF color, int width = 1);

enum class Shape { Rectangle, RoundRect, Ellipse };
struct ShapeStyle {
  COLORREF pen = RGB(0, 0, 0);
  int penWidth = 1;      // 0: no outline
  bool fill = false;
  COLORREF brush = RGB(255, 255, 255);
  int cornerWidth = 8;   // RoundRect only
  int cornerHeight = 8;
};
// Draws a shape inside rc with the style's pen and brush. False on a GDI failure.
bool DrawShape(HDC dc, Shape shape, const RECT& rc, const ShapeStyle& style);

}  // namespace ui
