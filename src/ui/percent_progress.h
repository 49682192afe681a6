// A progress bar that paints itself with its percentage: the filled part in the bar colour, the rest in the
// background colour, and "<n>%" centred over the whole bar, drawn once clipped to the filled part in the
// text-on-bar colour and once clipped to the rest in the text-on-background colour, so the digits change
// colour where the bar ends. It takes over an existing progress control (a control of a dialog template)
// and keeps its range and position messages. UI-thread only.
#pragma once
#include <windows.h>

#include "ui/window.h"

namespace ui {

class PercentProgress : public Window {
 public:
  // Colours from the system: bar and text on the background in the highlight colour, background and text
  // on the bar in the window colour.
  PercentProgress();
  // Routes the control's painting through this object (see Window::Subclass).
  bool Take(HWND progressControl) { return Subclass(progressControl); }

  // Range and position (PBM_SETRANGE32 / PBM_SETPOS), drawing suspended while they change.
  void SetRange(int minimum, int maximum);
  void SetPosition(int position);
  // Moves by delta, drawing suspended while it changes.
  void Step(int delta);
  int Position() const;
  void Range(int* minimum, int* maximum) const;

  COLORREF BarColor() const { return bar_; }
  COLORREF BackColor() const { return back_; }
  COLORREF TextOnBarColor() const { return textOnBar_; }
  COLORREF TextOnBackColor() const { return textOnBack_; }
  // The text shown now ("0%" ... "100%").
  int Percent() const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Paint(HDC dc);
  void Redraw();
  COLORREF bar_, back_, textOnBar_, textOnBack_;
};

}  // namespace ui
