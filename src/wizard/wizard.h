// The wizard main window (CWizard, in its receiving role CControlWin): owns the pages, shows one at a time,
// sizes and places itself for each, and is the single receiver of the commands that pages post. UI-thread
// only; worker threads reach it by posted messages.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/cmd_operator.h"
#include "commands/command_record.h"
#include "env/environment.h"
#include "ui/window.h"
#include "wizard/my_dialog.h"
#include "wizard/wizard_context.h"

// Runs one command record (the command engine). Navigation comes back to the wizard as WM_NAVIGATE.
class ICommandExecutor {
 public:
  virtual ~ICommandExecutor() = default;
  virtual int Execute(COMMAND_RECORD& record) = 0;
};

class CWizard : public ui::Window, public ICommandHost, public ILanguageListener {
 public:
  // Page types in the order their names are tested; each maps a section-name text to a page class.
  static constexpr int kPageTypes = 16;
  // Pages beyond this many are not created (each is a window with its controls).
  static constexpr int kMaxPages = 256;
  static const char* const kPageMarkers[kPageTypes];
  using PageFactory = std::function<CMyDialog*(CWizardContext& ctx, HWND wizard)>;
  // Installs the page class of a page type (index into kPageMarkers); types without one are generic pages.
  void SetPageFactory(int type, PageFactory factory);
  // Index into kPageMarkers of a section name, or -1 when it is no page.
  static int PageType(const char* sectionName);

  // env: the environment of the run (not owned; it outlives the wizard). The wizard registers itself for
  // its language changes while it lives.
  explicit CWizard(CEnvironment& env);
  ~CWizard() override;

  // 0 failure, 1 another instance is running (it was asked to come to the front), 2 created.
  int Create(const char* programName);
  // Stores the start section, runs its START_CMD and, with PRECREATE_DLG, creates the pages of its DIALOGS
  // list. False for an empty name.
  bool InitDialogs(const char* startSection, HWND progress);
  bool AddDialogs(const char* listSection, HWND progress);
  int AddDialog(const char* sectionName);
  int FindDialog(const char* name);
  bool ShowDialog(int index, const char* parameter);
  void OpenDlg(const char* text);
  // Fills a command record and runs it now on this thread; the engine's result.
  int PostCommand(const char* type, const char* p1 = nullptr, const char* p2 = nullptr, const char* p3 = nullptr,
                  const char* p4 = nullptr, const char* p5 = nullptr);
  void RunStartCommand();
  // now: executed at once instead of posted (a page that posts its Next command right after).
  void RunInstallingCommand(bool now = false);
  void RunEndCommand();
  // After a language change: every page refreshes, then the current page is shown again.
  void RefreshPages();
  // The pages' refresh alone (no re-show).
  void RefreshPageTexts();

  // Another engine in place of the embedded command engine (not owned; tests observe commands through
  // it); null: the embedded engine.
  void SetCommandExecutor(ICommandExecutor* executor) { executor_ = executor; }
  CCmdOperator& Commands() { return commands_; }
  // What pages and their objects use (environment, posting, dialog colour, result-list names).
  CWizardContext& Context() { return context_; }
  CEnvironment& Environment() { return env_; }

  // ICommandHost: what the command engine asks of the wizard.
  HWND WizardWindow() override { return hwnd(); }
  int DoModal(const char* section) override;
  int ShowMessage(const char* text, const char* caption, UINT type) override;
  void EnableWizard(bool enable) override;
  void EndMessageLoop() override;
  bool ToggleObject(const char* objectName) override;
  void SetBackground(HWND background) { background_ = background; }
  // Installed-items test of uninstall runs (the item set): true while installed items remain.
  void SetInstalledItemsRemain(std::function<bool()> test) { itemsRemain_ = std::move(test); }
  // The network clean-up of a cancelled run (the application's network side); none: nothing to do.
  void SetNetworkCleanup(std::function<void()> cleanup) { networkCleanup_ = std::move(cleanup); }
  void NetworkCleanup() override {
    if (networkCleanup_) networkCleanup_();
  }

  // ILanguageListener
  // Both come from one language change (the rebuild only when the user chose it) and are handled together
  // once the change is complete: the pages are refreshed once, while the language-change window shows when
  // the wizard is rebuilt, and the current page is shown again once.
  void OnLanguageRefresh() override;
  void OnLanguageRebuild() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  CMyDialog* Page(int i) const { return i >= 0 && i < PageCount() ? pages_[i].get() : nullptr; }
  int CurrentIndex() const { return current_; }
  CMyDialog* CurrentPage() const { return Page(current_); }
  bool ClosingBlocked() const { return closingBlocked_; }
  void SetClosingBlocked(bool on) { closingBlocked_ = on; }
  void ForceRelayout() { forceLayout_ = true; }
  const char* StartSection() const { return startSection_; }
  const char* ClassName() const { return className_; }
  // CANCEL_TYPE of DLG_COMMON: "RESUME_EXIT", "OK_CANCEL", "NULL" or empty.
  const char* CancelType() const { return cancelType_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Posted after the start command: the first page must be showing by then.
  static constexpr UINT kCheckStarted = WM_APP + 0x21;
  // Posted by a language change.
  static constexpr UINT kLanguageChanged = WM_APP + 0x22;
  CProfileReader& Config();
  void Start();
  // No page shown after the start command (and the program not ending): the start fails visibly.
  void CheckStarted();
  // After a language change chosen by the user: hide, switch the layout, show again.
  void Rebuild();
  void RunSectionCommand(const char* key, const char* inst, const char* uninst, const char* reinst, bool now = false);
  void Progress(WPARAM wp, LPARAM lp);
  int Execute(COMMAND_RECORD& record);
  // A page object for the section's page type (null when the name is no page).
  CMyDialog* NewPage(const char* sectionName);

  CEnvironment& env_;
  CWizardContext context_;
  PageFactory factories_[kPageTypes];
  char className_[MAX_PATH] = {};
  char startSection_[MAX_PATH] = {};
  char cancelType_[64] = {};
  char startPage_[MAX_PATH] = {};
  bool ending_ = false;
  std::vector<std::unique_ptr<CMyDialog>> pages_;
  int current_ = -1;
  bool closingBlocked_ = false;
  bool forceLayout_ = false;
  CCmdOperator commands_;
  ICommandExecutor* executor_ = nullptr;
  std::function<void()> networkCleanup_;
  HWND progress_ = nullptr;
  HWND background_ = nullptr;
  std::function<bool()> itemsRemain_;
  bool refreshPending_ = false;
  bool rebuildPending_ = false;
};

// The wizard in its role as the receiver of every command.
using CControlWin = CWizard;
