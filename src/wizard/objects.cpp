/*
 * Reads page objects from profile sections into OBJECT_DATA records and builds one control window
 * per record, of the kind the list was made for. CObjList::Add resolves a section, follows its
 * BASE_ON chain (base keys first, so the section's own keys override them) and keeps the record;
 * CreateControls then makes each control, which is stored inside its record. Buttons, links and
 * combos keep a pointer back to that record, so the record must outlive the control; Clear
 * destroys each window before dropping the records. Labels, links and transparent bitmaps draw
 * their parent's client area under themselves. Buttons and links post the record's command to the
 * wizard context on a click or the Enter key.
 */
#include "wizard/objects.h"

#include <commctrl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/fault_guard.h"
#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/command_text.h"
#include "core/text.h"
#include "env/environment.h"
#include "log/log.h"
#include "profile/profile.h"
#include "ui/gdi.h"

namespace {

// Buffer size for profile values, taken from the reader.
constexpr size_t kValue = CProfileReader::kValueSize;
// Resource id of the hand cursor in the executable; HandCursor falls back to the system arrow when
// it is absent.
constexpr UINT kHandCursor = 131;
// Longest BASE_ON chain followed. A chain that loops (A based on B, B based on A) also stops here
// and is logged.
constexpr int kMaxBaseDepth = 32;
// 256 * 1024 = 262144 bytes.
constexpr DWORD kMaxShownText = 256 * 1024;  // bytes of a TEXT_FILE shown in an EDIT object

// The trailing true is passed through unchanged to every GetText call in this file.
bool ReadStr(CProfileReader& r, const char* section, const char* key, std::string* out) {
  return r.GetText(section, key, out, true);
}

// A key that is missing or empty counts as not found and gives 0. strtol with base 0 takes "0x10"
// as 16 and "010" as 8.
LONG ReadLong(CProfileReader& r, const char* section, const char* key, bool* found) {
  std::string v;
  *found = r.GetText(section, key, &v, true) && !v.empty();
  return *found ? strtol(v.c_str(), nullptr, 0) : 0;
}

// Only these command types name a program or file in CMD_PARAM1, so only they get the path check
// in ReadObject. The comparison ignores case.
bool IsProgramCommand(const char* type) {
  static const char* const kTypes[] = {"CT_EXE_FILE_NOWAIT", "CT_EXE_FILE_ACTIVE", "CT_EXE_FILE_WAIT",
                                       "CT_EXE_AND_TERMINATE", "CT_RUNDLL", "CT_RUNDLL_AND_TERMINATE",
                                       "CT_OPEN_FILE_NOWAIT", "CT_OPEN_FILE_WAIT", "CT_OPEN_MANUAL"};
  for (const char* t : kTypes)
    if (lstrcmpiA(type, t) == 0) return true;
  return false;
}

HFONT DefaultGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HCURSOR HandCursor() {
  HCURSOR c = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHandCursor));
  return c ? c : LoadCursorA(nullptr, IDC_ARROW);
}

// Applies the record's ENABLE and SHOW flags to a created control.
void ApplyShowEnable(ui::Window& w, const OBJECT_DATA& obj) {
  EnableWindow(w.hwnd(), obj.enabled);
  ShowWindow(w.hwnd(), obj.shown ? SW_SHOW : SW_HIDE);
}

// Requests at most one hover/leave notification at a time. The hover time is 1 ms, so
// WM_MOUSEHOVER comes almost as soon as the pointer rests. The handlers clear the flag, which lets
// the next WM_MOUSEMOVE request again.
void StartTracking(HWND hwnd, bool* tracking) {
  if (*tracking) return;
  TRACKMOUSEEVENT tme = {sizeof tme, TME_HOVER | TME_LEAVE, hwnd, 1};
  if (TrackMouseEvent(&tme)) *tracking = true;
}

void SizeTo(HWND hwnd, SIZE sz) {
  SetWindowPos(hwnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A size is used only when both cx and cy are nonzero; otherwise both sides become the fallback.
// Example: cx = 120, cy = 0, fallback 10 gives a 10 x 10 rectangle at (x, y).
RECT ObjRect(const OBJECT_DATA& o, int fallback) {
  int cx = o.cx && o.cy ? o.cx : fallback;
  int cy = o.cx && o.cy ? o.cy : fallback;
  return RECT{o.x, o.y, o.x + cx, o.y + cy};
}

}  // namespace

// The back colour starts as the button-face colour until BACK_COLOR overrides it.
OBJECT_DATA::OBJECT_DATA() : backColor(GetSysColor(COLOR_BTNFACE)), font() {}

// A null or empty name gives an empty bitmap without touching the resources.
ui::ScopedBitmap LoadSkinBitmap(HINSTANCE resources, const char* name) {
  if (!name || !*name) return ui::ScopedBitmap();
  return ui::ScopedBitmap(ui::LoadBitmapPreferring(resources, name, nullptr));
}

// The LOGFONT starts zeroed, so a missing LF_HEIGHT or LF_WIDTH stays 0 and a face without LF_BOLD
// keeps weight 0. The result is false only when the section is absent.
bool LoadFont(CProfileReader& r, const char* section, LOGFONTA* lf) {
  *lf = LOGFONTA{};
  if (!r.HasSection(section)) return false;
  std::string face;
  // The face name is cut to fit lfFaceName.
  if (ReadStr(r, section, "LF_FACENAME", &face)) bounded::Copy(lf->lfFaceName, sizeof lf->lfFaceName, face.c_str());
  bool f;
  lf->lfHeight = ReadLong(r, section, "LF_HEIGHT", &f);
  lf->lfWidth = ReadLong(r, section, "LF_WIDTH", &f);
  // Any nonzero value turns bold, italic or underline on; zero or a missing key leaves it off.
  if (ReadLong(r, section, "LF_BOLD", &f)) lf->lfWeight = FW_BOLD;
  if (ReadLong(r, section, "LF_ITALIC", &f)) lf->lfItalic = TRUE;
  if (ReadLong(r, section, "LF_UNDERLINE", &f)) lf->lfUnderline = TRUE;
  // The texts are in the system code page: the font takes its character set (a font of the Western set
  // would show Hebrew, Greek or Cyrillic texts as Latin letters).
  lf->lfCharSet = DEFAULT_CHARSET;
  return true;
}

namespace {

// One key of an object section, read with its typed reader into the record.
void ReadObjectKey(CEnvironment& env, CProfileReader& r, OBJECT_DATA* o, const char* sec, const std::string& key) {
  std::string s;
  DWORD d = 0;
  bool only64 = false;
  // Helpers for the three kinds of key. Each writes its field only when the read succeeds, so a
  // bad or missing value keeps what an earlier base section set.
  auto str = [&](std::string* field) {
    if (ReadStr(r, sec, key.c_str(), &s)) *field = s;
  };
  // COLOR, HI_COLOR and DIS_COLOR all set colorGiven, and links use the three colours together
  // once it is set.
  auto color = [&](COLORREF* field, bool* flag) {
    if (r.GetColor(sec, key.c_str(), &d)) {
      *field = d;
      *flag = true;
    }
  };
  auto flag = [&](bool* field) {
    if (r.GetDword(sec, key.c_str(), &d)) *field = d != 0;
  };
  // Keys arrive upper-cased from ReadObjectAt. Unknown keys fall through every branch and are
  // ignored.
  if (key == "POSITION") {
    POINT p;
    if (r.GetPoint(sec, "POSITION", &p)) o->x = p.x, o->y = p.y;
  } else if (key == "SIZE") {
    SIZE z;
    if (r.GetSize(sec, "SIZE", &z)) o->cx = z.cx, o->cy = z.cy;
  } else if (key == "NAME") {
    str(&o->text);
  } else if (key == "ENABLE") {
    flag(&o->enabled);
  } else if (key == "SHOW") {
    flag(&o->shown);
  } else if (key == "FONT") {
    // A font section that does not exist leaves the font as it was (inherited or none).
    LOGFONTA lf;
    // The FONT value names another section that holds the LF_* keys.
    if (ReadStr(r, sec, "FONT", &s) && !s.empty() && LoadFont(r, s.c_str(), &lf)) {
      o->font = lf;
      o->fontGiven = true;
    }
  } else if (key == "COLOR") {
    color(&o->color, &o->colorGiven);
  } else if (key == "HI_COLOR") {
    color(&o->hiColor, &o->colorGiven);
  } else if (key == "DIS_COLOR") {
    color(&o->disColor, &o->colorGiven);
  } else if (key == "TRANS_COLOR") {
    color(&o->transColor, &o->transColorGiven);
  } else if (key == "BACK_COLOR") {
    color(&o->backColor, &o->backColorGiven);
  } else if (key == "TOOLTIP") {
    str(&o->tooltip);
  } else if (key == "CMD_TYPE") {
    // CMD_TYPE is stored as command slot 0.
    if (ReadStr(r, sec, "CMD_TYPE", &s)) o->command.Set(0, s.c_str());
  } else if (int param = command_text::CommandParamOfKey(key.c_str(), &only64)) {
    if (only64 && !env.Is64BitWindows()) return;  // .64 parameters only on 64-bit Windows
    if (ReadStr(r, sec, key.c_str(), &s)) o->command.Set(param, s.c_str());
  } else if (key == "USE_BITMAP_ICON") {
    flag(&o->useBitmapIcon);
  } else if (key == "ON_BITMAP") {
    str(&o->onBitmap);
  } else if (key == "OFF_BITMAP") {
    str(&o->offBitmap);
  } else if (key == "CLICKED_BITMAP") {
    str(&o->clickedBitmap);
  } else if (key == "SCRIPT") {
    str(&o->script);
  } else if (key == "UNSUPPORTED_OS") {
    str(&o->unsupportedOs);
  } else if (key == "DATA_SECTION") {
    str(&o->dataSection);
  } else if (key == "DEFAULT_BUTTON") {
    flag(&o->defaultButton);
  } else if (key == "TEXT_FILE") {
    str(&o->textFile);
  } else if (key == "TEXT_ALIGN_CENTER") {
    flag(&o->textAlignCenter);
  } else if (key == "AVI_FILE") {
    str(&o->aviFile);
  }
}

// The base is read first into the same record, so every key this section sets overwrites the
// inherited value. A missing base section makes that nested call return false, which is not
// checked, so the object is still read from its own keys.
bool ReadObjectAt(CEnvironment& env, CProfileReader& r, OBJECT_DATA* o, const char* section, int depth) {
  if (!section || !*section || !r.HasSection(section)) return false;
  std::string base;
  if (ReadStr(r, section, "BASE_ON", &base) && !base.empty()) {
    if (depth >= kMaxBaseDepth)
      env.Log().Write("Object section [%s]: BASE_ON chain too deep, base [%s] ignored", section, base.c_str());
    else
      ReadObjectAt(env, r, o, base.c_str(), depth + 1);
  }
  // Set after the base is read, so the record carries the most derived section name. ToggleByName
  // matches against this name.
  o->section = section;
  std::vector<std::string> lines;
  // A section with no lines is still a valid object, inherited values included.
  if (!r.GetLines(section, &lines, true)) return true;
  for (std::string& key : lines) {
    size_t eq = key.find('=');
    // Lines come back as key=value; only the key part is kept and trimmed of blanks, tabs and
    // quotes.
    if (eq != std::string::npos) key.resize(eq);
    key = text::Upper(text::Trimmed(key, " \t\""));
    // BASE_ON was already handled above the loop.
    if (key.empty() || key == "BASE_ON") continue;
    ReadObjectKey(env, r, o, section, key);
  }
  return true;
}

}  // namespace

// Besides reading, rejects a program-launching object whose first parameter does not resolve to a
// path, so no control is made for it.
bool ReadObject(CEnvironment& env, CProfileReader& r, OBJECT_DATA* o, const char* section) {
  if (!ReadObjectAt(env, r, o, section, 0)) return false;
  const COMMAND_TEXT& c = o->command;
  if (!c.CMD_TYPE.empty() && !c.CMD_PARAM1.empty() && IsProgramCommand(c.CMD_TYPE.c_str())) {
    char path[MAX_PATH] = {};
    env.ResolvePath(c.CMD_PARAM1.c_str(), true, path, sizeof path);
    // An empty resolved path means the program or file was not found.
    if (!path[0]) return false;
  }
  return true;
}

// ---- CObjList ----

bool CObjList::Add(const char* section) {
  // Objects come from the environment's configuration reader.
  CEnvironment& env = ctx_.Environment();
  CProfileReader& r = env.ConfigReader();
  char best[CProfileReader::kSectionNameSize] = {};
  // FindBestSection turns the requested name into the section actually read; without a match
  // nothing is added.
  if (!section || !r.FindBestSection(section, best)) return false;
  // A failed allocation or a rejected object adds nothing and returns false.
  std::unique_ptr<OBJECT_DATA> obj(new (std::nothrow) OBJECT_DATA());
  if (!obj || !ReadObject(env, r, obj.get(), best)) return false;
  objects_.push_back(std::move(obj));
  return true;
}

bool CObjList::CreateControls() {
  // A control that fails to create is skipped and its record stays without one. The result is true
  // even then. The index becomes the button's control id.
  for (size_t i = 0; i < objects_.size(); ++i) CreateControl(*objects_[i], static_cast<int>(i));
  return true;
}

bool CObjList::CreateControl(OBJECT_DATA& o, int index) {
  // A record that already has a control is left alone, so calling CreateControls again only fills
  // in the ones missing.
  if (o.control) return true;
  switch (kind_) {
    case ObjKind::Static: {
      std::unique_ptr<CMyLabel> l(new CMyLabel());
      if (!l->CreateLabel(owner_, ObjRect(o, 10), 0xFFFF)) return false;
      if (o.fontGiven) l->SetFont(o.font);
      if (o.colorGiven) l->SetColor(CMyLabel::kText, o.color);
      l->SetCenterVertically(o.textAlignCenter);
      l->SetLabelText(o.text.c_str());
      // With no size given, the label is shrunk or grown to its text, measured after the font and
      // text are set.
      if (!o.cx || !o.cy) SizeTo(l->hwnd(), l->ContentSize());
      ApplyShowEnable(*l, o);
      o.control = std::move(l);
      return true;
    }
    case ObjKind::Bitmap: {
      std::unique_ptr<CMyBitmap> b(new CMyBitmap(ctx_));
      if (!b->CreateBitmap(owner_, o)) return false;
      ApplyShowEnable(*b, o);
      o.control = std::move(b);
      return true;
    }
    case ObjKind::Button: {
      std::unique_ptr<CMyButton> b(new CMyButton(ctx_));
      if (!b->CreateButton(owner_, &o, static_cast<UINT>(index))) return false;
      ApplyShowEnable(*b, o);
      o.control = std::move(b);
      return true;
    }
    case ObjKind::Link: {
      std::unique_ptr<CMyLink> l(new CMyLink(ctx_));
      if (!l->CreateLink(owner_, &o)) return false;
      // A link applies its own enable and show state inside CreateLink.
      o.control = std::move(l);
      return true;
    }
    case ObjKind::Lang: {
      std::unique_ptr<CLangCombo> c(new CLangCombo(ctx_));
      if (!c->CreateCombo(owner_, &o)) return false;
      ApplyShowEnable(*c, o);
      o.control = std::move(c);
      return true;
    }
    case ObjKind::Edit: {
      std::unique_ptr<CTextFileEdit> e(new CTextFileEdit(ctx_));
      if (!e->CreateEdit(owner_, &o)) return false;
      ApplyShowEnable(*e, o);
      o.control = std::move(e);
      return true;
    }
    case ObjKind::Avi: {
      std::unique_ptr<CAnimation> a(new CAnimation(ctx_));
      if (!a->CreateAnimation(owner_, &o)) return false;
      ApplyShowEnable(*a, o);
      o.control = std::move(a);
      return true;
    }
    case ObjKind::ResultList: {
      std::unique_ptr<CResultList> l(new CResultList(ctx_));
      if (!l->CreateList(owner_, &o)) return false;
      // A result list only follows SHOW; its enable state is left as created.
      ShowWindow(l->hwnd(), o.shown ? SW_SHOW : SW_HIDE);
      o.control = std::move(l);
      return true;
    }
  }
  return false;
}

void CObjList::Clear() {
  for (auto& o : objects_) {
    // The window is destroyed before its owner object is released, and the records go last.
    if (o->control) o->control->Destroy();
    o->control.reset();
  }
  objects_.clear();
}

bool CObjList::ToggleByName(const char* name) {
  for (auto& o : objects_) {
    // Matching ignores case. A null name matches only a record whose section name is empty.
    if (lstrcmpiA(o->section.c_str(), name ? name : "") != 0) continue;
    if (o->control && o->control->IsWindow())
      ShowWindow(o->control->hwnd(), IsWindowVisible(o->control->hwnd()) ? SW_HIDE : SW_SHOW);
    // True whenever the name matches, even if the object has no live window to toggle.
    return true;
  }
  return false;
}

// Returns the first object flagged DEFAULT_BUTTON that has a live window.
HWND CObjList::FindDefault() const {
  for (auto& o : objects_)
    if (o->defaultButton && o->control && o->control->IsWindow()) return o->control->hwnd();
  return nullptr;
}

// ---- background behind controls ----

void PaintParentBackground(HWND child, HDC dc) {
  HWND parent = GetParent(child);
  RECT rc;
  GetClientRect(child, &rc);
  // Button face goes down first, so the child still has a background if the parent has no handler
  // for WM_PRINTCLIENT.
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  if (!parent) return;
  POINT pt = {0, 0};
  MapWindowPoints(child, parent, &pt, 1);
  POINT old;
  // Moves the origin so that the parent paints its client area shifted by the child's offset.
  // Example: a child at (40, 20) in its parent gets origin (-40, -20), so parent point (40, 20)
  // lands on child pixel (0, 0).
  OffsetViewportOrgEx(dc, -pt.x, -pt.y, &old);
  SendMessageA(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Restores the origin so the child's own drawing uses its client coordinates.
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

// ---- CToolTip ----

CToolTip::~CToolTip() {
  // The tooltip window is made lazily, so it may never exist.
  if (tip_ && IsWindow(tip_)) DestroyWindow(tip_);
}

void CToolTip::Set(HWND control, HWND owner, const char* text) {
  // Empty text or no control keeps the tooltip as it was. Before the first mouse message only the
  // text is stored; CreateTip uses it later.
  if (!text || !*text || !control) return;
  control_ = control;
  owner_ = owner;
  text_ = text;
  if (!tip_) return;
  TOOLINFOA ti = {};
  // The version-1 size is used so the structure is accepted by every common-controls version.
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.hwnd = control_;
  ti.uId = reinterpret_cast<UINT_PTR>(control_);
  ti.lpszText = const_cast<char*>(text_.c_str());
  SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTip::CreateTip() {
  // Created on the first mouse message over the control, with the control as its owner. Always-tip
  // shows it even when the window is inactive.
  tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, control_, nullptr, nullptr, nullptr);
  if (!tip_) return;
  TOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  // TTF_IDISHWND makes uId the control's handle, so the whole control is the tool area.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = control_;
  ti.uId = reinterpret_cast<UINT_PTR>(control_);
  ti.lpszText = const_cast<char*>(text_.c_str());
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageA(tip_, TTM_ACTIVATE, TRUE, 0);
  RECT wr = {};
  GetWindowRect(owner_ ? owner_ : control_, &wr);
  // Long tips wrap at 70% of the owner's width: an owner 500 px wide gives 350 px.
  SendMessageA(tip_, TTM_SETMAXTIPWIDTH, 0, (wr.right - wr.left) * 7 / 10);
}

void CToolTip::Relay(HWND control, UINT msg, WPARAM wp, LPARAM lp) {
  // Only mouse messages of the control that owns the text are passed on.
  if (msg < WM_MOUSEFIRST || msg > WM_MOUSELAST || text_.empty() || control != control_) return;
  if (!tip_) CreateTip();
  if (!tip_) return;
  MSG m = {control, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
  GetCursorPos(&m.pt);
  SendMessageA(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// ---- CMyLabel ----

CMyLabel::CMyLabel() {
  colors_[kHover] = 0;
  colors_[kText] = 0;
  // RGB(128, 128, 128) grey. The background starts as the button-face colour.
  colors_[kDisabled] = 0x808080;
  colors_[kBack] = GetSysColor(COLOR_BTNFACE);
}

bool CMyLabel::CreateLabel(HWND parent, const RECT& rc, UINT id, DWORD extraStyle) {
  return Create("STATIC", "", WS_CHILD | SS_NOTIFY | extraStyle, 0, rc.left, rc.top, rc.right - rc.left,
                rc.bottom - rc.top, parent, id);
}

void CMyLabel::SetLabelText(const char* text) {
  text_ = text ? text : "";
  if (IsWindow()) {
    SetWindowTextA(hwnd(), text_.c_str());
    InvalidateRect(hwnd(), nullptr, TRUE);
  }
}

HFONT CMyLabel::Font() { return ownFont_ ? ui::Fonts().Get(lf_) : DefaultGuiFont(); }

SIZE CMyLabel::ContentSize() { return ui::MeasureText(Font(), text_.c_str(), 0, DT_NOPREFIX); }

void CMyLabel::Paint(HDC dc) {
  RECT rc;
  GetClientRect(hwnd(), &rc);
  if (fill_) {
    ui::FillSolid(dc, rc, colors_[kBack]);
  } else {
    PaintParentBackground(hwnd(), dc);
  }
  // With no stored text the window's own text is drawn, up to 4095 characters.
  std::string text = text_;
  if (text.empty()) {
    char buf[4096];
    GetText(buf, sizeof buf);
    text = buf;
  }
  ui::SelectObjectScope sel(dc, Font());
  // A label is drawn in its text colour, enabled or not; the disabled colour is kept for callers.
  SetTextColor(dc, colors_[kText]);
  SetBkMode(dc, TRANSPARENT);
  UINT fmt = DT_WORDBREAK | DT_NOPREFIX;
  // Vertical centring measures the wrapped text first. Example: a 40 px client and 16 px of text
  // move the top down by 12.
  if (center_) {
    RECT m = rc;
    DrawTextA(dc, text.c_str(), -1, &m, fmt | DT_CALCRECT);
    rc.top += ((rc.bottom - rc.top) - (m.bottom - m.top)) / 2;
  }
  DrawTextA(dc, text.c_str(), -1, &rc, fmt);
}

LRESULT CMyLabel::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      ui::PaintDC pdc(hwnd());
      Paint(pdc.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wp));
      return 0;
    // The background is painted in Paint, so erasing is skipped.
    case WM_ERASEBKGND:
      return 1;
    // Enabling or disabling repaints the label, then default handling goes on.
    case WM_ENABLE:
      InvalidateRect(hwnd(), nullptr, FALSE);
      break;
  }
  return Window::WindowProc(msg, wp, lp);
}

// A reflected colour request gets a transparent mode and a null brush, so the system paints no
// background over the label.
bool CMyLabel::OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg != WM_CTLCOLORSTATIC) return false;
  SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
  *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return true;
}

// ---- CMyBitmap ----

CMyBitmap::~CMyBitmap() { Destroy(); }

bool CMyBitmap::CreateBitmap(HWND parent, const OBJECT_DATA& obj) {
  name_ = obj.text;
  // Without TRANS_COLOR the bitmap is drawn opaque; white is kept only as the stored transparent
  // colour.
  transparent_ = obj.transColorGiven;
  trans_ = obj.transColorGiven ? obj.transColor : 0xFFFFFF;
  bitmap_ = LoadSkinBitmap(ctx_.ResourceModule(), name_.c_str());
  // NAME holds the bitmap name for this kind of object.
  if (!bitmap_) return false;  // nothing to show: the object stays without a control
  SIZE sz = {obj.cx, obj.cy};
  // Without both sides the bitmap's own size is used.
  if (!sz.cx || !sz.cy) sz = ui::BitmapSize(bitmap_.get());
  if (!Create("STATIC", "", WS_CHILD | WS_VISIBLE, 0, obj.x, obj.y, sz.cx, sz.cy, parent, 0)) return false;
  // Applies the final position and size to the created window once more.
  SetWindowPos(hwnd(), nullptr, obj.x, obj.y, sz.cx, sz.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool CMyBitmap::Draw(HDC dc) {
  RECT rc;
  GetClientRect(hwnd(), &rc);
  // An opaque bitmap covers the whole client area, so the parent background is not needed.
  if (!transparent_) return ui::DrawBitmap(dc, rc, bitmap_.get());
  PaintParentBackground(hwnd(), dc);
  return ui::DrawTransparentBitmap(dc, rc, bitmap_.get(), nullptr, trans_, ui::TransparentMethod::MaskBlt);
}

LRESULT CMyBitmap::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      // A fault while drawing (a broken bitmap) is caught and logged; the default painting then runs.
      bool faulted;
      {
        ui::PaintDC pdc(hwnd());
        HDC dc = pdc.get();
        // The paint scope closes before the log is written, so the log write runs after the paint
        // scope has been ended.
        faulted = !base::GuardedRun([this, dc] { Draw(dc); });
      }
      if (!faulted) return 0;
      ctx_.Log().Write("GPF Occurred in DrawBitamp function!!");
      break;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return Window::WindowProc(msg, wp, lp);
}

// ---- CMyButton ----

CMyButton::CMyButton(CWizardContext& ctx) : ctx_(ctx), font_(ui::Fonts().DefaultGui(FW_NORMAL)) {}

// Position and size come from the record with a 10 px square fallback; the index from CObjList
// becomes the control id.
bool CMyButton::CreateButton(HWND parent, OBJECT_DATA* obj, UINT id) {
  RECT rc = ObjRect(*obj, 10);
  if (!Create("BUTTON", obj->text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, rc.left,
              rc.top, rc.right - rc.left, rc.bottom - rc.top, parent, id))
    return false;
  Setup(parent, obj);
  return true;
}

void CMyButton::Setup(HWND owner, OBJECT_DATA* obj) {
  owner_ = owner;
  obj_ = obj;
  // Without a FONT key the default GUI font from the constructor is used.
  if (obj->fontGiven) font_ = ui::Fonts().Get(obj->font);
  SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  if (!obj->text.empty()) SetWindowTextA(hwnd(), obj->text.c_str());
  tip_.Set(hwnd(), owner, obj->tooltip.c_str());
  EnableWindow(hwnd(), obj->enabled);
  // Example: a caption measured at 64 x 13 gives a 74 x 13 button.
  if (!obj->cx || !obj->cy) {
    // Widest caption line + 10, height of the text.
    char caption[4096];
    GetText(caption, sizeof caption);
    SIZE sz = ui::MeasureText(font_, caption, 0, DT_NOPREFIX);
    sz.cx += 10;
    SizeTo(hwnd(), sz);
  }
}

void CMyButton::PostObjectCommand() {
  if (obj_) ctx_.PostCommand(obj_->command);
}

LRESULT CMyButton::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Every message is offered to the tooltip first; it ignores everything but mouse messages.
  tip_.Relay(hwnd(), msg, wp, lp);
  switch (msg) {
    case WM_MOUSEMOVE:
      StartTracking(hwnd(), &tracking_);
      break;
    case WM_MOUSEHOVER:
      tracking_ = false;
      if (!hot_) {
        hot_ = true;
        InvalidateRect(hwnd(), nullptr, FALSE);
      }
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      hot_ = false;
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      SetCursor(HandCursor());
      return TRUE;
    // hot_ is read before default handling. The command is posted only when the pointer had
    // hovered (hot) at release, after the default button processing has run.
    case WM_LBUTTONUP: {
      bool hot = hot_;
      LRESULT r = Window::WindowProc(msg, wp, lp);
      if (hot) PostObjectCommand();
      return r;
    }
    case WM_GETDLGCODE:
      // Asks the dialog manager to deliver Enter to the button instead of handling it as the
      // dialog's default push button, while keeping the button's normal dialog codes.
      if (lp && reinterpret_cast<MSG*>(lp)->message == WM_KEYDOWN && reinterpret_cast<MSG*>(lp)->wParam == VK_RETURN)
        return DLGC_WANTMESSAGE | Window::WindowProc(msg, wp, lp);
      break;
    case WM_KEYDOWN:
      if (wp == VK_RETURN) {
        PostObjectCommand();
        return 0;
      }
      break;
  }
  return Window::WindowProc(msg, wp, lp);
}

// ---- CMyLink ----

CMyLink::CMyLink(CWizardContext& ctx) : ctx_(ctx) {}

// The parent is kept as the owner that receives description messages and supplies the fallback
// font.
bool CMyLink::CreateLink(HWND parent, OBJECT_DATA* obj) {
  owner_ = parent;
  obj_ = obj;
  RECT rc = ObjRect(*obj, 10);
  if (!Create("STATIC", obj->text.c_str(), WS_CHILD | SS_NOTIFY, 0, rc.left, rc.top, rc.right - rc.left,
              rc.bottom - rc.top, parent, 0xFFFF))
    return false;
  // The three colours are taken together only when a colour key was given; otherwise the control's
  // own starting colours stay.
  if (obj->colorGiven) {
    normal_ = obj->color;
    hover_ = obj->hiColor;
    disabled_ = obj->disColor;
  }
  tip_.Set(hwnd(), parent, obj->tooltip.c_str());
  EnableWindow(hwnd(), obj->enabled);
  if (obj->useBitmapIcon) {
    bitmapIcon_ = true;
    // Bitmaps are used only when both ON_BITMAP and OFF_BITMAP are named; the pressed image falls
    // back to the off image.
    if (!obj->offBitmap.empty() && !obj->onBitmap.empty()) {
      offBmp_ = obj->offBitmap;
      onBmp_ = obj->onBitmap;
      clickedBmp_ = obj->clickedBitmap.empty() ? obj->offBitmap : obj->clickedBitmap;
    }
  }
  trans_ = obj->transColor;
  if (!obj->cx || !obj->cy) SizeTo(hwnd(), ContentSize());
  ShowWindow(hwnd(), obj->shown ? SW_SHOW : SW_HIDE);
  // An empty OS define never matches (otherwise every link would count as unsupported).
  const char* os = ctx_.Environment().OsString();
  // The link counts as unsupported when the current OS string appears anywhere in UNSUPPORTED_OS,
  // ignoring case. Such a link is drawn in the disabled colour, gets no hover tracking and keeps
  // the normal cursor.
  unavailable_ = text::ContainsNoCase(obj->unsupportedOs.c_str(), os);
  return true;
}

// Without its own font the link uses the owner's font made bold, or the default GUI font in bold
// when the owner has none.
HFONT CMyLink::Font() {
  if (obj_ && obj_->fontGiven) return ui::Fonts().Get(obj_->font);
  HFONT f = reinterpret_cast<HFONT>(SendMessageA(owner_, WM_GETFONT, 0, 0));
  return ui::Fonts().WithWeight(f ? f : DefaultGuiFont(), FW_BOLD);
}

// The disabled colour wins over hover, and hover over normal.
COLORREF CMyLink::CurrentColor() const { return unavailable_ ? disabled_ : hot_ ? hover_ : normal_; }

// With an icon, the width adds the off bitmap's width plus a 10 px gap, and the height is the
// taller of text and bitmap. Example: text 80 x 13 and a 16 x 16 icon give 106 x 16.
SIZE CMyLink::ContentSize() {
  SIZE sz = ui::MeasureText(Font(), obj_ ? obj_->text.c_str() : "", 0, DT_NOPREFIX);
  if (bitmapIcon_) {
    ui::ScopedBitmap b = LoadSkinBitmap(ctx_.ResourceModule(), offBmp_.c_str());
    SIZE bs = ui::BitmapSize(b.get());
    sz.cx += bs.cx + 10;
    if (bs.cy > sz.cy) sz.cy = bs.cy;
  }
  return sz;
}

void CMyLink::Paint(HDC dc) {
  RECT rc;
  GetClientRect(hwnd(), &rc);
  PaintParentBackground(hwnd(), dc);
  if (bitmapIcon_) {
    // The pressed image takes precedence over the hover image, then the off image. Bitmaps are
    // loaded on every paint and released at scope end.
    const std::string& name = pressed_ ? clickedBmp_ : hot_ ? onBmp_ : offBmp_;
    ui::ScopedBitmap b = LoadSkinBitmap(ctx_.ResourceModule(), name.c_str());
    if (b) {
      SIZE bs = ui::BitmapSize(b.get());
      int top = ((rc.bottom - rc.top) - bs.cy) / 2;
      RECT dst = {0, top, bs.cx, top + bs.cy};
      ui::DrawTransparentBitmap(dc, dst, b.get(), nullptr, trans_, ui::TransparentMethod::MaskBlt);
      // The text starts 10 px right of the icon, matching the gap in ContentSize.
      rc.left += bs.cx + 10;
    }
  }
  ui::SelectObjectScope sel(dc, Font());
  SetTextColor(dc, CurrentColor());
  SetBkMode(dc, TRANSPARENT);
  std::string text = obj_ ? obj_->text : "";
  // With an icon the text is centred vertically beside it; without one it starts at the top.
  if (bitmapIcon_) {
    RECT m = rc;
    DrawTextA(dc, text.c_str(), -1, &m, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    rc.top += ((rc.bottom - rc.top) - (m.bottom - m.top)) / 2;
  }
  DrawTextA(dc, text.c_str(), -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
}

void CMyLink::Post() {
  if (obj_) ctx_.PostCommand(obj_->command);
}

LRESULT CMyLink::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  tip_.Relay(hwnd(), msg, wp, lp);
  switch (msg) {
    case WM_PAINT: {
      ui::PaintDC pdc(hwnd());
      Paint(pdc.get());
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      // Returns without default handling, so only hover tracking reacts to movement.
      if (!unavailable_) StartTracking(hwnd(), &tracking_);
      return 0;
    case WM_MOUSEHOVER:
      // Also when the link is already hot from having the focus: the pointer is what shows the text.
      tracking_ = false;
      hot_ = true;
      // The SCRIPT text is sent to the owner as the description to show; leaving the link sends an
      // empty string to clear it.
      if (obj_ && !obj_->script.empty())
        SendMessageA(owner_, WM_SET_DESCRIPTION, 0, reinterpret_cast<LPARAM>(obj_->script.c_str()));
      if (GetFocus() != hwnd()) SetFocus(hwnd());
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      hot_ = false;
      pressed_ = false;
      if (obj_ && !obj_->script.empty()) SendMessageA(owner_, WM_SET_DESCRIPTION, 0, reinterpret_cast<LPARAM>(""));
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    // A press only changes the drawn image; the command goes out on release.
    case WM_LBUTTONDOWN:
      pressed_ = true;
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      pressed_ = false;
      // Any release over the link posts its command, even without a prior press inside it.
      Post();
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      // The link asks for every key, so Enter reaches WM_KEYDOWN here.
      return DLGC_WANTMESSAGE;
    case WM_KEYDOWN:
      if (wp == VK_RETURN) {
        Post();
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Gaining focus lights the link the same way hovering does; losing it turns the light off.
      hot_ = msg == WM_SETFOCUS;
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      if (unavailable_) break;
      SetCursor(HandCursor());
      return TRUE;
  }
  return Window::WindowProc(msg, wp, lp);
}

bool CMyLink::OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg != WM_CTLCOLORSTATIC) return false;
  SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
  *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return true;
}

// ---- CLangCombo ----

bool CLangCombo::CreateCombo(HWND parent, OBJECT_DATA* obj) {
  obj_ = obj;
  RECT rc = ObjRect(*obj, 10);
  // The height passed to a drop-down list also sets the room for its open list, here 200 px beyond
  // the object height.
  int height = (rc.bottom - rc.top) + 200;
  if (!Create("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, rc.left,
              rc.top, rc.right - rc.left, height, parent, 0xFFFF))
    return false;
  HFONT font = obj->fontGiven ? ui::Fonts().Get(obj->font) : DefaultGuiFont();
  SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  int widest = 0;
  CEnvironment& env = ctx_.Environment();
  std::vector<std::string> lines;
  // Each DATA_SECTION line is code=key; the key is looked up in the MESSAGES section of the string
  // reader for the displayed name.
  if (!obj->dataSection.empty() && env.DataReader().GetLines(obj->dataSection.c_str(), &lines, true)) {
    for (const std::string& entry : lines) {
      std::string code, msg;
      size_t eq = entry.find('=');
      code = entry.substr(0, eq);
      if (eq != std::string::npos) msg = entry.substr(eq + 1);
      code = text::Trimmed(code, " \t\"");
      msg = text::Trimmed(msg, " \t\"");
      // Lines without a code are skipped, so item positions and codes_ stay in step.
      if (code.empty()) continue;
      std::string display;
      if (!msg.empty()) env.StringReader().GetText("MESSAGES", msg.c_str(), &display, true);
      SendMessageA(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(display.c_str()));
      // Codes are kept to at most 15 characters.
      codes_.push_back(code.substr(0, 15));
      SIZE sz = ui::MeasureText(font, display.c_str());
      if (sz.cx > widest) widest = sz.cx;
    }
  }
  int sel = -1;
  // The current language is looked for first, then the original one; the first item whose code
  // parses to the id is selected. Parsing uses base 0, so hex codes with 0x also match. With no
  // match nothing is selected.
  for (WORD want : {env.LanguageId(), env.OrgLanguageId()}) {
    for (size_t i = 0; i < codes_.size() && sel < 0; ++i)
      if (strtoul(codes_[i].c_str(), nullptr, 0) == want) sel = static_cast<int>(i);
    if (sel >= 0) break;
  }
  if (sel >= 0) SendMessageA(hwnd(), CB_SETCURSEL, sel, 0);
  // The open list is made wide enough for the widest name plus two scroll-bar widths.
  SendMessageA(hwnd(), CB_SETDROPPEDWIDTH, widest + 2 * GetSystemMetrics(SM_CXVSCROLL), 0);
  tip_.Set(hwnd(), parent, obj->tooltip.c_str());
  return true;
}

// Out-of-range indexes, including CB_ERR (-1) when nothing is selected, give an empty code.
std::string CLangCombo::Code(int i) const {
  return i >= 0 && static_cast<size_t>(i) < codes_.size() ? codes_[i] : std::string();
}

LRESULT CLangCombo::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  tip_.Relay(hwnd(), msg, wp, lp);
  return Window::WindowProc(msg, wp, lp);
}

bool CLangCombo::OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // Only selection changes are handled; an empty code posts nothing, but the message is still
  // reported handled.
  if (msg != WM_COMMAND || HIWORD(wp) != CBN_SELCHANGE) return false;
  std::string code = Code(static_cast<int>(SendMessageA(hwnd(), CB_GETCURSEL, 0, 0)));
  if (!code.empty()) {
    std::unique_ptr<COMMAND_RECORD> rec(new COMMAND_RECORD);
    SetCommand(rec.get(), "CT_CHANGE_LANG", code.c_str());
    ctx_.PostCommand(*rec);
  }
  *result = 0;
  return true;
}

// ---- CTextFileEdit ----

bool CTextFileEdit::CreateEdit(HWND parent, OBJECT_DATA* obj) {
  char path[MAX_PATH] = {};
  // The flag passed to ResolvePath differs from the one ReadObject uses for program paths.
  ctx_.Environment().ResolvePath(obj->textFile.c_str(), false, path, sizeof path);
  base::ScopedFile f(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  // A file that cannot be opened is logged and the object gets no control.
  if (!f) {
    ctx_.Log().WriteError(GetLastError(), "CFile::Open");
    return false;
  }
  DWORD size = GetFileSize(f.get(), nullptr);
  std::string text;
  // When the size cannot be read the edit is created empty.
  if (size != INVALID_FILE_SIZE) {
    // A page shows a readme, not a book: a larger file is shown up to the limit.
    if (size > kMaxShownText) {
      ctx_.Log().Write("Text file %s is %lu bytes; the first %lu are shown", path, static_cast<unsigned long>(size),
                       static_cast<unsigned long>(kMaxShownText));
      size = kMaxShownText;
    }
    text.resize(size);
    DWORD got = 0;
    // A failed read is treated as zero bytes read; a short read keeps only what arrived. Example:
    // a 300 KiB file shows its first 262144 bytes.
    if (size && !ReadFile(f.get(), &text[0], size, &got, nullptr)) got = 0;
    text.resize(got);
  }
  // The file is closed before the window is made.
  f.reset();
  RECT rc = ObjRect(*obj, 10);
  if (!Create("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_READONLY |
                              ES_AUTOVSCROLL, 0, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, parent,
              0xFFFF))
    return false;
  // A limit of 0 lifts the edit control's default text limit, so the whole text fits.
  SendMessageA(hwnd(), EM_SETLIMITTEXT, 0, 0);
  SetWindowTextA(hwnd(), text.c_str());
  HFONT font = obj->fontGiven ? ui::Fonts().Get(obj->font) : DefaultGuiFont();
  SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return true;
}

// ---- CResultList ----

bool CResultList::CreateList(HWND parent, OBJECT_DATA* obj) {
  RECT rc = ObjRect(*obj, 10);
  // LBS_NOSEL makes the list display-only: items cannot be selected.
  return Create("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOSEL, WS_EX_CLIENTEDGE,
                rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, parent, 0);
}

// Called on WM_REFILL_RESULT_LIST. The list is rebuilt from the context's current names.
void CResultList::Refill() {
  SendMessageA(hwnd(), LB_RESETCONTENT, 0, 0);
  HFONT font = ui::Fonts().DefaultGui(FW_NORMAL);
  SendMessageA(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  int widest = 0;
  for (const std::string& name : ctx_.ResultListNames()) {
    SendMessageA(hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SIZE sz = ui::MeasureText(font, name.c_str());
    if (sz.cx > widest) widest = sz.cx;
  }
  // The horizontal extent lets the scroll bar reach the widest name plus 10 px.
  SendMessageA(hwnd(), LB_SETHORIZONTALEXTENT, widest + 10, 0);
}

LRESULT CResultList::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_REFILL_RESULT_LIST) {
    Refill();
    return 0;
  }
  return Window::WindowProc(msg, wp, lp);
}

// ---- CAnimation ----

bool CAnimation::CreateAnimation(HWND parent, OBJECT_DATA* obj) {
  // No AVI_FILE means no control. Without a size the animation is 100 x 100.
  if (obj->aviFile.empty()) return false;
  RECT rc = ObjRect(*obj, 100);
  if (!Create(ANIMATE_CLASSA, "", WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT, 0, rc.left, rc.top,
              rc.right - rc.left, rc.bottom - rc.top, parent, 0))
    return false;
  char path[MAX_PATH] = {};
  ctx_.Environment().ResolvePath(obj->aviFile.c_str(), false, path, sizeof path);
  // Playback starts only if the file opened: repeat count -1 loops without end, from frame 0 to
  // 0xFFFF, the last frame. A file that fails to open leaves an empty control, and the result is
  // still true.
  if (SendMessageA(hwnd(), ACM_OPENA, 0, reinterpret_cast<LPARAM>(path)))
    SendMessageA(hwnd(), ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
  return true;
}
