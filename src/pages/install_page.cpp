#include "pages/install_page.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <new>

#include "core/copy_rules.h"
#include "env/environment.h"
#include "install/item.h"
#include "log/log.h"

namespace {

constexpr int kImageSize = 16;

// Paints one 16 x 16 image of the result list into dc: frame 0..4 of the working animation (a dot going
// round), succeeded (a green tick), failed (a red cross), working (an amber dot).
void PaintImage(HDC dc, int image) {
  RECT all = {0, 0, kImageSize, kImageSize};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  auto pen = [&](COLORREF colour, int width) { return CreatePen(PS_SOLID, width, colour); };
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

CInstall1Page::CInstall1Page(CWizardContext& ctx, HWND parent, CItem& items, IPrinterTable* printers,
                             CommandRunner runCommand, std::function<void()> installingCommand)
    : CMyDialog(ctx, kTemplate, parent),
      items_(items),
      run_(ctx.Environment(), items, printers),
      runCommand_(std::move(runCommand)),
      installingCommand_(std::move(installingCommand)) {}

CInstall1Page::~CInstall1Page() {
  WaitFor(&worker_);
  WaitFor(&updater_);
  if (images_) ImageList_Destroy(images_);
}

void CInstall1Page::WaitFor(base::ScopedHandle* thread) {
  if (!*thread) return;
  // The thread sends to this window: keep serving its messages until it has ended.
  HANDLE h = thread->get();
  while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  thread->reset();
}

bool CInstall1Page::Running() const {
  auto alive = [](const base::ScopedHandle& t) { return t && WaitForSingleObject(t.get(), 0) == WAIT_TIMEOUT; };
  return alive(worker_) || alive(updater_) || updating_;
}

BOOL CInstall1Page::OnInitDialog() {
  if (HWND bar = Item(kProgressBar)) bar_.Take(bar);
  BuildImages();
  if (HWND list = Item(kResultList)) {
    ListView_SetImageList(list, images_, LVSIL_SMALL);
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ListView_InsertColumn(list, 0, &column);
  }
  return CMyDialog::OnInitDialog();
}

void CInstall1Page::BuildImages() {
  images_ = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24, 8, 0);
  if (!images_) return;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (int i = 0; i <= kImageWorking; ++i) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kImageSize, kImageSize);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PaintImage(dc, i);
    SelectObject(dc, old);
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
    ListView_SetColumnWidth(list, 0, (r.right - r.left) - GetSystemMetrics(SM_CXVSCROLL));
  }
  std::string text;
  if (skin_.GetString("STR_INSTALLING", &text) && !text.empty()) installing_ = text;
  if (skin_.GetString("STR_COMPLETED", &text) && !text.empty()) completed_ = text;
  if (skin_.GetString("STR_FAIL", &text) && !text.empty()) fail_ = text;
  if (skin_.GetString("STR_SYSTEMUPDATE", &text) && !text.empty()) systemUpdate_ = text;
  if (skin_.GetString("STR_INST_ERROR", &text) && !text.empty()) instError_ = text;
}

std::string CInstall1Page::Format(const std::string& format, const std::string& name) const {
  char line[4096];
  copy_rules::FormatWithText(format.c_str(), name.c_str(), line, sizeof line);
  return line;
}

void CInstall1Page::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  if (Running()) return;
  worker_.reset();
  updater_.reset();
  CEnvironment& env = ctx_.Environment();
  setupType_ = run_.ReadSetupType();
  if (HWND list = Item(kResultList)) ListView_DeleteAllItems(list);
  errorMessage_.clear();
  int selected = 0;
  for (int i = 0; i < items_.GetCount(); ++i)
    if (items_.GetItem(i).Selected()) ++selected;
  progress_ = install_progress::Begin(selected + 1);
  if (bar_.IsWindow()) {
    bar_.SetRange(0, install_progress::kRange);
    bar_.SetPosition(0);
  }
  worker_.reset(CreateThread(nullptr, 0, &CInstall1Page::WorkerMain, this, 0, nullptr));
  if (!worker_) {
    env.Log().WriteError(GetLastError(), "Create install thread fail");
    PostMessageA(hwnd(), WM_USER_INSTALL_STATE, kStateAllDone, 0);
  }
  ::SetTimer(hwnd(), kProgressTimer, 1000, nullptr);
  ::SetTimer(hwnd(), kAnimationTimer, 300, nullptr);
}

DWORD WINAPI CInstall1Page::WorkerMain(void* self) {
  auto* page = static_cast<CInstall1Page*>(self);
  page->run_.RunItems(page);
  PostMessageA(page->hwnd(), WM_USER_INSTALL_STATE, kStateAllDone, 0);
  return 0;
}

void CInstall1Page::ItemStarting(int index) { SendMessageA(hwnd(), WM_USER_INSTALL_STATE, kStateStart, index); }

void CInstall1Page::ItemDone(int index, bool ok) {
  SendMessageA(hwnd(), WM_USER_INSTALL_STATE, ok ? kStateSucceeded : kStateFailed, index);
}

INT_PTR CInstall1Page::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_USER_INSTALL_STATE:
      OnInstallState(wp, lp);
      return TRUE;
    case WM_USER_END_SYSTEM_UPDATE:
      OnEndSystemUpdate();
      return TRUE;
    case WM_TIMER:
      if (wp == kProgressTimer || wp == kAnimationTimer) {
        OnTimer(wp);
        return TRUE;
      }
      break;
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}

int CInstall1Page::AddRow(const std::string& text, int image) {
  HWND list = Item(kResultList);
  if (!list) return -1;
  LVITEMA row = {};
  row.mask = LVIF_TEXT | LVIF_IMAGE;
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
      install_progress::EndPeriod(&progress_, bar_.IsWindow() ? bar_.Position() : 0);
      SetLastRow(Format(fail_, name), kImageFailed);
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
      StartSystemUpdate();
      break;
  }
}

void CInstall1Page::StartSystemUpdate() {
  worker_.reset();
  updating_ = true;
  updater_.reset(CreateThread(nullptr, 0, &CInstall1Page::SystemUpdateMain, this, 0, nullptr));
  if (!updater_) PostMessageA(hwnd(), WM_USER_END_SYSTEM_UPDATE, 0, 0);
}

DWORD WINAPI CInstall1Page::SystemUpdateMain(void* self) {
  auto* page = static_cast<CInstall1Page*>(self);
  if (page->runCommand_)
    page->runCommand_(page->setupType_ == CInstallRun::kSetupUninstall ? "CT_DELETE_ALL" : "CT_INSTALL_UPDATE");
  PostMessageA(page->hwnd(), WM_USER_END_SYSTEM_UPDATE, 0, 0);
  return 0;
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
    if (row.iImage != kImageWorking && row.iImage >= kImageFrames) return;
    frame_ = (frame_ + 1) % kImageFrames;
    row.iImage = frame_;
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&row));
    return;
  }
  if (!bar_.IsWindow()) return;
  int position = bar_.Position();
  int next = install_progress::Tick(progress_, position);
  if (next != position) bar_.SetPosition(next);
}

void CInstall1Page::OnEndSystemUpdate() {
  updater_.reset();
  updating_ = false;
  if (HWND wizard = ctx_.MainWindow()) SetForegroundWindow(wizard);
  if (bar_.IsWindow()) bar_.SetPosition(install_progress::kRange);
  SetLastRow(systemUpdate_, kImageSucceeded);
  ::KillTimer(hwnd(), kProgressTimer);
  ::KillTimer(hwnd(), kAnimationTimer);
  if (installingCommand_) installingCommand_();
  UpdateWindow(hwnd());
  Sleep(1000);
  CEnvironment& env = ctx_.Environment();
  DWORD failed = items_.GetFailCount();
  if (failed > 0 && env.Options().showInstError) {
    std::string text = instError_ + "\r\n\r\n";
    for (DWORD n = 0; n < failed; ++n) text += items_.GetFailItemName(static_cast<int>(n)) + "\r\n";
    errorMessage_ = text;
    // A plain message box without an icon, owned by the wizard.
    MessageBoxA(ctx_.MainWindow(), text.c_str(), env.ProgramName(), MB_OK);
  }
  RunNextCommand(true);
}
