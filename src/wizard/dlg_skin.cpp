/*
 * Reads one dialog's skin from the configuration and applies it to an owner window. SetConfig
 * stores the owner and section, resolves BASE_ON, reads caption, background, rectangle, placement
 * and cancel blocking, then calls LoadObjects. LoadObjects sorts each OBJ_n section by its marker
 * into the object lists, the destination-folder panel or the drawn shapes. ShowObjects later
 * creates the controls and the panel and sizes the owner, and PaintBackground draws the bitmap and
 * shapes. Key lookups try the own section, then the BASE_ON section, then DLG_COMMON when asked.
 */
#include "wizard/dlg_skin.h"

#include <cctype>
#include <cstring>

#include "core/bounded.h"
#include "core/text.h"
#include "env/environment.h"
#include "log/log.h"
#include "profile/profile.h"
#include "ui/gdi.h"

namespace {

// Last fallback section, consulted only by lookups called with common set.
constexpr const char* kCommon = "DLG_COMMON";
constexpr UINT kDestDirTemplate = 147;
// Upper bound on NUM_OF_OBJ, so a mistyped count cannot make LoadObjects read thousands of absent
// keys.
constexpr DWORD kMaxObjects = 4096;

// What an object section becomes: a control of an object list, the destination-folder panel or a drawn shape.
enum class MarkerKind { kObjectList, kDestDirPanel, kShape };

// The markers of object sections, in the order they are tested.
struct Marker {
  // Searched for anywhere in the upper-cased object name, not only as a prefix.
  const char* text;
  MarkerKind kind;
  ObjKind list;  // kObjectList: the list
  WORD shape;    // kShape: the DRAW_OBJECT kind
};
// The first entry found in the name wins, so a name containing both "LINK." and "STATIC." goes to
// the Link list. The list field only matters for kObjectList entries.
const Marker kMarkers[] = {
    {"LINK.", MarkerKind::kObjectList, ObjKind::Link, 0},
    {"STATIC.", MarkerKind::kObjectList, ObjKind::Static, 0},
    {"BITMAP.", MarkerKind::kObjectList, ObjKind::Bitmap, 0},
    {"BUTTON.", MarkerKind::kObjectList, ObjKind::Button, 0},
    {"LANG.", MarkerKind::kObjectList, ObjKind::Lang, 0},
    {"EDIT.", MarkerKind::kObjectList, ObjKind::Edit, 0},
    {"DEST_DIR.", MarkerKind::kDestDirPanel, ObjKind::Link, 0},
    {"AVI.", MarkerKind::kObjectList, ObjKind::Avi, 0},
    {"RESULTLIST.", MarkerKind::kObjectList, ObjKind::ResultList, 0},
    {"LINE.", MarkerKind::kShape, ObjKind::Link, DRAW_OBJECT::kLine},
    {"RECTANGLE.", MarkerKind::kShape, ObjKind::Link, DRAW_OBJECT::kRectangle},
    {"EDGE.", MarkerKind::kShape, ObjKind::Link, DRAW_OBJECT::kEdge},
    {"GROUP_BOX.", MarkerKind::kShape, ObjKind::Link, DRAW_OBJECT::kGroupBox},
    {"GRADIENTRECT.", MarkerKind::kShape, ObjKind::Link, DRAW_OBJECT::kGradientRect},
};

}  // namespace

CDlgSkin::CDlgSkin(CWizardContext& ctx) : ctx_(ctx) {
  // Each list sits at the index of its ObjKind value, which is the index List() uses.
  for (int i = 0; i < 8; ++i) lists_[i].reset(new CObjList(ctx_, static_cast<ObjKind>(i)));
}

CProfileReader& CDlgSkin::Config() { return ctx_.Environment().ConfigReader(); }

CDlgSkin::~CDlgSkin() { ClearObjects(); }

// An empty value counts as absent. With CAPTION= empty in the own section and CAPTION=X in the
// base, the result is X.
bool CDlgSkin::GetString(const char* key, std::string* out, bool common) {
  std::string value;
  const std::string* sections[] = {&section_, &base_};
  for (const std::string* s : sections) {
    if (s->empty()) continue;
    if (Config().GetText(s->c_str(), key, &value, true) && !value.empty()) {
      *out = value;
      return true;
    }
  }
  if (common && Config().GetText(kCommon, key, &value, true) && !value.empty()) {
    *out = value;
    return true;
  }
  return false;
}

bool CDlgSkin::GetDword(const char* key, DWORD* out, bool common) {
  // Unlike GetString, the first section holding the key wins, whatever its value.
  if (!section_.empty() && Config().GetDword(section_.c_str(), key, out)) return true;
  if (!base_.empty() && Config().GetDword(base_.c_str(), key, out)) return true;
  return common && Config().GetDword(kCommon, key, out);
}

// *fromOwnOrBase is left false when the rectangle came from DLG_COMMON.
bool CDlgSkin::GetRect(const char* key, RECT* out, bool common, bool* fromOwnOrBase) {
  if (fromOwnOrBase) *fromOwnOrBase = false;
  if ((!section_.empty() && Config().GetRect(section_.c_str(), key, out)) ||
      (!base_.empty() && Config().GetRect(base_.c_str(), key, out))) {
    if (fromOwnOrBase) *fromOwnOrBase = true;
    return true;
  }
  return common && Config().GetRect(kCommon, key, out);
}

bool CDlgSkin::SetConfig(HWND owner, const char* name, bool keepSize) {
  // A null owner or empty name keeps the stored one, so a page can be re-read without passing them
  // again.
  if (owner) owner_ = owner;
  if (name && *name) section_ = name;
  keepSize_ = keepSize;
  if (!owner_) return false;

  // BASE_ON is read only from the own section, so inheritance is one level deep.
  Config().GetText(section_.c_str(), "BASE_ON", &base_, true);
  for (auto& l : lists_) l->SetOwner(owner_);

  if (!GetString("CAPTION", &caption_, true)) caption_ = ctx_.Environment().ProgramName();
  if (!GetString("BACK_BMP", &backBmp_, true)) backBmp_.clear();
  DWORD d = 0;
  stretch_ = GetDword("STRETCH_BACK_BMP", &d, true) && d != 0;
  RECT rc;
  bool own = false;
  // When no section has DLG_RECT, rect_ keeps its earlier value.
  if (GetRect("DLG_RECT", &rc, true, &own)) {
    // Window coordinates are 16-bit: a larger value (a typing error) would overflow the window's size.
    LONG* sides[] = {&rc.left, &rc.top, &rc.right, &rc.bottom};
    bool clamped = false;
    for (LONG* v : sides) {
      // A side of 40000 becomes 32767, and one of -40000 becomes -32768.
      if (*v < -32768 || *v > 32767) {
        *v = *v < 0 ? -32768 : 32767;
        clamped = true;
      }
    }
    if (clamped) ctx_.Log().Write("[%s] DLG_RECT is outside the window coordinates; it is clamped", section_.c_str());
    rect_ = rc;
    ownRect_ = own;
  }
  rectWidth_ = rect_.right - rect_.left;
  std::string pos;
  posType_ = kCentred;
  if (GetString("DLG_POS_TYPE", &pos, true)) {
    pos = text::Upper(pos);
    // Upper-casing makes "free" match; any unknown value means centred.
    posType_ = pos == "FREE" ? kFree : pos == "FULL_SCREEN" ? kFullScreen : kCentred;
  }
  d = 0;
  // Read from the own section only, with no BASE_ON or DLG_COMMON fallback.
  cancelBlocked_ = Config().GetDword(section_.c_str(), "BLOCK_CANCEL", &d) && d != 0;
  // The LoadObjects result is ignored, so a section without NUM_OF_OBJ still counts as configured.
  LoadObjects();
  return true;
}

bool CDlgSkin::LoadObjects() {
  DWORD count = 0;
  // NUM_OF_OBJ comes from the own section, then the base; DLG_COMMON is not consulted.
  if (!Config().GetDword(section_.c_str(), "NUM_OF_OBJ", &count) &&
      (base_.empty() || !Config().GetDword(base_.c_str(), "NUM_OF_OBJ", &count)))
    return false;
  if (count > kMaxObjects) {
    // A count far beyond any page (a typing error such as -1) would read keys for minutes.
    ctx_.Log().Write("[%s] NUM_OF_OBJ = %lu is too large; the first %lu entries are read", section_.c_str(),
                   static_cast<unsigned long>(count), static_cast<unsigned long>(kMaxObjects));
    count = kMaxObjects;
  }
  // A missing OBJ_n key is skipped rather than ending the scan.
  for (DWORD i = 0; i < count; ++i) {
    char key[32];
    bounded::Format(key, sizeof key, "OBJ_%lu", static_cast<unsigned long>(i));
    std::string name;
    if (!GetString(key, &name)) continue;
    std::string upper = text::Upper(name);
    const Marker* hit = nullptr;
    for (const Marker& m : kMarkers)
      if (upper.find(m.text) != std::string::npos) {
        hit = &m;
        break;
      }
    if (!hit) continue;
    if (hit->kind == MarkerKind::kObjectList) {
      // The object's own spelling of the name is kept as its section name.
      List(hit->list).Add(name.c_str());
    } else if (hit->kind == MarkerKind::kDestDirPanel) {
      // Destination-folder panel: built by the context's panel factory (the page layer's panel).
      destDir_.reset();
      destDirSection_ = name;
    } else {
      ReadShape(hit->shape, name.c_str());
    }
  }
  return true;
}

void CDlgSkin::ReadShape(WORD kind, const char* section) {
  CProfileReader& r = Config();
  DRAW_OBJECT s;
  s.kind = kind;
  POINT p;
  SIZE z;
  DWORD d;
  // Keys that are absent keep the DRAW_OBJECT defaults: line width 1 and the default gradient
  // colours.
  if (r.GetPoint(section, "POSITION", &p)) s.x = p.x, s.y = p.y;
  if (r.GetSize(section, "SIZE", &z)) s.cx = z.cx, s.cy = z.cy;
  if (r.GetDword(section, "LINE_WIDTH", &d)) s.lineWidth = static_cast<LONG>(d);
  if (r.GetColor(section, "COLOR", &d)) s.color = d;
  if (r.GetColor(section, "START_COLOR", &d)) s.startColor = d;
  if (r.GetColor(section, "END_COLOR", &d)) s.endColor = d;
  if (kind == DRAW_OBJECT::kGroupBox) {
    std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
    // Caption and caption background are set only when NAME is non-empty. A longer name is cut to
    // the caption buffer.
    if (r.GetString(section, "NAME", b.get(), true) && b[0]) {
      bounded::Copy(s.caption, sizeof s.caption, b.get());
      if (r.GetColor(section, "BACK_COLOR", &d)) {
        s.captionBack = d;
        s.captionBackGiven = true;
      }
    }
  }
  shapes_.push_back(s);
}

namespace {
// Fallback panel when the context has no panel factory: template 147 from the program module, with
// no handlers of its own.
class CBareDestDirPanel : public ui::Dialog {
 public:
  CBareDestDirPanel() : ui::Dialog(kDestDirTemplate) {}
};
}  // namespace

bool CDlgSkin::ShowObjects(bool show, bool mirror) {
  if (!owner_ || !IsWindow(owner_)) return false;
  // The order in which the lists create their controls.
  static const ObjKind kOrder[] = {ObjKind::Bitmap, ObjKind::Avi,  ObjKind::Lang,   ObjKind::Edit,
                                   ObjKind::Link,   ObjKind::Static, ObjKind::Button, ObjKind::ResultList};
  for (ObjKind k : kOrder) List(k).CreateControls();
  // The panel is built once per loaded section. It is null again only after ClearObjects or a new
  // DEST_DIR. object.
  if (!destDirSection_.empty() && !destDir_) {
    if (ctx_.HasDestDirPanelFactory()) {
      destDir_ = ctx_.CreateDestDirPanel(owner_, destDirSection_.c_str());
    } else {
      std::unique_ptr<CBareDestDirPanel> panel(new CBareDestDirPanel());
      // On failure destDir_ stays null, so the next ShowObjects tries again.
      if (panel->Create(owner_)) destDir_ = std::move(panel);
    }
  }

  RECT wr, cr;
  GetWindowRect(owner_, &wr);
  GetClientRect(owner_, &cr);
  // ncx and ncy are the widths of the frame and caption around the client area.
  int ncx = (wr.right - wr.left) - (cr.right - cr.left);
  int ncy = (wr.bottom - wr.top) - (cr.bottom - cr.top);
  // Without a rectangle, its size comes from the background bitmap. For a 400x300 bitmap and a
  // 16x39 frame, rect_ becomes {0,0,416,339}.
  if (IsRectEmpty(&rect_)) {
    ui::ScopedBitmap b = LoadSkinBitmap(ctx_.ResourceModule(), backBmp_.c_str());
    if (b) {
      SIZE sz = ui::BitmapSize(b.get());
      rect_ = RECT{0, 0, sz.cx + ncx, sz.cy + ncy};
      rectWidth_ = rect_.right;
    }
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Centred placement. With a 1920-wide screen and w = 640, left = 640.
  if (show || (!keepSize_ && posType_ == kCentred)) {
    int w = (rect_.right - rect_.left) + ncx;
    int h = (rect_.bottom - rect_.top) + ncy;
    int left = (sw - w) / 2, top = (sh - h) / 2;
    // Mirroring for right-aligned layouts negates the centred left coordinate.
    if (mirror && ctx_.Environment().Options().rightAlign) left = -left;
    SetWindowPos(owner_, HWND_TOP, left, top, w, h, show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  } else if (posType_ == kFullScreen) {
    SetWindowPos(owner_, nullptr, 0, 0, sw, sh, SWP_NOZORDER | SWP_HIDEWINDOW);
  } else {
    SetWindowPos(owner_, nullptr, 0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW);
  }
  return true;
}

// Also drops the cached background, so the next paint loads the bitmap again.
bool CDlgSkin::ClearObjects() {
  for (auto& l : lists_) l->Clear();
  destDir_.reset();
  destDirSection_.clear();
  shapes_.clear();
  backCache_.reset();
  return true;
}

void CDlgSkin::PaintBackground(HDC dc) {
  RECT cr;
  GetClientRect(owner_, &cr);
  COLORREF back;
  if (ctx_.DialogBackColor(&back)) ui::FillSolid(dc, cr, back);
  else FillRect(dc, &cr, GetSysColorBrush(COLOR_BTNFACE));
  HBITMAP bmp = Background();
  if (bmp) {
    {
      ui::ScopedMemoryDC mem(CreateCompatibleDC(dc));
      ui::SelectObjectScope sel(mem.get(), bmp);
      SIZE sz = ui::BitmapSize(bmp);
      if (stretch_) {
        // HALFTONE stretching needs the brush origin reset afterwards.
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, 0, 0, cr.right, cr.bottom, mem.get(), 0, 0, sz.cx, sz.cy, SRCCOPY);
      } else {
        // Copies the overlap only: an 800x600 bitmap in a 640x480 client area gives its top-left
        // 640x480.
        BitBlt(dc, 0, 0, sz.cx < cr.right ? sz.cx : cr.right, sz.cy < cr.bottom ? sz.cy : cr.bottom, mem.get(),
               0, 0, SRCCOPY);
      }
    }
  }
  DrawShapes(dc);
}

HBITMAP CDlgSkin::Background() {
  if (backBmp_.empty()) return nullptr;
  // Reloads when the configured name differs from the one cached.
  if (!backCache_.get() || backCacheName_ != backBmp_) {
    backCache_ = LoadSkinBitmap(ctx_.ResourceModule(), backBmp_.c_str());
    backCacheName_ = backBmp_;
  }
  return backCache_.get();
}

void CDlgSkin::DrawShapes(HDC dc) {
  for (const DRAW_OBJECT& s : shapes_) {
    RECT rc = {s.x, s.y, s.x + s.cx, s.y + s.cy};
    switch (s.kind) {
      case DRAW_OBJECT::kLine:
        // A line is a filled rectangle, so its thickness is its SIZE height.
        ui::FillSolid(dc, rc, s.color);
        break;
      case DRAW_OBJECT::kRectangle:
        ui::OutlineRect(dc, rc, s.color, s.lineWidth);
        break;
      case DRAW_OBJECT::kEdge:
        // An edge draws only the etched top border of its rectangle.
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP);
        break;
      case DRAW_OBJECT::kGroupBox: {
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
        if (s.caption[0]) {
          HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
          SIZE sz = ui::MeasureText(dc, font, s.caption, 0, DT_NOPREFIX);
          ui::SelectObjectScope sel(dc, font);
          SetBkMode(dc, OPAQUE);
          SetBkColor(dc, s.captionBackGiven ? s.captionBack : GetSysColor(COLOR_BTNFACE));
          SetTextColor(dc, s.color);
          // The caption starts 8 pixels in and is centred on rc.top + 2. With a text height of 14,
          // it spans rc.top - 5 to rc.top + 9.
          RECT tr = {rc.left + 8, rc.top + 2 - sz.cy / 2, rc.left + 8 + sz.cx, rc.top + 2 - sz.cy / 2 + sz.cy};
          DrawTextA(dc, s.caption, -1, &tr, DT_NOPREFIX | DT_SINGLELINE);
        }
        break;
      }
      case DRAW_OBJECT::kGradientRect:
        // When the gradient cannot be drawn, the shape is filled with the end colour.
        if (!ui::GradientFillRect(dc, rc, s.startColor, s.endColor)) ui::FillSolid(dc, rc, s.endColor);
        break;
    }
  }
}

void CDlgSkin::FocusDefault() {
  // Link, then Button, then Lang: the first list with a default control gets the focus.
  for (ObjKind k : {ObjKind::Link, ObjKind::Button, ObjKind::Lang}) {
    HWND h = List(k).FindDefault();
    if (h) {
      SetFocus(h);
      return;
    }
  }
}

bool CDlgSkin::ToggleObject(const char* name) {
  // Every list is asked, and a name found in none still gives true.
  for (auto& l : lists_) l->ToggleByName(name);
  return true;
}
