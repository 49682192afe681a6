/*
 * Runs the setup-type page. InitFixedControls styles the Next button and the five radios, makes a
 * solid brush for each radio whose section gives a back colour, and checks the start radio.
 * DialogProc paints each coloured radio with its brush. A Next click runs the Next command with
 * CMD_PARAM1 briefly swapped for the field that belongs to the checked radio.
 */
#include "pages/select_type_page.h"

#include <string>

#include "profile/profile.h"

void CSelectTypePage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  for (int i = 0; i < kRadioCount; ++i) {
    char key[32];
    wsprintfA(key, "FIXED_RADIO_%d", i);
    ApplyObjectSection(key, Item(kRadio0 + i), kPlainControl);
    hasColour_[i] = GetObjectBackColor(key, &colour_[i]);
    brush_[i].reset(hasColour_[i] ? CreateSolidBrush(colour_[i]) : nullptr);
  }
  DWORD init = 0;
  // A missing FIXED_RADIO_INIT key or a value of kRadioCount or more falls back to radio 0.
  if (!Config().GetDword(SectionName(), "FIXED_RADIO_INIT", &init) || init >= kRadioCount) init = 0;
  CheckRadioButton(hwnd(), kRadio0, kRadio0 + kRadioCount - 1, kRadio0 + static_cast<int>(init));
}

int CSelectTypePage::Selected() const {
  for (int i = 0; i < kRadioCount; ++i)
    if (IsDlgButtonChecked(hwnd(), kRadio0 + i) == BST_CHECKED) return i;
  return -1;
}

bool CSelectTypePage::OnNext() {
  int i = Selected();
  COMMAND_TEXT& next = NextCommandRef();
  const std::string first = next.CMD_PARAM1;
  // Radio i takes field i + 1 of the command, so radio 0 gives field 1 and radio 4 gives field 5;
  // with no radio checked the first parameter is kept.
  const std::string chosen = (i >= 0 && i < kRadioCount) ? next.Field(i + 1) : first;
  next.CMD_PARAM1 = chosen;
  bool ok = RunNextCommand(true);
  // The first parameter is put back after the run, so a later Next starts from the same command
  // text.
  next.CMD_PARAM1 = first;
  return ok;
}

bool CSelectTypePage::OnCommand(WORD id, WORD code, HWND control) {
  if (id == IDC_BUTTON_NEXT && code == BN_CLICKED) {
    if (IsWindowVisible(hwnd())) OnNext();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}

INT_PTR CSelectTypePage::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
    HWND control = reinterpret_cast<HWND>(lp);
    for (int i = 0; i < kRadioCount; ++i) {
      if (control == Item(kRadio0 + i) && hasColour_[i] && brush_[i]) {
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(brush_[i].get());
      }
    }
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}
