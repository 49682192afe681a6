// The INIT window: a small captioned window with a progress bar that start-up shows while the items load and
// the wizard's pages are made. Its worker form loads the items itself (with the window as their progress
// window), hands the printer records to the printer table, asks the window given for the wizard to be
// prepared (WM_USER_INIT_WIZARD: a zero answer is failure), calls the pre-installer, and ends the window
// with 1, or with 0 on failure.
//
// Keys of its configure section (INIT_WINDOW): CAPTION; PROGRESS_BAR names a section with POSITION (point)
// and SIZE (size) of the bar (without the key the bar is hidden).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "base/scoped_handle.h"
#include "ui/window.h"

class CEnvironment;
class CItem;
class IPrinterTable;

class CInitWindow : public ui::Dialog {
 public:
  static constexpr UINT kTemplate = 131;
  enum : UINT { kProgressBar = 1000 };
  static constexpr UINT WM_USER_INIT_PROGRESS = WM_USER + 1019;
  static constexpr UINT WM_USER_INIT_DONE = WM_USER + 1029;
  static constexpr UINT WM_USER_INIT_WIZARD = WM_USER + 1031;

  // section: its configure section; items, printers: what the worker loads and fills (printers may be null);
  // askWizard: the window that prepares the wizard (WM_USER_INIT_WIZARD with startData, answered non-zero on
  // success); preinstall: the pre-installer call with the window's handle (may be empty); startWorker: run
  // the worker (start-up shows the window without it).
  CInitWindow(CEnvironment& env, const char* section, CItem* items, IPrinterTable* printers, HWND askWizard,
              WPARAM startData, std::function<void(HWND)> preinstall, bool startWorker);
  ~CInitWindow() override;

  // The bar as it stands.
  int Position() const;
  int Step() const { return step_; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Neither Enter nor Escape ends it: only the worker's end does.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  static DWORD WINAPI WorkerMain(void* self);
  void RunWorker();

  CEnvironment& env_;
  std::string section_;
  CItem* items_;
  IPrinterTable* printers_;
  HWND askWizard_;
  WPARAM startData_;
  std::function<void(HWND)> preinstall_;
  bool startWorker_;
  int step_ = 1;
  base::ScopedHandle worker_;
};
