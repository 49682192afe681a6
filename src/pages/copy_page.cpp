/*
 * Runs the COPYFILE page's copy on a worker thread that reports to the page window. WM_COPY_TEXT
 * sets the description line (wp 1) or the file line (wp 0), WM_PROGRESS sets the bar's range or
 * steps it, and WM_COPY_DONE ends the run. The worker and the UI thread share state_ and stop_
 * through interlocked writes and volatile reads. AskCancel pauses the worker while the cancel
 * question is open, and the worker sleeps until the question is answered. A cancel deletes the
 * files this run wrote, last first, and posts CT_APP_TERMINATE; a finished copy runs the next
 * command.
 */
#include "pages/copy_page.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <new>

#include "commands/command_record.h"
#include "core/bounded.h"
#include "core/copy_rules.h"
#include "env/environment.h"
#include "install/copy_file.h"
#include "install/installed_items.h"
#include "install/uninstall_record.h"
#include "log/log.h"
#include "profile/profile.h"
#include "ui/message_loop.h"

namespace {

// Poll interval of the worker while the cancel question holds the state at kPaused, so an answer
// takes effect at most this long after it is given.
constexpr DWORD kPauseMs = 500;

// Shown when CANCEL_DLG / CANCEL_MSG gives no text or when its buffer cannot be allocated.
const char kDefaultCancelMessage[] =
    "Setup is not complete. If you quit the setup program now, the components you requested to add/remove "
    "will not be installed/uninstalled.\r\nYou may run the setup program at a later time to complete the "
    "operations.\r\nAre you sure you want to quit the setup?";

}  // namespace

CCopyFilePage::CCopyFilePage(CWizardContext& ctx, HWND parent, CUtl& history, IInstalledItems* items)
    : CMyDialog(ctx, kTemplate, parent), history_(history), items_(items) {}

// stop_ makes the worker leave its loops and return without removing files or posting
// WM_COPY_DONE. A plain wait could block for good, because the worker's SendMessageA calls into
// this window need the UI thread to answer them.
CCopyFilePage::~CCopyFilePage() {
  if (worker_) {
    InterlockedExchange(&stop_, 1);
    // The worker sends to this window: keep serving its messages until it has ended.
    ui::WaitServingSentMessages(worker_.get());
    worker_.reset();
  }
}

// A zero-timeout wait returns WAIT_TIMEOUT only while the thread has not ended; with no handle
// there is no worker.
bool CCopyFilePage::WorkerRunning() const {
  return worker_ && WaitForSingleObject(worker_.get(), 0) == WAIT_TIMEOUT;
}

// A label that cannot be created is dropped, so every later use checks fileLine_ and descLine_ for
// null. Both start at an empty rectangle and take their place from their object sections in
// InitFixedControls.
BOOL CCopyFilePage::OnInitDialog() {
  // The two text lines exist before the base binds the page's objects to them.
  fileLine_.reset(new CMyLabel());
  if (!fileLine_->CreateLabel(hwnd(), RECT{0, 0, 0, 0}, kFileLine, WS_VISIBLE)) fileLine_.reset();
  descLine_.reset(new CMyLabel());
  if (!descLine_->CreateLabel(hwnd(), RECT{0, 0, 0, 0}, kDescriptionLine, WS_VISIBLE)) descLine_.reset();
  if (HWND bar = Item(kProgressBar)) bar_.Take(bar);
  return CMyDialog::OnInitDialog();
}

// A missing or empty STR_FILE_DESC leaves the format "%s", so the description shows as it is. The
// bar starts at 0 of 100 until the worker sends the file count.
void CCopyFilePage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  if (fileLine_) ApplyObjectSection("COPY_FILE_NAME", fileLine_->hwnd(), kLabelControl);
  if (descLine_) ApplyObjectSection("COPY_FILE_DESC", descLine_->hwnd(), kLabelControl);
  ApplyObjectSection("FIXED_CANCEL", Item(kCancelButton), kPlainControl);
  ApplyObjectSection("PROGRESS_BAR", Item(kProgressBar), kPlainControl);
  std::string text;
  fileDescFormat_ = skin_.GetString("STR_FILE_DESC", &text) && !text.empty() ? text : "%s";
  deleteText_ = skin_.GetString("STR_DELETE_FILE", &text) ? text : "";
  if (bar_.IsWindow()) {
    bar_.SetRange(0, 100);
    bar_.SetPosition(0);
  }
}

// Entering the page again while a worker still runs keeps that worker and starts no second one.
void CCopyFilePage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  if (WorkerRunning()) return;
  worker_.reset();
  CEnvironment& env = ctx_.Environment();
  DWORD type = 0, size = sizeof type, kind = 0;
  base::ScopedKey key;
  // Cancel is disabled only when Setup_Type reads as a REG_DWORD other than 1; a missing key or
  // value leaves it enabled.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, env.InstallingKey(), 0, KEY_READ, key.receive()) == ERROR_SUCCESS &&
      RegQueryValueExA(key.get(), "Setup_Type", nullptr, &kind, reinterpret_cast<BYTE*>(&type), &size) ==
          ERROR_SUCCESS &&
      kind == REG_DWORD && type != 1) {
    EnableWindow(Item(kCancelButton), FALSE);
  }
  // The shared flags are reset before CreateThread because the worker reads them from its first
  // step.
  state_ = kRun;
  stop_ = 0;
  cancelling_ = false;
  donePending_ = false;
  step_ = 1;
  worker_.reset(CreateThread(nullptr, 0, &CCopyFilePage::WorkerMain, this, 0, nullptr));
  // If the thread cannot start, WM_COPY_DONE with state kRun moves the wizard on as a finished
  // copy would.
  if (!worker_) {
    env.Log().WriteError(GetLastError(), "Create copy thread fail");
    PostMessageA(hwnd(), WM_COPY_DONE, 0, 0);
  }
}

// The question is not asked while one is already open, nor during removal (cancelling_), nor when
// no worker runs. The request is reported as handled in every case.
bool CCopyFilePage::OnCloseRequest() {
  if (IsWindowVisible(hwnd()) && !cancelling_ && !asking_ && WorkerRunning()) AskCancel();
  return true;
}

bool CCopyFilePage::OnCommand(WORD id, WORD code, HWND control) {
  if (id == kCancelButton && code == BN_CLICKED) {
    if (IsWindowVisible(hwnd()) && !cancelling_ && !asking_) AskCancel();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}

// state_ goes to kPaused before the modal box opens, so the worker stops before its next file. If
// the box cannot be set up, the answer counts as 1, which is not kExitAnswer, so the copy resumes.
// Exit sets kCancelled, shows STR_DELETE_FILE on the description line and disables Cancel, so no
// second question can be asked during removal.
void CCopyFilePage::AskCancel() {
  asking_ = true;
  InterlockedExchange(&state_, kPaused);
  std::unique_ptr<char[]> message(new (std::nothrow) char[CProfileReader::kValueSize]());
  const char* text = kDefaultCancelMessage;
  if (message && Config().GetString("CANCEL_DLG", "CANCEL_MSG", message.get(), true) && message[0])
    text = message.get();
  CMyMessageBox box(ctx_, ctx_.MainWindow());
  int answer = box.Setup(text, nullptr, 54) ? static_cast<int>(box.Show()) : 1;
  asking_ = false;
  if (answer == kExitAnswer) {
    InterlockedExchange(&state_, kCancelled);
    cancelling_ = true;
    if (descLine_) descLine_->SetLabelText(deleteText_.c_str());
    EnableWindow(Item(kCancelButton), FALSE);
  } else {
    InterlockedExchange(&state_, kRun);
  }
  // The worker ended while the question was open (it was past its last file): the answer decides now.
  if (donePending_) {
    donePending_ = false;
    OnCopyDone();
  }
}

// The three worker messages are handled here; every other message goes to the base dialog.
INT_PTR CCopyFilePage::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PROGRESS:
      OnProgress(wp, lp);
      return TRUE;
    case WM_COPY_TEXT:
      OnCopyText(wp, reinterpret_cast<const char*>(lp));
      return TRUE;
    case WM_COPY_DONE:
      OnCopyDone();
      return TRUE;
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}

// Any nonzero pair sets the range to 0..lp and restarts the bar, while (0, 0) is one step,
// backwards while cancelling. Example: 4 files give (4, 4) and then four forward steps. A cancel
// after the third file sends three backward steps as those files are removed.
void CCopyFilePage::OnProgress(WPARAM wp, LPARAM lp) {
  if (!bar_.IsWindow()) return;
  if (wp != 0 || lp != 0) {
    step_ = 1;
    bar_.SetRange(0, static_cast<int>(lp));
    bar_.SetPosition(0);
    return;
  }
  bar_.Step(cancelling_ ? -step_ : step_);
}

// With wp 1 the description is put into the STR_FILE_DESC format; otherwise the file is shown
// through copy_rules::FileLine together with the destination folder. The lines are painted at
// once, so each one shows while its file is being handled.
void CCopyFilePage::OnCopyText(WPARAM wp, const char* text) {
  char line[4096];
  if (wp == 1) {
    copy_rules::FormatWithText(fileDescFormat_.c_str(), text, line, sizeof line);
    if (descLine_) descLine_->SetLabelText(line);
  } else {
    copy_rules::FileLine(ctx_.Environment().Destination(), text ? text : "", line, sizeof line);
    if (fileLine_) fileLine_->SetLabelText(line);
  }
  if (fileLine_) UpdateWindow(fileLine_->hwnd());
  if (descLine_) UpdateWindow(descLine_->hwnd());
}

// While the question is open the decision waits, and AskCancel calls this again once it is
// answered. A cancel posts CT_APP_TERMINATE as a command record; otherwise the page moves on as
// Next would.
void CCopyFilePage::OnCopyDone() {
  if (asking_) {
    donePending_ = true;
    return;
  }
  worker_.reset();
  if (state_ == kCancelled) {
    std::unique_ptr<COMMAND_RECORD> r(new (std::nothrow) COMMAND_RECORD);
    if (!r) return;
    SetCommand(r.get(), "CT_APP_TERMINATE");
    ctx_.PostCommand(*r);
    return;
  }
  RunNextCommand(true);
}

// Thread entry: self is the page that OnEnterPage passed to CreateThread.
DWORD WINAPI CCopyFilePage::WorkerMain(void* self) {
  static_cast<CCopyFilePage*>(self)->RunWorker();
  return 0;
}

// Reads the copy records under <installing key>\CopyFiles. If they cannot be loaded, the page
// still gets WM_COPY_DONE and moves on with no file copied.
void CCopyFilePage::RunWorker() {
  HWND page = hwnd();
  CEnvironment& env = ctx_.Environment();
  char key[2 * MAX_PATH];
  bounded::Format(key, sizeof key, "%s\\CopyFiles", env.InstallingKey());
  CCopyFile files(env.Log(), &history_);
  if (!files.LoadCopyInfo(key)) {
    PostMessageA(page, WM_COPY_DONE, 0, 0);
    return;
  }
  const size_t count = files.GetCount();
  // (n, n) sets the range; with no file there is no range to set ((0, 0) would be a step).
  if (count) PostMessageA(page, WM_PROGRESS, count, count);
  const char* shown = nullptr;
  size_t copied = 0;
  // Before each file the worker waits out a pause, then stops on a cancel or on stop_. copied
  // counts the entries handled so far, so a cancel removes exactly those.
  for (size_t i = 0; i < count && !stop_; ++i) {
    LONG state;
    while ((state = state_) == kPaused && !stop_) Sleep(kPauseMs);
    if (state == kCancelled || stop_) break;
    if (state != kRun) continue;
    const FILE_ENTRY& e = files.Entry(i);
    // The description is sent only when it changes (compared without case), so consecutive files
    // of one component keep one description line.
    if (!shown || _stricmp(shown, e.description) != 0) {
      SendMessageA(page, WM_COPY_TEXT, 1, reinterpret_cast<LPARAM>(e.description));
      shown = e.description;
    }
    SendMessageA(page, WM_COPY_TEXT, 0, reinterpret_cast<LPARAM>(e.destination));
    files.CopyItem(i);
    copied = i + 1;
    SendMessageA(page, WM_PROGRESS, 0, 0);
  }
  // A question opened after the last file still decides.
  while (state_ == kPaused && !stop_) Sleep(kPauseMs);
  // The page is being destroyed, so the worker returns without removing files or posting.
  if (stop_) return;
  if (state_ == kCancelled) {
    bool nothingInstalled = NothingInstalled(items_, env.Log(), "Copy cancel", "copied files kept");
    // Removal runs from the last handled entry down to the first. Each entry steps the bar back
    // even when nothing is deleted, so the bar returns to its start. The history record is removed
    // only when NothingInstalled allows deleting.
    for (size_t i = copied; i-- > 0;) {
      const FILE_ENTRY& e = files.Entry(i);
      SendMessageA(page, WM_COPY_TEXT, 0, reinterpret_cast<LPARAM>(e.destination));
      // Only files this run wrote: a file copied onto itself is the source.
      if (nothingInstalled && e.done) files.DeleteItem(i);
      SendMessageA(page, WM_PROGRESS, 0, 0);
    }
    if (nothingInstalled) history_.Uninstall(env.InstallingHistoryKey(), false);
  }
  PostMessageA(page, WM_COPY_DONE, 0, 0);
}
