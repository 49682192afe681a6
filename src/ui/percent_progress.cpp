/*
 * Paints a progress control itself. Range and position stay in the subclassed control and are read
 * back through its messages. Paint lays out the bar with copy_rules::PercentBarLayout and composes
 * it in a memory bitmap before one copy to the screen. Setters suspend the control's own redraw,
 * change the value, then repaint synchronously through Redraw.
 */
#include "ui/percent_progress.h"

#include <commctrl.h>

#include <cstdio>

#include "core/copy_rules.h"
#include "ui/gdi.h"

namespace ui {

PercentProgress::PercentProgress()
    : bar_(GetSysColor(COLOR_HIGHLIGHT)),
      back_(GetSysColor(COLOR_WINDOW)),
      textOnBar_(GetSysColor(COLOR_WINDOW)),
      textOnBack_(GetSysColor(COLOR_HIGHLIGHT)) {}

void PercentProgress::Redraw() {
  // No erase, since Paint covers the whole client area. UpdateWindow then paints at once instead
  // of waiting for a queued WM_PAINT.
  InvalidateRect(hwnd(), nullptr, FALSE);
  UpdateWindow(hwnd());
}

void PercentProgress::SetRange(int minimum, int maximum) {
  // Suspending redraw keeps the control's own drawing from showing between the change and Redraw.
  Send(WM_SETREDRAW, FALSE);
  Send(PBM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
  Send(WM_SETREDRAW, TRUE);
  Redraw();
}

void PercentProgress::SetPosition(int position) {
  Send(WM_SETREDRAW, FALSE);
  Send(PBM_SETPOS, static_cast<WPARAM>(position));
  Send(WM_SETREDRAW, TRUE);
  Redraw();
}

void PercentProgress::Step(int delta) { SetPosition(Position() + delta); }

int PercentProgress::Position() const { return static_cast<int>(Send(PBM_GETPOS)); }

void PercentProgress::Range(int* minimum, int* maximum) const {
  PBRANGE r{};
  Send(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
  if (minimum) *minimum = r.iLow;
  if (maximum) *maximum = r.iHigh;
}

int PercentProgress::Percent() const {
  int lo = 0, hi = 0;
  Range(&lo, &hi);
  // Width 0 because only the percentage is needed here, not the fill width.
  return copy_rules::PercentBarLayout(Position(), lo, hi, 0).percent;
}

void PercentProgress::Paint(HDC target) {
  RECT rc;
  GetClientRect(hwnd(), &rc);
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  // A zero-sized client area has nothing to draw and no bitmap to create.
  if (width <= 0 || height <= 0) return;
  int lo = 0, hi = 0;
  Range(&lo, &hi);
  copy_rules::PercentBar layout = copy_rules::PercentBarLayout(Position(), lo, hi, width);
  // Drawn off screen and copied at once, so the bar never flickers between its two halves.
  ScopedMemoryDC dc(CreateCompatibleDC(target));
  // Made compatible with target, not with the memory DC, whose initial bitmap is monochrome.
  ScopedBitmap canvas(CreateCompatibleBitmap(target, width, height));
  if (!dc || !canvas) return;
  SelectObjectScope selectCanvas(dc.get(), canvas.get());
  RECT filled{0, 0, layout.fillWidth, height};
  RECT rest{layout.fillWidth, 0, width, height};
  FillSolid(dc.get(), filled, bar_);
  FillSolid(dc.get(), rest, back_);
  char text[16];
  // For example, a percent of 42 gives "42%".
  snprintf(text, sizeof text, "%d%%", layout.percent);
  HFONT font = reinterpret_cast<HFONT>(Send(WM_GETFONT));
  SelectObjectScope selectFont(dc.get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc.get(), TRANSPARENT);
  RECT all{0, 0, width, height};
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  // Each pass clips to one half and restores the DC afterwards, so the second pass starts without
  // the first pass's clip and colour. An empty half is skipped.
  for (int part = 0; part < 2; ++part) {
    const RECT& clip = part == 0 ? filled : rest;
    if (clip.right <= clip.left) continue;
    int saved = SaveDC(dc.get());
    IntersectClipRect(dc.get(), clip.left, clip.top, clip.right, clip.bottom);
    SetTextColor(dc.get(), part == 0 ? textOnBar_ : textOnBack_);
    RECT r = all;
    DrawTextA(dc.get(), text, -1, &r, format);
    RestoreDC(dc.get(), saved);
  }
  BitBlt(target, 0, 0, width, height, dc.get(), 0, 0, SRCCOPY);
}

LRESULT PercentProgress::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      // A non-null wParam is taken as the DC to paint into; otherwise PaintDC supplies the
      // BeginPaint DC.
      if (wp) {
        Paint(reinterpret_cast<HDC>(wp));
        return 0;
      }
      PaintDC dc(hwnd());
      Paint(dc.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased; Paint fills every pixel, so erasing would only cause
      // flicker.
      return 1;
  }
  return Window::WindowProc(msg, wp, lp);
}

}  // namespace ui
