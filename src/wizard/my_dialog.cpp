/*
 * Builds the skinned dialog used for wizard pages and configured windows, plus a backdrop window,
 * a centred popup and a message box. OnInitDialog sets the window style for the modal, top-level
 * or child case, mirrors the layout when right-to-left is on, and applies the configure section
 * through the skin. It then creates the description label and, when modal, the four fixed buttons,
 * which InitFixedControls places from their sections. A section given to SetConfig before the
 * window exists waits in pendingSection_ until creation. Pages drive their own controls through
 * ApplyObjectSection, GetCommand and the colour helpers, and RunNextCommand posts the Next command
 * once per page entry.
 */
#include "wizard/my_dialog.h"

#include <commctrl.h>

#include <cctype>
#include <cstring>

#include "core/bounded.h"
#include "core/command_text.h"
#include "env/environment.h"
#include "profile/profile.h"
#include "ui/gdi.h"

namespace {

// Writes the extended style back only when the bit really changes, so turning on WS_EX_LAYOUTRTL
// when it is already set makes no SetWindowLongA call.
void SetExStyleBit(HWND h, DWORD bit, bool on) {
  LONG ex = GetWindowLongA(h, GWL_EXSTYLE);
  LONG nex = on ? (ex | static_cast<LONG>(bit)) : (ex & ~static_cast<LONG>(bit));
  if (nex != ex) SetWindowLongA(h, GWL_EXSTYLE, nex);
}

// Pairs a modal button's control id with the skin key that names its object section. OnInitDialog
// and InitFixedControls walk the table by the same index.
struct ModalKey {
  UINT id;
  const char* key;
};
// NEXT, BACK, OK, CANCEL: the order in which the fixed controls are set up.
const ModalKey kModalKeys[4] = {{CMyDialog::kModalNext, "FIXED_BTN_MODAL_NEXT"},
                                {CMyDialog::kModalBack, "FIXED_BTN_MODAL_BACK"},
                                {CMyDialog::kModalOk, "FIXED_BTN_MODAL_OK"},
                                {CMyDialog::kModalCancel, "FIXED_BTN_MODAL_CANCEL"}};

}  // namespace

CMyDialog::CMyDialog(CWizardContext& ctx, UINT templateId, HWND parent)
    : ui::Dialog(templateId), ctx_(ctx), skin_(ctx), parent_(parent) {}

CMyDialog::~CMyDialog() {
  // Controls first, while the dialog window still exists; then the window.
  skin_.ClearObjects();
  Destroy();
}

bool CMyDialog::IsRightToLeft() const { return ctx_.Environment().Options().rightAlign != 0; }

CProfileReader& CMyDialog::Config() { return ctx_.Environment().ConfigReader(); }

// A non-null parent replaces the stored one, so a later call with null reuses the last parent
// given.
bool CMyDialog::CreatePage(HWND parent) {
  if (parent) parent_ = parent;
  return Create(parent_);
}

// Once the window exists, the section is applied at once with keepSize_ and the skin's result is
// returned. Before that the call only records the section (null becomes empty) and returns true.
bool CMyDialog::SetConfig(const char* sectionName) {
  if (!IsWindow()) {
    // The window does not exist yet: the section is read when it is created (OnInitDialog).
    pendingSection_ = sectionName ? sectionName : "";
    return true;
  }
  return skin_.SetConfig(hwnd(), sectionName, keepSize_);
}

INT_PTR CMyDialog::DoModal() {
  HWND owner = parent_ ? parent_ : ctx_.MainWindow();
  return ui::Dialog::DoModal(owner);
}

BOOL CMyDialog::OnInitDialog() {
  const bool modal = IsModal();
  LONG style = GetWindowLongA(hwnd(), GWL_STYLE);
  // The modal case gets a popup with caption and system menu. topLevel_ gets a popup without a
  // caption, and a page becomes a caption-less child.
  if (modal)
    style = (style & ~WS_CHILD) | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  else if (topLevel_)
    style = (style & ~(WS_CAPTION | WS_CHILD)) | WS_POPUP;
  else
    style = (style & ~WS_CAPTION) | WS_CHILD;
  SetWindowLongA(hwnd(), GWL_STYLE, style);
  // SWP_FRAMECHANGED makes the frame follow the new style now; without it the old caption area
  // stays until the frame is next recalculated.
  SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  if (IsRightToLeft()) SetExStyleBit(hwnd(), WS_EX_LAYOUTRTL, true);
  // Only a page that still has no parent is attached to the main window; modal and top-level
  // windows are left unparented.
  if (!GetParent(hwnd()) && !modal && !topLevel_ && ctx_.MainWindow()) SetParent(hwnd(), ctx_.MainWindow());

  // Applies the section that SetConfig recorded before the window existed.
  skin_.SetConfig(hwnd(), pendingSection_.c_str(), keepSize_);

  description_.reset(new CMyLabel());
  // The label starts with an empty rectangle; InitFixedControls places it from NORMAL_DESC. If
  // creation fails, description_ is dropped, so every later use checks it for null.
  if (description_->CreateLabel(hwnd(), RECT{0, 0, 0, 0}, kDescription, WS_VISIBLE))
    description_->SetFillBackground(true);
  else
    description_.reset();

  if (modal) {
    // The buttons are created without WS_VISIBLE and with a 10 by 10 placeholder size.
    // InitFixedControls either places and shows each one from its section or leaves it hidden.
    for (int i = 0; i < 4; ++i) {
      buttons_[i].reset(new ModalBtn(kModalKeys[i].id, kModalKeys[i].key, ctx_));
      buttons_[i]->button.Create("BUTTON", "", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 10, 10, hwnd(),
                                 kModalKeys[i].id);
    }
  }
  skin_.ShowObjects(modal, modal);
  InitFixedControls();
  // A modal dialog is detached from its parent and runs the page hooks itself. OnEnterPage with an
  // empty parameter arms the Next command.
  if (modal) {
    SetParent(hwnd(), nullptr);
    OnBeforeShowPage();
    OnEnterPage("");
  }
  SetWindowTextA(hwnd(), skin_.Caption());
  return TRUE;
}

// Re-reads the current section with keepSize true after syncing the mirror bit to the current
// option. If the reload fails, the fixed controls are not rebuilt. The window is hidden in both
// cases, and the result reports whether the reload worked.
bool CMyDialog::Refresh() {
  SetExStyleBit(hwnd(), WS_EX_LAYOUTRTL, IsRightToLeft());
  skin_.ClearObjects();
  bool ok = false;
  if (skin_.SetConfig(hwnd(), skin_.SectionName(), true)) {
    skin_.ShowObjects(false, false);
    InitFixedControls();
    ok = true;
  }
  ShowWindow(hwnd(), SW_HIDE);
  return ok;
}

void CMyDialog::InitFixedControls() {
  {
    // next_ gets the FIXED_NEXT command. A missing key leaves it cleared, because GetCommand then
    // returns a cleared record.
    std::unique_ptr<COMMAND_RECORD> next(new COMMAND_RECORD);
    GetCommand("FIXED_NEXT", next.get());
    next_.FromRecord(*next);
  }
  if (description_) {
    ApplyObjectSection("NORMAL_DESC", description_->hwnd(), kPlainControl);
    // Descriptions are configuration values: up to 16383 characters.
    std::unique_ptr<char[]> text(new char[CProfileReader::kValueSize]());
    description_->GetText(text.get(), static_cast<int>(CProfileReader::kValueSize));
    // The label's text after ApplyObjectSection (its NAME, if the section has one) becomes
    // normalDesc_. OnEnterPage and WM_SET_DESCRIPTION restore this text.
    normalDesc_ = text.get();
    description_->SetLabelText(text.get());
    std::string section;
    if (skin_.GetString("NORMAL_DESC", &section)) SetControlBackColor(description_.get(), section.c_str());
  }
  // Only modal dialogs have the four buttons.
  if (!IsModal()) return;
  for (auto& b : buttons_) {
    if (!b) continue;
    std::string section;
    if (!skin_.GetString(b->key, &section)) {
      ShowWindow(b->button.hwnd(), SW_HIDE);
      continue;
    }
    char best[CProfileReader::kSectionNameSize] = {};
    b->object.reset(new OBJECT_DATA());
    // FindBestSection writes the chosen section name into best. If it finds none, the button is
    // set up with default-constructed object data.
    if (Config().FindBestSection(section.c_str(), best)) ReadObject(ctx_.Environment(), Config(), b->object.get(), best);
    b->button.Setup(hwnd(), b->object.get());
    ApplyObjectSection(b->key, b->button.hwnd(), kPlainControl);
  }
}

// Returns null for an id that is not a modal button, and for any id when the dialog is not modal.
HWND CMyDialog::ModalButton(UINT id) const {
  for (auto& b : buttons_)
    if (b && b->id == id) return b->button.hwnd();
  return nullptr;
}

void CMyDialog::OnEnterPage(const char* parameter) {
  // Arms Next so RunNextCommand can post it once for this entry. A non-modal page also activates
  // the root window above its parent.
  nextArmed_ = true;
  HWND parent = GetParent(hwnd());
  if (parent && !IsModal()) SetActiveWindow(GetAncestor(parent, GA_ROOT));
  if (description_) description_->SetLabelText(normalDesc_.c_str());
}

// The key is looked up in the skin to get the object section; a missing key hides the control and
// returns false. POSITION and SIZE are each optional: with only SIZE present, SWP_NOMOVE is set
// and the control keeps its place but takes the new size. A found section always shows the
// control, and ENABLE is applied only when present.
bool CMyDialog::ApplyObjectSection(const char* key, HWND control, int kind) {
  if (!control) return false;
  std::string section;
  if (!skin_.GetString(key, &section)) {
    ShowWindow(control, SW_HIDE);
    return false;
  }
  CProfileReader& r = Config();
  POINT p;
  SIZE z;
  bool hasPos = r.GetPoint(section.c_str(), "POSITION", &p);
  bool hasSize = r.GetSize(section.c_str(), "SIZE", &z);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!hasPos) flags |= SWP_NOMOVE;
  if (!hasSize) flags |= SWP_NOSIZE;
  SetWindowPos(control, nullptr, hasPos ? p.x : 0, hasPos ? p.y : 0, hasSize ? z.cx : 0, hasSize ? z.cy : 0, flags);
  SetExStyleBit(control, WS_EX_LAYOUTRTL, IsRightToLeft() && kind != kNotMirrored);
  std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
  if (r.GetString(section.c_str(), "NAME", b.get(), true)) {
    ui::Window* w = ui::Window::FromHandle(control);
    // NAME goes through SetLabelText when the control's window object is a CMyLabel, and through
    // the plain window text otherwise.
    CMyLabel* label = dynamic_cast<CMyLabel*>(w);
    if (label)
      label->SetLabelText(b.get());
    else
      SetWindowTextA(control, b.get());
  }
  ShowWindow(control, SW_SHOW);
  DWORD d;
  if (r.GetDword(section.c_str(), "ENABLE", &d)) EnableWindow(control, d != 0);
  // The cast yields null for a control that is not a CMyLabel, and SetControlBackColor then does
  // nothing.
  if (kind == kLabelControl) SetControlBackColor(dynamic_cast<CMyLabel*>(ui::Window::FromHandle(control)), section.c_str());
  if (kind == kListViewControl) {
    // The header is a separate window, so it is mirrored on its own and then frame-changed so the
    // new layout shows.
    HWND header = reinterpret_cast<HWND>(SendMessageA(control, LVM_GETHEADER, 0, 0));
    if (header) {
      SetExStyleBit(header, WS_EX_LAYOUTRTL, IsRightToLeft());
      SetWindowPos(header, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
  }
  return true;
}

// A missing key counts as success and leaves a cleared record, so RunKeyCommand then posts an
// empty command. A section that cannot be read is cleared again and returns false.
bool CMyDialog::GetCommand(const char* key, COMMAND_RECORD* record) {
  ClearCommand(record);
  std::string section;
  if (!skin_.GetString(key, &section)) return true;
  if (ReadCommandRecord(Config(), section.c_str(), 4, record)) return true;
  ClearCommand(record);
  return false;
}

bool CMyDialog::RunNextCommand(bool usePrimary) {
  // The flag is cleared before posting, so Next runs at most once per OnEnterPage, and later calls
  // return false.
  if (!nextArmed_) return false;
  nextArmed_ = false;
  // Without usePrimary and with a CMD_PARAM2, a two-field command of CMD_TYPE and CMD_PARAM2 is
  // posted instead. For example, type X with PARAM2 p2 and usePrimary false posts {X, p2}.
  if (usePrimary || next_.CMD_PARAM2.empty()) return ctx_.PostCommand(next_);
  COMMAND_TEXT second;
  second.Set(0, next_.CMD_TYPE.c_str());
  second.Set(1, next_.CMD_PARAM2.c_str());
  return ctx_.PostCommand(second);
}

bool CMyDialog::RunKeyCommand(const char* key) {
  std::unique_ptr<COMMAND_RECORD> r(new COMMAND_RECORD);
  if (!GetCommand(key, r.get())) return false;
  ctx_.PostCommand(*r);
  return true;
}

// Returns false and leaves *color unchanged when the key or its BACK_COLOR is missing.
bool CMyDialog::GetObjectBackColor(const char* key, COLORREF* color) {
  std::string section;
  if (!skin_.GetString(key, &section)) return false;
  DWORD d;
  if (!Config().GetColor(section.c_str(), "BACK_COLOR", &d)) return false;
  *color = d;
  return true;
}

void CMyDialog::SetControlBackColor(CMyLabel* label, const char* section) {
  if (!label || !section || !*section) return;
  DWORD d = 0xFFFFFF;
  // The 0xFFFFFF start value is never applied: when BACK_COLOR is absent the function returns
  // first. Invalidating with erase repaints the label in the new colour.
  if (!Config().GetColor(section, "BACK_COLOR", &d)) return;
  label->SetColor(CMyLabel::kBack, d);
  InvalidateRect(label->hwnd(), nullptr, TRUE);
}

namespace {
// Carries the message and the send-or-post choice through the enumeration's LPARAM.
struct Broadcast {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  bool post;
};
BOOL CALLBACK BroadcastOne(HWND h, LPARAM p) {
  const Broadcast* b = reinterpret_cast<const Broadcast*>(p);
  if (b->post)
    PostMessageA(h, b->msg, b->wp, b->lp);
  else
    SendMessageA(h, b->msg, b->wp, b->lp);
  // Returning TRUE keeps the enumeration going, so every child is visited.
  return TRUE;
}
}  // namespace

bool CMyDialog::BroadcastToChildren(UINT msg, WPARAM wp, LPARAM lp, bool post) {
  Broadcast b = {msg, wp, lp, post};
  // EnumChildWindows also visits descendants, not only direct children. The result is always true.
  EnumChildWindows(hwnd(), &BroadcastOne, reinterpret_cast<LPARAM>(&b));
  return true;
}

DWORD CMyDialog::GetItemType() {
  std::string v;
  // Returns 0 when the skin has no ITEM_TYPE.
  if (!skin_.GetString("ITEM_TYPE", &v)) return 0;
  return command_text::ParseItemType(v.c_str());
}

INT_PTR CMyDialog::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      ui::PaintDC pdc(hwnd());
      skin_.PaintBackground(pdc.get());
      return TRUE;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, so the default erase does not paint over the skin drawn
      // in WM_PAINT.
      SetMsgResult(1);
      return TRUE;
    case WM_PRINTCLIENT:
      // Draws the skin background into the DC given in wp, for callers that print the client area.
      skin_.PaintBackground(reinterpret_cast<HDC>(wp));
      return TRUE;
    case WM_SETFOCUS:
      // The control set with SetFocusControl gets focus only while it still exists; otherwise the
      // skin picks the default.
      if (focus_ && ::IsWindow(focus_))
        SetFocus(focus_);
      else
        skin_.FocusDefault();
      return TRUE;
    case WM_SET_DESCRIPTION:
      if (description_) {
        const char* text = reinterpret_cast<const char*>(lp);
        // A null or empty lp restores normalDesc_. UpdateWindow repaints the label at once rather
        // than at the next paint cycle.
        description_->SetLabelText(text && *text ? text : normalDesc_.c_str());
        UpdateWindow(description_->hwnd());
      }
      return TRUE;
  }
  return ui::Dialog::DialogProc(msg, wp, lp);
}

bool CMyDialog::OnCommand(WORD id, WORD code, HWND control) {
  bool handled = ui::Dialog::OnCommand(id, code, control);
  // The base handler runs first. Only BN_CLICKED in a modal dialog can end it: Next (template or
  // modal), Back and OK return 1, Cancel returns 2.
  if (!IsModal() || code != BN_CLICKED) return handled;
  if (id == IDC_BUTTON_NEXT || id == kModalBack || id == kModalOk || id == kModalNext) {
    EndDialog(1);
    return true;
  }
  if (id == kModalCancel) {
    EndDialog(2);
    return true;
  }
  return handled;
}

// ---- CNormalPage ----

void CNormalPage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  // The base entry runs first, then WM_REFILL_RESULT_LIST is sent synchronously to every
  // descendant.
  BroadcastToChildren(WM_REFILL_RESULT_LIST, 0, 0, false);
}

// ---- CBackgroundDlg ----

bool CBackgroundDlg::Start() {
  std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
  DWORD color = 0;
  // The dialog back colour reaches the context before BACKGROUND_DLG is checked, so it is set even
  // when Start returns false.
  if (Config().GetColor("DLG_COMMON", "DLG_BACK_COLOR", &color)) ctx_.SetDialogBackColor(true, color);
  if (!Config().GetString("DLG_COMMON", "BACKGROUND_DLG", b.get(), true) || !b[0]) return false;
  // Both flags must be set before Create, because OnInitDialog reads them. SetConfig only records
  // the section, since no window exists yet.
  keepSize_ = false;
  topLevel_ = true;
  SetConfig(b.get());
  if (!Create(nullptr)) {
    Destroy();
    return false;
  }
  // The window is shown without activation, and active_ is set only after creation succeeded.
  ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
  active_ = true;
  return true;
}

BOOL CBackgroundDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // No taskbar button.
  LONG ex = GetWindowLongA(hwnd(), GWL_EXSTYLE);
  // WS_EX_TOOLWINDOW together with removing WS_EX_APPWINDOW keeps the window off the taskbar. The
  // big icon comes from the executable's own resources.
  SetWindowLongA(hwnd(), GWL_EXSTYLE, (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
  SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  return TRUE;
}

INT_PTR CBackgroundDlg::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Activated: the wizard goes on top and the backdrop right behind it, once the activation (which raises
  // the backdrop) is complete.
  if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE && active_ && wizard_ && IsWindowVisible(wizard_))
    PostMessageA(hwnd(), kRestack, 0, 0);
  if (msg == kRestack) {
    if (wizard_ && ::IsWindow(wizard_) && IsWindowVisible(wizard_)) {
      // The wizard is raised first, then the backdrop is placed directly under it with
      // SWP_NOACTIVATE, so the reordering does not activate the backdrop again.
      SetWindowPos(wizard_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      SetWindowPos(hwnd(), wizard_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return TRUE;
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}

// ---- CPopupDialog ----

bool CPopupDialog::Open(const char* section) {
  SetConfig(section);
  if (!Create(nullptr)) return false;
  RECT r;
  skin_.GetDialogRect(&r);
  RECT wr, cr;
  GetWindowRect(hwnd(), &wr);
  GetClientRect(hwnd(), &cr);
  // The window size is the skin's rectangle plus the frame. For example, a 400x300 skin rectangle
  // with a 416x339 window and a 400x300 client area gives w = 416 and h = 339; on a
  // 1920-pixel-wide screen the left edge is (1920-416)/2 = 752.
  int w = (r.right - r.left) + (wr.right - wr.left) - cr.right;
  int h = (r.bottom - r.top) + (wr.bottom - wr.top) - cr.bottom;
  SetWindowPos(hwnd(), HWND_TOP, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w,
               h, SWP_SHOWWINDOW);
  SetWindowTextA(hwnd(), skin_.Caption());
  UpdateWindow(hwnd());
  return true;
}

// ---- CMyMessageBox ----

bool CMyMessageBox::Setup(const char* text, const char* caption, UINT type) {
  // An empty caption falls back to the program name. type_ later picks the icon, the button count
  // and the button labels.
  if (!text || !*text) return false;
  text_ = text;
  caption_ = caption && *caption ? caption : ctx_.Environment().ProgramName();
  type_ = type;
  return true;
}

INT_PTR CMyMessageBox::Show() {
  MessageBeep(MB_OK);
  // The owner is the parent when one was given, otherwise the main window.
  return DoModal(parent_ ? parent_ : ctx_.MainWindow());
}

BOOL CMyMessageBox::OnInitDialog() {
  const bool rtl = ctx_.Environment().Options().rightAlign != 0;
  if (rtl) SetWindowLongA(hwnd(), GWL_EXSTYLE, GetWindowLongA(hwnd(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  SetWindowTextA(hwnd(), caption_.c_str());
  LPCSTR iconId = IDI_ASTERISK;
  // The 0xF0 bits follow the MB_ICON* values: 0x10 hand, 0x20 question, 0x30 exclamation, and any
  // other value the asterisk.
  switch (type_ & 0xF0) {
    case 0x10: iconId = IDI_HAND; break;
    case 0x20: iconId = IDI_QUESTION; break;
    case 0x30: iconId = IDI_EXCLAMATION; break;
  }
  HWND icon = Item(kIcon);
  SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, iconId)), 0);
  // In right-to-left layout the icon is put back at a fixed place and size.
  if (rtl) SetWindowPos(icon, nullptr, 14, 14, 32, 32, SWP_NOZORDER | SWP_NOACTIVATE);
  if (ButtonCount() == 1) ShowWindow(Item(kCancel), SW_HIDE);
  // Layout runs after Cancel is hidden and before relabelling, using ButtonCount for the button
  // row.
  Layout();
  const char* keys[2] = {"BUTTON.OK", "BUTTON.CANCEL"};
  // Low nibble 4 selects Yes/No labels, 6 selects Resume/Exit, anything else OK/Cancel. A missing
  // or empty MESSAGES entry keeps the template's text.
  if ((type_ & 0x0F) == 4) keys[0] = "BUTTON.YES", keys[1] = "BUTTON.NO";
  else if ((type_ & 0x0F) == 6) keys[0] = "BUTTON.RESUME", keys[1] = "BUTTON.EXIT";
  std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
  for (int i = 0; i < 2; ++i) {
    b[0] = 0;
    if (ctx_.Environment().StringReader().GetString("MESSAGES", keys[i], b.get(), true) && b[0])
      SetWindowTextA(Item(i == 0 ? kOk : kCancel), b.get());
  }
  return TRUE;
}

void CMyMessageBox::Layout() {
  RECT wr, cr;
  GetWindowRect(hwnd(), &wr);
  GetClientRect(hwnd(), &cr);
  int ncx = (wr.right - wr.left) - cr.right, ncy = (wr.bottom - wr.top) - cr.bottom;
  // The text is measured with word wrap inside a box from x 66 to 816. DT_CALCRECT shrinks or
  // extends textRect_ to fit, using the same font that WM_PAINT uses.
  textRect_ = RECT{66, 14, 816, 74};
  {
    ui::WindowDC dc(hwnd());
    ui::SelectObjectScope sel(dc.get(), GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc.get(), text_.c_str(), -1, &textRect_, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  }
  RECT br;
  GetWindowRect(Item(kOk), &br);
  int bw = br.right - br.left, bh = br.bottom - br.top;
  // Width is half the frame width plus the text's right edge plus 10, with a minimum of 300; for
  // example, ncx 16 and right 500 give 518. Height adds the frame, the button height and 20, with
  // a minimum of 100.
  int w = ncx / 2 + textRect_.right + 10;
  if (w < 300) w = 300;
  int h = textRect_.bottom + ncy + bh + 20;
  if (h < 100) h = 100;
  SetWindowPos(hwnd(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(hwnd(), &cr);
  // The buttons sit 10 pixels above the client bottom: one button centred, or two centred as a
  // pair with a 10-pixel gap.
  int top = cr.bottom - 10 - bh;
  if (ButtonCount() == 1) {
    SetWindowPos(Item(kOk), nullptr, (cr.right - bw) / 2, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else {
    int left = (cr.right - (2 * bw + 10)) / 2;
    SetWindowPos(Item(kOk), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(Item(kCancel), nullptr, left + bw + 10, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // Centred over the owner's screen.
  GetWindowRect(hwnd(), &wr);
  SetWindowPos(hwnd(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - (wr.right - wr.left)) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - (wr.bottom - wr.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CMyMessageBox::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      ui::PaintDC pdc(hwnd());
      ui::SelectObjectScope sel(pdc.get(), GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(pdc.get(), TRANSPARENT);
      RECT rc = textRect_;
      // Draws into a copy of textRect_, wrapped and with the stock font, so the text matches the
      // Layout measurement.
      DrawTextA(pdc.get(), text_.c_str(), -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      // SC_CLOSE is always consumed; the box closes with 2 only when closable_ is set.
      if ((wp & 0xFFF0) == SC_CLOSE) {
        if (closable_) EndDialog(2);
        SetMsgResult(0);
        return TRUE;
      }
      break;
    case WM_DEVICE_ARRIVED:
      // A nonzero wp enables both buttons, and zero disables them.
      EnableWindow(Item(kOk), wp != 0);
      EnableWindow(Item(kCancel), wp != 0);
      return TRUE;
  }
  return ui::Dialog::DialogProc(msg, wp, lp);
}

bool CMyMessageBox::OnCommand(WORD id, WORD code, HWND control) {
  if (id == kOk || id == kCancel) {
    HWND owner = GetWindow(hwnd(), GW_OWNER);
    // The owner is activated before the dialog ends, so focus returns to it. OK returns 1 and
    // Cancel returns 2.
    if (owner) SetActiveWindow(owner);
    EndDialog(id == kOk ? 1 : 2);
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}
