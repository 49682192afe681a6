/*
 * Fills the component list from the item set each time the page shows, adding a row only for items
 * that GetListState admits under the page's ITEM_TYPE filter. The setup type stored in the
 * installing key's Setup_Type picks each row's description and decides whether always-installed
 * items are selected in an install. OnEnterPage clears the Items registry key and the selection.
 * OnNext turns the rows into selections, shows STR_WARNING / STR_CONFIRM, writes all items and
 * runs the next command. OnLeavePage tells the child panels whether the page was left through
 * Next.
 */
#include "pages/custom_page.h"

#include <commctrl.h>

#include <cstring>
#include <memory>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "env/environment.h"
#include "install/item.h"
#include "install/item_info.h"
#include "log/log.h"
#include "registry/registry.h"

namespace {

// Replaces each occurrence from left to right without rescanning the inserted text. Example: ("Add
// %s (%s)", "%s", "Fax") gives "Add Fax (Fax)".
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = text.find(what, at)) != std::string::npos; at = hit + what.size())
    out += text.substr(at, hit - at) + with;
  return out + text.substr(at);
}

}  // namespace

CCustomPage::CCustomPage(CWizardContext& ctx, HWND parent, CItem& items)
    : CMyDialog(ctx, kTemplate, parent), items_(items), list_(ctx) {}

// The list is subclassed before the base initialises the page. It gets a single centred column as
// wide as the client area less 20, which Fill later fits to the contents.
BOOL CCustomPage::OnInitDialog() {
  if (HWND l = Item(kList)) list_.Subclass(l);
  CMyDialog::OnInitDialog();
  if (list_.IsWindow()) {
    RECT rc;
    GetClientRect(list_.hwnd(), &rc);
    LVCOLUMNA col = {};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    col.fmt = LVCFMT_CENTER;
    col.cx = rc.right - 20;
    col.pszText = const_cast<char*>("");
    list_.Send(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
  }
  return TRUE;
}

// A missing STR_WARNING or STR_CONFIRM leaves that text empty, which turns the matching message
// off in OnNext.
void CCustomPage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("ITEM_LIST", Item(kList), kListViewControl);
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  ApplyObjectSection("FIXED_CHECKBOX_ALL", Item(kCheckAll), kPlainControl);
  ApplyObjectSection("FIXED_CHANGE_PARAM", Item(kChangeParam), kPlainControl);
  if (!skin_.GetString("STR_WARNING", &warning_)) warning_.clear();
  if (!skin_.GetString("STR_CONFIRM", &confirm_)) confirm_.clear();
  filter_ = GetItemType();
}

// A missing key, a missing value or a value that is not a REG_DWORD all count as setup type 1.
DWORD CCustomPage::ReadSetupType() {
  DWORD type = 1, size = sizeof type, kind = 0, value = 0;
  base::ScopedKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ctx_.Environment().InstallingKey(), 0, KEY_READ, key.receive()) ==
          ERROR_SUCCESS &&
      RegQueryValueExA(key.get(), "Setup_Type", nullptr, &kind, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      kind == REG_DWORD)
    type = value;
  return type;
}

// filter_ holds three fields. 0xF00 is the direction whose validity is required (0, 0x100 or
// 0x200; other values check nothing). 0xF0 is a forced row state (0x10 gives 0, 0x20 gives 1).
// 0x0F says which items qualify (1: installed only, 2: not installed only). With a selection of 1
// to 3 and a forced state, that state is returned; otherwise the install type decides. Example:
// filter 0x112 lists a not-installed item that is valid to uninstall, with state 0.
int CCustomPage::GetListState(CItemInfo& item, int type) {
  if (type == -1) type = item.InstallType();
  CLog& log = ctx_.Environment().Log();
  const DWORD direction = filter_ & 0xF00;
  const char* name = item.DisplayName().c_str();
  if (direction == 0 && !item.InstallValid()) {
    log.Write("%s item is invalid to install!!", name);
    return -1;
  }
  if (direction == 0x100 && !item.UninstallValid()) {
    log.Write("%s item is invalid to uninstall!!", name);
    return -1;
  }
  if (direction == 0x200 && !item.ReinstallValid()) {
    log.Write("%s item is invalid to reinstall!!", name);
    return -1;
  }
  int forced = -1;
  if ((filter_ & 0xF0) == 0x10) forced = 0;
  if ((filter_ & 0xF0) == 0x20) forced = 1;
  const DWORD selection = filter_ & 0x0F;
  if (selection == 1 && !item.Installed()) return -1;
  if (selection == 2 && item.Installed()) return -1;
  if (selection >= 1 && selection <= 3 && forced >= 0) return forced;
  switch (type) {
    case 0:
    case 1:
      return -1;
    case 2:
      return 1;
    case 3:
      return 0;
    case 4:
      return 2;
    default:
      return 0;
  }
}

bool CCustomPage::OnBeforeShowPage() {
  Fill();
  return true;
}

// Redraw is off while rows are added, so the list paints once. Items with a negative state get no
// row, and after AddRow the new row is taken as the last one.
void CCustomPage::Fill() {
  if (!list_.IsWindow()) return;
  list_.Reset();
  const int count = items_.GetCount();
  list_.Prepare(hwnd(), count, true, true, true);
  const DWORD setupType = ReadSetupType();
  list_.Send(WM_SETREDRAW, FALSE);
  for (int i = 0; i < count; ++i) {
    CItemInfo& item = items_.GetItem(i);
    int state = GetListState(item, item.GetItemState(false));
    if (state < 0) continue;
    if (!list_.AddRow(&item, item.DisplayName().c_str(), "", "", static_cast<WORD>(state))) {
      ctx_.Environment().Log().Write("Item [%s] has no display name: not listed", item.Key().c_str());
      continue;
    }
    const int row = list_.RowCount() - 1;
    std::string desc;
    // Setup type 1 shows the install description, 2 the remove description, 3 to 5 the repair
    // description, and any other type none; each "%s" in it becomes the display name.
    if (setupType == 1)
      desc = item.InstallDescription();
    else if (setupType == 2)
      desc = item.RemoveDescription();
    else if (setupType >= 3 && setupType <= 5)
      desc = item.RepairDescription();
    if (!desc.empty()) desc = ReplaceAll(desc, "%s", item.DisplayName());
    list_.SetRowDescription(row, desc.c_str());
    if (!item.Tooltip().empty()) list_.SetRowTooltip(row, item.Tooltip().c_str());
  }
  list_.Send(LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  list_.Send(WM_SETREDRAW, TRUE);
  InvalidateRect(list_.hwnd(), nullptr, TRUE);
}

// Each visit starts from no choice: the Items key under the installing key in HKLM and the item
// set's selection are cleared. done_ is reset, so leaving without Next is reported as such.
void CCustomPage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  char key[2 * MAX_PATH];
  bounded::Format(key, sizeof key, "%s\\%s", ctx_.Environment().InstallingKey(), "Items");
  CRegistry::DeleteKey(key, FALSE, HKEY_LOCAL_MACHINE);
  items_.ClearSelection();
  done_ = false;
  checkAll_ = IsDlgButtonChecked(hwnd(), kCheckAll) == BST_CHECKED;
}

// wp 1 means the page was left without an accepted Next; the destination panel clears the
// destination when it gets this.
void CCustomPage::OnLeavePage() { BroadcastToChildren(WM_LEAVING_PAGE, done_ ? 0 : 1, 0, false); }

bool CCustomPage::OnCommand(WORD id, WORD code, HWND control) {
  if (id == kCheckAll && code == BN_CLICKED) {
    checkAll_ = IsDlgButtonChecked(hwnd(), kCheckAll) == BST_CHECKED;
    list_.SetAll(checkAll_);
    return true;
  }
  if (id == IDC_BUTTON_NEXT && code == BN_CLICKED) {
    if (IsWindowVisible(hwnd())) OnNext();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}

// The wait cursor is restored on every return by the local destructor. Checked rows, plain or
// fixed, are selected, and install type 3 becomes 2. An unchecked row stays selected only for type
// 1 in an install (setup type 1); otherwise type 2 becomes 3 and the row is deselected. These
// selections are applied before the warning and the question, so they stay on the items even when
// the page stays.
bool CCustomPage::OnNext() {
  CEnvironment& env = ctx_.Environment();
  HWND main = ctx_.MainWindow();
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  struct RestoreCursor {
    HCURSOR c;
    ~RestoreCursor() { SetCursor(c); }
  } restore{old};
  const DWORD setupType = ReadSetupType();
  bool anyChecked = false, printer = false;
  const int rows = list_.RowCount();
  for (int r = 0; r < rows; ++r) {
    LIST_ROW* row = list_.GetRow(r);
    if (!row || !row->item) continue;
    CItemInfo& item = *row->item;
    if (row->state == LIST_ROW::kChecked || row->state == LIST_ROW::kCheckedFixed) {
      item.SetSelected(true);
      if (item.InstallType() == 3) item.SetInstallType(2);
      anyChecked = true;
    } else if (item.InstallType() == 1 && setupType == 1) {
      item.SetSelected(true);
    } else {
      if (item.InstallType() == 2) item.SetInstallType(3);
      item.SetSelected(false);
    }
  }
  // Items that are not listed: an "ALL" item of an install is selected all the same.
  for (int i = 0; i < items_.GetCount(); ++i) {
    CItemInfo& item = items_.GetItem(i);
    bool listed = false;
    for (int r = 0; r < rows && !listed; ++r) {
      LIST_ROW* row = list_.GetRow(r);
      listed = row && row->item == &item;
    }
    if (!listed && item.InstallType() == 1 && setupType == 1 && item.InstallValid()) item.SetSelected(true);
    if (item.Selected() && lstrcmpiA(item.Class().c_str(), "Printer") == 0) printer = true;
  }
  const UINT rtl = env.Options().rightAlign ? (MB_RTLREADING | MB_RIGHT) : 0;
  // The warning needs a non-empty list: with no rows, Next goes on even though nothing is checked.
  // Answering No to STR_CONFIRM keeps the page and writes nothing.
  if (!anyChecked && rows > 0 && !warning_.empty()) {
    MessageBoxA(main, warning_.c_str(), env.ProgramName(), MB_OK | rtl);
    return false;
  }
  if (!confirm_.empty() && rows > 0 &&
      MessageBoxA(main, confirm_.c_str(), env.ProgramName(), MB_YESNO | rtl) == IDNO)
    return false;
  // Both boxes are read only here, and ChangeParameters reports this value.
  changeParam_ = IsDlgButtonChecked(hwnd(), kChangeParam) == BST_CHECKED;
  checkAll_ = IsDlgButtonChecked(hwnd(), kCheckAll) == BST_CHECKED;
  env.Log().Write("Change parameters : %s", changeParam_ ? "ON" : "OFF");
  items_.SetSelectionChosen(true);
  items_.WriteAll();
  RunNextCommand(printer);
  done_ = true;
  return true;
}
