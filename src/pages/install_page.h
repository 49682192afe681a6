// The install pages. Both install, reinstall or remove every selected item through the installer module on
// a worker thread, then run the system update (CT_INSTALL_UPDATE, or CT_DELETE_ALL in an uninstall) on a
// thread of their own and move the wizard on as a Next button would.
//
// The INSTALL page shows a fixed set of status rows (NUM_OF_CONTENT, CONTENT_RECT_%d, CONTENT_BK_COLOR), one
// per selected item and one for the system update, each with an icon that turns while its item works and
// then shows success or failure.
//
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
#include <memory>
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "core/install_progress.h"
#include "install/install_run.h"
#include "ui/percent_progress.h"
#include "wizard/my_dialog.h"

class CItem;
class IPrinterTable;

// What both pages share: the run, the system-update thread, waiting for their threads.
class CInstallPageBase : public CMyDialog, protected IInstallRunObserver {
 public:
  static constexpr UINT WM_USER_INSTALL_STATE = WM_USER + 1013;
  static constexpr UINT WM_USER_END_SYSTEM_UPDATE = WM_USER + 1028;
  enum : WPARAM { kStateFailed = 0, kStateSucceeded = 1, kStateStart = 2, kStateAllDone = 6 };
  // Runs a command of the system update (CT_INSTALL_UPDATE / CT_DELETE_ALL) on the system-update thread.
  using CommandRunner = std::function<bool(const char* type)>;

  CInstallPageBase(CWizardContext& ctx, UINT templateId, HWND parent, CItem& items, IPrinterTable* printers,
                   CommandRunner runCommand);
  // Waits for running threads while serving their messages.
  ~CInstallPageBase() override;
  // No close while the run works.
  bool OnCloseRequest() override { return Running(); }
  bool Running() const;

 protected:
  // Starts the worker (perItemStart: state 2 before each item, else once before the first).
  bool StartWorker(bool perItemStart);
  // Starts the system-update thread; disableWindow: the page is disabled while it runs.
  void StartSystemUpdate(bool disableWindow);
  void EndThreads();
  std::string Format(const std::string& format, const std::string& name) const;
  void ItemStarting(int index) override;
  void ItemDone(int index, bool ok) override;
  // The worker's states and the end of the system update, as each page shows them. (Not pure: while the
  // base waits for the threads in its destructor, their messages reach these and are dropped.)
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  virtual void OnInstallState(WPARAM, LPARAM) {}
  virtual void OnEndSystemUpdate() {}

  CItem& items_;
  CInstallRun run_;
  CommandRunner runCommand_;
  int setupType_ = CInstallRun::kSetupInstall;
  bool updating_ = false;
  bool perItemStart_ = true;
  bool disableForUpdate_ = false;

 private:
  static DWORD WINAPI WorkerMain(void* self);
  static DWORD WINAPI SystemUpdateMain(void* self);
  void WaitFor(base::ScopedHandle* thread);
  base::ScopedHandle worker_;
  base::ScopedHandle updater_;
};

class CInstallPage : public CInstallPageBase {
 public:
  static constexpr UINT kTemplate = 136;
  enum : UINT { kCancelButton = 1013, kFirstRowId = 1200 };
  enum : UINT_PTR { kAnimationTimer = 102 };
  // Icons of the rows (resources of the program).
  enum : int { kIconFirstFrame = 6071, kIconFrames = 5, kIconFailed = 6076, kIconSucceeded = 6077, kIconInitial = 6078 };

  CInstallPage(CWizardContext& ctx, HWND parent, CItem& items, IPrinterTable* printers, CommandRunner runCommand);
  ~CInstallPage() override;

  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;

  // Rows as shown: text, icon resource id, the item index (-1: the system-update row, -2: unused).
  struct RowView {
    std::string text;
    int icon;
    int item;
  };
  std::vector<RowView> Rows() const;
  int RowCount() const { return static_cast<int>(rows_.size()); }

 protected:
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct StatusRow {
    HWND text = nullptr;
    HWND icon = nullptr;
    std::unique_ptr<CMyLabel> label;
    int item = -2;
    int iconId = kIconInitial;
  };
  void CreateRows();
  void FillRows();
  void SetRow(int row, const std::string& text, int iconId);
  void SetRowIcon(int row, int iconId);
  void OnInstallState(WPARAM state, LPARAM index) override;
  void OnEndSystemUpdate() override;

  std::vector<StatusRow> rows_;
  std::string installing_ = "%s", completed_ = "%s", fail_ = "%s", systemUpdate_ = "STR_SYSTEMUPDATE";
  int current_ = 0;
  int frame_ = 0;
};

class CInstall1Page : public CInstallPageBase {
 public:
  static constexpr UINT kTemplate = 146;
  enum : UINT { kProgressBar = 1060, kStateLine = 1061, kResultList = 1064 };
  enum : UINT_PTR { kProgressTimer = 102, kAnimationTimer = 1584 };
  // Images of the result list.
  enum : int { kImageFrames = 5, kImageSucceeded = 5, kImageFailed = 6, kImageWorking = 7 };

  // items: the run's item set; printers: its printer table (may be null); runCommand: the command engine;
  // installingCommand: the installing command section of the current page (after the system update).
  CInstall1Page(CWizardContext& ctx, HWND parent, CItem& items, IPrinterTable* printers, CommandRunner runCommand,
                std::function<void()> installingCommand);
  ~CInstall1Page() override;

  void InitFixedControls() override;
  // Starts the run (once per entry).
  void OnEnterPage(const char* parameter) override;

  ui::PercentProgress& Bar() { return bar_; }
  const install_progress::State& ProgressState() const { return progress_; }
  HWND ResultList() const { return Item(kResultList); }
  // The text of the last failure message (empty when none was shown).
  const std::string& ErrorMessage() const { return errorMessage_; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void OnInstallState(WPARAM state, LPARAM index) override;
  void OnEndSystemUpdate() override;
  void OnTimer(UINT_PTR id);
  int AddRow(const std::string& text, int image);
  void SetLastRow(const std::string& text, int image);
  void BuildImages();

  std::function<void()> installingCommand_;
  ui::PercentProgress bar_;
  install_progress::State progress_;
  std::string installing_ = "%s", completed_ = "%s", fail_ = "%s";
  std::string systemUpdate_ = "STR_SYSTEMUPDATE", instError_ = "STR_INST_ERROR";
  std::string errorMessage_;
  HIMAGELIST images_ = nullptr;
  int frame_ = 0;
};
