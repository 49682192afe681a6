/*
 * Drives the two install progress pages. The shared base starts a worker thread that runs the
 * items and sends each start and result to the page as WM_USER_INSTALL_STATE, then posts
 * kStateAllDone. The page answers that by starting a second thread, which runs the uninstall or
 * update command and posts WM_USER_END_SYSTEM_UPDATE. CInstallPage shows configured label-and-icon
 * rows with animated icons. CInstall1Page appends rows to a list view of drawn images and moves a
 * progress bar on a timer. Both pages finish by running their next command.
 */
#include "pages/install_page.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <new>

#include "core/bounded.h"
#include "core/copy_rules.h"
#include "env/environment.h"
#include "install/item.h"
#include "log/log.h"
#include "profile/profile.h"
#include "ui/message_loop.h"

namespace {

constexpr int kImageSize = 16;

// Paints one 16 x 16 image of the result list into dc: frame 0..4 of the working animation (a dot going
// round), succeeded (a green tick), failed (a red cross), working (an amber dot).
void PaintImage(HDC dc, int image) {
  RECT all = {0, 0, kImageSize, kImageSize};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Each pen made here is deleted by the branch that uses it.
  auto pen = [&](COLORREF colour, int width) { return CreatePen(PS_SOLID, width, colour); };
  // Frame n draws every dot grey except dot n in blue, so cycling n moves the blue dot round.
  if (image < CInstall1Page::kImageFrames) {
    static const POINT kAround[CInstall1Page::kImageFrames] = {{8, 2}, {13, 6}, {11, 12}, {5, 12}, {3, 6}};
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    HBRUSH blue = CreateSolidBrush(RGB(30, 90, 200));
    for (int i = 0; i < CInstall1Page::kImageFrames; ++i) {
      RECT r = {kAround[i].x - 2, kAround[i].y - 2, kAround[i].x + 2, kAround[i].y + 2};
      FillRect(dc, &r, i == image ? blue : grey);
    }
    DeleteObject(grey);
    DeleteObject(blue);
    return;
  }
  if (image == CInstall1Page::kImageSucceeded) {
    HPEN p = pen(RGB(0, 150, 0), 3);
    HGDIOBJ old = SelectObject(dc, p);
    MoveToEx(dc, 2, 8, nullptr);
    LineTo(dc, 6, 12);
    LineTo(dc, 14, 3);
    SelectObject(dc, old);
    DeleteObject(p);
  } else if (image == CInstall1Page::kImageFailed) {
    HPEN p = pen(RGB(210, 0, 0), 3);
    HGDIOBJ old = SelectObject(dc, p);
    MoveToEx(dc, 3, 3, nullptr);
    LineTo(dc, 13, 13);
    MoveToEx(dc, 13, 3, nullptr);
    LineTo(dc, 3, 13);
    SelectObject(dc, old);
    DeleteObject(p);
  } else {
    HBRUSH amber = CreateSolidBrush(RGB(230, 160, 0));
    HGDIOBJ old = SelectObject(dc, amber);
    Ellipse(dc, 3, 3, 13, 13);
    SelectObject(dc, old);
    DeleteObject(amber);
  }
}

}  // namespace

// ---- What both pages share -----------------------------------------------------------------------------

CInstallPageBase::CInstallPageBase(CWizardContext& ctx, UINT templateId, HWND parent, CItem& items,
                                   IPrinterTable* printers, CommandRunner runCommand)
    : CMyDialog(ctx, templateId, parent),
      items_(items),
      run_(ctx.Environment(), items, printers),
      runCommand_(std::move(runCommand)) {}

// A second call after a derived destructor's is harmless: WaitFor skips handles already reset.
CInstallPageBase::~CInstallPageBase() { EndThreads(); }

void CInstallPageBase::EndThreads() {
  WaitFor(&worker_);
  WaitFor(&updater_);
}

void CInstallPageBase::WaitFor(base::ScopedHandle* thread) {
  if (!*thread) return;
  // The thread sends to this window: keep serving its messages until it has ended.
  ui::WaitServingSentMessages(thread->get());
  thread->reset();
}

bool CInstallPageBase::Running() const {
  // A thread counts as alive while a zero-time wait times out. updating_ keeps the result true
  // from the update's start until its end message is handled.
  auto alive = [](const base::ScopedHandle& t) { return t && WaitForSingleObject(t.get(), 0) == WAIT_TIMEOUT; };
  return alive(worker_) || alive(updater_) || updating_;
}

INT_PTR CInstallPageBase::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_USER_INSTALL_STATE:
      OnInstallState(wp, lp);
      return TRUE;
    case WM_USER_END_SYSTEM_UPDATE:
      OnEndSystemUpdate();
      return TRUE;
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}

std::string CInstallPageBase::Format(const std::string& format, const std::string& name) const {
  char line[4096];
  copy_rules::FormatWithText(format.c_str(), name.c_str(), line, sizeof line);
  return line;
}

bool CInstallPageBase::StartWorker(bool perItemStart) {
  // Only earlier threads' handles are closed here; the callers in this file check Running() first.
  worker_.reset();
  updater_.reset();
  perItemStart_ = perItemStart;
  // This is read on the UI thread before the worker exists, so the results and SystemUpdateMain
  // use the same value.
  setupType_ = run_.ReadSetupType();
  worker_.reset(CreateThread(nullptr, 0, &CInstallPageBase::WorkerMain, this, 0, nullptr));
  if (worker_) return true;
  ctx_.Log().WriteError(GetLastError(), "Create install thread fail");
  // If the thread cannot start, kStateAllDone still moves the page on to the system update.
  PostMessageA(hwnd(), WM_USER_INSTALL_STATE, kStateAllDone, 0);
  return false;
}

DWORD WINAPI CInstallPageBase::WorkerMain(void* self) {
  auto* page = static_cast<CInstallPageBase*>(self);
  // With perItemStart_ false, a single kStateStart with index 0 comes before any item; otherwise
  // ItemStarting sends one start per item. Because these are sent, the worker waits until the page
  // has handled each state.
  if (!page->perItemStart_) SendMessageA(page->hwnd(), WM_USER_INSTALL_STATE, kStateStart, 0);
  page->run_.RunItems(page);
  // Posted, not sent, so the worker can end without waiting for the page to start the update.
  PostMessageA(page->hwnd(), WM_USER_INSTALL_STATE, kStateAllDone, 0);
  return 0;
}

void CInstallPageBase::ItemStarting(int index) {
  if (perItemStart_) SendMessageA(hwnd(), WM_USER_INSTALL_STATE, kStateStart, index);
}

void CInstallPageBase::ItemDone(int index, bool ok) {
  SendMessageA(hwnd(), WM_USER_INSTALL_STATE, ok ? kStateSucceeded : kStateFailed, index);
}

void CInstallPageBase::StartSystemUpdate(bool disableWindow) {
  // The worker posted kStateAllDone as its last step, so its handle is closed here. Meanwhile
  // updating_ keeps Running() true.
  worker_.reset();
  updating_ = true;
  // Both values are set before the thread starts, because the thread reads them.
  disableForUpdate_ = disableWindow;
  updater_.reset(CreateThread(nullptr, 0, &CInstallPageBase::SystemUpdateMain, this, 0, nullptr));
  // A failed start still posts the end, so the page goes on to its next command.
  if (!updater_) PostMessageA(hwnd(), WM_USER_END_SYSTEM_UPDATE, 0, 0);
}

DWORD WINAPI CInstallPageBase::SystemUpdateMain(void* self) {
  auto* page = static_cast<CInstallPageBase*>(self);
  if (page->disableForUpdate_) EnableWindow(page->hwnd(), FALSE);
  if (page->runCommand_)
    page->runCommand_(page->setupType_ == CInstallRun::kSetupUninstall ? "CT_DELETE_ALL" : "CT_INSTALL_UPDATE");
  PostMessageA(page->hwnd(), WM_USER_END_SYSTEM_UPDATE, 0, 0);
  return 0;
}

// ---- INSTALL -------------------------------------------------------------------------------------------------

CInstallPage::CInstallPage(CWizardContext& ctx, HWND parent, CItem& items, IPrinterTable* printers,
                           CommandRunner runCommand)
    : CInstallPageBase(ctx, kTemplate, parent, items, printers, std::move(runCommand)) {}

// The threads' messages reach this class's overrides. Waiting here, before the derived part is
// destroyed, keeps those overrides serving them.
CInstallPage::~CInstallPage() { EndThreads(); }

void CInstallPage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_CANCEL", Item(kCancelButton), kPlainControl);
  std::string text;
  // Each text is replaced only by a non-empty skin string; a missing or empty one keeps the
  // current text.
  if (skin_.GetString("STR_INSTALLING", &text) && !text.empty()) installing_ = text;
  if (skin_.GetString("STR_COMPLETED", &text) && !text.empty()) completed_ = text;
  if (skin_.GetString("STR_FAIL", &text) && !text.empty()) fail_ = text;
  if (skin_.GetString("STR_SYSTEMUPDATE", &text) && !text.empty()) systemUpdate_ = text;
  // Rows are created once; later calls only refill them.
  if (rows_.empty()) CreateRows();
  FillRows();
}

void CInstallPage::CreateRows() {
  DWORD count = 0;
  if (!skin_.GetDword("NUM_OF_CONTENT", &count)) {
    ctx_.Log().Write("Install page [%s]: NUM_OF_CONTENT is missing: no status row", SectionName());
    return;
  }
  count = count > 64 ? 64 : count;  // rows are windows: a number from the CD is bounded
  DWORD back = 0;
  bool backGiven = Config().GetColor(SectionName(), "CONTENT_BK_COLOR", &back);
  DWORD rtl = ctx_.Environment().Options().rightAlign ? WS_EX_LAYOUTRTL : 0;
  for (DWORD i = 0; i < count; ++i) {
    char key[32];
    // A missing CONTENT_RECT_n, or a label that fails to create, skips that row, so a row's
    // position in rows_ can be lower than its n.
    bounded::Format(key, sizeof key, "CONTENT_RECT_%lu", static_cast<unsigned long>(i));
    RECT rc;
    if (!skin_.GetRect(key, &rc)) continue;
    StatusRow row;
    row.label.reset(new CMyLabel());
    // Each row takes two ids: the label gets kFirstRowId + 2n and the icon the id one above. For
    // example, n = 3 gives +6 and +7.
    if (!row.label->CreateLabel(hwnd(), rc, kFirstRowId + 2 * i, WS_VISIBLE)) continue;
    row.text = row.label->hwnd();
    if (rtl) SetWindowLongA(row.text, GWL_EXSTYLE, GetWindowLongA(row.text, GWL_EXSTYLE) | rtl);
    if (backGiven) row.label->SetColor(CMyLabel::kBack, back);
    // The 32 x 32 icon sits just left of the label's rect.
    row.icon = CreateWindowExA(rtl, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, rc.left - 32, rc.top, 32, 32,
                               hwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstRowId + 2 * i + 1)),
                               GetModuleHandleA(nullptr), nullptr);
    rows_.push_back(std::move(row));
    SetRow(static_cast<int>(rows_.size()) - 1, "", kIconInitial);
  }
  // %% keeps a literal %d in the log line.
  if (rows_.empty()) ctx_.Log().Write("Install page [%s]: no CONTENT_RECT_%%d: no status row", SectionName());
}

void CInstallPage::FillRows() {
  size_t row = 0;
  // Rows go to the selected items in item order; selected items beyond the row count get no row.
  // OnInstallState fills rows by the running count current_, not by item index.
  for (int i = 0; i < items_.GetCount() && row < rows_.size(); ++i) {
    if (!items_.GetItem(i).Selected()) continue;
    rows_[row].item = i;
    SetRow(static_cast<int>(row), Format(installing_, items_.GetItem(i).DisplayName()), kIconInitial);
    ++row;
  }
  // The first spare row shows the system update (item -1) and any rows after it are blank (item
  // -2). For example, 4 rows and 2 selected items give item, item, update, blank.
  if (row < rows_.size()) {
    rows_[row].item = -1;
    SetRow(static_cast<int>(row), systemUpdate_, kIconInitial);
    ++row;
  }
  for (; row < rows_.size(); ++row) {
    rows_[row].item = -2;
    SetRow(static_cast<int>(row), "", kIconInitial);
  }
}

void CInstallPage::SetRow(int row, const std::string& text, int iconId) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  StatusRow& r = rows_[static_cast<size_t>(row)];
  if (r.label) r.label->SetLabelText(text.c_str());
  SetRowIcon(row, iconId);
}

void CInstallPage::SetRowIcon(int row, int iconId) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  StatusRow& r = rows_[static_cast<size_t>(row)];
  // The icon id is kept even without an icon window, so Rows() still reports it.
  r.iconId = iconId;
  if (r.icon) {
    // LR_SHARED icons are owned by the system, so nothing here destroys them.
    HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 32,
                                               32, LR_SHARED));
    SendMessageA(r.icon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
}

std::vector<CInstallPage::RowView> CInstallPage::Rows() const {
  std::vector<RowView> out;
  for (const StatusRow& r : rows_) {
    // At most 511 characters of each row's text are read; a row without a label window reports
    // empty text.
    char text[512] = {};
    if (r.text) GetWindowTextA(r.text, text, sizeof text);
    out.push_back({text, r.iconId, r.item});
  }
  return out;
}

void CInstallPage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  // Entering the page again while a thread or the update is running changes nothing.
  if (Running()) return;
  // The selection is final when the page starts (pages may be made before it is chosen).
  FillRows();
  current_ = 0;
  // With false, one kStateStart comes before all items, resetting the count and starting the
  // animation.
  StartWorker(false);
}

INT_PTR CInstallPage::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      if (wp == kAnimationTimer) {
        // The frame cycles through 0 to kIconFrames - 1 on row current_. After the last result
        // that is the update row, e.g. row 2 with two selected items.
        frame_ = (frame_ + 1) % kIconFrames;
        if (current_ < static_cast<int>(rows_.size())) SetRowIcon(current_, kIconFirstFrame + frame_);
        return TRUE;
      }
      break;
  }
  return CInstallPageBase::DialogProc(msg, wp, lp);
}

void CInstallPage::OnInstallState(WPARAM state, LPARAM index) {
  int i = static_cast<int>(index);
  switch (state) {
    case kStateStart:
      current_ = 0;
      ::SetTimer(hwnd(), kAnimationTimer, 300, nullptr);
      break;
    case kStateFailed:
    case kStateSucceeded: {
      bool ok = state == kStateSucceeded;
      // ApplyResult is given the setup type read when the worker started.
      run_.ApplyResult(i, ok, setupType_);
      SetRow(current_, Format(ok ? completed_ : fail_, items_.GetItem(i).DisplayName()), ok ? kIconSucceeded : kIconFailed);
      // An index past the last row is ignored by SetRow.
      ++current_;
      break;
    }
    case kStateAllDone:
      // On this page the window is disabled while the update runs.
      StartSystemUpdate(true);
      break;
  }
}

void CInstallPage::OnEndSystemUpdate() {
  updating_ = false;
  // The window the update thread disabled is re-enabled, and the animation stops.
  EnableWindow(hwnd(), TRUE);
  ::KillTimer(hwnd(), kAnimationTimer);
  if (HWND wizard = ctx_.MainWindow()) SetForegroundWindow(wizard);
  RunNextCommand(true);
}

// ---- INSTALL1 ------------------------------------------------------------------------------------------------

CInstall1Page::CInstall1Page(CWizardContext& ctx, HWND parent, CItem& items, IPrinterTable* printers,
                             CommandRunner runCommand, std::function<void()> installingCommand)
    : CInstallPageBase(ctx, kTemplate, parent, items, printers, std::move(runCommand)),
      installingCommand_(std::move(installingCommand)) {}

CInstall1Page::~CInstall1Page() {
  EndThreads();
  // Besides waiting for the threads, the destructor frees the image list that BuildImages made.
  if (images_) ImageList_Destroy(images_);
}

BOOL CInstall1Page::OnInitDialog() {
  // bar_ wraps the template's progress bar. Without a bar, every bar step is skipped.
  if (HWND bar = Item(kProgressBar)) bar_.Take(bar);
  BuildImages();
  if (HWND list = Item(kResultList)) {
    // The single column starts 100 wide; InitFixedControls later fits it to the list.
    ListView_SetImageList(list, images_, LVSIL_SMALL);
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ListView_InsertColumn(list, 0, &column);
  }
  return CMyDialog::OnInitDialog();
}

void CInstall1Page::BuildImages() {
  // Images are added in number order from 0 to kImageWorking, so each image's number is its index
  // in the list.
  images_ = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24, 8, 0);
  if (!images_) return;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (int i = 0; i <= kImageWorking; ++i) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kImageSize, kImageSize);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PaintImage(dc, i);
    SelectObject(dc, old);
    // ImageList_Add copies the bitmap, so the bitmap is deleted right after.
    ImageList_Add(images_, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

void CInstall1Page::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_STATIC_STATE", Item(kStateLine), kPlainControl);
  ApplyObjectSection("FIXED_LIST_RESULT", Item(kResultList), kListViewControl);
  ApplyObjectSection("PROGRESS_BAR", Item(kProgressBar), kPlainControl);
  // The one column takes the list's width (as configured), less a vertical scroll bar.
  if (HWND list = Item(kResultList)) {
    RECT r;
    GetClientRect(list, &r);
    // For example, a list 300 wide with a 17-pixel scroll bar gives a 283-wide column.
    ListView_SetColumnWidth(list, 0, (r.right - r.left) - GetSystemMetrics(SM_CXVSCROLL));
  }
  std::string text;
  if (skin_.GetString("STR_INSTALLING", &text) && !text.empty()) installing_ = text;
  if (skin_.GetString("STR_COMPLETED", &text) && !text.empty()) completed_ = text;
  if (skin_.GetString("STR_FAIL", &text) && !text.empty()) fail_ = text;
  if (skin_.GetString("STR_SYSTEMUPDATE", &text) && !text.empty()) systemUpdate_ = text;
  if (skin_.GetString("STR_INST_ERROR", &text) && !text.empty()) instError_ = text;
}

void CInstall1Page::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  if (Running()) return;
  if (HWND list = Item(kResultList)) ListView_DeleteAllItems(list);
  errorMessage_.clear();
  int selected = 0;
  for (int i = 0; i < items_.GetCount(); ++i)
    if (items_.GetItem(i).Selected()) ++selected;
  // There is one progress period per selected item plus one for the system update; 3 selected
  // items give 4.
  progress_ = install_progress::Begin(selected + 1);
  if (bar_.IsWindow()) {
    bar_.SetRange(0, install_progress::kRange);
    bar_.SetPosition(0);
  }
  // With true, each item's start adds its own list row. The bar then advances once a second and
  // the working image every 300 ms.
  StartWorker(true);
  ::SetTimer(hwnd(), kProgressTimer, 1000, nullptr);
  ::SetTimer(hwnd(), kAnimationTimer, 300, nullptr);
}

INT_PTR CInstall1Page::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      if (wp == kProgressTimer || wp == kAnimationTimer) {
        OnTimer(wp);
        return TRUE;
      }
      break;
  }
  return CInstallPageBase::DialogProc(msg, wp, lp);
}

int CInstall1Page::AddRow(const std::string& text, int image) {
  HWND list = Item(kResultList);
  if (!list) return -1;
  LVITEMA row = {};
  row.mask = LVIF_TEXT | LVIF_IMAGE;
  // Rows are appended at the end and scrolled into view. The result is the new row's index, or -1.
  row.iItem = ListView_GetItemCount(list);
  row.pszText = const_cast<char*>(text.c_str());
  row.iImage = image;
  int at = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
  if (at >= 0) ListView_EnsureVisible(list, at, FALSE);
  return at;
}

void CInstall1Page::SetLastRow(const std::string& text, int image) {
  HWND list = Item(kResultList);
  if (!list) return;
  // Results rewrite the row that kStateStart or kStateAllDone last added, rather than adding a
  // row.
  int last = ListView_GetItemCount(list) - 1;
  if (last < 0) return;
  LVITEMA row = {};
  row.mask = LVIF_TEXT | LVIF_IMAGE;
  row.iItem = last;
  row.pszText = const_cast<char*>(text.c_str());
  row.iImage = image;
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&row));
}

void CInstall1Page::OnInstallState(WPARAM state, LPARAM index) {
  int i = static_cast<int>(index);
  const std::string name = items_.GetItem(i).DisplayName();
  switch (state) {
    case kStateStart: {
      std::string text = Format(installing_, name);
      SetDlgItemTextA(hwnd(), kStateLine, text.c_str());
      AddRow(text, kImageWorking);
      break;
    }
    case kStateFailed:
      run_.ApplyResult(i, false, setupType_);
      // Each result closes the current progress period at the bar's position, or at 0 without a
      // bar.
      install_progress::EndPeriod(&progress_, bar_.IsWindow() ? bar_.Position() : 0);
      SetLastRow(Format(fail_, name), kImageFailed);
      // Failed items are recorded so that OnEndSystemUpdate can list them.
      items_.WriteFailItem(i);
      break;
    case kStateSucceeded:
      run_.ApplyResult(i, true, setupType_);
      install_progress::EndPeriod(&progress_, bar_.IsWindow() ? bar_.Position() : 0);
      SetLastRow(Format(completed_, name), kImageSucceeded);
      break;
    case kStateAllDone:
      SetDlgItemTextA(hwnd(), kStateLine, systemUpdate_.c_str());
      AddRow(systemUpdate_, kImageWorking);
      // Unlike on INSTALL, the window stays enabled during the update.
      StartSystemUpdate(false);
      break;
  }
}

void CInstall1Page::OnTimer(UINT_PTR id) {
  if (id == kAnimationTimer) {
    HWND list = Item(kResultList);
    int last = list ? ListView_GetItemCount(list) - 1 : -1;
    if (last < 0) return;
    LVITEMA row = {};
    row.mask = LVIF_IMAGE;
    row.iItem = last;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row))) return;
    // Only a last row still showing the working image or an animation frame is animated; a
    // succeeded or failed image stops it.
    if (row.iImage != kImageWorking && row.iImage >= kImageFrames) return;
    frame_ = (frame_ + 1) % kImageFrames;
    row.iImage = frame_;
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&row));
    return;
  }
  if (!bar_.IsWindow()) return;
  int position = bar_.Position();
  // Tick gives the bar's next position within the current period; the bar moves only when that
  // position differs.
  int next = install_progress::Tick(progress_, position);
  if (next != position) bar_.SetPosition(next);
}

void CInstall1Page::OnEndSystemUpdate() {
  updating_ = false;
  if (HWND wizard = ctx_.MainWindow()) SetForegroundWindow(wizard);
  // The bar is filled and the update row is marked succeeded.
  if (bar_.IsWindow()) bar_.SetPosition(install_progress::kRange);
  SetLastRow(systemUpdate_, kImageSucceeded);
  ::KillTimer(hwnd(), kProgressTimer);
  ::KillTimer(hwnd(), kAnimationTimer);
  if (installingCommand_) installingCommand_();
  // The final state is painted before the one-second pause, which blocks this thread.
  UpdateWindow(hwnd());
  Sleep(1000);
  CEnvironment& env = ctx_.Environment();
  DWORD failed = items_.GetFailCount();
  // The failed-item list is shown only when showInstError is set; errorMessage_ keeps the text
  // shown.
  if (failed > 0 && env.Options().showInstError) {
    // The text is the error line, a blank line, then one failed item name per line.
    std::string text = instError_ + "\r\n\r\n";
    for (DWORD n = 0; n < failed; ++n) text += items_.GetFailItemName(static_cast<int>(n)) + "\r\n";
    errorMessage_ = text;
    // A plain message box without an icon, owned by the wizard.
    MessageBoxA(ctx_.MainWindow(), text.c_str(), env.ProgramName(), MB_OK);
  }
  RunNextCommand(true);
}
