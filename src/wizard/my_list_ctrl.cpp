/*
 * Runs an owner-drawn list view whose per-row records in rows_ are kept index-parallel with the
 * control's items, acting as a checkbox list or a radio list through state images. Prepare must
 * run on an existing window before rows are added: it resets the rows, loads the state bitmap into
 * an image list this object owns, and creates the tooltip. Clicks and Space go through Toggle,
 * which changes a row's state, updates its image and sends its description to the owner. In radio
 * mode, drawing also moves the check to the selected row. Header clicks rebuild rows_ in sorted
 * order, and tooltips are re-created per cell on mouse move.
 */
#include "wizard/my_list_ctrl.h"

#include <mbstring.h>

#include <cstring>

#include "env/environment.h"
#include "log/log.h"
#include "commands/command_record.h"
#include "ui/gdi.h"
#include "wizard/wizard_context.h"

namespace {

// Width and height of each state image; the bitmap is split into images this wide, and each is
// centred in the icon rectangle.
constexpr int kImageSize = 16;

// Toggle, SetAll and ClearOthers never change rows in the two fixed states.
bool IsFixed(WORD state) { return state == LIST_ROW::kCheckedFixed || state == LIST_ROW::kUncheckedFixed; }

// Multibyte-aware comparison under the current code page, returning negative, zero or positive;
// used only for sorting.
int MbCompare(const std::string& a, const std::string& b) {
  return _mbscmp(reinterpret_cast<const unsigned char*>(a.c_str()), reinterpret_cast<const unsigned char*>(b.c_str()));
}

void FillRect(HDC dc, const RECT& r, COLORREF colour) {
  COLORREF old = SetBkColor(dc, colour);
  // An opaque ExtTextOutA with no text fills the rectangle in the background colour; the previous
  // colour is restored afterwards.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

}  // namespace

CMyListCtrl::CMyListCtrl(CWizardContext& ctx) : ctx_(ctx) { ReadColours(); }

// The image list is detached before it is destroyed, because with LVS_SHAREIMAGELISTS the control
// does not free it.
CMyListCtrl::~CMyListCtrl() {
  if (tooltip_ && ::IsWindow(tooltip_)) DestroyWindow(tooltip_);
  if (IsWindow()) Send(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  if (images_) ImageList_Destroy(images_);
}

void CMyListCtrl::ReadColours() {
  colours_[kGreyText] = GetSysColor(COLOR_GRAYTEXT);
  colours_[kHighlight] = GetSysColor(COLOR_HIGHLIGHT);
  colours_[kHighlightText] = GetSysColor(COLOR_HIGHLIGHTTEXT);
  colours_[kWindow] = GetSysColor(COLOR_WINDOW);
  colours_[kWindowText] = GetSysColor(COLOR_WINDOWTEXT);
}

bool CMyListCtrl::Prepare(HWND owner, int capacity, bool checkBoxMode, bool showStateImages, bool highlightSelection) {
  if (!IsWindow()) return false;
  owner_ = owner;
  checkBoxMode_ = checkBoxMode;
  showStateImages_ = showStateImages;
  highlightSelection_ = highlightSelection;
  // A negative capacity becomes 0. capacity_ limits how many rows get a record (hasRecord).
  capacity_ = capacity < 0 ? 0 : capacity;
  rows_.clear();
  rows_.reserve(static_cast<size_t>(capacity_));

  // The control keeps our image list; we destroy it.
  SetWindowLongA(hwnd(), GWL_STYLE, GetWindowLongA(hwnd(), GWL_STYLE) | LVS_SHAREIMAGELISTS);
  // The old list is detached from the control before it is destroyed.
  Send(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  if (images_) ImageList_Destroy(images_);
  images_ = nullptr;
  imagesAvailable_ = false;
  const bool rtl = ctx_.Environment().Options().rightAlign != 0;
  const char* name = checkBoxMode ? (rtl ? "CHECK_BMP_R" : "CHECK_BMP") : "RADIO_BMP";
  ui::ScopedBitmap bitmap(ui::LoadBitmapPreferring(ctx_.ResourceModule(), name, nullptr));
  if (bitmap) {
    images_ = ImageList_Create(kImageSize, kImageSize, ILC_COLOR4 | ILC_MASK, 4, 0);
    // Pixels in the system highlight colour become the transparent mask. Images are set on the
    // control only when the add succeeded.
    if (images_ && ImageList_AddMasked(images_, bitmap.get(), GetSysColor(COLOR_HIGHLIGHT)) >= 0) {
      Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
      imagesAvailable_ = true;
    }
  }
  // A missing bitmap is only logged: InsertRow and SetRowImage skip images while imagesAvailable_
  // is false.
  if (!imagesAvailable_)
    ctx_.Log().Write("Item list: the %s bitmap could not be loaded; the list has no state images", name);
  Send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);

  // The tooltip is created once and reused by later Prepare calls; the destructor destroys it.
  if (!tooltip_) {
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (tooltip_) SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  ReadColours();
  return true;
}

int CMyListCtrl::RowCount() const { return IsWindow() ? static_cast<int>(Send(LVM_GETITEMCOUNT)) : 0; }

// The item's image index is the record state, so the bitmap's image order must follow the state
// values. On a failed insert rows_ is not touched, and the record goes in at the index the control
// returned, keeping rows_ parallel with the items.
bool CMyListCtrl::InsertRow(int index, const Row& row) {
  LVITEMA it = {};
  it.mask = LVIF_TEXT;
  it.iItem = index;
  it.pszText = const_cast<char*>(row.record.text[0].c_str());
  if (imagesAvailable_ && showStateImages_) {
    it.mask |= LVIF_IMAGE;
    it.iImage = row.record.state;
  }
  int at = static_cast<int>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  if (at < 0) return false;
  for (int c = 1; c < 3; ++c) {
    if (row.record.text[c].empty()) continue;
    LVITEMA sub = {};
    sub.iSubItem = c;
    sub.pszText = const_cast<char*>(row.record.text[c].c_str());
    Send(LVM_SETITEMTEXTA, at, reinterpret_cast<LPARAM>(&sub));
  }
  rows_.insert(rows_.begin() + at, row);
  return true;
}

bool CMyListCtrl::AddRow(CItemInfo* item, const char* text0, const char* text1, const char* text2, WORD state) {
  // Rows with no first-column text are refused, and an out-of-range state becomes kUnchecked.
  if (!IsWindow() || !text0 || !*text0) return false;
  if (state > LIST_ROW::kUncheckedFixed) state = LIST_ROW::kUnchecked;
  Row row;
  row.record.item = item;
  row.record.state = state;
  row.record.text[0] = text0;
  row.record.text[1] = text1 ? text1 : "";
  row.record.text[2] = text2 ? text2 : "";
  const int index = RowCount();
  int recorded = 0;
  for (const Row& r : rows_) recorded += r.hasRecord;
  // Only the first capacity_ rows get a record. With capacity 2, the third row added has hasRecord
  // false, so GetRow returns null for it and Toggle ignores it.
  row.hasRecord = recorded < capacity_;
  if (!InsertRow(index, row)) return false;
  // In radio mode the checked row is the selected one: a row added checked is selected, or the next
  // drawing would take its check away.
  if (!checkBoxMode_ && state == LIST_ROW::kChecked && row.hasRecord) {
    LVITEMA s = {};
    s.stateMask = s.state = LVIS_SELECTED | LVIS_FOCUSED;
    Send(LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&s));
  }
  return true;
}

LIST_ROW* CMyListCtrl::GetRow(int row) {
  // Returns null for out-of-range rows and for rows added beyond capacity.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !rows_[row].hasRecord) return nullptr;
  return &rows_[row].record;
}

bool CMyListCtrl::SetRowTooltip(int row, const char* text) {
  LIST_ROW* r = GetRow(row);
  if (!r) return false;
  r->tooltip = text ? text : "";
  return true;
}

bool CMyListCtrl::SetRowDescription(int row, const char* text) {
  LIST_ROW* r = GetRow(row);
  if (!r) return false;
  r->description = text ? text : "";
  return true;
}

void CMyListCtrl::SetRowImage(int row, int image) {
  // Does nothing while there are no state images or they are not shown.
  if (!imagesAvailable_ || !showStateImages_) return;
  LVITEMA it = {};
  it.mask = LVIF_IMAGE;
  it.iItem = row;
  it.iImage = image;
  Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

void CMyListCtrl::RedrawRow(int row) { Send(LVM_REDRAWITEMS, row, row); }

// Rows without a record and rows in a fixed state keep their state.
void CMyListCtrl::SetAll(bool checked) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].hasRecord || IsFixed(rows_[i].record.state)) continue;
    rows_[i].record.state = checked ? LIST_ROW::kChecked : LIST_ROW::kUnchecked;
    SetRowImage(static_cast<int>(i), rows_[i].record.state);
    RedrawRow(static_cast<int>(i));
  }
}

int CMyListCtrl::GetChecked() const {
  // Searches from the end, so with several checked rows the last one is returned; returns -1 when
  // no row is checked.
  for (size_t i = rows_.size(); i-- > 0;)
    if (rows_[i].hasRecord && rows_[i].record.state == LIST_ROW::kChecked) return static_cast<int>(i);
  return -1;
}

void CMyListCtrl::Reset() {
  // The records are cleared even when the window is already gone.
  if (IsWindow()) Send(LVM_DELETEALLITEMS);
  rows_.clear();
}

void CMyListCtrl::ClearOthers() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].hasRecord || IsFixed(rows_[i].record.state)) continue;
    if (rows_[i].record.state != LIST_ROW::kUnchecked) {
      rows_[i].record.state = LIST_ROW::kUnchecked;
      SetRowImage(static_cast<int>(i), LIST_ROW::kUnchecked);
      RedrawRow(static_cast<int>(i));
    }
  }
}

int CMyListCtrl::DrawnImage(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return -1;
  // A disabled list shows every row as kUncheckedFixed; out-of-range rows give -1.
  if (!::IsWindowEnabled(hwnd())) return LIST_ROW::kUncheckedFixed;
  return rows_[row].record.state;
}

void CMyListCtrl::Describe(int row) {
  LIST_ROW* r = GetRow(row);
  // The description is sent synchronously, and only when it is not empty, so an empty description
  // leaves the owner's current text.
  if (r && owner_ && !r->description.empty())
    SendMessageA(owner_, WM_SET_DESCRIPTION, 0, reinterpret_cast<LPARAM>(r->description.c_str()));
}

void CMyListCtrl::Toggle(int row) {
  LIST_ROW* r = GetRow(row);
  // An invalid row, such as -1 from RowAtPoint, is ignored.
  if (!r) return;
  auto select = [&] {
    LVITEMA s = {};
    s.stateMask = s.state = LVIS_SELECTED | LVIS_FOCUSED;
    Send(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&s));
  };
  // Unchecked becomes checked and selected; radio mode clears the others first. A checked row is
  // unchecked only in checkbox mode, and in radio mode is just reselected. Fixed rows keep their
  // state but still get the image, description and redraw.
  if (r->state == LIST_ROW::kUnchecked) {
    if (!checkBoxMode_) ClearOthers();
    r->state = LIST_ROW::kChecked;
    select();
  } else if (r->state == LIST_ROW::kChecked) {
    if (checkBoxMode_)
      r->state = LIST_ROW::kUnchecked;
    else
      select();
  }
  SetRowImage(row, r->state);
  Describe(row);
  RedrawRow(row);
}

int CMyListCtrl::RowAtPoint(POINT p) const {
  const int count = RowCount();
  const int top = static_cast<int>(Send(LVM_GETTOPINDEX));
  // Only visible rows are tested: the top index through the per-page count plus one for a partly
  // shown row, capped at the row count. For example, top 5, 10 per page and 12 rows test rows 5 to
  // 11.
  int end = top + static_cast<int>(Send(LVM_GETCOUNTPERPAGE)) + 1;
  if (end > count) end = count;
  for (int i = top < 0 ? 0 : top; i < end; ++i) {
    RECT r = {};
    r.left = LVIR_BOUNDS;
    if (Send(LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) && PtInRect(&r, p)) return i;
  }
  return -1;
}

// The direction flips on every click, even when there are fewer than two rows to sort.
void CMyListCtrl::SortByColumn(int column) {
  if (column < 0 || column > 2) return;
  sortDir_[column] = !sortDir_[column];
  const bool ascending = sortDir_[column];
  const int n = static_cast<int>(rows_.size());
  if (n < 2) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Insertion in row order: a row goes before the first placed row whose text is not smaller (ascending)
  // or not greater (descending), so rows with equal texts swap their order.
  pnSortTable.clear();
  for (int i = 0; i < n; ++i) {
    const std::string& t = rows_[i].record.text[column];
    size_t at = pnSortTable.size();
    for (size_t j = 0; j < pnSortTable.size(); ++j) {
      int c = MbCompare(rows_[pnSortTable[j]].record.text[column], t);
      // For example, ascending with texts b, a, b in rows 0 to 2: the table goes [0], then [1,0],
      // then row 2 stops at the equal b and gives [1,2,0], so the two b rows swap.
      if (ascending ? c >= 0 : c <= 0) {
        at = j;
        break;
      }
    }
    pnSortTable.insert(pnSortTable.begin() + static_cast<long>(at), i);
  }
  std::vector<Row> old_rows;
  // rows_ is emptied so that InsertRow rebuilds it in sorted order. Redraw stays off while all
  // items are reinserted.
  old_rows.swap(rows_);
  Send(WM_SETREDRAW, FALSE);
  Send(LVM_DELETEALLITEMS);
  for (int i = 0; i < n; ++i) InsertRow(i, old_rows[pnSortTable[i]]);
  // The checked row is selected again and scrolled into view.
  int checked = GetChecked();
  if (checked >= 0) {
    LVITEMA s = {};
    s.stateMask = s.state = LVIS_SELECTED | LVIS_FOCUSED;
    Send(LVM_SETITEMSTATE, checked, reinterpret_cast<LPARAM>(&s));
    Send(LVM_ENSUREVISIBLE, checked, FALSE);
  }
  Send(WM_SETREDRAW, TRUE);
  InvalidateRect(hwnd(), nullptr, TRUE);
  SetCursor(old);
}

// ---- Drawing ----

void CMyListCtrl::DrawCell(NMLVCUSTOMDRAW* cd, int row, int column) {
  HDC dc = cd->nmcd.hdc;
  Row& entry = rows_[row];
  LIST_ROW& rec = entry.record;
  COLORREF text = colours_[kWindowText], back = colours_[kWindow];
  const bool enabled = ::IsWindowEnabled(hwnd()) != FALSE;
  if (enabled) {
    const bool selected = (Send(LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    // A fixed checked row gets grey text. In radio mode the selection decides the check: drawing
    // the first cell of a selected unchecked row checks it and clears the others, and an
    // unselected checked row loses its check. This is why AddRow selects a row it adds checked.
    if (rec.state == LIST_ROW::kCheckedFixed) {
      text = colours_[kGreyText];
    } else if (selected && highlightSelection_) {
      back = colours_[kHighlight];
      text = colours_[kHighlightText];
      if (!checkBoxMode_ && column == 0 && entry.hasRecord && rec.state == LIST_ROW::kUnchecked) {
        ClearOthers();
        rec.state = LIST_ROW::kChecked;
        SetRowImage(row, rec.state);
      }
    } else if (!checkBoxMode_ && column == 0 && entry.hasRecord && rec.state == LIST_ROW::kChecked) {
      rec.state = LIST_ROW::kUnchecked;
      SetRowImage(row, rec.state);
    }
  } else {
    // A disabled list gets a button-face background and draws every state image as
    // kUncheckedFixed.
    back = GetSysColor(COLOR_BTNFACE);
  }
  RECT cell = {};
  if (column == 0) {
    cell.left = LVIR_LABEL;
    Send(LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
  } else {
    // For LVM_GETSUBITEMRECT the sub-item index goes in top and the rectangle kind in left.
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    Send(LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
  }
  if (column == 0 && imagesAvailable_ && showStateImages_) {
    RECT icon = {};
    icon.left = LVIR_ICON;
    Send(LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&icon));
    FillRect(dc, icon, enabled ? colours_[kWindow] : back);
    const int image = enabled ? static_cast<int>(rec.state) : static_cast<int>(LIST_ROW::kUncheckedFixed);
    ImageList_Draw(images_, image, dc, icon.left + (icon.right - icon.left - kImageSize) / 2,
                   icon.top + (icon.bottom - icon.top - kImageSize) / 2, ILD_TRANSPARENT);
  }
  FillRect(dc, cell, back);
  HFONT font = reinterpret_cast<HFONT>(Send(WM_GETFONT));
  ui::SelectObjectScope sel(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  RECT tr = cell;
  // The text is inset 2 pixels on each side and drawn on one line, with a word ellipsis when it
  // does not fit.
  tr.left += 2;
  tr.right -= 2;
  DrawTextA(dc, rec.text[column].c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS | DT_NOPREFIX);
}

LRESULT CMyListCtrl::OnCustomDraw(NMLVCUSTOMDRAW* cd) {
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      // Every cell of the row is drawn here, so it looks the same whether or not the list view asks per
      // sub-item.
      if (guard_) return CDRF_SKIPDEFAULT;
      const int row = static_cast<int>(cd->nmcd.dwItemSpec);
      if (row < 0 || row >= static_cast<int>(rows_.size())) return CDRF_DODEFAULT;
      guard_ = true;
      HWND header = reinterpret_cast<HWND>(Send(LVM_GETHEADER));
      // The header's column count is clamped to 1 through 3, because each record holds three
      // texts.
      int columns = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
      if (columns < 1) columns = 1;
      if (columns > 3) columns = 3;
      for (int c = 0; c < columns; ++c) DrawCell(cd, row, c);
      guard_ = false;
      return CDRF_SKIPDEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

// ---- Tooltips ----

void CMyListCtrl::UpdateTool(POINT p) {
  if (!tooltip_) return;
  LVHITTESTINFO hit = {};
  hit.pt = p;
  UINT_PTR id = 0;
  // The tool id packs the row and sub-item as row*1000 + sub-item + 1, with 0 meaning no cell; for
  // example, row 4, column 2 gives 4003.
  if (Send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) >= 0 && (hit.flags & LVHT_ONITEM) && hit.iItem >= 0)
    id = static_cast<UINT_PTR>(hit.iItem) * 1000 + static_cast<UINT_PTR>(hit.iSubItem) + 1;
  if (id == toolId_) return;
  TTTOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  ti.hwnd = hwnd();
  // Each cell change removes the old tool and adds one covering the whole client area with
  // callback text, so the tip asks again for the text of the new cell.
  if (toolId_) {
    ti.uId = toolId_;
    SendMessageA(tooltip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  toolId_ = id;
  if (!id) return;
  ti.uFlags = 0;
  ti.uId = id;
  GetClientRect(hwnd(), &ti.rect);
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

bool CMyListCtrl::OnToolText(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd(), &p);
  LVHITTESTINFO hit = {};
  hit.pt = p;
  int row = -1;
  // The text comes from the cell under the current cursor. The hovered row's description also goes
  // to the owner, and its tooltip is cut to kTooltipMax characters.
  if (Send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) >= 0 && (hit.flags & LVHT_ONITEM)) row = hit.iItem;
  toolText_.clear();
  if (LIST_ROW* r = GetRow(row)) {
    Describe(row);
    toolText_ = r->tooltip.substr(0, kTooltipMax);
  }
  if (hdr->code == TTN_GETDISPINFOW) {
    NMTTDISPINFOW* di = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    // A wide request gets the text converted with CP_ACP. Both buffers are members, so the
    // pointers handed to the tooltip stay valid after the call returns.
    int n = MultiByteToWideChar(CP_ACP, 0, toolText_.c_str(), -1, nullptr, 0);
    toolTextW_.assign(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, toolText_.c_str(), -1, &toolTextW_[0], n);
    di->lpszText = &toolTextW_[0];
    di->hinst = nullptr;
  } else {
    NMTTDISPINFOA* di = reinterpret_cast<NMTTDISPINFOA*>(hdr);
    di->lpszText = const_cast<char*>(toolText_.c_str());
    di->hinst = nullptr;
  }
  return true;
}

// ---- Messages ----

bool CMyListCtrl::OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg != WM_NOTIFY) return false;
  NMHDR* hdr = reinterpret_cast<NMHDR*>(lp);
  // Only notifications from this control are handled: custom draw and column clicks. Anything else
  // returns false.
  if (!hdr || hdr->hwndFrom != hwnd()) return false;
  if (hdr->code == NM_CUSTOMDRAW) {
    *result = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lp));
    return true;
  }
  if (hdr->code == LVN_COLUMNCLICK) {
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(lp)->iSubItem);
    *result = 0;
    return true;
  }
  return false;
}

LRESULT CMyListCtrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
      // A disabled list takes no input, also none that was posted to it.
      if (!::IsWindowEnabled(hwnd())) return 0;
      break;
  }
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The row under the click is toggled before default handling, and guard_ prevents re-entry.
      // A double click toggles once more.
      if (!guard_) {
        guard_ = true;
        // Casting to short keeps negative client coordinates intact.
        POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        Toggle(RowAtPoint(p));
        guard_ = false;
      }
      break;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) {
        int focused = static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        if (focused >= 0) Toggle(focused);
      }
      break;
    case WM_MOUSEMOVE:
      if (tooltip_) {
        POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        UpdateTool(p);
        MSG m = {hwnd(), msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
        // Relaying the mouse event lets the tooltip time its display.
        SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
      }
      break;
    case WM_NOTIFY: {
      NMHDR* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr && tooltip_ && hdr->hwndFrom == tooltip_ &&
          (hdr->code == TTN_GETDISPINFOA || hdr->code == TTN_GETDISPINFOW)) {
        LRESULT r = 0;
        OnToolText(hdr, &r);
        // Tooltip text requests are answered here and do not reach default handling.
        return r;
      }
      break;
    }
    case WM_SYSCOLORCHANGE:
      ReadColours();
      break;
  }
  return ui::Window::WindowProc(msg, wp, lp);
}
