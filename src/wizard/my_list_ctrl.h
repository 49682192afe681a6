// CMyListCtrl: the list view that shows install items with check boxes (any number checked) or radio
// buttons (exactly one checked). It draws every cell itself with the state images, keeps for each row the
// item it stands for, a check state, three column texts, a tooltip and a description (sent to the owner
// page's description area), toggles rows by click, double-click and the space key, and sorts by a column
// when its header is clicked. UI-thread only.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"

class CItemInfo;
class CWizardContext;

// One row's record.
struct LIST_ROW {
  // Check states.
  enum : WORD { kUnchecked = 0, kChecked = 1, kCheckedFixed = 2, kUncheckedFixed = 3 };
  CItemInfo* item = nullptr;  // not owned
  WORD state = kUnchecked;
  std::string text[3];
  std::string tooltip;
  std::string description;
};

class CMyListCtrl : public ui::Window {
 public:
  // Longest tooltip shown.
  static constexpr size_t kTooltipMax = 80;

  explicit CMyListCtrl(CWizardContext& ctx);
  ~CMyListCtrl() override;

  // Builds the state images and n empty row records, stores the modes and the owner page (which gets the
  // rows' descriptions). The control must be a report-view list view of this object (Create or Subclass).
  bool Prepare(HWND owner, int capacity, bool checkBoxMode, bool showStateImages, bool highlightSelection);
  // Appends a row. False for an empty text0 or when the row cannot be inserted. A row beyond the capacity
  // is shown but has no record.
  bool AddRow(CItemInfo* item, const char* text0, const char* text1, const char* text2, WORD state);
  bool SetRowTooltip(int row, const char* text);
  bool SetRowDescription(int row, const char* text);
  // The row's record, or null (no such row, or a row beyond the capacity).
  LIST_ROW* GetRow(int row);
  // Every row that is not fixed becomes checked (or unchecked).
  void SetAll(bool checked);
  // Index of the last checked row (state 1), or -1.
  int GetChecked() const;
  // Deletes all rows and their records.
  void Reset();
  // Every row that is not fixed becomes unchecked.
  void ClearOthers();

  // What a click, a double-click or the space key does to a row.
  void Toggle(int row);
  // What a header click on column c does.
  void SortByColumn(int column);

  int RowCount() const;
  int Capacity() const { return capacity_; }
  bool StateImagesAvailable() const { return imagesAvailable_; }
  bool CheckBoxMode() const { return checkBoxMode_; }
  bool SortAscending(int column) const { return column >= 0 && column < 3 ? sortDir_[column] : false; }
  // The state image a row is drawn with (3 for every row of a disabled control).
  int DrawnImage(int row) const;
  // The colours in use: grey text, highlight, highlight text, window, window text.
  COLORREF Colour(int index) const { return index >= 0 && index < 5 ? colours_[index] : 0; }
  enum { kGreyText, kHighlight, kHighlightText, kWindow, kWindowText };

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

 private:
  struct Row {
    bool hasRecord = false;
    LIST_ROW record;
  };
  void ReadColours();
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* cd);
  void DrawCell(NMLVCUSTOMDRAW* cd, int row, int column);
  int RowAtPoint(POINT p) const;
  bool InsertRow(int index, const Row& row);
  void SetRowImage(int row, int image);
  void RedrawRow(int row);
  void Describe(int row);
  void UpdateTool(POINT p);
  bool OnToolText(NMHDR* hdr, LRESULT* result);

  CWizardContext& ctx_;
  HWND owner_ = nullptr;
  HIMAGELIST images_ = nullptr;
  bool imagesAvailable_ = false;
  bool checkBoxMode_ = true;
  bool showStateImages_ = true;
  bool highlightSelection_ = true;
  int capacity_ = 0;
  std::vector<Row> rows_;  // one per row of the control, in display order
  bool sortDir_[3] = {false, false, false};
  std::vector<int> pnSortTable;
  bool guard_ = false;
  COLORREF colours_[5] = {};
  HWND tooltip_ = nullptr;
  UINT_PTR toolId_ = 0;
  std::string toolText_;
  std::wstring toolTextW_;
};
