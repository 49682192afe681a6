// The network printer pages: the port page (ADD_TCPIP_PORT.: a found printer, a shared printer by UNC
// path, or a new TCP/IP port by address), the IP-setting page (SET_IP.), the choice page
// (SELECT_NET_PRINTER1.: five radio buttons, each with its own next page), the search window shown while a
// search runs, and the community dialog. The network work is CNetPrinterSearch's, the queue settings
// CMyPrinter's. UI thread, except the search, which runs on a thread of its own while the page is disabled
// and reports with WM_SEARCH_RESULT.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "base/scoped_handle.h"
#include "wizard/my_dialog.h"

class CMyPrinter;
class CNetPrinterSearch;

// The window shown while a search runs (template 142): an animation from SEARCH_AVI (NAME: an .avi file,
// POSITION) and a line of text; hidden when the result arrives.
class CSearchWindow : public ui::Dialog {
 public:
  static constexpr UINT kTemplate = 142;
  CSearchWindow(CWizardContext& ctx, const std::string& section);
  // Creates (once) and shows the window over owner.
  bool Open(HWND owner);
  void Close();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CWizardContext& ctx_;
  std::string section_;
};

// The community dialog (template 143): an edit with the current community, OK and Cancel.
class CSetCommunityNameDlg : public ui::Dialog {
 public:
  static constexpr UINT kTemplate = 143;
  enum : UINT { kEdit = 1260, kOk = 1261, kCancel = 1262, kIcon = 1263 };
  CSetCommunityNameDlg(CWizardContext& ctx, const std::string& section, const char* community);
  // IDOK with the entered text (empty entries give "public"), or IDCANCEL.
  INT_PTR Run(HWND owner);
  const std::string& Community() const { return community_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  CWizardContext& ctx_;
  std::string section_;
  std::string community_;
};

// What the network pages share: the search on its own thread and the search window.
class CNetworkPageBase : public CMyDialog {
 public:
  CNetworkPageBase(CWizardContext& ctx, UINT templateId, HWND parent, CNetPrinterSearch& search, CMyPrinter& printers);
  // Waits for a running search (serving messages) before the page goes.
  ~CNetworkPageBase() override;
  bool Searching() const { return searching_; }

 protected:
  // Starts the search (SearchSnmpPrinter, or SearchPrinter for the IP-setting list): with a search window
  // on a thread, else at once. The page is disabled until OnSearchDone.
  void StartSearch(bool setIpList);
  virtual void OnSearchDone(bool found) = 0;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Sets the target port (and address when given), the network flag, and the port of every printer record.
  void TakePort(const std::string& port, const std::string& address);

  CNetPrinterSearch& search_;
  CMyPrinter& printers_;
  std::unique_ptr<CSearchWindow> searchWindow_;
  std::string defaultPort_;

 private:
  struct SearchJob;
  static DWORD WINAPI SearchMain(void* job);
  void WaitForSearch();
  base::ScopedHandle thread_;
  bool searching_ = false;
};

class CTcpIpPortPage : public CNetworkPageBase {
 public:
  static constexpr UINT kTemplate = 139;
  enum Mode { kModeList = 0, kModeUnc = 1, kModeNewPort = 2 };
  enum Choice { kChoiceNone = -1, kChoicePortOnly = 0, kChoicePrinter = 1, kChoiceNothing = 2 };
  enum : UINT {
    kRadioTcpIp = 1201, kRadioUnc, kRadioAddPort, kStaticSelectPort, kStaticSelectPortDesc, kList, kBtnSetIp,
    kUpdate, kStaticUnc, kStaticUncDesc, kEditUncName, kBtnUncBrowse, kStaticInsertIp, kStaticInsertIpDesc,
    kEditIp, kStaticIp, kEditPortName, kStaticPortName, kEditIpName, kStaticIpName, kAdvanced
  };

  CTcpIpPortPage(CWizardContext& ctx, HWND parent, CNetPrinterSearch& search, CMyPrinter& printers);
  ~CTcpIpPortPage() override;

  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;
  void OnLeavePage() override;

  int Mode() const { return mode_; }
  int ChoiceKind() const { return choice_; }
  const std::string& PortName() const { return portName_; }
  const std::string& Address() const { return address_; }
  // Rows of the list as "text|port" (for tests and the log).
  int RowCount() const;
  std::string RowText(int row) const;

 protected:
  bool OnCommand(WORD id, WORD code, HWND control) override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnSearchDone(bool found) override;

 private:
  void SetMode(int mode);
  void FillList();
  void OnSelectionChanged();
  void OnIpChanged();
  void OnIpNameChanged();
  void OnNext();
  void UpdateNext();
  void Advanced();
  void SetText(UINT id, const std::string& text);
  std::string Text(UINT id) const;

  bool present_[21] = {};
  int mode_ = kModeList;
  int choice_ = kChoiceNone;
  int row_ = -1;
  std::string uncPath_, address_, portName_;
  bool portEdited_ = false;
  bool communityChanged_ = false;
  bool completed_ = false;
  bool settingText_ = false;
  std::string searchDlg_, notFoundPort_, communityDlg_;
};

class CSetIpPage : public CNetworkPageBase {
 public:
  static constexpr UINT kTemplate = 140;
  enum : UINT { kList = 1230, kUpdate, kEditMac, kIpAddress, kSubnet, kGateway, kBtnSetIp, kBtnEws };

  CSetIpPage(CWizardContext& ctx, HWND parent, CNetPrinterSearch& search, CMyPrinter& printers);
  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;

 protected:
  bool OnCommand(WORD id, WORD code, HWND control) override;
  INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnSearchDone(bool found) override;

 private:
  struct Fields {
    std::string mac, ip, mask, gateway;
    bool operator!=(const Fields& o) const { return mac != o.mac || ip != o.ip || mask != o.mask || gateway != o.gateway; }
  };
  Fields Read() const;
  void Write(const Fields& f);
  // FIXED_BTN_SETIP: true when the printer has the address of the fields.
  bool SetIp();
  void OnNext();
  void Ews();

  Fields baseline_;
  std::string address_, portName_;
  bool callEws_ = false;
  std::string searchDlg_;
};

// The choice page: FIXED_RADIO_0 to FIXED_RADIO_4, FIXED_RADIO_INIT the one selected at start; each radio's
// section names its next page (NEXT_DLG).
class CSelectNetPage : public CMyDialog {
 public:
  static constexpr UINT kTemplate = 141;
  static constexpr UINT kRadio0 = 1240;
  CSelectNetPage(CWizardContext& ctx, HWND parent) : CMyDialog(ctx, kTemplate, parent) {}
  void InitFixedControls() override;
  void OnEnterPage(const char* parameter) override;
  int Chosen() const;

 protected:
  bool OnCommand(WORD id, WORD code, HWND control) override;

 private:
  std::string next_[5];
};
