// The printer-settings pages: SET_PRINTER. (every printer record of the run in a table edited in place:
// name, port, default, share and share name; an "Install a printer as server" box) and SET_PRINTER1. (one
// printer: its name and whether it becomes the default printer). Both work on the run's printer table.
//
// SET_PRINTER. keys (own section, then BASE_ON): FIXED_NEXT (1004), FIXED_CTL_LIST (1044; its object
// section holds COLUMN_NAME_0 ... COLUMN_NAME_3), FIXED_INSTALL_SERVER (1045); own section only:
// STR_TOOLTIP_INSTALL_SERVER, STR_WARNING_SAME_PRINTER, STR_WARNING_SHARE_NAME, STR_WARNING_PRINTER_NAME.
//
// SET_PRINTER1. keys: FIXED_NEXT (1004), FIXED_EDIT_SETDEFAULT (1073), FIXED_STATIC_SETDEFAULT (1002; its
// section may hold BACK_COLOR), FIXED_RADIO_0 (1071 Yes; BACK_COLOR and RADIO_INIT), FIXED_RADIO_1 (1072
// No); own section only: FIXED_MSG_PRINTERNAME, FIXED_MSG_SAMEPRINTER.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "pages/final_pages.h"
#include "printer/my_printer.h"
#include "ui/gdi.h"
#include "ui/window.h"

class CItem;
class CWizardContext;

// The printer table as a list view with a control in each cell: the printer name (edit, 0x1000 + row), the
// port (drop-down list, 0x5000 + row), the default printer (radio button, 0x2000 + row) and the share (check
// box 0x3000 + row with its share-name edit 0x4000 + row).
class CMySetPrinterCtl : public ui::Window {
 public:
  enum : UINT { kNameBase = 0x1000, kDefaultBase = 0x2000, kShareBase = 0x3000, kShareNameBase = 0x4000, kPortBase = 0x5000 };
  enum Column { kColName = 0, kColPort = 1, kColDefault = 2, kColShare = 3 };
  static constexpr int kShareNameMax = 8;

  explicit CMySetPrinterCtl(CWizardContext& ctx) : ctx_(ctx) {}
  ~CMySetPrinterCtl() override;

  void SetColumnTitles(const std::string titles[4]);
  // Removes every row and its controls.
  void Clear();
  // Adds a row for the record with the machine's ports (NUL-separated list of count names).
  bool AddRow(const PRINTER_RECORD& record, const char* ports, int portCount);
  int Rows() const { return static_cast<int>(rows_.size()); }
  const PRINTER_RECORD& Record(int row) const { return rows_[row].record; }
  HWND Cell(int row, UINT base) const;
  // Reads the row back: false (invalid) when its printer name is used by another row or by another printer
  // of the machine. Share names are made unique against the rows before it (written back into the field).
  bool GetRowRecord(int row, PRINTER_RECORD* out);
  // The server box: every row shared (boxes checked and fixed, names editable) or none.
  void SetServer(bool on);
  void Layout();

  // Warning texts of the typing checks (empty: the check still cleans the field, without a message).
  std::string warnShareName, warnPrinterName;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Row {
    PRINTER_RECORD record;
    HWND name = nullptr, radio = nullptr, share = nullptr, shareName = nullptr, port = nullptr;
  };
  void OnCellCommand(UINT id, UINT code, HWND control);
  void Clean(HWND edit, const char* refused, const std::string& warning);
  void Warn(const std::string& text);

  CWizardContext& ctx_;
  std::vector<Row> rows_;
  HIMAGELIST rowHeight_ = nullptr;
  ui::ScopedBrush white_;
  bool cleaning_ = false;
  int laidOutTop_ = -1;
};

class CSetPrinterPage : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 144;
  enum : UINT { kList = 1044, kServer = 1045 };

  // printers: the run's table; items: the item set (for the item keys of shared printers; may be null).
  CSetPrinterPage(CWizardContext& ctx, HWND parent, CMyPrinter& printers, CItem* items);
  ~CSetPrinterPage() override;

  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;
  // What Next does; true when the records were written and the wizard moves on.
  bool OnNext();
  CMySetPrinterCtl& Table() { return table_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  CMyPrinter& printers_;
  CItem* items_;
  CMySetPrinterCtl table_;
  std::string titles_[4];
  HWND tooltip_ = nullptr;
};

class CSetPrinter1Page : public CColouredPage {
 public:
  static constexpr UINT kTemplate = 148;
  enum : UINT { kName = 1073, kText = 1002, kYes = 1071, kNo = 1072 };

  CSetPrinter1Page(CWizardContext& ctx, HWND parent, CMyPrinter& printers)
      : CColouredPage(ctx, kTemplate, parent), printers_(printers) {}

  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;
  bool OnNext();
  const std::string& CurrentName() const { return current_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  CMyPrinter& printers_;
  std::string current_;
  std::string warnName_, warnSame_;
  bool cleaning_ = false;
};
