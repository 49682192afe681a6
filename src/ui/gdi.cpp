/*
 * Implements the GDI helpers declared in ui/gdi.h. Msimg() loads msimg32 once, on first use, and
 * keeps its TransparentBlt and GradientFill addresses; a null address makes the callers fall back
 * or return false. DrawTransparentBitmap tries TransparentBlt, then DrawMasked, which stretches
 * the image into a copy and builds a monochrome mask from it. DrawMasked then tries MaskBlt and
 * otherwise combines the pieces by hand in an off-screen bitmap. FontCache keys each font by its
 * whole LOGFONT, and Fonts() holds one process-wide instance.
 */
#include "ui/gdi.h"

#include <cstring>

#include "core/bounded.h"

namespace ui {
namespace {

// msimg32's functions, bound once at first use; the module stays loaded for the process.
struct Msimg32 {
  using TransparentBltFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);
  using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
  TransparentBltFn transparentBlt = nullptr;
  GradientFillFn gradientFill = nullptr;
};

// The lambda runs once, on the first call; C++11 makes that initialisation thread-safe. When
// LoadLibraryA fails, both pointers stay null and HaveTransparentBlt/HaveGradientFill report
// false.
const Msimg32& Msimg() {
  static const Msimg32 fns = [] {
    Msimg32 m;
    if (HMODULE h = LoadLibraryA("msimg32.dll")) {
      m.transparentBlt = reinterpret_cast<Msimg32::TransparentBltFn>(
          reinterpret_cast<void (*)()>(GetProcAddress(h, "TransparentBlt")));
      m.gradientFill = reinterpret_cast<Msimg32::GradientFillFn>(
          reinterpret_cast<void (*)()>(GetProcAddress(h, "GradientFill")));
    }
    return m;
  }();
  return fns;
}

// Raster codes: kRopDestination leaves the destination unchanged and kRopDSna yields destination
// AND NOT source.
constexpr DWORD kRopDestination = 0x00AA0029;  // D: keep the destination
constexpr DWORD kRopDSna = 0x00220326;         // D and not S

// Rejects empty and inverted rectangles, e.g. a rect whose right is less than its left gives a
// negative width.
bool Positive(int w, int h) { return w > 0 && h > 0; }

// The mask method: a copy of the image at the destination size and a monochrome mask with 1 (white) where
// the copy has the transparent colour.
bool DrawMasked(HDC dc, const RECT& dst, HDC img, const RECT& s, COLORREF transparent, bool tryMaskBlt) {
  // Callers have already checked that both sizes are positive.
  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  ScopedMemoryDC copyDC(CreateCompatibleDC(dc));
  ScopedBitmap copyBmp(CreateCompatibleBitmap(dc, dw, dh));
  // One plane of one bit makes a monochrome bitmap, which the colour-to-mono blit at 222 needs.
  ScopedBitmap maskBmp(CreateBitmap(dw, dh, 1, 1, nullptr));
  if (!copyDC || !copyBmp || !maskBmp) return false;
  SelectObjectScope selCopy(copyDC.get(), copyBmp.get());
  if (sw == dw && sh == dh) {
    BitBlt(copyDC.get(), 0, 0, dw, dh, img, s.left, s.top, SRCCOPY);
  } else {
    // COLORONCOLOR drops rows and columns instead of blending them, so stretched pixels keep the
    // exact transparent colour; a blended edge pixel would not match SetBkColor and would not be
    // masked.
    SetStretchBltMode(copyDC.get(), COLORONCOLOR);
    StretchBlt(copyDC.get(), 0, 0, dw, dh, img, s.left, s.top, sw, sh, SRCCOPY);
  }
  {
    ScopedMemoryDC maskDC(CreateCompatibleDC(dc));
    if (!maskDC) return false;
    SelectObjectScope selMask(maskDC.get(), maskBmp.get());
    SetBkColor(copyDC.get(), transparent);
    BitBlt(maskDC.get(), 0, 0, dw, dh, copyDC.get(), 0, 0, SRCCOPY);
  }
  // Mask bit 1 (transparent) takes the foreground operation: keep the destination; bit 0 copies the image.
  if (tryMaskBlt && MaskBlt(dc, dst.left, dst.top, dw, dh, copyDC.get(), 0, 0, maskBmp.get(), 0, 0,
                            MAKEROP4(kRopDestination, SRCCOPY)))
    return true;

  // Hand composition happens in workDC and reaches dc in one final copy. The steps: snapshot the
  // destination, black out the image's place, black out the copy's transparent pixels, then OR the
  // two.
  ScopedMemoryDC maskDC(CreateCompatibleDC(dc));
  ScopedMemoryDC workDC(CreateCompatibleDC(dc));
  ScopedBitmap workBmp(CreateCompatibleBitmap(dc, dw, dh));
  if (!maskDC || !workDC || !workBmp) return false;
  SelectObjectScope selMask(maskDC.get(), maskBmp.get());
  SelectObjectScope selWork(workDC.get(), workBmp.get());
  // Monochrome to colour: 1 becomes the destination's background colour, 0 its text colour.
  BitBlt(workDC.get(), 0, 0, dw, dh, dc, dst.left, dst.top, SRCCOPY);
  // White background and black text turn mask 1 into white, so SRCAND keeps the destination, and
  // mask 0 into black.
  SetBkColor(workDC.get(), RGB(255, 255, 255));
  SetTextColor(workDC.get(), RGB(0, 0, 0));
  BitBlt(workDC.get(), 0, 0, dw, dh, maskDC.get(), 0, 0, SRCAND);  // the image's place turns black
  SetBkColor(copyDC.get(), RGB(255, 255, 255));
  SetTextColor(copyDC.get(), RGB(0, 0, 0));
  BitBlt(copyDC.get(), 0, 0, dw, dh, maskDC.get(), 0, 0, kRopDSna);  // transparent pixels turn black
  // Each pixel is black on one side, so OR picks the other: a transparent pixel gives d OR 0 = d,
  // an image pixel 0 OR i = i.
  BitBlt(workDC.get(), 0, 0, dw, dh, copyDC.get(), 0, 0, SRCPAINT);
  return BitBlt(dc, dst.left, dst.top, dw, dh, workDC.get(), 0, 0, SRCCOPY) != 0;
}

}  // namespace

// ---- Bitmaps ----

HBITMAP LoadBitmapResource(HINSTANCE module, const char* name) {
  // IS_INTRESOURCE tells a MAKEINTRESOURCE id from a pointer, so only real strings are checked for
  // being empty. A null module means the running program's image.
  if (!name || (!IS_INTRESOURCE(name) && !*name)) return nullptr;
  return static_cast<HBITMAP>(LoadImageA(module ? module : GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0,
                                         LR_CREATEDIBSECTION));
}

HBITMAP LoadBitmapFile(const char* path) {
  if (!path || !*path) return nullptr;
  return static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

bool HasBitmapResource(HINSTANCE module, const char* name) {
  // Unlike LoadBitmapResource, a null module is not replaced by the program's own here.
  if (!module || !name || (!IS_INTRESOURCE(name) && !*name)) return false;
  return FindResourceA(module, name, MAKEINTRESOURCEA(2) /* RT_BITMAP */) != nullptr;
}

HBITMAP LoadBitmapPreferring(HINSTANCE preferred, const char* name, HINSTANCE fallback) {
  // When preferred lacks the bitmap, it comes from fallback, and LoadBitmapResource maps a null
  // fallback to the program.
  if (preferred && HasBitmapResource(preferred, name)) return LoadBitmapResource(preferred, name);
  return LoadBitmapResource(fallback, name);
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
  // A top-down DIB reports a negative height, so the absolute value is returned.
  return SIZE{bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

// ---- Text ----

SIZE MeasureText(HDC dc, HFONT font, const char* text, int wrapWidth, UINT format) {
  if (!dc || !text || !*text) return SIZE{0, 0};
  // A null font selects nothing, so the DC's current font is measured.
  SelectObjectScope sel(dc, font);
  RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  UINT fmt = DT_CALCRECT | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : 0) | format;
  // With DT_CALCRECT, DrawTextA draws nothing and only updates r. Without wrapping, r widens to
  // the widest line; with wrapping, the height grows to fit the lines.
  DrawTextA(dc, text, -1, &r, fmt);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE MeasureText(HFONT font, const char* text, int wrapWidth, UINT format) {
  // The screen DC only serves as a template for a memory DC, so no window is needed; both are
  // released on return.
  WindowDC screen(nullptr);
  ScopedMemoryDC dc(CreateCompatibleDC(screen.get()));
  return MeasureText(dc.get(), font, text, wrapWidth, format);
}

// ---- Fonts ----

HFONT FontCache::Get(const LOGFONTA& lf) {
  LOGFONTA key = lf;
  // Compare face names as texts: nothing after the terminator counts.
  memset(key.lfFaceName, 0, sizeof key.lfFaceName);
  // Zeroing first makes the bytes after the name's terminator zero, so the memcmp at 303 compares
  // equal names equally. Search is linear over all entries.
  bounded::CopyN(key.lfFaceName, sizeof key.lfFaceName, lf.lfFaceName, sizeof lf.lfFaceName);
  for (const Entry& e : fonts_) {
    if (memcmp(&e.lf, &key, sizeof key) == 0) return e.font;
  }
  HFONT f = CreateFontIndirectA(&key);
  // A failed creation adds no entry, so a later call tries again.
  if (!f) return nullptr;
  fonts_.push_back(Entry{key, f});
  return f;
}

HFONT FontCache::DefaultGui(LONG weight) {
  // GetObjectA reads the stock font's LOGFONT; the returned font belongs to the cache, not the
  // stock object.
  return WithWeight(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), weight);
}

HFONT FontCache::WithWeight(HFONT base, LONG weight) {
  LOGFONTA lf{};
  if (!base || !GetObjectA(base, sizeof lf, &lf)) return nullptr;
  lf.lfWeight = weight;
  return Get(lf);
}

void FontCache::Clear() {
  // Every handle handed out earlier becomes invalid, so none may still be selected into a DC.
  for (Entry& e : fonts_) DeleteObject(e.font);
  fonts_.clear();
}

FontCache& Fonts() {
  // The static is destroyed at process exit, and its destructor deletes the cached fonts.
  static FontCache cache;
  return cache;
}

// ---- Drawing ----

bool DrawTransparentBitmap(HDC dc, const RECT& dst, HBITMAP bitmap, const RECT* src, COLORREF transparent,
                           TransparentMethod method) {
  if (!dc || !bitmap) return false;
  SIZE bs = BitmapSize(bitmap);
  // A null src means the whole bitmap, from BitmapSize.
  RECT s = src ? *src : RECT{0, 0, bs.cx, bs.cy};
  if (!Positive(dst.right - dst.left, dst.bottom - dst.top) || !Positive(s.right - s.left, s.bottom - s.top))
    return false;
  ScopedMemoryDC img(CreateCompatibleDC(dc));
  if (!img) return false;
  SelectObjectScope sel(img.get(), bitmap);
  const auto blt = Msimg().transparentBlt;
  switch (method) {
    case TransparentMethod::Auto:
      // A TransparentBlt that exists but fails also falls through to the mask method.
      if (blt && blt(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, img.get(), s.left, s.top,
                     s.right - s.left, s.bottom - s.top, transparent))
        return true;
      return DrawMasked(dc, dst, img.get(), s, transparent, true);
    case TransparentMethod::TransparentBlt:
      return blt && blt(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, img.get(), s.left, s.top,
                        s.right - s.left, s.bottom - s.top, transparent);
    case TransparentMethod::MaskBlt:
      return DrawMasked(dc, dst, img.get(), s, transparent, true);
    case TransparentMethod::Manual:
      return DrawMasked(dc, dst, img.get(), s, transparent, false);
  }
  // Reached only by a value outside the listed enumerators.
  return false;
}

bool DrawBitmap(HDC dc, const RECT& dst, HBITMAP bitmap, const RECT* src) {
  if (!dc || !bitmap) return false;
  SIZE bs = BitmapSize(bitmap);
  RECT s = src ? *src : RECT{0, 0, bs.cx, bs.cy};
  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  if (!Positive(dw, dh) || !Positive(sw, sh)) return false;
  ScopedMemoryDC img(CreateCompatibleDC(dc));
  if (!img) return false;
  SelectObjectScope sel(img.get(), bitmap);
  if (dw == sw && dh == sh) return BitBlt(dc, dst.left, dst.top, dw, dh, img.get(), s.left, s.top, SRCCOPY) != 0;
  int oldMode = SetStretchBltMode(dc, HALFTONE);
  POINT oldOrg;
  // Windows requires the brush origin to be set after switching to HALFTONE; both it and the
  // stretch mode are restored afterwards.
  SetBrushOrgEx(dc, 0, 0, &oldOrg);
  BOOL ok = StretchBlt(dc, dst.left, dst.top, dw, dh, img.get(), s.left, s.top, sw, sh, SRCCOPY);
  SetBrushOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
  SetStretchBltMode(dc, oldMode);
  return ok != 0;
}

bool GradientFillRect(HDC dc, const RECT& rc, COLORREF from, COLORREF to, bool vertical) {
  const auto fill = Msimg().gradientFill;
  if (!dc || !fill || !Positive(rc.right - rc.left, rc.bottom - rc.top)) return false;
  TRIVERTEX v[2] = {};
  v[0].x = rc.left;
  v[0].y = rc.top;
  // TRIVERTEX channels are 16-bit, so each 8-bit value moves to the high byte, e.g. 0xFF becomes
  // 0xFF00; alpha stays 0.
  v[0].Red = static_cast<COLOR16>(GetRValue(from) << 8);
  v[0].Green = static_cast<COLOR16>(GetGValue(from) << 8);
  v[0].Blue = static_cast<COLOR16>(GetBValue(from) << 8);
  v[1].x = rc.right;
  v[1].y = rc.bottom;
  v[1].Red = static_cast<COLOR16>(GetRValue(to) << 8);
  v[1].Green = static_cast<COLOR16>(GetGValue(to) << 8);
  v[1].Blue = static_cast<COLOR16>(GetBValue(to) << 8);
  // The rectangle runs from vertex 0 (top-left) to vertex 1 (bottom-right).
  GRADIENT_RECT r{0, 1};
  return fill(dc, v, 2, &r, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H) != 0;
}

bool HaveTransparentBlt() { return Msimg().transparentBlt != nullptr; }
bool HaveGradientFill() { return Msimg().gradientFill != nullptr; }

void FillSolid(HDC dc, const RECT& rc, COLORREF color) {
  COLORREF old = SetBkColor(dc, color);
  // ETO_OPAQUE with no text fills rc with the background colour, so no brush is needed.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

void OutlineRect(HDC dc, const RECT& rc, COLORREF color, int width) {
  ScopedPen pen(CreatePen(PS_SOLID, width, color));
  if (!pen) return;
  SelectObjectScope sel(dc, pen.get());
  POINT old;
  // The old current position is saved and restored at 419. LineTo leaves out its end point, so
  // right - 1 and bottom - 1 keep the lines inside rc's exclusive edges.
  MoveToEx(dc, rc.left, rc.top, &old);
  LineTo(dc, rc.left, rc.bottom - 1);
  LineTo(dc, rc.right - 1, rc.bottom - 1);
  LineTo(dc, rc.right - 1, rc.top);
  LineTo(dc, rc.left, rc.top);
  MoveToEx(dc, old.x, old.y, nullptr);
}

bool DrawShape(HDC dc, Shape shape, const RECT& rc, const ShapeStyle& style) {
  if (!dc) return false;
  // PS_INSIDEFRAME keeps a wide outline within rc; with no pen or brush, the stock
  // NULL_PEN/NULL_BRUSH leave the outline or interior unpainted.
  ScopedPen pen(style.penWidth > 0 ? CreatePen(PS_INSIDEFRAME, style.penWidth, style.pen) : nullptr);
  ScopedBrush brush(style.fill ? CreateSolidBrush(style.brush) : nullptr);
  if ((style.penWidth > 0 && !pen) || (style.fill && !brush)) return false;
  // The owners are declared before the selection scopes, so the old objects are restored before
  // the pen and brush are deleted.
  SelectObjectScope selPen(dc, pen ? static_cast<HGDIOBJ>(pen.get()) : GetStockObject(NULL_PEN));
  SelectObjectScope selBrush(dc, brush ? static_cast<HGDIOBJ>(brush.get()) : GetStockObject(NULL_BRUSH));
  switch (shape) {
    case Shape::Rectangle:
      return Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom) != 0;
    case Shape::RoundRect:
      return RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, style.cornerWidth, style.cornerHeight) != 0;
    case Shape::Ellipse:
      return Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom) != 0;
  }
  return false;
}

}  // namespace ui
