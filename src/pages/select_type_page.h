// The setup-type page (SELECT_TYPE.): five radio buttons, each choosing another target of the Next
// command (CMD_PARAM1 ... CMD_PARAM5 of FIXED_NEXT's command).
//
// Keys: FIXED_NEXT (1004), FIXED_RADIO_0 ... FIXED_RADIO_4 (1054 ... 1058; each object section may carry
// BACK_COLOR), FIXED_RADIO_INIT (own section only, default 0: the radio selected at start).
#pragma once
#include <windows.h>

#include "ui/gdi.h"
#include "wizard/my_dialog.h"

class CSelectTypePage : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 145;
  static constexpr int kRadio0 = 1054;
  static constexpr int kRadioCount = 5;

  CSelectTypePage(CWizardContext& ctx, HWND parent) : CMyDialog(ctx, kTemplate, parent) {}

  void InitFixedControls() override;
  int Selected() const;
  // What the Next button does.
  bool OnNext();

 protected:
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  COLORREF colour_[kRadioCount] = {};
  bool hasColour_[kRadioCount] = {};
  ui::ScopedBrush brush_[kRadioCount];
};
