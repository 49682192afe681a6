/*
 * Runs the start-up progress window. OnInitDialog places the bar from the configure section and
 * starts a worker thread. The worker loads the items, fills the printer table, asks the wizard
 * window to prepare, runs the pre-installer and posts WM_USER_INIT_DONE with 1, or with 0 on any
 * failure. The window procedure moves the bar on WM_USER_INIT_PROGRESS. On the done message it
 * joins the worker and then ends the dialog with the posted result.
 */
#include "pages/init_window.h"

#include <commctrl.h>

#include "env/environment.h"
#include "install/item.h"
#include "log/log.h"
#include "profile/profile.h"
#include "ui/message_loop.h"

CInitWindow::CInitWindow(CEnvironment& env, const char* section, CItem* items, IPrinterTable* printers,
                         HWND askWizard, WPARAM startData, std::function<void(HWND)> preinstall, bool startWorker)
    : ui::Dialog(kTemplate),
      env_(env),
      section_(section ? section : ""),
      items_(items),
      printers_(printers),
      askWizard_(askWizard),
      startData_(startData),
      preinstall_(std::move(preinstall)),
      startWorker_(startWorker) {}

CInitWindow::~CInitWindow() {
  if (!worker_) return;
  // The worker sends to this window: serve its messages until it has ended.
  ui::WaitServingSentMessages(worker_.get());
}

int CInitWindow::Position() const {
  HWND bar = Item(kProgressBar);
  return bar ? static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)) : 0;
}

BOOL CInitWindow::OnInitDialog() {
  CProfileReader& config = env_.ConfigReader();
  if (env_.Options().rightAlign)
    SetWindowLongA(hwnd(), GWL_EXSTYLE, GetWindowLongA(hwnd(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  std::string caption;
  if (!section_.empty() && config.GetText(section_.c_str(), "CAPTION", &caption, true)) SetWindowTextA(hwnd(), caption.c_str());
  HWND bar = Item(kProgressBar);
  std::string barSection;
  // The bar is hidden when there is no section, no PROGRESS_BAR key, or an empty one; its range
  // below is still set.
  if (section_.empty() || !config.GetText(section_.c_str(), "PROGRESS_BAR", &barSection, true) || barSection.empty()) {
    ShowWindow(bar, SW_HIDE);
  } else {
    RECT at;
    bool moved = config.GetRect(barSection.c_str(), "POSITION", &at);
    RECT size;
    bool sized = config.GetRect(barSection.c_str(), "SIZE", &size);
    RECT now;
    GetWindowRect(bar, &now);
    // The bar's screen rectangle becomes client coordinates of this window, the form SetWindowPos
    // takes for a child.
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&now), 2);
    // A missing POSITION or SIZE becomes SWP_NOMOVE or SWP_NOSIZE, so the unread rect is ignored;
    // SIZE's first two values serve as width and height.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    SetWindowPos(bar, nullptr, at.left, at.top, size.left, size.top, flags);
  }
  SendMessageA(bar, PBM_SETRANGE32, 0, 100);
  SendMessageA(bar, PBM_SETPOS, 0, 0);
  if (startWorker_) {
    worker_.reset(CreateThread(nullptr, 0, &CInitWindow::WorkerMain, this, 0, nullptr));
    // Without a worker nothing else would end the window, so the failure posts done with 0.
    if (!worker_) {
      env_.Log().WriteError(GetLastError(), "Create init thread fail");
      PostMessageA(hwnd(), WM_USER_INIT_DONE, 0, 0);
    }
  }
  return TRUE;
}

INT_PTR CInitWindow::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER_INIT_PROGRESS) {
    HWND bar = Item(kProgressBar);
    // Two non-zero values set the step to their quotient, e.g. 100 and 8 give 12. Two zeros
    // advance the bar by one step. A mixed pair is ignored.
    if (wp != 0 && lp != 0) {
      step_ = static_cast<int>(wp / static_cast<WPARAM>(lp));
    } else if (wp == 0 && lp == 0 && bar) {
      // Redraw is held off while the position changes; the bar is then repainted once.
      SendMessageA(bar, WM_SETREDRAW, FALSE, 0);
      SendMessageA(bar, PBM_SETPOS, Position() + step_, 0);
      SendMessageA(bar, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(bar, nullptr, TRUE);
    }
    return TRUE;
  }
  if (msg == WM_USER_INIT_DONE) {
    if (worker_) {
      // The worker posts this as its last act, so the join returns promptly and the handle is
      // closed before EndDialog.
      WaitForSingleObject(worker_.get(), INFINITE);
      worker_.reset();
    }
    EndDialog(static_cast<INT_PTR>(wp));
    return TRUE;
  }
  return ui::Dialog::DialogProc(msg, wp, lp);
}

DWORD WINAPI CInitWindow::WorkerMain(void* self) {
  static_cast<CInitWindow*>(self)->RunWorker();
  return 0;
}

void CInitWindow::RunWorker() {
  HWND self = hwnd();
  if (!items_ || !items_->Init("ITEM_INFO", self)) {
    env_.Log().Write("Initialize installed item information fail");
    PostMessageA(self, WM_USER_INIT_DONE, 0, 0);
    return;
  }
  items_->SetPrinterInfo(printers_, false);
  // SendMessage holds the worker until the wizard window answers; no window or a zero answer
  // counts as failure.
  if (!askWizard_ || SendMessageA(askWizard_, WM_USER_INIT_WIZARD, startData_, reinterpret_cast<LPARAM>(self)) == 0) {
    env_.Log().Write("Init Wizard fail!!");
    PostMessageA(self, WM_USER_INIT_DONE, 0, 0);
    return;
  }
  if (preinstall_) preinstall_(self);
  PostMessageA(self, WM_USER_INIT_DONE, 1, 0);
}
