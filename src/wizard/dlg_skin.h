// The skin of a dialog: reads the dialog's configure section (caption, background bitmap, rectangle,
// placement, objects and drawn shapes), creates the objects' controls, places the window and paints the
// background. Dialog keys fall back one level to the BASE_ON section, and five common keys to DLG_COMMON.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/gdi.h"
#include "wizard/objects.h"

// One drawn shape.
struct DRAW_OBJECT {
  enum : WORD { kLine = 4, kRectangle = 5, kEdge = 6, kGroupBox = 7, kGradientRect = 8 };
  WORD kind = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  LONG lineWidth = 1;
  COLORREF color = 0;
  char caption[MAX_PATH] = {};
  COLORREF captionBack = 0;
  bool captionBackGiven = false;
  COLORREF startColor = 0xFF0000;
  COLORREF endColor = 0xFFFFFF;
};

class CDlgSkin {
 public:
  // Position types.
  enum { kCentred = 0, kFree = 1, kFullScreen = 2 };

  explicit CDlgSkin(CWizardContext& ctx);
  ~CDlgSkin();
  CDlgSkin(const CDlgSkin&) = delete;
  CDlgSkin& operator=(const CDlgSkin&) = delete;

  // Reads the section (empty name: the stored one) for owner (null: the stored one). False without owner.
  bool SetConfig(HWND owner, const char* name, bool keepSize);
  bool LoadObjects();
  // Creates the objects' controls and places the window; false when the owner window does not exist.
  bool ShowObjects(bool show, bool mirror);
  bool ClearObjects();
  void DrawShapes(HDC dc);
  // Background bitmap (stretched or not) and shapes into dc covering the owner's client area.
  void PaintBackground(HDC dc);
  bool GetDialogRect(RECT* rc) const {
    *rc = rect_;
    return true;
  }
  void FocusDefault();
  bool ToggleObject(const char* name);

  const char* Caption() const { return caption_.c_str(); }
  const char* BackBitmap() const { return backBmp_.c_str(); }
  const char* SectionName() const { return section_.c_str(); }
  const char* BaseSection() const { return base_.c_str(); }
  int PosType() const { return posType_; }
  bool OwnRect() const { return ownRect_; }
  bool CancelBlocked() const { return cancelBlocked_; }
  bool Stretch() const { return stretch_; }
  LONG RectWidth() const { return rectWidth_; }
  HWND Owner() const { return owner_; }

  // Lookups of a dialog key: own section, then the BASE_ON section; with common also DLG_COMMON.
  bool GetString(const char* key, std::string* out, bool common = false);
  bool GetDword(const char* key, DWORD* out, bool common = false);
  bool GetRect(const char* key, RECT* out, bool common = false, bool* fromOwnOrBase = nullptr);

  CObjList& List(ObjKind k) { return *lists_[static_cast<int>(k)]; }
  const std::vector<DRAW_OBJECT>& Shapes() const { return shapes_; }
  // The destination-folder panel (null when the section has no DEST_DIR. object).
  ui::Window* DestDirPanel() const { return destDir_.get(); }

  CWizardContext& Context() const { return ctx_; }

 private:
  CProfileReader& Config();
  void ReadShape(WORD kind, const char* section);
  // The background bitmap, loaded on first use and kept until the section is read again.
  HBITMAP Background();

  CWizardContext& ctx_;
  HWND owner_ = nullptr;
  std::string section_, caption_, backBmp_;
  bool stretch_ = false;
  std::string base_;
  std::vector<DRAW_OBJECT> shapes_;
  std::unique_ptr<CObjList> lists_[8];
  std::unique_ptr<ui::Window> destDir_;
  std::string destDirSection_;
  RECT rect_ = {};
  LONG rectWidth_ = 0;
  int posType_ = kCentred;
  bool ownRect_ = false;
  bool cancelBlocked_ = false;
  bool keepSize_ = true;
  ui::ScopedBitmap backCache_;
  std::string backCacheName_;
};
