// Dialog objects: the record every configured object shares (OBJECT_DATA), how it is read from its
// section (with its own recursive BASE_ON), the per-kind object lists of a dialog skin, and the controls
// behind the kinds (labels, bitmaps, buttons, links, the language list, the text-file view, animations and
// result lists). UI-thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_record.h"
#include "ui/gdi.h"
#include "ui/window.h"
#include "wizard/wizard_context.h"

class CEnvironment;
class CProfileReader;

// One configured object; owned by its list. The control window keeps a pointer to it.
struct OBJECT_DATA {
  std::string section;  // the section actually read
  std::string text;     // NAME
  LONG x = 0, y = 0;    // POSITION
  LONG cx = 0, cy = 0;  // SIZE (0: size the control to its content)
  COMMAND_TEXT command;
  std::string tooltip;  // TOOLTIP
  std::string script;   // SCRIPT: description text while the mouse is over the object
  bool colorGiven = false, transColorGiven = false, backColorGiven = false;
  COLORREF hiColor = 0, color = 0, disColor = 0;
  COLORREF transColor = 0xC6C3C6;
  COLORREF backColor;  // system button face until BACK_COLOR is read
  bool useBitmapIcon = false;
  std::string onBitmap, offBitmap, clickedBitmap;
  bool fontGiven = false;
  LOGFONTA font;
  bool enabled = true, shown = true;
  std::string unsupportedOs;
  std::string dataSection;
  std::string aviFile;
  bool defaultButton = false;
  std::string textFile;
  bool textAlignCenter = false;
  std::unique_ptr<ui::Window> control;  // created for the object (owned)

  OBJECT_DATA();
};

// Reads a font section into lf (starting all zero): LF_FACENAME, LF_HEIGHT, LF_WIDTH, LF_BOLD, LF_ITALIC,
// LF_UNDERLINE. False when the section has no entries.
bool LoadFont(CProfileReader& reader, const char* section, LOGFONTA* lf);

// Reads section of reader (and first its BASE_ON chain) into record. False when the section does not exist,
// or when the command names a program or document that the file search of env does not find. ".64"
// parameters apply only when env runs on 64-bit Windows.
bool ReadObject(CEnvironment& env, CProfileReader& reader, OBJECT_DATA* record, const char* section);

// Kind markers of object sections.
enum class ObjKind { Link, Static, Button, Bitmap, Lang, Edit, Avi, ResultList };

// The objects of one kind on one dialog.
class CObjList {
 public:
  CObjList(CWizardContext& ctx, ObjKind kind) : ctx_(ctx), kind_(kind) {}
  virtual ~CObjList() { Clear(); }
  CObjList(const CObjList&) = delete;
  CObjList& operator=(const CObjList&) = delete;

  void SetOwner(HWND owner) { owner_ = owner; }
  HWND Owner() const { return owner_; }
  ObjKind Kind() const { return kind_; }
  // Finds the most specific variant of the section, reads it and appends it; false (nothing added) when
  // the section is missing or the object invalid.
  virtual bool Add(const char* section);
  // Creates the control of every object in list order.
  virtual bool CreateControls();
  // Destroys every control and record.
  virtual void Clear();
  // The first object of that section name: hidden when visible, shown otherwise.
  bool ToggleByName(const char* name);
  // Window of the first object marked DEFAULT_BUTTON, or null.
  HWND FindDefault() const;

  size_t size() const { return objects_.size(); }
  OBJECT_DATA& at(size_t i) { return *objects_[i]; }

 private:
  bool CreateControl(OBJECT_DATA& obj, int index);
  CWizardContext& ctx_;
  ObjKind kind_;
  HWND owner_ = nullptr;
  std::vector<std::unique_ptr<OBJECT_DATA>> objects_;
};

// Fills the parent's background (its bitmap and shapes) behind a child control into dc, so a control can
// draw transparently over a skinned page. Uses WM_PRINTCLIENT of the parent.
void PaintParentBackground(HWND child, HDC dc);

// A tooltip for one control: created on first use, always-tip style, maximum width 0.7 of the owner's
// window width; the control relays its mouse messages.
class CToolTip {
 public:
  ~CToolTip();
  // Stores the text; an existing tooltip only changes its text.
  void Set(HWND control, HWND owner, const char* text);
  // Relays a mouse message of the control; the first one creates the tooltip.
  void Relay(HWND control, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd() const { return tip_; }

 private:
  void CreateTip();
  HWND tip_ = nullptr;
  HWND control_ = nullptr;
  HWND owner_ = nullptr;
  std::string text_;
};

// STATIC objects and the description area of dialogs.
class CMyLabel : public ui::Window {
 public:
  enum { kHover = 0, kText = 1, kDisabled = 2, kBack = 3 };
  CMyLabel();
  // Creates the static control (SS_NOTIFY) as a child of parent.
  bool CreateLabel(HWND parent, const RECT& rc, UINT id, DWORD extraStyle = 0);
  void SetLabelText(const char* text);
  const std::string& LabelText() const { return text_; }
  void SetColor(int index, COLORREF c) { colors_[index] = c; }
  COLORREF Color(int index) const { return colors_[index]; }
  void SetFillBackground(bool on) { fill_ = on; }
  void SetFont(const LOGFONTA& lf) { lf_ = lf; ownFont_ = true; }
  void SetCenterVertically(bool on) { center_ = on; }
  // Width and height of the text in the label's font.
  SIZE ContentSize();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
  HFONT Font();

 private:
  void Paint(HDC dc);
  std::string text_;
  COLORREF colors_[4];
  bool fill_ = false;
  bool ownFont_ = false;
  LOGFONTA lf_ = {};
  bool center_ = false;
};

// BITMAP objects: a bitmap from the resource module (else the program), drawn stretched or with a
// transparent colour.
class CMyBitmap : public ui::Window {
 public:
  explicit CMyBitmap(CWizardContext& ctx) : ctx_(ctx) {}
  ~CMyBitmap() override;
  bool CreateBitmap(HWND parent, const OBJECT_DATA& obj);
  bool Transparent() const { return transparent_; }
  COLORREF TransparentColor() const { return trans_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool Draw(HDC dc);
  CWizardContext& ctx_;
  std::string name_;
  bool transparent_ = false;
  COLORREF trans_ = 0xFFFFFF;
  ui::ScopedBitmap bitmap_;
};

// BUTTON objects and the modal buttons of dialogs: a system push button that posts its object's command.
class CMyButton : public ui::Window {
 public:
  explicit CMyButton(CWizardContext& ctx);
  bool CreateButton(HWND parent, OBJECT_DATA* obj, UINT id);
  // Applies the object (font, tooltip, enable, size) to a button window that already exists.
  void Setup(HWND owner, OBJECT_DATA* obj);
  bool Hot() const { return hot_; }
  void PostObjectCommand();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  CWizardContext& ctx_;
  HWND owner_ = nullptr;
  OBJECT_DATA* obj_ = nullptr;
  HFONT font_ = nullptr;
  bool hot_ = false;
  bool tracking_ = false;
  CToolTip tip_;
};

// LINK objects: text (optionally with a bitmap icon) that changes colour under the mouse and posts its
// command when clicked.
class CMyLink : public ui::Window {
 public:
  explicit CMyLink(CWizardContext& ctx);
  bool CreateLink(HWND parent, OBJECT_DATA* obj);
  bool Hot() const { return hot_; }
  bool Unavailable() const { return unavailable_; }
  COLORREF CurrentColor() const;
  COLORREF NormalColor() const { return normal_; }
  COLORREF HoverColor() const { return hover_; }
  COLORREF DisabledColor() const { return disabled_; }
  SIZE ContentSize();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

 private:
  void Paint(HDC dc);
  HFONT Font();
  void Post();
  CWizardContext& ctx_;
  HWND owner_ = nullptr;
  OBJECT_DATA* obj_ = nullptr;
  COLORREF hover_ = 0x0000FF, normal_ = 0xFF0000, disabled_ = 0x808080;
  bool hot_ = false, pressed_ = false, tracking_ = false;
  bool bitmapIcon_ = false;
  std::string offBmp_ = "IDB_OFF_BUTTON", onBmp_ = "IDB_ON_BUTTON", clickedBmp_ = "IDB_CLICKED_BUTTON";
  COLORREF trans_ = 0xC6C3C6;
  bool unavailable_ = false;
  CToolTip tip_;
};

// LANG objects: the languages of DATA_SECTION in a drop-down list; a new selection posts CT_CHANGE_LANG.
class CLangCombo : public ui::Window {
 public:
  explicit CLangCombo(CWizardContext& ctx) : ctx_(ctx) {}
  bool CreateCombo(HWND parent, OBJECT_DATA* obj);
  // Language code of list entry i ("" when out of range).
  std::string Code(int i) const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

 private:
  CWizardContext& ctx_;
  OBJECT_DATA* obj_ = nullptr;
  std::vector<std::string> codes_;  // 16-character slots, one per entry
  CToolTip tip_;
};

// EDIT objects: a read-only multi-line view of TEXT_FILE.
class CTextFileEdit : public ui::Window {
 public:
  explicit CTextFileEdit(CWizardContext& ctx) : ctx_(ctx) {}
  bool CreateEdit(HWND parent, OBJECT_DATA* obj);

 private:
  CWizardContext& ctx_;
};

// RESULTLIST objects: the selected items, refilled on WM_REFILL_RESULT_LIST.
class CResultList : public ui::Window {
 public:
  explicit CResultList(CWizardContext& ctx) : ctx_(ctx) {}
  bool CreateList(HWND parent, OBJECT_DATA* obj);
  // Shows the names of the context's result-list source again.
  void Refill();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  CWizardContext& ctx_;
};

// AVI objects: an animation control that plays AVI_FILE in a loop.
class CAnimation : public ui::Window {
 public:
  explicit CAnimation(CWizardContext& ctx) : ctx_(ctx) {}
  bool CreateAnimation(HWND parent, OBJECT_DATA* obj);

 private:
  CWizardContext& ctx_;
};

// Loads a bitmap by name from the resource module (when given and it holds it), else from the program.
ui::ScopedBitmap LoadSkinBitmap(HINSTANCE resources, const char* name);
