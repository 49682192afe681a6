// The COPYFILE page: copies the files of the copy records under the installing key on a worker thread,
// shows the current file and description and a percent progress bar, and can be cancelled. While the
// cancel question is open the worker pauses; a cancel removes the copied files again, last first, with the
// bar running back, and ends the program. When the copy is done the wizard moves on as a Next button would.
//
// Keys of the page section (then its base section): COPY_FILE_NAME and COPY_FILE_DESC (object sections of
// the file and description lines), FIXED_CANCEL (the cancel button, control 1028), PROGRESS_BAR (the bar,
// control 1000), STR_FILE_DESC (format of the description line, "%s" takes the description; default
// "%s"), STR_DELETE_FILE (description line while copied files are removed; default empty). The cancel
// question is CANCEL_DLG / CANCEL_MSG of the configure file, else the default text.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "base/scoped_handle.h"
#include "ui/percent_progress.h"
#include "wizard/my_dialog.h"

class CUtl;
class IInstalledItems;

class CCopyFilePage : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 135;
  enum : UINT { kProgressBar = 1000, kCancelButton = 1028, kFileLine = 1101, kDescriptionLine = 1102 };
  // Copy state shared with the worker.
  enum State : LONG { kRun = 0, kPaused = 1, kCancelled = 2 };
  // The answer of the program's message box that cancels (Exit).
  static constexpr int kExitAnswer = 2;

  // history: the uninstall record the copied files go into (not owned). items: the item set's answer to
  // "is anything installed" (not owned; null until the item set is handed over: a cancel then keeps the
  // copied files and logs why).
  CCopyFilePage(CWizardContext& ctx, HWND parent, CUtl& history, IInstalledItems* items);
  // Stops a running worker (without removing anything) and waits for it.
  ~CCopyFilePage() override;

  void InitFixedControls() override;
  // Reads the setup type (a type other than 1 disables the cancel button) and starts the copy worker.
  void OnEnterPage(const char* parameter) override;
  // Closing the wizard while this page shows asks the cancel question; while copied files are being
  // removed the request is dropped.
  bool OnCloseRequest() override;

  LONG State() const { return state_; }
  bool Cancelling() const { return cancelling_; }
  bool WorkerRunning() const;
  ui::PercentProgress& Bar() { return bar_; }
  CMyLabel* FileLine() { return fileLine_.get(); }
  CMyLabel* DescriptionLine() { return descLine_.get(); }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  static DWORD WINAPI WorkerMain(void* self);
  void RunWorker();
  void AskCancel();
  void OnProgress(WPARAM wp, LPARAM lp);
  void OnCopyText(WPARAM wp, const char* text);
  void OnCopyDone();

  CUtl& history_;
  IInstalledItems* items_;
  std::unique_ptr<CMyLabel> fileLine_, descLine_;
  ui::PercentProgress bar_;
  std::string fileDescFormat_ = "%s";
  std::string deleteText_;
  volatile LONG state_ = kRun;
  volatile LONG stop_ = 0;  // the page goes away: the worker ends without removing anything
  bool cancelling_ = false;
  bool asking_ = false;
  bool donePending_ = false;  // the worker ended while the question was open
  int step_ = 1;
  base::ScopedHandle worker_;
};
