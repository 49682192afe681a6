// CDestDirPanel: the destination-folder panel that a page gets for a DEST_DIR. object: a folder icon, a
// description, the destination path and a browse button that opens the folder picker with a typed path
// (missing folders are created on request). Leaving the component page without an accepted Next returns
// the destination to its default.
//
// Keys of the object section: POSITION, SIZE (without POSITION the panel is hidden), ENABLE (0: every
// control disabled), ICON_RECT, DESC_RECT / DESC_NAME, PATH_RECT, BROWSE_RECT / BROWSE_NAME (a control
// without its rectangle is hidden), BROWSE_DLG (section of the picker's texts; default
// "BROWSE_DIRECTORY": DLG_TITLE, PATH_NOT_FOUND_MSG, CAN_NOT_CREATE_DIR_MSG, NOT_VALID_PATH_MSG, each
// "%s" taking the path).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/gdi.h"
#include "ui/window.h"

class CWizardContext;

class CDestDirPanel : public ui::Dialog {
 public:
  static constexpr UINT kTemplate = 147;
  enum : UINT { kDescription = 1002, kPath = 1066, kBrowse = 1067, kIcon = 1068 };
  // Ids inside the folder picker: the label the panel hides and the typed-path edit it adds.
  enum : UINT { kPickerLabel = 14147, kPickerEdit = 14148 };
  // The longest folder the picker creates.
  static constexpr size_t kMaxCreatedPath = 150;

  explicit CDestDirPanel(CWizardContext& ctx);
  ~CDestDirPanel() override;

  // Stores the owner page and the object section; false without owner or with an empty name.
  bool Setup(HWND owner, const char* section);
  // Setup, then the window from the template as a child of the owner.
  bool CreatePanel(HWND owner, const char* section);

  bool Enabled() const { return enabled_; }
  const std::string& SectionName() const { return section_; }
  // Runs the folder picker (what the browse button does).
  void Browse();

  // The answer of the checks on a chosen or typed path: what the picker does with it. Also used by tests.
  enum PathVerdict { kAccepted, kRefused, kKeepOpen };
  PathVerdict CheckPath(const std::string& path);

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  friend struct PickerAccess;
  void ShowDestination();
  // Reads the picker's texts from the browse section; returns its title.
  std::string ReadTexts();
  std::string Format(const std::string& text, const std::string& path) const;
  int Ask(HWND owner, const std::string& text, UINT type) const;
  static int CALLBACK PickerCallback(HWND dlg, UINT msg, LPARAM lp, LPARAM data);
  static LRESULT CALLBACK PickerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

  CWizardContext& ctx_;
  HWND owner_ = nullptr;
  std::string section_;
  bool enabled_ = true;
  // The open picker.
  HWND picker_ = nullptr;
  WNDPROC pickerProc_ = nullptr;
  std::string pathNotFound_, cannotCreate_, notValid_;
  std::string chosen_;
  std::string selection_;
  ui::ScopedBrush brush_;
  COLORREF brushColour_ = 0;
};
