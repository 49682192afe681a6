// The INSTALL1 page: installs, reinstalls or removes every selected item through the installer module on a
// worker thread, shows the item at work in a state line and a result list (working, succeeded, failed),
// moves a percent progress bar by itself between the results, then runs the system update (CT_INSTALL_UPDATE,
// or CT_DELETE_ALL in an uninstall) on a thread of its own, tells the person which items failed, and moves
// the wizard on as a Next button would.
//
// Keys of the page section (then its base section): STR_INSTALLING, STR_COMPLETED, STR_FAIL ("%s" takes the
// item's display name; default "%s"), STR_SYSTEMUPDATE, STR_INST_ERROR (defaults: their own names),
// FIXED_STATIC_STATE (the state line, control 1061), FIXED_LIST_RESULT (the result list, 1064), PROGRESS_BAR
// (the bar, 1060).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "base/scoped_handle.h"
#include "core/install_progress.h"
#include "install/install_run.h"
#include "ui/percent_progress.h"
#include "wizard/my_dialog.h"

class CItem;
class IPrinterTable;

class CInstall1Page : public CMyDialog, private IInstallRunObserver {
 public:
  static constexpr UINT kTemplate = 146;
  enum : UINT { kProgressBar = 1060, kStateLine = 1061, kResultList = 1064 };
  static constexpr UINT WM_USER_INSTALL_STATE = WM_USER + 1013;
  static constexpr UINT WM_USER_END_SYSTEM_UPDATE = WM_USER + 1028;
  enum : UINT_PTR { kProgressTimer = 102, kAnimationTimer = 1584 };
  enum : WPARAM { kStateFailed = 0, kStateSucceeded = 1, kStateStart = 2, kStateAllDone = 6 };
  // Images of the result list.
  enum : int { kImageFrames = 5, kImageSucceeded = 5, kImageFailed = 6, kImageWorking = 7 };

  // Runs a command of the system update (CT_INSTALL_UPDATE / CT_DELETE_ALL) on the system-update thread.
  using CommandRunner = std::function<bool(const char* type)>;

  // items: the run's item set; printers: its printer table (may be null); runCommand: the command engine;
  // installingCommand: the installing command section of the current page (after the system update).
  CInstall1Page(CWizardContext& ctx, HWND parent, CItem& items, IPrinterTable* printers, CommandRunner runCommand,
                std::function<void()> installingCommand);
  // Waits for running threads while serving their messages.
  ~CInstall1Page() override;

  void InitFixedControls() override;
  // Starts the run (once per entry).
  void OnEnterPage(const char* parameter) override;
  // No close while the run works.
  bool OnCloseRequest() override { return Running(); }

  bool Running() const;
  ui::PercentProgress& Bar() { return bar_; }
  const install_progress::State& ProgressState() const { return progress_; }
  HWND ResultList() const { return Item(kResultList); }
  // The text of the last failure message (empty when none was shown).
  const std::string& ErrorMessage() const { return errorMessage_; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // IInstallRunObserver (worker thread): the results go to the window, synchronously.
  void ItemStarting(int index) override;
  void ItemDone(int index, bool ok) override;
  static DWORD WINAPI WorkerMain(void* self);
  static DWORD WINAPI SystemUpdateMain(void* self);
  void OnInstallState(WPARAM state, LPARAM index);
  void OnEndSystemUpdate();
  void OnTimer(UINT_PTR id);
  void StartSystemUpdate();
  int AddRow(const std::string& text, int image);
  void SetLastRow(const std::string& text, int image);
  std::string Format(const std::string& format, const std::string& name) const;
  void BuildImages();
  void WaitFor(base::ScopedHandle* thread);

  CItem& items_;
  CInstallRun run_;
  CommandRunner runCommand_;
  std::function<void()> installingCommand_;
  ui::PercentProgress bar_;
  install_progress::State progress_;
  std::string installing_ = "%s", completed_ = "%s", fail_ = "%s";
  std::string systemUpdate_ = "STR_SYSTEMUPDATE", instError_ = "STR_INST_ERROR";
  std::string errorMessage_;
  HIMAGELIST images_ = nullptr;
  int setupType_ = CInstallRun::kSetupInstall;
  int frame_ = 0;
  bool updating_ = false;
  base::ScopedHandle worker_;
  base::ScopedHandle updater_;
};
