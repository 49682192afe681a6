// The dialog base of every wizard page and configured dialog (CMyDialog): a dialog template skinned by
// its configure section, with the description area, the Next command, the four modal buttons and the
// helpers that pages use for the controls of their templates. Also the generic page, the background
// window and the program's message box. UI-thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "commands/command_record.h"
#include "ui/window.h"
#include "wizard/dlg_skin.h"
#include "wizard/objects.h"

class CMyDialog : public ui::Dialog {
 public:
  // Control ids.
  enum : UINT {
    IDC_BUTTON_NEXT = 1004,
    kModalNext = 0xEFFF,
    kModalOk = 0xEFFE,
    kModalBack = 0xEFFD,
    kModalCancel = 0xEFFC,
    kDescription = 0xFFFF,
  };

  CMyDialog(CWizardContext& ctx, UINT templateId, HWND parent);
  ~CMyDialog() override;

  // Page operations called by the wizard.
  virtual void OnLeavePage() {}
  virtual void OnEnterPage(const char* parameter);
  virtual bool OnBeforeShowPage() { return true; }
  virtual bool Refresh();
  virtual bool CreatePage(HWND parent);
  virtual bool SetConfig(const char* sectionName);
  virtual bool IsCancelBlocked() { return skin_.CancelBlocked(); }
  virtual void InitFixedControls();
  // A close request of the wizard window while this page is current: true when the page has taken it
  // itself; false lets the wizard turn it into the cancel command. Base: false.
  virtual bool OnCloseRequest() { return false; }

  // Runs the dialog modally (owner: parent given at construction, else the main window).
  INT_PTR DoModal();

  // What ApplyObjectSection does beyond placing, naming, showing and enabling the control. Any other kind
  // (pages pass their control ids) is a plain control.
  enum ObjectSectionKind : int {
    kPlainControl = 0,
    kLabelControl = 1,     // the section's BACK_COLOR becomes the label's background
    kListViewControl = 7,  // its header is mirrored too
    kNotMirrored = 16,     // never laid out right to left
  };

  // Helpers for pages.
  bool ApplyObjectSection(const char* key, HWND control, int kind);
  bool GetCommand(const char* key, COMMAND_RECORD* record);
  bool RunNextCommand(bool usePrimary);
  bool RunKeyCommand(const char* key);
  bool GetObjectBackColor(const char* key, COLORREF* color);
  void SetControlBackColor(CMyLabel* label, const char* section);
  bool BroadcastToChildren(UINT msg, WPARAM wp, LPARAM lp, bool post);
  DWORD GetItemType();
  CDlgSkin& GetSkin() { return skin_; }
  CWizardContext& Context() const { return ctx_; }

  const char* SectionName() const { return skin_.SectionName(); }
  const char* Caption() const { return skin_.Caption(); }
  bool NextArmed() const { return nextArmed_; }
  const COMMAND_TEXT& NextCommand() const { return next_; }
  CMyLabel* Description() { return description_.get(); }
  const std::string& NormalDescription() const { return normalDesc_; }
  void SetFocusControl(HWND h) { focus_ = h; }
  HWND ModalButton(UINT id) const;

 protected:
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  // Enter and Escape never close a page.
  void OnOK() override {}
  void OnCancel() override {}
  bool IsRightToLeft() const;
  CProfileReader& Config();
  // The Next command as read from FIXED_NEXT; pages that choose among its targets change it for one run.
  COMMAND_TEXT& NextCommandRef() { return next_; }

  CWizardContext& ctx_;
  CDlgSkin skin_;
  HWND parent_;
  std::string pendingSection_;  // section given before the window existed
  bool keepSize_ = true;        // third argument of the skin's SetConfig
  bool topLevel_ = false;       // a window of its own (the backdrop): no child style, no parent

 private:
  struct ModalBtn {
    ModalBtn(UINT i, const char* k, CWizardContext& ctx) : id(i), key(k), button(ctx) {}
    UINT id;
    const char* key;
    CMyButton button;
    std::unique_ptr<OBJECT_DATA> object;
  };
  std::string normalDesc_;
  std::unique_ptr<CMyLabel> description_;
  HWND focus_ = nullptr;
  bool modal_ = false;
  bool nextArmed_ = false;
  COMMAND_TEXT next_;
  std::unique_ptr<ModalBtn> buttons_[4];  // NEXT, BACK, OK, CANCEL
};

// A NORMAL. page: everything on it is configured objects; entering it refills the result lists.
class CNormalPage : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 130;
  explicit CNormalPage(CWizardContext& ctx, HWND parent = nullptr) : CMyDialog(ctx, kTemplate, parent) {}
  void OnEnterPage(const char* parameter) override;
};

// The backdrop window behind the wizard (template 102).
class CBackgroundDlg : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 102;
  explicit CBackgroundDlg(CWizardContext& ctx) : CMyDialog(ctx, kTemplate, nullptr) {}
  // Reads BACKGROUND_DLG and DLG_BACK_COLOR of DLG_COMMON; creates, places and shows the window. False
  // (window destroyed) when there is no such section or it cannot be set up.
  bool Start();
  bool Active() const { return active_; }
  void SetWizard(HWND wizard) { wizard_ = wizard; }

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static constexpr UINT kRestack = WM_APP + 0x10;
  bool active_ = false;
  HWND wizard_ = nullptr;
};

// A configured window of its own (template 102), centred on the screen: the language-change window shown
// while the wizard is rebuilt in a new language.
class CPopupDialog : public CMyDialog {
 public:
  explicit CPopupDialog(CWizardContext& ctx) : CMyDialog(ctx, CBackgroundDlg::kTemplate, nullptr) {
    keepSize_ = false;
    topLevel_ = true;
  }
  // Creates and shows the window of the section; false when it cannot be created.
  bool Open(const char* section);
};

// The program's own message box (template 133).
class CMyMessageBox : public ui::Dialog {
 public:
  enum : UINT { kTemplate = 133, kOk = 1079, kCancel = 1080, kIcon = 1006 };
  explicit CMyMessageBox(CWizardContext& ctx, HWND parent = nullptr)
      : ui::Dialog(kTemplate), ctx_(ctx), parent_(parent) {}
  // False for an empty text.
  bool Setup(const char* text, const char* caption, UINT type);
  // Beeps and runs the box: 1 for OK/Yes/Resume, 2 for Cancel/No/Exit.
  INT_PTR Show();
  void SetClosable(bool on) { closable_ = on; }
  const RECT& TextRect() const { return textRect_; }
  int ButtonCount() const { return (type_ & 0x0F) == 0 ? 1 : 2; }

 protected:
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void Layout();
  CWizardContext& ctx_;
  HWND parent_;
  std::string text_, caption_;
  UINT type_ = 0;
  RECT textRect_ = {};
  bool closable_ = true;
};
