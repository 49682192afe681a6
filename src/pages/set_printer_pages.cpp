/*
 * Builds the printer-settings pages. CMySetPrinterCtl subclasses a list view and puts real child
 * controls in each row: a name edit, a port combo, a default radio, a share checkbox and a
 * share-name edit. Layout places them over the cell rectangles again after each scroll, resize or
 * header change. CSetPrinterPage fills that table from CMyPrinter's records when the page is
 * entered. On Next it checks each row, merges it into the stored record, marks shared items in the
 * registry and saves the record before running the Next command. CSetPrinter1Page edits one
 * printer's name and whether it becomes the default printer.
 */
#include "pages/set_printer_pages.h"

#include <commctrl.h>
#include <winspool.h>

#include <cstring>
#include <memory>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/text.h"
#include "env/environment.h"
#include "install/item.h"
#include "install/item_info.h"
#include "log/log.h"
#include "profile/profile.h"
#include "registry/registry.h"
#include "wizard/wizard_context.h"

namespace {

// Row height in pixels: AddRow sets a one-pixel-wide image list of this height, and the list view
// sizes its rows to that image, so the child controls fit.
constexpr int kRowHeight = 24;

// The top bit of GetVersion's result is set on the Windows 9x family, where the name edits get
// shorter length limits.
bool Windows9x() { return (GetVersion() & 0x80000000u) != 0; }

std::string WindowText(HWND h) {
  int n = GetWindowTextLengthA(h);
  // Room is made for the terminator; the string is then cut at the first NUL, so its length
  // matches the text even when fewer characters are copied than the length reported.
  std::string t(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  GetWindowTextA(h, &t[0], n + 1);
  t.resize(strlen(t.c_str()));
  return t;
}

// Removes the refused characters; true when there were any.
bool Strip(std::string* text, const char* refused) {
  // Keeps every character not found in refused; e.g. "a,b\c" with ",/\" becomes "abc" and the call
  // returns true.
  std::string out;
  for (char c : *text)
    if (!strchr(refused, c)) out += c;
  bool changed = out != *text;
  *text = out;
  return changed;
}

bool OpensWithFullAccess(const std::string& name) {
  if (name.empty()) return false;
  // Only whether the printer opens with full access matters: the handle is closed at once. An
  // empty name never counts as an existing printer.
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA d = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &h, &d) || !h) return false;
  ClosePrinter(h);
  return true;
}

}  // namespace

// ---- CMySetPrinterCtl ----

CMySetPrinterCtl::~CMySetPrinterCtl() {
  // Child windows go first. The image list is detached from the list view before it is destroyed,
  // because with LVS_SHAREIMAGELISTS the list view does not free it itself.
  Clear();
  if (IsWindow()) Send(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  if (rowHeight_) ImageList_Destroy(rowHeight_);
}

void CMySetPrinterCtl::SetColumnTitles(const std::string titles[4]) {
  // Sets only the text of the four columns; their widths are not changed.
  for (int c = 0; c < 4; ++c) {
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT;
    col.pszText = const_cast<char*>(titles[c].c_str());
    Send(LVM_SETCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
  }
}

void CMySetPrinterCtl::Clear() {
  // Destroys each row's controls and then the list items, so rows_ and the list view's items stay
  // one to one.
  for (Row& r : rows_)
    for (HWND h : {r.name, r.radio, r.share, r.shareName, r.port})
      if (h && ::IsWindow(h)) DestroyWindow(h);
  rows_.clear();
  if (IsWindow()) Send(LVM_DELETEALLITEMS);
}

HWND CMySetPrinterCtl::Cell(int row, UINT base) const {
  // A row out of range or an unknown base gives null.
  if (row < 0 || row >= Rows()) return nullptr;
  const Row& r = rows_[row];
  switch (base) {
    case kNameBase: return r.name;
    case kDefaultBase: return r.radio;
    case kShareBase: return r.share;
    case kShareNameBase: return r.shareName;
    case kPortBase: return r.port;
  }
  return nullptr;
}

bool CMySetPrinterCtl::AddRow(const PRINTER_RECORD& record, const char* ports, int portCount) {
  if (!IsWindow()) return false;
  if (!rowHeight_) {
    // The rows are as high as the controls in them.
    rowHeight_ = ImageList_Create(1, kRowHeight, ILC_COLOR, 1, 0);
    SetWindowLongA(hwnd(), GWL_STYLE, GetWindowLongA(hwnd(), GWL_STYLE) | LVS_SHAREIMAGELISTS | WS_CLIPCHILDREN);
    Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(rowHeight_));
  }
  // The new row's index is the current count. Its controls get the ids base plus row, which
  // OnCellCommand decodes.
  const int row = Rows();
  LVITEMA it = {};
  it.mask = LVIF_TEXT;
  it.iItem = row;
  it.pszText = const_cast<char*>("");
  // The list item is inserted first; if that fails, no controls are created and rows_ is
  // unchanged.
  if (Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)) < 0) return false;
  Row r;
  r.record = record;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  // The controls take the font of the dialog that holds the list, so they match the rest of the
  // page.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(GetParent(hwnd()), WM_GETFONT, 0, 0));
  auto make = [&](const char* cls, const char* text, DWORD style, DWORD ex, UINT id) {
    HWND h = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, hwnd(),
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), inst, nullptr);
    if (h && font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
  };
  r.name = make("EDIT", record.printerName.c_str(), ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0, kNameBase + row);
  SendMessageA(r.name, EM_LIMITTEXT, Windows9x() ? 31 : 220, 0);
  r.port = make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, kPortBase + row);
  int selected = 0;
  const char* p = ports;
  // ports holds portCount NUL-separated strings. The entry that matches the record's port,
  // ignoring case, is selected, otherwise the first; e.g. "LPT1:" then "USB001" with record port
  // "usb001" selects index 1.
  for (int i = 0; p && i < portCount && *p; ++i, p += strlen(p) + 1) {
    SendMessageA(r.port, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
    if (lstrcmpiA(p, record.port.c_str()) == 0) selected = i;
  }
  SendMessageA(r.port, CB_SETCURSEL, selected, 0);
  // Only the first row's radio starts a group. The radios are plain BS_RADIOBUTTON, so
  // OnCellCommand checks and unchecks them by hand.
  r.radio = make("BUTTON", "", BS_RADIOBUTTON | (row == 0 ? WS_GROUP : 0) | WS_TABSTOP, 0, kDefaultBase + row);
  SendMessageA(r.radio, BM_SETCHECK, record.isDefault ? BST_CHECKED : BST_UNCHECKED, 0);
  r.share = make("BUTTON", "", BS_AUTOCHECKBOX | WS_TABSTOP, 0, kShareBase + row);
  SendMessageA(r.share, BM_SETCHECK, record.shared ? BST_CHECKED : BST_UNCHECKED, 0);
  // A record without a share name gets a disabled share checkbox, though its check state still
  // comes from record.shared.
  if (record.shareName.empty()) EnableWindow(r.share, FALSE);
  r.shareName = make("EDIT", record.shareName.c_str(), ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0, kShareNameBase + row);
  SendMessageA(r.shareName, EM_LIMITTEXT, kShareNameMax, 0);
  EnableWindow(r.shareName, record.shared);
  rows_.push_back(r);
  // The default column fits its content: the radio and the column's title.
  Send(LVM_SETCOLUMNWIDTH, kColDefault, LVSCW_AUTOSIZE_USEHEADER);
  char title[256] = {};
  LVCOLUMNA col = {};
  col.mask = LVCF_TEXT;
  col.pszText = title;
  col.cchTextMax = sizeof title;
  Send(LVM_GETCOLUMNA, kColDefault, reinterpret_cast<LPARAM>(&col));
  const int need = static_cast<int>(Send(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(title))) + 16;
  if (static_cast<int>(Send(LVM_GETCOLUMNWIDTH, kColDefault)) < need) Send(LVM_SETCOLUMNWIDTH, kColDefault, need);
  Layout();
  return true;
}

void CMySetPrinterCtl::Layout() {
  const int top = static_cast<int>(Send(LVM_GETTOPINDEX));
  // Remembered so that WM_PAINT can tell the list has been scrolled since the last layout.
  laidOutTop_ = top;
  RECT client;
  GetClientRect(hwnd(), &client);
  HWND header = reinterpret_cast<HWND>(Send(LVM_GETHEADER));
  RECT hr = {};
  if (header && IsWindowVisible(header)) GetWindowRect(header, &hr);
  // The header's height, or 0 when there is no visible header.
  const int headerBottom = hr.bottom - hr.top;
  for (int i = 0; i < Rows(); ++i) {
    Row& r = rows_[i];
    RECT cells[4];
    for (int c = 0; c < 4; ++c) {
      cells[c] = RECT{};
      // LVM_GETSUBITEMRECT reads the subitem index from top and the kind of rectangle from left,
      // and writes the cell rectangle back into the same struct.
      cells[c].top = c;
      cells[c].left = LVIR_BOUNDS;
      Send(LVM_GETSUBITEMRECT, i, reinterpret_cast<LPARAM>(&cells[c]));
    }
    // Column 0's bounds are the whole row: its own cell ends where column 1 begins.
    cells[0].right = cells[1].left;
    // A row's controls are shown only when the row is at or after the top index, below the header
    // and inside the client area (one pixel of slack). Other rows' controls are hidden so they
    // cannot float over the header.
    const bool shown = i >= top && cells[0].top >= headerBottom && cells[0].bottom <= client.bottom + 1;
    auto place = [&](HWND h, int x, int y, int w, int hgt) {
      SetWindowPos(h, nullptr, x, y, w > 0 ? w : 0, hgt, SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    };
    const int h = cells[0].bottom - cells[0].top;
    place(r.name, cells[0].left + 1, cells[0].top + 1, cells[0].right - cells[0].left - 2, h - 2);
    // For a drop-down list the height passed is that of the opened list, hence 200 rather than the
    // row height.
    place(r.port, cells[1].left + 1, cells[1].top, cells[1].right - cells[1].left - 2, 200);
    const int side = h;
    // Centres a square the height of the row in the default column; e.g. a cell 60 wide with rows
    // 24 high gives x = left + 22 and width 20.
    place(r.radio, cells[2].left + (cells[2].right - cells[2].left - side) / 2 + 4, cells[2].top, side - 4, side);
    place(r.share, cells[3].left + 2, cells[3].top, 18, h);
    place(r.shareName, cells[3].left + 22, cells[3].top + 1, cells[3].right - cells[3].left - 24, h - 2);
  }
}

void CMySetPrinterCtl::SetServer(bool on) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    // Server mode checks and locks every share checkbox and enables every share-name edit. Off
    // unchecks and enables every checkbox and disables every name edit.
    SendMessageA(r.share, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(r.share, !on);
    EnableWindow(r.shareName, on);
  }
  if (on && !rows_.empty()) {
    // Focus goes to the first row's share name with all of its text selected, ready to be
    // overwritten.
    SetFocus(rows_[0].shareName);
    SendMessageA(rows_[0].shareName, EM_SETSEL, 0, -1);
  }
}

void CMySetPrinterCtl::Warn(const std::string& text) {
  // An empty warning shows no box. The box has no owner window; right-to-left reading follows the
  // environment options.
  if (text.empty()) return;
  CEnvironment& env = ctx_.Environment();
  UINT type = MB_OK | MB_ICONWARNING;
  if (env.Options().rightAlign) type |= MB_RTLREADING | MB_RIGHT;
  MessageBoxA(nullptr, text.c_str(), env.ProgramName(), type);
}

void CMySetPrinterCtl::Clean(HWND edit, const char* refused, const std::string& warning) {
  // cleaning_ stops re-entry: SetWindowTextA raises EN_CHANGE again, which would reach Clean a
  // second time. Text without refused characters is left untouched and raises no warning.
  if (cleaning_) return;
  std::string t = WindowText(edit);
  if (!Strip(&t, refused)) return;
  cleaning_ = true;
  SetWindowTextA(edit, t.c_str());
  // The caret goes to the end of the stripped text; the warning follows, and focus then returns to
  // the edit.
  SendMessageA(edit, EM_SETSEL, t.size(), t.size());
  cleaning_ = false;
  Warn(warning);
  SetFocus(edit);
}

void CMySetPrinterCtl::OnCellCommand(UINT id, UINT code, HWND control) {
  // The column base comes from the id's top four bits and the row from its low twelve.
  const UINT base = id & 0xF000;
  const int row = static_cast<int>(id & 0x0FFF);
  if (row >= Rows()) return;
  Row& r = rows_[row];
  if (base == kDefaultBase && code == BN_CLICKED) {
    // The radios act as one group across rows: only the radio that was clicked stays checked.
    for (Row& other : rows_) SendMessageA(other.radio, BM_SETCHECK, other.radio == control ? BST_CHECKED : BST_UNCHECKED, 0);
  } else if (base == kShareBase && code == BN_CLICKED) {
    const bool on = SendMessageA(r.share, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EnableWindow(r.shareName, on);
    if (on) {
      SetFocus(r.shareName);
      SendMessageA(r.shareName, EM_SETSEL, 0, -1);
    }
  } else if (base == kShareNameBase && code == EN_CHANGE) {
    // Share names refuse comma, slash and backslash; printer names (below) refuse '!', comma and
    // backslash.
    Clean(control, ",/\\", warnShareName);
  } else if (base == kNameBase && code == EN_CHANGE) {
    Clean(control, "!,\\", warnPrinterName);
  }
}

bool CMySetPrinterCtl::GetRowRecord(int row, PRINTER_RECORD* out) {
  // Fails when the trimmed name matches another row's name ignoring case, or when a renamed row
  // names a printer this computer already opens. Both cases are logged. On success the stored
  // record is copied and the row's edits are laid over it.
  if (row < 0 || row >= Rows()) return false;
  Row& r = rows_[row];
  const std::string name = text::Trimmed(WindowText(r.name), " \t");
  for (int i = 0; i < Rows(); ++i) {
    if (i == row) continue;
    if (lstrcmpiA(text::Trimmed(WindowText(rows_[i].name), " \t").c_str(), name.c_str()) == 0) {
      ctx_.Log().Write("Printer name [%s] is used by two rows", name.c_str());
      return false;
    }
  }
  // The check runs only when the name differs ignoring case, so a row is not refused for its own
  // printer.
  if (text::Upper(name) != text::Upper(r.record.printerName) && OpensWithFullAccess(name)) {
    ctx_.Log().Write("Printer name [%s] is used by another printer of this computer", name.c_str());
    return false;
  }
  *out = r.record;
  out->printerName = name;
  int sel = static_cast<int>(SendMessageA(r.port, CB_GETCURSEL, 0, 0));
  if (sel >= 0) {
    char port[MAX_PATH] = {};
    // The port is taken only when its text fits in MAX_PATH and is not empty; otherwise the
    // record's port stays.
    if (SendMessageA(r.port, CB_GETLBTEXTLEN, sel, 0) < static_cast<LRESULT>(sizeof port)) {
      SendMessageA(r.port, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(port));
      if (port[0]) out->port = port;
    }
  }
  out->isDefault = SendMessageA(r.radio, BM_GETCHECK, 0, 0) == BST_CHECKED;
  out->shared = SendMessageA(r.share, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // The share name stays empty unless the row is shared and its edit holds text.
  out->shareName.clear();
  std::string share = text::Trimmed(WindowText(r.shareName), " \t");
  if (out->shared && !share.empty()) {
    // Unique against the rows before it: NAME1, NAME2, ... (an 8-character name gives up its last one).
    const std::string base = share.size() == kShareNameMax ? share.substr(0, kShareNameMax - 1) : share;
    int counter = 0;
    // Only checked rows before this one are compared, so clashes are settled top down. The loop
    // stops after 1000 numbers.
    for (bool clash = true; clash && counter < 1000;) {
      clash = false;
      for (int i = 0; i < row; ++i) {
        if (SendMessageA(rows_[i].share, BM_GETCHECK, 0, 0) != BST_CHECKED) continue;
        if (lstrcmpiA(text::Trimmed(WindowText(rows_[i].shareName), " \t").c_str(), share.c_str()) == 0) {
          clash = true;
          break;
        }
      }
      if (clash) {
        char next[64];
        bounded::Format(next, sizeof next, "%s%d", base.c_str(), ++counter);
        share = next;
        // The new name is written into the edit so that later rows compare against it; cleaning_
        // keeps Clean from acting on the EN_CHANGE this raises.
        cleaning_ = true;
        SetWindowTextA(r.shareName, share.c_str());
        cleaning_ = false;
      }
    }
    out->shareName = share;
  }
  return true;
}

LRESULT CMySetPrinterCtl::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Only notifications from child controls (lp not null) go to the cells; other commands fall
      // through to the default procedure.
      if (lp) {
        OnCellCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // One white brush, made on first use and owned by white_, paints every embedded control's
      // background.
      if (!white_) white_.reset(CreateSolidBrush(RGB(255, 255, 255)));
      SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(white_.get());
    case WM_PAINT:
      // Scrolled by any means (keyboard, scroll bar, EnsureVisible): the controls follow the rows.
      if (static_cast<int>(Send(LVM_GETTOPINDEX)) != laidOutTop_) Layout();
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    case WM_SIZE: {
      // The default procedure runs first so the scroll or resize has taken effect before Layout
      // reads the new cell positions.
      LRESULT r = ui::Window::WindowProc(msg, wp, lp);
      Layout();
      return r;
    }
    case WM_NOTIFY: {
      // The header's column widths changed: the controls follow.
      const NMHDR* h = reinterpret_cast<const NMHDR*>(lp);
      LRESULT r = ui::Window::WindowProc(msg, wp, lp);
      if (h && (h->code == HDN_ENDTRACKA || h->code == HDN_ENDTRACKW || h->code == HDN_ITEMCHANGEDA ||
                h->code == HDN_ITEMCHANGEDW))
        Layout();
      return r;
    }
  }
  return ui::Window::WindowProc(msg, wp, lp);
}

// ---- CSetPrinterPage ----

CSetPrinterPage::CSetPrinterPage(CWizardContext& ctx, HWND parent, CMyPrinter& printers, CItem* items)
    : CMyDialog(ctx, kTemplate, parent), printers_(printers), items_(items), table_(ctx) {}

CSetPrinterPage::~CSetPrinterPage() {
  if (tooltip_ && ::IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

BOOL CSetPrinterPage::OnInitDialog() {
  // The list is subclassed before the base OnInitDialog runs. The columns start at 3/8, 1/4, 1/8
  // and 1/4 of the client width; e.g. 400 pixels gives 150, 100, 50 and 100.
  if (HWND l = Item(kList)) table_.Subclass(l);
  CMyDialog::OnInitDialog();
  if (table_.IsWindow()) {
    RECT rc;
    GetClientRect(table_.hwnd(), &rc);
    const int widths[4] = {rc.right * 3 / 8, rc.right / 4, rc.right / 8, rc.right / 4};
    for (int c = 0; c < 4; ++c) {
      LVCOLUMNA col = {};
      col.mask = LVCF_WIDTH | LVCF_TEXT;
      col.cx = widths[c];
      col.pszText = const_cast<char*>(titles_[c].c_str());
      table_.Send(LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
  }
  return TRUE;
}

void CSetPrinterPage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  ApplyObjectSection("FIXED_CTL_LIST", Item(kList), kListViewControl);
  ApplyObjectSection("FIXED_INSTALL_SERVER", Item(kServer), kPlainControl);
  std::string section;
  // skin_ names the section that holds COLUMN_NAME_0 to COLUMN_NAME_3; without that section the
  // titles stay empty.
  skin_.GetString("FIXED_CTL_LIST", &section);
  for (int c = 0; c < 4; ++c) {
    char key[32];
    bounded::Format(key, sizeof key, "COLUMN_NAME_%d", c);
    titles_[c].clear();
    if (!section.empty()) Config().GetText(section.c_str(), key, &titles_[c], true);
  }
  // An empty warning makes Clean strip the characters silently, because Warn shows nothing for
  // empty text.
  Config().GetText(SectionName(), "STR_WARNING_SHARE_NAME", &table_.warnShareName, true);
  Config().GetText(SectionName(), "STR_WARNING_PRINTER_NAME", &table_.warnPrinterName, true);
}

void CSetPrinterPage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  table_.Clear();
  table_.SetColumnTitles(titles_);
  // The columns share the list's width as it is now (the configuration may have resized it): name, port,
  // default (one eighth), share.
  RECT rc;
  GetClientRect(table_.hwnd(), &rc);
  // Leaves room for a vertical scroll bar and 4 pixels. The share column takes the remainder so
  // rounding loses nothing; e.g. w = 397 gives 148, 99, 49 and 101.
  const int w = rc.right - GetSystemMetrics(SM_CXVSCROLL) - 4;
  const int widths[4] = {w * 3 / 8, w / 4, w / 8, w - w * 3 / 8 - w / 4 - w / 8};
  for (int c = 0; c < 4; ++c) table_.Send(LVM_SETCOLUMNWIDTH, c, widths[c]);
  LONG ex = GetWindowLongA(table_.hwnd(), GWL_EXSTYLE);
  SetWindowLongA(table_.hwnd(), GWL_EXSTYLE, IsRightToLeft() ? (ex | WS_EX_LAYOUTRTL) : (ex & ~WS_EX_LAYOUTRTL));
  std::string tip;
  // The tooltip is made once and reused. Its tool for the server checkbox is deleted before it is
  // added, so entering the page again does not add it twice.
  if (Config().GetText(SectionName(), "STR_TOOLTIP_INSTALL_SERVER", &tip, true) && !tip.empty()) {
    if (!tooltip_)
      tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (tooltip_) {
      TTTOOLINFOA ti = {};
      ti.cbSize = TTTOOLINFOA_V1_SIZE;
      ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      ti.hwnd = hwnd();
      ti.uId = reinterpret_cast<UINT_PTR>(Item(kServer));
      ti.lpszText = const_cast<char*>(tip.c_str());
      SendMessageA(tooltip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
      SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
  }
  std::unique_ptr<char[]> ports(new char[CMyPrinter::kListSize]());
  int portCount = 0;
  // When the port list cannot be read, the count is 0 and the port combos stay empty.
  if (!printers_.GetPortList(ports.get(), &portCount)) portCount = 0;
  bool anyShareName = false;
  // Every record slot is scanned: empty names are skipped, and the first failed AddRow stops the
  // fill.
  for (int i = 0; i < CMyPrinter::kMaxRecords; ++i) {
    PRINTER_RECORD r;
    printers_.GetPrinterRecord(i, &r);
    if (r.printerName.empty()) continue;
    if (!table_.AddRow(r, ports.get(), portCount)) break;
    anyShareName = anyShareName || !r.shareName.empty();
  }
  // The server checkbox is enabled only outside Windows 9x and only when some record has a share
  // name; it always starts unchecked.
  EnableWindow(Item(kServer), !Windows9x() && anyShareName);
  CheckDlgButton(hwnd(), kServer, BST_UNCHECKED);
}

bool CSetPrinterPage::OnNext() {
  CEnvironment& env = ctx_.Environment();
  // Rows are checked and saved in order. The first row that fails shows the warning and stops,
  // while the rows before it are already saved.
  for (int row = 0; row < table_.Rows(); ++row) {
    PRINTER_RECORD edited;
    if (!table_.GetRowRecord(row, &edited)) {
      std::string warning;
      Config().GetText(SectionName(), "STR_WARNING_SAME_PRINTER", &warning, true);
      if (warning.empty()) warning = "This printer name is already used. Enter another name.";
      UINT type = MB_OK | MB_ICONWARNING;
      if (IsRightToLeft()) type |= MB_RTLREADING | MB_RIGHT;
      MessageBoxA(hwnd(), warning.c_str(), env.ProgramName(), type);
      return false;
    }
    PRINTER_RECORD r;
    // The row's record index finds the stored record; when that slot cannot be read, the row is
    // skipped.
    if (!printers_.GetPrinterRecord(table_.Record(row).recordIndex, &r)) continue;
    // A row shared without a share name stays shared only if the stored record already has one.
    if (edited.shared && edited.shareName.empty()) {
      if (r.shareName.empty()) edited.shared = false;
    }
    r.isDefault = edited.isDefault;
    r.shared = edited.shared;
    if (!edited.printerName.empty()) r.printerName = edited.printerName;
    // A port that differs ignoring case replaces the stored one and marks the record as a network
    // port.
    if (!edited.port.empty() && text::Upper(edited.port) != text::Upper(r.port)) {
      r.networkPort = true;
      r.port = edited.port;
    }
    if (!edited.shareName.empty()) r.shareName = edited.shareName;
    // A shared record with a valid item index gets Share = 1 under the installing key's
    // Items\<item key>. A failed key creation is ignored, and the value is never cleared here.
    if (r.shared && items_ && r.itemIndex >= 0 && r.itemIndex < items_->GetCount()) {
      char key[2 * MAX_PATH];
      bounded::Format(key, sizeof key, "%s\\Items\\%s", env.InstallingKey(), items_->GetItem(r.itemIndex).Key().c_str());
      base::ScopedKey k;
      DWORD one = 1;
      if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.receive(), nullptr) ==
          ERROR_SUCCESS)
        RegSetValueExA(k.get(), "Share", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    }
    printers_.PutPrinterRecord(r);
  }
  // The Next command's result is ignored; saving the rows is what counts as success.
  RunNextCommand(true);
  return true;
}

bool CSetPrinterPage::OnCommand(WORD id, WORD code, HWND control) {
  if (id == kServer && code == BN_CLICKED) {
    table_.SetServer(IsDlgButtonChecked(hwnd(), kServer) == BST_CHECKED);
    return true;
  }
  if (id == IDC_BUTTON_NEXT && code == BN_CLICKED) {
    // Next acts only while the page is visible.
    if (IsWindowVisible(hwnd())) OnNext();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}

// ---- CSetPrinter1Page ----

BOOL CSetPrinter1Page::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // The single name edit allows 30 characters on Windows 9x, one fewer than the table's name
  // edits.
  SendMessageA(Item(kName), EM_LIMITTEXT, Windows9x() ? 30 : 220, 0);
  return TRUE;
}

void CSetPrinter1Page::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  ApplyObjectSection("FIXED_EDIT_SETDEFAULT", Item(kName), kPlainControl);
  ApplyObjectSection("FIXED_STATIC_SETDEFAULT", Item(kText), kPlainControl);
  ApplyObjectSection("FIXED_RADIO_0", Item(kYes), kPlainControl);
  ApplyObjectSection("FIXED_RADIO_1", Item(kNo), kPlainControl);
  COLORREF c;
  if (GetObjectBackColor("FIXED_STATIC_SETDEFAULT", &c)) SetControlColour(kText, c);
  if (GetObjectBackColor("FIXED_RADIO_0", &c)) {
    SetControlColour(kYes, c);
    SetControlColour(kNo, c);
  }
  std::string radios;
  DWORD init = 0;
  // RADIO_INIT is read from the section that FIXED_RADIO_0's skin entry names. A non-zero value
  // preselects No; a missing key or 0 preselects Yes.
  bool no = skin_.GetString("FIXED_RADIO_0", &radios) && Config().GetDword(radios.c_str(), "RADIO_INIT", &init) && init;
  CheckRadioButton(hwnd(), kYes, kNo, no ? kNo : kYes);
  Config().GetText(SectionName(), "FIXED_MSG_PRINTERNAME", &warnName_, true);
  Config().GetText(SectionName(), "FIXED_MSG_SAMEPRINTER", &warnSame_, true);
}

void CSetPrinter1Page::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  current_ = printers_.GetDefaultName();
  HWND edit = Item(kName);
  // cleaning_ keeps OnCommand from stripping or warning about the name the page puts in itself.
  cleaning_ = true;
  SetWindowTextA(edit, current_.c_str());
  cleaning_ = false;
  SendMessageA(edit, EM_SETSEL, current_.size(), current_.size());
  // "No" keeps the former default printer: without another printer on the machine there is none to keep.
  std::unique_ptr<char[]> local(new char[CMyPrinter::kListSize]());
  std::unique_ptr<char[]> mine(new char[CMyPrinter::kListSize]());
  int nLocal = printers_.MyGetPrinterInPC(local.get());
  int nMine = printers_.MyGetInstalledPrinter(mine.get());
  bool hideNo = false;
  // No is hidden when the computer has no printers, or when every local printer is one of those
  // installed here. A negative count from either query leaves No shown.
  if (nLocal == 0) {
    hideNo = true;
  } else if (nLocal > 0 && nMine >= 0) {
    hideNo = true;
    const char* p = local.get();
    for (int i = 0; i < nLocal && *p; ++i, p += strlen(p) + 1) {
      bool ours = false;
      const char* q = mine.get();
      for (int j = 0; j < nMine && *q; ++j, q += strlen(q) + 1) ours = ours || lstrcmpiA(p, q) == 0;
      if (!ours) hideNo = false;
    }
  }
  ShowWindow(Item(kNo), hideNo ? SW_HIDE : SW_SHOW);
  // With No hidden, Yes is forced so a hidden radio cannot stay checked.
  if (hideNo) CheckRadioButton(hwnd(), kYes, kNo, kYes);
}

bool CSetPrinter1Page::OnNext() {
  CEnvironment& env = ctx_.Environment();
  HWND edit = Item(kName);
  std::string name = text::Trimmed(WindowText(edit), " \t");
  UINT type = MB_OK | MB_ICONWARNING;
  if (IsRightToLeft()) type |= MB_RTLREADING | MB_RIGHT;
  // An empty name, or one already used by a printer other than the current one, stops here with
  // the text selected for retyping.
  if (name.empty() || printers_.IsPrinterNameUsed(name.c_str(), current_.c_str())) {
    MessageBoxA(hwnd(), warnSame_.empty() ? "This printer name is already used. Enter another name." : warnSame_.c_str(),
                env.ProgramName(), type);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    return false;
  }
  // The comparison is case-sensitive, so a change of case alone still renames the printer.
  if (name != current_) {
    printers_.RenamePrinter(current_.c_str(), name.c_str());
    printers_.ReplacePrinterName(current_.c_str(), name.c_str());
  }
  // Yes makes the new name the default printer. No restores the initial default when one was
  // recorded, and otherwise leaves the default alone.
  if (IsDlgButtonChecked(hwnd(), kYes) == BST_CHECKED)
    printers_.MakeDefaultPrinter(name.c_str());
  else if (!printers_.InitialDefaultPrinter().empty())
    printers_.MakeDefaultPrinter(printers_.InitialDefaultPrinter().c_str());
  RunNextCommand(true);
  return true;
}

bool CSetPrinter1Page::OnCommand(WORD id, WORD code, HWND control) {
  // Every EN_CHANGE of the name edit is consumed, but stripping runs only outside cleaning_; the
  // warning appears only when one is configured.
  if (id == kName && code == EN_CHANGE && !cleaning_) {
    std::string t = WindowText(control);
    if (Strip(&t, "!,\\")) {
      cleaning_ = true;
      SetWindowTextA(control, t.c_str());
      SendMessageA(control, EM_SETSEL, t.size(), t.size());
      cleaning_ = false;
      if (!warnName_.empty()) {
        UINT type = MB_OK | MB_ICONWARNING;
        if (IsRightToLeft()) type |= MB_RTLREADING | MB_RIGHT;
        MessageBoxA(hwnd(), warnName_.c_str(), ctx_.Environment().ProgramName(), type);
      }
    }
    return true;
  }
  if (id == IDC_BUTTON_NEXT && code == BN_CLICKED) {
    if (IsWindowVisible(hwnd())) OnNext();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}
