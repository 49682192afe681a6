/*
 * Implements the wizard's network pages and the two small dialogs they open. CTcpIpPortPage picks
 * a port for the printers in one of three ways: a found printer or port from a list, a UNC path,
 * or a new TCP/IP port built from an address or a typed name. CSetIpPage writes a MAC, IP, mask
 * and gateway to a printer, and CSelectNetPage opens the dialog tied to a radio button.
 * CNetworkPageBase runs the printer search, on a worker thread when a search window exists and
 * inline otherwise. In both cases it posts WM_SEARCH_RESULT, and its DialogProc uses that message
 * to re-enable the page and call OnSearchDone. InitFixedControls must run before searches, because
 * it creates searchWindow_ and fills present_.
 */
#include "pages/network_pages.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "commands/command_record.h"
#include "core/bounded.h"
#include "core/net_rules.h"
#include "core/os_version.h"
#include "env/environment.h"
#include "log/log.h"
#include "printer/my_printer.h"
#include "printer/net_printer_search.h"
#include "profile/profile.h"
#include "system/sysutil.h"

namespace {

// True only when GetOsType succeeds and reports an NT6 workstation or server. A failed query
// counts as older. The result hides the UNC description, allows IPv6 rows and changes name
// filtering.
bool VistaOrLater() {
  int type = 0, family = 0;
  return GetOsType(&type, &family) && (type == OS_NT6_WORKSTATION || type == OS_NT6_SERVER);
}

// Allocates room for the terminator and then cuts at the first NUL, so the string is exact even if
// the reported length was larger than the text. A null handle or empty text gives "".
std::string WindowText(HWND h) {
  if (!h) return std::string();
  int n = GetWindowTextLengthA(h);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(h, &s[0], n + 1);
  s.resize(strlen(s.c_str()));
  return s;
}

// The four fields of an IP address control: -1 for a blank field.
void IpFields(HWND control, int fields[4]) {
  // Filled first, so every early return leaves all four fields blank.
  for (int i = 0; i < 4; ++i) fields[i] = -1;
  if (!control) return;
  DWORD address = 0;
  // IPM_GETADDRESS returns the number of non-blank fields, and the packed address is used only
  // when all four are filled.
  LRESULT filled = SendMessageA(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  if (filled == 4) {
    fields[0] = FIRST_IPADDRESS(address);
    fields[1] = SECOND_IPADDRESS(address);
    fields[2] = THIRD_IPADDRESS(address);
    fields[3] = FOURTH_IPADDRESS(address);
    return;
  }
  // Some fields blank: the text of each field's edit tells which.
  HWND edit = GetWindow(control, GW_CHILD);
  // Takes at most four child windows. Any other count leaves every field at -1.
  std::vector<HWND> edits;
  for (; edit && edits.size() < 4; edit = GetWindow(edit, GW_HWNDNEXT)) edits.push_back(edit);
  if (edits.size() != 4) return;
  // The edits are children in reverse order on some systems: order them by their left edge.
  std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.left < rb.left;
  });
  for (int i = 0; i < 4; ++i) {
    // A blank edit keeps -1, and a typed "192" becomes 192 through atoi.
    std::string t = WindowText(edits[static_cast<size_t>(i)]);
    if (!t.empty()) fields[i] = atoi(t.c_str());
  }
}

// Empty unless all four fields are filled. Otherwise it returns the text net_rules builds from
// them.
std::string IpText(HWND control) {
  int f[4];
  IpFields(control, f);
  if (f[0] < 0 || f[1] < 0 || f[2] < 0 || f[3] < 0) return std::string();
  return net_rules::IpFieldsText(f);
}

// Null or unparsable text clears the control instead of leaving the old address in place.
void SetIpText(HWND control, const char* text) {
  uint32_t a = 0;
  if (text && net_rules::ParseIpv4(text, &a))
    SendMessageA(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(a));
  else
    SendMessageA(control, IPM_CLEARADDRESS, 0, 0);
}

// Column names come from COLUMN_NAME_0, COLUMN_NAME_1 and so on in the given section, and an empty
// section gives blank headers. The client width is split evenly: a 300-pixel list with 3 columns
// gets 100 per column. count must be non-zero because it is the divisor.
void AddColumns(HWND list, CProfileReader& config, const std::string& section, int count) {
  if (!list) return;
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  RECT r;
  GetClientRect(list, &r);
  std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
  for (int i = 0; i < count; ++i) {
    char key[32];
    bounded::Format(key, sizeof key, "COLUMN_NAME_%d", i);
    // Reset on each pass, so a missing key gives a blank header instead of the previous column's
    // name.
    b[0] = 0;
    if (!section.empty()) config.GetString(section.c_str(), key, b.get(), true);
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = b.get();
    col.cx = (r.right - r.left) / count;
    ListView_InsertColumn(list, i, &col);
  }
}

// The row index that LVM_INSERTITEMA returns is used for the subitems, so the text lands on the
// right row even if the list placed it elsewhere. A failed insert (-1) skips the subitems, and a
// null third leaves column 2 untouched.
void InsertRow(HWND list, int at, const char* first, const char* second, const char* third, LPARAM data) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at;
  item.pszText = const_cast<char*>(first);
  item.lParam = data;
  int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0) return;
  LVITEMA sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<char*>(second);
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
  if (third) {
    sub.iSubItem = 2;
    sub.pszText = const_cast<char*>(third);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
  }
}

// Uses a fixed 1100-byte buffer, so longer text is cut. The buffer is zeroed, so a failed fetch
// returns "".
std::string ItemText(HWND list, int row, int sub) {
  char buf[1100] = {};
  LVITEMA item{};
  item.iSubItem = sub;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return buf;
}

// Runs a command now (the wizard copies the record it is sent), so that it does not take the shared posting
// slot that the page's next command uses right after.
void RunNow(CWizardContext& ctx, const char* type, const std::string& p1) {
  // Does nothing without a main window. SendMessageA returns only after the command is handled, so
  // the record can be freed when the unique_ptr goes out of scope.
  if (!ctx.MainWindow()) return;
  std::unique_ptr<COMMAND_RECORD> record(new COMMAND_RECORD());
  COMMAND_TEXT cmd;
  cmd.Set(0, type);
  cmd.Set(1, p1.c_str());
  cmd.ToRecord(record.get());
  SendMessageA(ctx.MainWindow(), WM_RUN_COMMAND, 0, reinterpret_cast<LPARAM>(record.get()));
}

// Returns the lParam that InsertRow stored. Both lists store index+1, so 0 marks a row that did
// not come from the search results.
LPARAM ItemData(HWND list, int row) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return item.lParam;
}

}  // namespace

// ---- search window ----

CSearchWindow::CSearchWindow(CWizardContext& ctx, const std::string& section)
    : ui::Dialog(kTemplate), ctx_(ctx), section_(section) {}

// The window is created on the first call and reused after that. Each call centres it on the
// owner, or on the desktop, and shows it on top. Example: owner left 100 and width 800, window
// width 200: x = 100 + (800-200)/2 = 400.
bool CSearchWindow::Open(HWND owner) {
  if (!hwnd() && !Create(owner)) return false;
  RECT o, r;
  GetWindowRect(owner ? owner : GetDesktopWindow(), &o);
  GetWindowRect(hwnd(), &r);
  SetWindowPos(hwnd(), HWND_TOP, o.left + ((o.right - o.left) - (r.right - r.left)) / 2,
               o.top + ((o.bottom - o.top) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  return true;
}

// Hides instead of destroying, so the next Open reuses the same window.
void CSearchWindow::Close() {
  if (hwnd()) ShowWindow(hwnd(), SW_HIDE);
}

// SEARCH_AVI names a section whose NAME is a path. The environment resolves that path, and it is
// opened in the animation control 1250. The section's POSITION, if present, moves that control.
// The dialog section's own NAME becomes the text of 1251.
BOOL CSearchWindow::OnInitDialog() {
  CProfileReader& config = ctx_.Environment().ConfigReader();
  std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
  std::string avi;
  if (config.GetString(section_.c_str(), "SEARCH_AVI", b.get(), true) && b[0]) {
    // Copied because b is overwritten by the NAME lookup that follows.
    std::string aviSection = b.get();
    if (config.GetString(aviSection.c_str(), "NAME", b.get(), true) && b[0]) {
      char path[MAX_PATH];
      ctx_.Environment().ResolvePath(b.get(), true, path, sizeof path);
      if (path[0]) SendDlgItemMessageA(hwnd(), 1250, ACM_OPENA, 0, reinterpret_cast<LPARAM>(path));
    }
    POINT p;
    if (config.GetPoint(aviSection.c_str(), "POSITION", &p))
      SetWindowPos(Item(1250), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  if (config.GetString(section_.c_str(), "NAME", b.get(), true) && b[0]) SetDlgItemTextA(hwnd(), 1251, b.get());
  return TRUE;
}

// ---- community dialog ----

CSetCommunityNameDlg::CSetCommunityNameDlg(CWizardContext& ctx, const std::string& section, const char* community)
    : ui::Dialog(kTemplate), ctx_(ctx), section_(section), community_(community ? community : "") {}

INT_PTR CSetCommunityNameDlg::Run(HWND owner) { return DoModal(owner); }

// Everything runs inside the try, so a failure only writes a log line and the dialog still opens.
BOOL CSetCommunityNameDlg::OnInitDialog() {
  try {
    CProfileReader& config = ctx_.Environment().ConfigReader();
    std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
    if (config.GetString(section_.c_str(), "CAPTION", b.get(), true) && b[0]) SetWindowTextA(hwnd(), b.get());
    // Each key names an object section, and that section's NAME becomes the label of the matching
    // button. A missing key leaves the template's label.
    for (const auto& key : {std::make_pair("FIXED_BTN_OK", kOk), std::make_pair("FIXED_BTN_CANCEL", kCancel)}) {
      if (!config.GetString(section_.c_str(), key.first, b.get(), true) || !b[0]) continue;
      std::string object = b.get();
      if (config.GetString(object.c_str(), "NAME", b.get(), true) && b[0]) SetDlgItemTextA(hwnd(), key.second, b.get());
    }
    SendDlgItemMessageA(hwnd(), kIcon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)), 0);
    // A limit of 0, or of 259 and above, becomes 259. For example, 32 stays 32, 0 gives 259 and
    // 500 gives 259.
    DWORD limit = ctx_.Environment().Options().communitySize;
    SendDlgItemMessageA(hwnd(), kEdit, EM_LIMITTEXT, limit && limit < 259 ? limit : 259, 0);
    SetDlgItemTextA(hwnd(), kEdit, community_.c_str());
  } catch (...) {
    ctx_.Log().Write("GPF in CSetCommunityNameDlg::SetFixedControl!!!");
  }
  return TRUE;
}

// OK accepts both the template's button and IDOK, so Enter works too. An empty edit stores
// "public". Cancel leaves community_ as it was passed in.
bool CSetCommunityNameDlg::OnCommand(WORD id, WORD code, HWND control) {
  if (code == BN_CLICKED && (id == kOk || id == IDOK)) {
    community_ = WindowText(Item(kEdit));
    if (community_.empty()) community_ = "public";
    EndDialog(IDOK);
    return true;
  }
  if (code == BN_CLICKED && (id == kCancel || id == IDCANCEL)) {
    EndDialog(IDCANCEL);
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

// ---- shared network page work ----

struct CNetworkPageBase::SearchJob {
  // Allocated on the heap for the search thread, which takes ownership and deletes it when it
  // ends.
  CNetPrinterSearch* search;
  HWND page;
  bool setIpList;
};

// defaultPort_ is the environment's port at construction time. Each entry to the port page gives
// it back to all printers.
CNetworkPageBase::CNetworkPageBase(CWizardContext& ctx, UINT templateId, HWND parent, CNetPrinterSearch& search,
                                   CMyPrinter& printers)
    : CMyDialog(ctx, templateId, parent), search_(search), printers_(printers) {
  defaultPort_ = ctx.Environment().PrinterPort();
}

// Waits for the search thread, so the thread never outlives the page or the search object it uses.
CNetworkPageBase::~CNetworkPageBase() { WaitForSearch(); }

// Waits for the thread while still serving messages sent to this thread, so a worker blocked in
// SendMessage can finish. Posted messages stay queued. The loop ends when the handle is signalled,
// and then the handle is closed.
void CNetworkPageBase::WaitForSearch() {
  if (!thread_) return;
  HANDLE h = thread_.get();
  while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    // PM_QS_SENDMESSAGE makes PeekMessage deliver pending sent messages without removing anything
    // from the queue.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  thread_.reset();
}

// In IP-list mode the search succeeds when SearchPrinter returns more than zero. In SNMP mode it
// succeeds when a supported printer was reported or the count exceeds SnmpCount(). The job is
// freed when the function returns.
DWORD WINAPI CNetworkPageBase::SearchMain(void* p) {
  std::unique_ptr<SearchJob> job(static_cast<SearchJob*>(p));
  int n = job->setIpList ? job->search->SearchPrinter() : job->search->SearchSnmpPrinter();
  bool found = job->setIpList ? n > 0 : (job->search->SupportedFound() || n > job->search->SnmpCount());
  PostMessageA(job->page, WM_SEARCH_RESULT, found ? 1 : 0, 0);
  return 0;
}

void CNetworkPageBase::StartSearch(bool setIpList) {
  // A second request during a search is ignored. The earlier thread's handle is waited for and
  // closed before a new one is started.
  if (searching_) return;
  WaitForSearch();
  searching_ = true;
  EnableWindow(hwnd(), FALSE);
  // The worker thread is used only when a search window opens. If thread creation fails, the error
  // is logged, the window is closed and the search runs inline below.
  if (searchWindow_ && searchWindow_->Open(ctx_.MainWindow() ? ctx_.MainWindow() : hwnd())) {
    std::unique_ptr<SearchJob> job(new SearchJob{&search_, hwnd(), setIpList});
    thread_.reset(CreateThread(nullptr, 0, &CNetworkPageBase::SearchMain, job.get(), 0, nullptr));
    if (thread_) {
      // The thread owns the job from here on.
      job.release();
      return;
    }
    ctx_.Log().WriteError(GetLastError(), "Create search thread fail");
    searchWindow_->Close();
  }
  // Without a search window the search runs here.
  int n = setIpList ? search_.SearchPrinter() : search_.SearchSnmpPrinter();
  bool found = setIpList ? n > 0 : (search_.SupportedFound() || n > search_.SnmpCount());
  PostMessageA(hwnd(), WM_SEARCH_RESULT, found ? 1 : 0, 0);
}

INT_PTR CNetworkPageBase::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Undoes what StartSearch set up: closes the search window, clears searching_, enables the page
  // and brings the main window forward. Then it passes the found flag to the page's OnSearchDone.
  if (msg == WM_SEARCH_RESULT) {
    if (searchWindow_) searchWindow_->Close();
    searching_ = false;
    EnableWindow(hwnd(), TRUE);
    if (ctx_.MainWindow()) SetForegroundWindow(ctx_.MainWindow());
    OnSearchDone(wp != 0);
    return TRUE;
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}

// Writes the port to the environment, and the address only when it is non-empty, so an empty
// address keeps the earlier printer IP. Then it marks the port as a network port and sets it on
// all printers with the flag true.
void CNetworkPageBase::TakePort(const std::string& port, const std::string& address) {
  CEnvironment& env = ctx_.Environment();
  env.SetPrinterPort(port.c_str());
  if (!address.empty()) env.SetPrinterIp(address.c_str());
  env.SetNetworkPort(true);
  printers_.SetPortForAll(port.c_str(), true);
}

// ---- port page ----

CTcpIpPortPage::CTcpIpPortPage(CWizardContext& ctx, HWND parent, CNetPrinterSearch& search, CMyPrinter& printers)
    : CNetworkPageBase(ctx, kTemplate, parent, search, printers) {}

CTcpIpPortPage::~CTcpIpPortPage() = default;

// present_[id - kRadioTcpIp] records whether each control's object section made it shown, and
// SetMode relies on it. The UNC description is always hidden on NT6. The Advanced button is hidden
// when no community dialog is configured. Without SEARCH_DLG there is no search window, so
// searches run inline.
void CTcpIpPortPage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  static const struct {
    const char* key;
    UINT id;
  } kControls[] = {
      {"FIXED_RADIO_TCPIP", kRadioTcpIp}, {"FIXED_RADIO_UNC", kRadioUnc}, {"FIXED_RADIO_ADDPORT", kRadioAddPort},
      {"FIXED_STATIC_SELECTPORT", kStaticSelectPort}, {"FIXED_STATIC_SELECTPORT_DESC", kStaticSelectPortDesc},
      {"FIXED_CTL_LIST", kList}, {"FIXED_BTN_SETIP", kBtnSetIp}, {"FIXED_UPDATE", kUpdate},
      {"FIXED_STATIC_UNC", kStaticUnc}, {"FIXED_STATIC_UNC_DESC", kStaticUncDesc},
      {"FIXED_EDIT_UNCNAME", kEditUncName}, {"FIXED_BTN_UNCBROWSE", kBtnUncBrowse},
      {"FIXED_STATIC_INSERT_IP", kStaticInsertIp}, {"FIXED_STATIC_INSERT_IP_DESC", kStaticInsertIpDesc},
      {"FIXED_EDIT_IP", kEditIp}, {"FIXED_STATIC_IP", kStaticIp}, {"FIXED_EDIT_PORTNAME", kEditPortName},
      {"FIXED_STATIC_PORTNAME", kStaticPortName}, {"FIXED_EDIT_IP_NAME", kEditIpName},
      {"FIXED_STATIC_IP_NAME", kStaticIpName}, {"FIXED_BUTTON_ADVENCED", kAdvanced},
  };
  bool vista = VistaOrLater();
  for (const auto& c : kControls) {
    bool shown = ApplyObjectSection(c.key, Item(c.id), c.id == kList ? kListViewControl : kPlainControl);
    if (c.id == kStaticUncDesc && vista) shown = false;
    present_[c.id - kRadioTcpIp] = shown;
  }
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  std::string value;
  std::string listSection;
  skin_.GetString("FIXED_CTL_LIST", &listSection);
  AddColumns(Item(kList), Config(), listSection, 2);
  searchDlg_ = skin_.GetString("SEARCH_DLG", &value) ? value : "";
  // Falls back to "FILE:" when the key is missing or empty, so the placeholder row always shows a
  // port.
  notFoundPort_ = skin_.GetString("FIXED_NOT_FOUND_PORT_MSG", &value) && !value.empty() ? value : "FILE:";
  communityDlg_ = skin_.GetString("FIXED_SNMP_COMMUNITY_DLG", &value) ? value : "";
  if (communityDlg_.empty()) present_[kAdvanced - kRadioTcpIp] = false;
  if (!searchDlg_.empty()) searchWindow_.reset(new CSearchWindow(ctx_, searchDlg_));
  SendMessageA(Item(kEditIpName), EM_LIMITTEXT, net_rules::kMaxTypedName, 0);
}

// Restores a clean state on each entry. It clears the network flags and the environment's port and
// IP, gives all printers the default port with the flag false, and empties the edits while
// settingText_ is set so their EN_CHANGE handlers stay quiet. It then returns to list mode and
// refills the list from the existing results without a new search.
void CTcpIpPortPage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  search_.LoadNetworkConfig();
  search_.LoadNetMessages();
  CEnvironment& env = ctx_.Environment();
  printers_.ClearNetworkFlags();
  env.SetPrinterPort("");
  env.SetPrinterIp("");
  printers_.SetPortForAll(defaultPort_.c_str(), false);
  completed_ = false;
  communityChanged_ = false;
  portEdited_ = false;
  settingText_ = true;
  for (UINT id : {kEditUncName, kEditPortName, kEditIpName}) SetDlgItemTextA(hwnd(), id, "");
  SendMessageA(Item(kEditIp), IPM_CLEARADDRESS, 0, 0);
  settingText_ = false;
  uncPath_.clear();
  address_.clear();
  portName_.clear();
  SetMode(kModeList);
  FillList();
}

void CTcpIpPortPage::OnLeavePage() {
  // Leaving without a completed Next: the community is the default again.
  if (!completed_) search_.SetCommunity("public");
}

// mode doubles as the radio's offset from kRadioTcpIp. Each mode shows its own group of controls
// and hides the other two groups. A control is shown only if present_ allows it. Next is then
// re-evaluated for the new mode.
void CTcpIpPortPage::SetMode(int mode) {
  mode_ = mode;
  CheckRadioButton(hwnd(), kRadioTcpIp, kRadioAddPort, kRadioTcpIp + static_cast<UINT>(mode));
  static const UINT kList0[] = {kStaticSelectPort, kStaticSelectPortDesc, kList, kBtnSetIp, kUpdate, kAdvanced};
  static const UINT kUnc[] = {kStaticUnc, kStaticUncDesc, kEditUncName, kBtnUncBrowse};
  static const UINT kNew[] = {kStaticInsertIp, kStaticInsertIpDesc, kEditIp, kStaticIp, kEditPortName,
                              kStaticPortName, kEditIpName, kStaticIpName};
  auto show = [&](const UINT* ids, size_t n, bool on) {
    for (size_t i = 0; i < n; ++i)
      ShowWindow(Item(ids[i]), on && present_[ids[i] - kRadioTcpIp] ? SW_SHOW : SW_HIDE);
  };
  show(kList0, sizeof kList0 / sizeof kList0[0], mode == kModeList);
  show(kUnc, sizeof kUnc / sizeof kUnc[0], mode == kModeUnc);
  show(kNew, sizeof kNew / sizeof kNew[0], mode == kModeNewPort);
  UpdateNext();
}

// In list mode any choice except none enables Next, including kChoiceNothing, which then runs the
// list's command. UNC mode needs a path. New-port mode needs either a complete IP or a typed name.
void CTcpIpPortPage::UpdateNext() {
  bool enable = false;
  if (mode_ == kModeList) {
    enable = choice_ != kChoiceNone;
  } else if (mode_ == kModeUnc) {
    enable = !Text(kEditUncName).empty();
  } else {
    int f[4];
    IpFields(Item(kEditIp), f);
    enable = net_rules::IpFieldsComplete(f) || !Text(kEditIpName).empty();
  }
  EnableWindow(Item(IDC_BUTTON_NEXT), enable);
}

// Lists only supported results. A network printer shows its host name (or name) with its IPv4
// address, or its IPv6 address on NT6, and is left out if it has neither. A local printer shows
// its name and address. The selection and choice are reset because the rows changed.
void CTcpIpPortPage::FillList() {
  HWND list = Item(kList);
  if (!list) return;
  ListView_DeleteAllItems(list);
  bool vista = VistaOrLater();
  bool localListed = false;
  const auto& found = search_.Found();
  int row = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    const NET_PRINTER& r = found[i];
    if (!r.supported) continue;
    // Stored as index+1, so 0 stays free for the placeholder row.
    LPARAM data = static_cast<LPARAM>(i + 1);
    if (r.network) {
      const char* name = r.hostName[0] ? r.hostName : r.name;
      if (r.address[0]) {
        InsertRow(list, row++, name, r.address, nullptr, data);
      } else if (vista && r.ipv6[0]) {
        InsertRow(list, row++, name, r.ipv6, nullptr, data);
      }
    } else {
      InsertRow(list, row++, r.name, r.address, nullptr, data);
      localListed = true;
    }
  }
  // When no local printer was listed, a placeholder row with data 0 goes at the top, holding the
  // local printer name and notFoundPort_.
  if (!localListed) InsertRow(list, 0, search_.LocalPrinterName(), notFoundPort_.c_str(), nullptr, 0);
  row_ = -1;
  choice_ = kChoiceNone;
  UpdateNext();
}

int CTcpIpPortPage::RowCount() const { return Item(kList) ? ListView_GetItemCount(Item(kList)) : 0; }

std::string CTcpIpPortPage::RowText(int row) const {
  return ItemText(Item(kList), row, 0) + "|" + ItemText(Item(kList), row, 1);
}

// Row data above 0 means a found printer. Data 0 is the placeholder: it is port-only when its
// second column has text, else kChoiceNothing. No selection gives kChoiceNone.
void CTcpIpPortPage::OnSelectionChanged() {
  HWND list = Item(kList);
  row_ = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row_ < 0) {
    choice_ = kChoiceNone;
  } else if (ItemData(list, row_) > 0) {
    choice_ = kChoicePrinter;
  } else {
    choice_ = ItemText(list, row_, 1).empty() ? kChoiceNothing : kChoicePortOnly;
  }
  UpdateNext();
}

// Sets settingText_ around the write, so the EN_CHANGE this causes is not taken as typing.
void CTcpIpPortPage::SetText(UINT id, const std::string& text) {
  settingText_ = true;
  SetDlgItemTextA(hwnd(), id, text.c_str());
  settingText_ = false;
}

std::string CTcpIpPortPage::Text(UINT id) const { return WindowText(Item(id)); }

// The port name follows the address as "IP_" plus the address text, but only while the port is
// empty or still a generated name. A port the user typed is kept.
void CTcpIpPortPage::OnIpChanged() {
  int f[4];
  IpFields(Item(kEditIp), f);
  address_ = net_rules::IpFieldsText(f);
  std::string port = Text(kEditPortName);
  if (port.empty() || net_rules::IsGeneratedPortName(port.c_str())) SetText(kEditPortName, "IP_" + address_);
  UpdateNext();
}

// Filtered text is written back with the caret at the end, so rejected characters disappear while
// typing. Until the port name is edited by hand, it becomes a unique form of the name checked
// through PortExists. An empty name clears the port.
void CTcpIpPortPage::OnIpNameChanged() {
  std::string typed = Text(kEditIpName);
  std::string kept = net_rules::FilterTypedName(typed.c_str(), VistaOrLater());
  if (kept != typed) {
    SetText(kEditIpName, kept);
    SendMessageA(Item(kEditIpName), EM_SETSEL, kept.size(), kept.size());
  }
  if (!portEdited_) {
    std::string port = kept.empty() ? kept
                                    : net_rules::UniquePortName(
                                          kept, [](void*, const char* name) { return PortExists(name); }, nullptr);
    SetText(kEditPortName, port);
  }
  UpdateNext();
}

// Only OK changes anything. The new community is stored and, in list mode, an SNMP search reruns
// with it.
void CTcpIpPortPage::Advanced() {
  CSetCommunityNameDlg dlg(ctx_, communityDlg_, search_.Community());
  if (dlg.Run(ctx_.MainWindow() ? ctx_.MainWindow() : hwnd()) != IDOK) return;
  search_.SetCommunity(dlg.Community().c_str());
  communityChanged_ = true;
  if (mode_ == kModeList) StartSearch(false);
}

// Each failed path returns before TakePort, so completed_ stays false. A found network printer
// gets a TCP/IP port named after its host name, IPv4 or IPv6 address, in that order. A local
// printer uses its own address as the port. UNC mode connects to the typed path.
void CTcpIpPortPage::OnNext() {
  if (!NextArmed()) return;
  std::string port, address;
  bool ok = false;
  if (mode_ == kModeList) {
    if (choice_ == kChoiceNone) return;
    if (choice_ == kChoiceNothing) {
      RunKeyCommand("FIXED_CTL_LIST");  // the page's own command; stay
      return;
    }
    if (choice_ == kChoicePortOnly) {
      port = ItemText(Item(kList), row_, 1);
      ok = true;
    } else {
      // Turns the stored data back into an index and checks it against the current results before
      // use.
      size_t index = static_cast<size_t>(ItemData(Item(kList), row_) - 1);
      if (index >= search_.Found().size()) return;
      const NET_PRINTER r = search_.Found()[index];
      if (r.network) {
        std::string name = r.hostName[0] ? r.hostName : r.address[0] ? r.address : r.ipv6;
        port = name;
        ok = search_.CreateTcpIpPort(name.c_str(), name.c_str(), r.mac);
        if (ok) address = name;
      } else {
        port = r.address;
        // A local printer's address is its port, and saved ports are deleted first.
        search_.DeleteSavedPorts();
        ok = true;
      }
    }
  } else if (mode_ == kModeUnc) {
    uncPath_ = Text(kEditUncName);
    port = uncPath_;
    ok = search_.ConnectUNC(uncPath_.c_str());
  } else {
    int f[4];
    IpFields(Item(kEditIp), f);
    // Complete IP fields win over the typed name. A blank port name is derived from the address by
    // TcpIpPortName.
    address = net_rules::IpFieldsComplete(f) ? net_rules::IpFieldsText(f) : Text(kEditIpName);
    port = Text(kEditPortName);
    if (port.empty()) port = net_rules::TcpIpPortName(address.c_str());
    ok = search_.SetTcpIpPort(address.c_str(), port.c_str(), false);
    if (!ok) address.clear();
  }
  if (!ok) return;  // the reason was shown
  portName_ = port;
  address_ = address;
  TakePort(port, address);
  completed_ = true;
  ctx_.Log().Write("Port page: port (%s), address (%s)", port.c_str(), address.c_str());
  RunNextCommand(true);
}

bool CTcpIpPortPage::OnCommand(WORD id, WORD code, HWND control) {
  // While a search runs, all commands are swallowed. Edit notifications also check settingText_,
  // so only real typing triggers the handlers.
  if (Searching()) return true;
  switch (id) {
    case kRadioTcpIp:
    case kRadioUnc:
    case kRadioAddPort:
      if (code == BN_CLICKED) SetMode(static_cast<int>(id - kRadioTcpIp));
      return true;
    case kUpdate:
      if (code == BN_CLICKED) StartSearch(false);
      return true;
    case kBtnSetIp:
      if (code == BN_CLICKED) RunKeyCommand("FIXED_BTN_SETIP");
      return true;
    case kAdvanced:
      if (code == BN_CLICKED) Advanced();
      return true;
    case kEditIp:
      if (code == EN_CHANGE && !settingText_) OnIpChanged();
      return true;
    case kEditIpName:
      if (code == EN_CHANGE && !settingText_) OnIpNameChanged();
      return true;
    case kEditPortName:
      // Once the port name is edited by hand, name changes stop overwriting it.
      if (code == EN_CHANGE && !settingText_) portEdited_ = true;
      return true;
    case kEditUncName:
      if (code == EN_CHANGE) UpdateNext();
      return true;
    case IDC_BUTTON_NEXT:
      if (code == BN_CLICKED) OnNext();
      return true;
    default:
      return CMyDialog::OnCommand(id, code, control);
  }
}

INT_PTR CTcpIpPortPage::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lp);
    // List selection changes go to OnSelectionChanged. Everything else, including
    // WM_SEARCH_RESULT, goes to the base.
    if (h && h->idFrom == kList && h->code == LVN_ITEMCHANGED) {
      OnSelectionChanged();
      return TRUE;
    }
  }
  return CNetworkPageBase::DialogProc(msg, wp, lp);
}

// Ignores the found flag and always rebuilds the list from the current results.
void CTcpIpPortPage::OnSearchDone(bool) { FillList(); }

// ---- IP-setting page ----

CSetIpPage::CSetIpPage(CWizardContext& ctx, HWND parent, CNetPrinterSearch& search, CMyPrinter& printers)
    : CNetworkPageBase(ctx, kTemplate, parent, search, printers) {}

// Unlike the port page, presence is not tracked here. The list gets three columns: name, MAC and
// address.
void CSetIpPage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  static const struct {
    const char* key;
    UINT id;
  } kControls[] = {{"FIXED_CTL_LIST", kList},       {"FIXED_UPDATE", kUpdate},     {"FIXED_EDIT_MACADDR", kEditMac},
                   {"FIXED_IPADDRESS", kIpAddress}, {"FIXED_SUBNET", kSubnet},     {"FIXED_GATEWAY", kGateway},
                   {"FIXED_BTN_SETIP", kBtnSetIp},  {"FIXED_BTN_EWS", kBtnEws},   {"FIXED_NEXT", IDC_BUTTON_NEXT}};
  for (const auto& c : kControls)
    ApplyObjectSection(c.key, Item(c.id), c.id == kList ? kListViewControl : kPlainControl);
  std::string listSection, value;
  skin_.GetString("FIXED_CTL_LIST", &listSection);
  AddColumns(Item(kList), Config(), listSection, 3);
  searchDlg_ = skin_.GetString("SEARCH_DLG", &value) ? value : "";
  if (!searchDlg_.empty()) searchWindow_.reset(new CSearchWindow(ctx_, searchDlg_));
}

void CSetIpPage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  search_.LoadNetworkConfig();
  search_.LoadNetMessages();
  // callEws_ is set when the parameter contains "CALL_EWS". In that case a successful Next also
  // opens the printer's web page.
  callEws_ = parameter && strstr(parameter, "CALL_EWS") != nullptr;
  address_.clear();
  portName_.clear();
  // The current fields become the baseline, and a later difference from it triggers SetIp.
  baseline_ = Read();
  // Fills the list from the previous IP-list results without a new search.
  OnSearchDone(!search_.SetIpList().empty());
}

// Any IP control with a blank field gives an empty string for that field.
CSetIpPage::Fields CSetIpPage::Read() const {
  Fields f;
  f.mac = WindowText(Item(kEditMac));
  f.ip = IpText(Item(kIpAddress));
  f.mask = IpText(Item(kSubnet));
  f.gateway = IpText(Item(kGateway));
  return f;
}

void CSetIpPage::Write(const Fields& f) {
  SetDlgItemTextA(hwnd(), kEditMac, f.mac.c_str());
  SetIpText(Item(kIpAddress), f.ip.c_str());
  SetIpText(Item(kSubnet), f.mask.c_str());
  SetIpText(Item(kGateway), f.gateway.c_str());
}

// Shows each record's name, MAC and address, storing index+1 as the row data.
void CSetIpPage::OnSearchDone(bool) {
  HWND list = Item(kList);
  if (!list) return;
  ListView_DeleteAllItems(list);
  const auto& records = search_.SetIpList();
  for (size_t i = 0; i < records.size(); ++i)
    InsertRow(list, static_cast<int>(i), records[i].name, records[i].mac, records[i].address, static_cast<LPARAM>(i + 1));
}

// All four fields are required, otherwise the fail message is shown. The person confirms the IP,
// mask and gateway first. On success it records the address, the TcpIpPortName port and a new
// baseline. On failure the controls go back to the baseline values.
bool CSetIpPage::SetIp() {
  Fields f = Read();
  std::string fail = search_.NetMessage("FIXED_SETIP_FAIL_MSG");
  auto box = [&](const std::string& text, UINT type) {
    return MessageBoxA(ctx_.MainWindow(), text.c_str(), ctx_.Environment().ProgramName(), type);
  };
  if (f.mac.empty() || f.ip.empty() || f.mask.empty() || f.gateway.empty()) {
    box(fail, MB_ICONWARNING | MB_OK);
    return false;
  }
  std::string confirm = net_rules::FillMessage(search_.NetMessage("FIXED_SETIP_CONFIRM_MSG"), {f.ip, f.mask, f.gateway});
  if (box(confirm, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  if (search_.SetPrinterIP(f.mac.c_str(), f.ip.c_str(), f.mask.c_str(), f.gateway.c_str())) {
    box(search_.NetMessage("FIXED_SETIP_SUCCESS_MSG"), MB_ICONINFORMATION | MB_OK);
    address_ = f.ip;
    portName_ = net_rules::TcpIpPortName(f.ip.c_str());
    baseline_ = f;
    return true;
  }
  box(fail, MB_ICONWARNING | MB_OK);
  Write(baseline_);
  return false;
}

void CSetIpPage::Ews() {
  Fields f = Read();
  if (f != baseline_ && !SetIp()) return;
  int result = search_.CheckIP(f.ip.c_str(), true, false);
  if (result == 1 || result == 2 || result == 4096) return;
  RunNow(ctx_, "CT_OPEN_URL", "http://" + f.ip);
}

// An address saved by a successful SetIp wins over the field text. With no address nothing
// happens. The port name comes from TcpIpPortName. Only after SetTcpIpPort succeeds is the port
// taken and the wizard moved on.
void CSetIpPage::OnNext() {
  if (!NextArmed()) return;
  Fields f = Read();
  if (f != baseline_ && !SetIp()) return;
  std::string ip = address_.empty() ? f.ip : address_;
  if (ip.empty()) return;
  std::string port = net_rules::TcpIpPortName(ip.c_str());
  if (!search_.SetTcpIpPort(ip.c_str(), port.c_str(), false)) return;
  TakePort(port, ip);
  if (callEws_) RunNow(ctx_, "CT_OPEN_URL", "http://" + ip);
  RunNextCommand(true);
}

bool CSetIpPage::OnCommand(WORD id, WORD code, HWND control) {
  if (Searching()) return true;
  if (code == BN_CLICKED) {
    switch (id) {
      case kUpdate:
        StartSearch(true);
        return true;
      case kBtnSetIp:
        SetIp();
        return true;
      case kBtnEws:
        Ews();
        return true;
      case IDC_BUTTON_NEXT:
        OnNext();
        return true;
      default:
        break;
    }
  }
  return CMyDialog::OnCommand(id, code, control);
}

INT_PTR CSetIpPage::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lp);
    if (h && h->idFrom == kList && h->code == LVN_ITEMCHANGED) {
      HWND list = Item(kList);
      int row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      // With no selection, or a row with data 0, the index wraps to a huge value and fails the
      // bounds check below.
      size_t index = row >= 0 ? static_cast<size_t>(ItemData(list, row) - 1) : static_cast<size_t>(-1);
      if (index < search_.SetIpList().size()) {
        const NET_PRINTER& r = search_.SetIpList()[index];
        // The mask and gateway are read from deviceId starting at the two net_rules offsets. The
        // baseline is updated as well, so selecting a row alone does not count as an edit.
        Fields f{r.mac, r.address, r.deviceId + net_rules::kMaskOffset, r.deviceId + net_rules::kGatewayOffset};
        Write(f);
        baseline_ = f;
      }
      return TRUE;
    }
  }
  return CNetworkPageBase::DialogProc(msg, wp, lp);
}

// ---- choice page ----

void CSelectNetPage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  std::unique_ptr<char[]> b(new char[CProfileReader::kValueSize]());
  for (int i = 0; i < 5; ++i) {
    char key[32];
    bounded::Format(key, sizeof key, "FIXED_RADIO_%d", i);
    next_[i].clear();
    UINT id = kRadio0 + static_cast<UINT>(i);
    if (!ApplyObjectSection(key, Item(id), kPlainControl)) continue;
    std::string section;
    skin_.GetString(key, &section);
    if (Config().GetString(section.c_str(), "NAME", b.get(), true)) SetDlgItemTextA(hwnd(), id, b.get());
    if (Config().GetString(section.c_str(), "NEXT_DLG", b.get(), true)) next_[i] = b.get();
  }
}

// Radio 0 is checked unless FIXED_RADIO_INIT gives another.
void CSelectNetPage::OnEnterPage(const char* parameter) {
  CMyDialog::OnEnterPage(parameter);
  std::string init;
  int chosen = 0;
  // "2" or the radio's key "FIXED_RADIO_2": its last digit.
  if (skin_.GetString("FIXED_RADIO_INIT", &init) && !init.empty()) {
    // Takes the last digit: "FIXED_RADIO_3" gives 3 and "12" gives 2. No digit, or a digit above
    // 4, falls back to 0.
    size_t digit = init.find_last_of("0123456789");
    chosen = digit == std::string::npos ? 0 : init[digit] - '0';
    if (chosen > 4) chosen = 0;
  }
  CheckRadioButton(hwnd(), kRadio0, kRadio0 + 4, kRadio0 + static_cast<UINT>(chosen));
}

// Returns the first checked radio, or -1 when none is checked.
int CSelectNetPage::Chosen() const {
  for (int i = 0; i < 5; ++i)
    if (IsDlgButtonChecked(hwnd(), kRadio0 + static_cast<UINT>(i)) == BST_CHECKED) return i;
  return -1;
}

bool CSelectNetPage::OnCommand(WORD id, WORD code, HWND control) {
  // A radio with a NEXT_DLG posts CT_OPEN_DLG for that section. Otherwise the page's own next
  // command runs.
  if (id == IDC_BUTTON_NEXT && code == BN_CLICKED) {
    if (!NextArmed()) return true;
    int chosen = Chosen();
    if (chosen >= 0 && !next_[chosen].empty()) {
      COMMAND_TEXT cmd;
      cmd.Set(0, "CT_OPEN_DLG");
      cmd.Set(1, next_[chosen].c_str());
      ctx_.PostCommand(cmd);
    } else {
      RunNextCommand(true);
    }
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}
