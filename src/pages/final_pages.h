// The licence page (LICENSE.), the finish page (FINISH.) and the test-page page (TEST_PAGE.), with the test
// print they share.
//
// LICENSE. keys (own section, then BASE_ON): FIXED_RICHEDIT_LICENSE (object section of the text 1087; its
// TEXT_FILE names the licence file, shown as rich text when it starts with "{\rtf" and ends with "}", else
// as plain text), FIXED_NEXT (1004), FIXED_RADIO_0 (1084 accept), FIXED_RADIO_1 (1085 decline),
// FIXED_RADIO_INIT (own section only, default 1: decline selected, Next disabled while both radios exist).
//
// FINISH. keys: FIXED_END (1019 and its command), FIXED_CHECKBOX (1021 online registration),
// FIXED_CHECKBOX_TESTPRINT (1052), FIXED_CHECKBOX_REBOOT (1069), FIXED_RADIO_REBOOT (1070) and
// FIXED_RADIO_NO_REBOOT (1071), ONLINE_REG_URL, TEST_PAGE_TYPE and the test-print keys. The check boxes'
// sections may hold BACK_COLOR and CHECK_BOX_INIT; the restart radios' section BACK_COLOR and RADIO_INIT.
// The reboot box and the restart choice are kept as states (RebootChecked, RestartNow).
//
// TEST_PAGE. keys: FIXED_NEXT (1004), FIXED_CHECKBOX (1017), FIXED_RADIO_0 (1071 Yes), FIXED_RADIO_1 (1072
// No), DEVICE_CONNECT_MSG, TEST_PAGE_TYPE and the test-print keys. Next leads to the Next command's second
// target when no test page was printed.
//
// Test-print keys: TEST_PAGE_TYPE ("PRN", "WMF" or the standard page), TESTPAGE_STRING, TESTPAGE_URL,
// TESTPAGE_BITMAP (standard page), TESTPAGE_FILE (PRN and WMF).
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "ui/gdi.h"
#include "wizard/my_dialog.h"

class CMyPrinter;

// Pages whose radios and check boxes may carry a background colour.
class CColouredPage : public CMyDialog {
 public:
  using CMyDialog::CMyDialog;
  void SetControlColour(UINT id, COLORREF colour);
  bool ControlColour(UINT id, COLORREF* colour) const;

 protected:
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Paint {
    COLORREF colour;
    ui::ScopedBrush brush;
  };
  std::map<UINT, Paint> colours_;
};

// What a test print needs beyond the page: the printer table (the printer this run installed) and, for the
// test-page page, whether the printer is connected.
struct TestPrintHost {
  CMyPrinter* printers = nullptr;
  std::function<bool()> deviceConnected;
};

// Test page kinds.
enum TestPageKind { kTestPageStandard = 0, kTestPagePrn = 1, kTestPageWmf = 2 };
// TEST_PAGE_TYPE: "WMF" 2, "PRN" 1, anything else 0 (trimmed of blanks, double quotes and tabs; any case).
int TestPageKindOf(const std::string& value);

// Prints the test page of the page's keys on the printer this run installed (else the default printer).
// The test-page page first waits for the printer to be connected (the user may cancel: false).
bool RunTestPrint(CMyDialog& page, int kind, bool waitForDevice, const std::string& deviceMessage,
                  const TestPrintHost& host);

// Runs a command now through the wizard's command engine (a page of no wizard: posted).
int RunCommandNow(CWizardContext& ctx, const char* type, const char* p1 = nullptr, const char* p2 = nullptr,
                  const char* p3 = nullptr, const char* p4 = nullptr);

class CLicensePage : public CColouredPage {
 public:
  static constexpr UINT kTemplate = 149;
  enum : UINT { kText = 1087, kAccept = 1084, kDecline = 1085 };
  // The most of a licence file that is shown (larger files are cut, with a log line).
  static constexpr DWORD kMaxLicenseBytes = 4 * 1024 * 1024;

  // The rich edit class of the template comes with riched20.dll.
  CLicensePage(CWizardContext& ctx, HWND parent) : CColouredPage(ctx, kTemplate, parent) { LoadLibraryA("riched20.dll"); }
  void InitFixedControls() override;
  // The format the last licence file was shown in (false: plain text or none).
  bool ShownAsRtf() const { return rtf_; }
  int Selected() const;

 protected:
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  void LoadLicense(const std::string& file);
  bool rtf_ = false;
};

class CFinishPage : public CColouredPage {
 public:
  static constexpr UINT kTemplate = 138;
  enum : UINT { kEnd = 1019, kOnline = 1021, kTestPrint = 1052, kReboot = 1069, kRestartNow = 1070, kRestartLater = 1071 };

  CFinishPage(CWizardContext& ctx, HWND parent, TestPrintHost host)
      : CColouredPage(ctx, kTemplate, parent), host_(std::move(host)) {}
  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;
  bool IsCancelBlocked() override { return true; }
  // What the End button does.
  void OnEnd();

  const std::string& OnlineAddress() const { return url_; }
  int TestPageKind() const { return kind_; }
  bool RebootChecked() const { return reboot_; }
  bool RestartNow() const { return restartNow_; }

 protected:
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  TestPrintHost host_;
  COMMAND_TEXT end_;
  std::string url_;
  int kind_ = kTestPageStandard;
  bool reboot_ = false;
  bool restartNow_ = false;
};

class CTestPagePage : public CColouredPage {
 public:
  static constexpr UINT kTemplate = 137;
  enum : UINT { kCheck = 1017, kYes = 1071, kNo = 1072 };

  CTestPagePage(CWizardContext& ctx, HWND parent, TestPrintHost host)
      : CColouredPage(ctx, kTemplate, parent), host_(std::move(host)) {}
  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;
  bool IsCancelBlocked() override { return true; }
  // What the Next button does; true when a test page was printed.
  bool OnNext();
  int TestPageKind() const { return kind_; }

 protected:
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  TestPrintHost host_;
  std::string deviceMessage_;
  int kind_ = kTestPageStandard;
};
