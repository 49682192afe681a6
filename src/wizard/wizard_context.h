// What pages, their skins and their objects use of the running installer: the environment (readers,
// options, language, paths, modules) with its log, the wizard window and the one record through which
// commands are posted to it, the dialog background colour, and where result lists take their names from.
// The wizard owns one; pages, skins, object lists and controls keep a reference to it. UI-thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_record.h"
#include "ui/window.h"

class CEnvironment;
class CLog;

class CWizardContext {
 public:
  explicit CWizardContext(CEnvironment& env);
  CWizardContext(const CWizardContext&) = delete;
  CWizardContext& operator=(const CWizardContext&) = delete;

  CEnvironment& Environment() const { return env_; }
  CLog& Log() const;

  // The wizard main window (null before it exists): it receives posted commands and owns dialogs that
  // have no parent of their own.
  HWND MainWindow() const { return main_; }
  void SetMainWindow(HWND wizard) { main_ = wizard; }

  // Copies the record into the one posting record and posts WM_RUN_COMMAND to the wizard window. Nothing is
  // posted without a wizard window (false). A page or worker posts one command and does not post again
  // before the wizard has taken it.
  bool PostCommand(const COMMAND_RECORD& record);
  bool PostCommand(const COMMAND_TEXT& command);

  // The background colour of every dialog (DLG_BACK_COLOR of DLG_COMMON), set by the backdrop window.
  void SetDialogBackColor(bool given, COLORREF color) {
    backColorGiven_ = given;
    backColor_ = color;
  }
  bool DialogBackColor(COLORREF* color) const {
    if (backColorGiven_ && color) *color = backColor_;
    return backColorGiven_;
  }

  // Where result lists take the display names of the selected items from (none: the lists stay empty).
  void SetResultListSource(std::function<std::vector<std::string>()> source) { resultSource_ = std::move(source); }
  std::vector<std::string> ResultListNames() const {
    return resultSource_ ? resultSource_() : std::vector<std::string>();
  }

  // Builds the destination-folder panel of a page (a DEST_DIR. object): created as a child of owner for
  // the object section. Without a factory a page gets the empty panel of the template.
  using DestDirPanelFactory = std::function<std::unique_ptr<ui::Window>(HWND owner, const char* section)>;
  void SetDestDirPanelFactory(DestDirPanelFactory factory) { destDirFactory_ = std::move(factory); }
  std::unique_ptr<ui::Window> CreateDestDirPanel(HWND owner, const char* section) const {
    return destDirFactory_ ? destDirFactory_(owner, section) : nullptr;
  }
  bool HasDestDirPanelFactory() const { return static_cast<bool>(destDirFactory_); }

  // The resource module of the product (null when none is loaded).
  HINSTANCE ResourceModule() const;

 private:
  CEnvironment& env_;
  HWND main_ = nullptr;
  COMMAND_RECORD posted_;
  bool backColorGiven_ = false;
  COLORREF backColor_ = 0;
  std::function<std::vector<std::string>()> resultSource_;
  DestDirPanelFactory destDirFactory_;
};
