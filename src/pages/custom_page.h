// The component page (CUSTOM.): the items of the item set in a check-box list, a Check All box and a
// Change Param box. The list is filled each time the page is about to show (it reflects the current
// install state); Next writes the selection to the item set and the registry and moves on, to the Next
// command's second target when no printer item is selected.
//
// Keys of the page section (then its base section): ITEM_LIST (object section of the list 1009),
// FIXED_NEXT (1004), FIXED_CHECKBOX_ALL (1077), FIXED_CHANGE_PARAM (1081), STR_WARNING (shown when Next is
// pressed with nothing checked; the page stays), STR_CONFIRM (asked with Yes/No on Next), ITEM_TYPE
// (which items are listed and how they start).
#pragma once
#include <windows.h>

#include <string>

#include "wizard/my_dialog.h"
#include "wizard/my_list_ctrl.h"

class CItem;
class CItemInfo;

class CCustomPage : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 134;
  enum : UINT { kList = 1009, kCheckAll = 1077, kChangeParam = 1081 };

  // items: the run's item set (not owned).
  CCustomPage(CWizardContext& ctx, HWND parent, CItem& items);

  void InitFixedControls() override;
  bool OnBeforeShowPage() override;
  void OnEnterPage(const char* parameter) override;
  void OnLeavePage() override;

  // The row state of an item for the page's ITEM_TYPE filter: -1 not listed, 0, 1 or 2. type -1: the
  // item's current install type.
  int GetListState(CItemInfo& item, int type);
  // Fills the list (what showing the page does).
  void Fill();
  // What the Next button does; true when the page was accepted.
  bool OnNext();

  CMyListCtrl& List() { return list_; }
  bool Done() const { return done_; }
  // The Change Param box as Next took it.
  bool ChangeParameters() const { return changeParam_; }
  DWORD ItemFilter() const { return filter_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  DWORD ReadSetupType();

  CItem& items_;
  CMyListCtrl list_;
  bool checkAll_ = false;
  bool changeParam_ = false;
  std::string warning_, confirm_;
  DWORD filter_ = 0;
  bool done_ = false;
};
