/*
 * Implements the wizard's last pages and the helpers they share. CColouredPage keeps one brush per
 * control id and answers the static and button colour messages with it. CLicensePage streams a
 * licence file into a rich edit and disables Next while decline is chosen. CFinishPage reads its
 * boxes when End is clicked, opens the registration address, prints a test page, runs the wizard's
 * end command and posts CT_APP_TERMINATE. CTestPagePage prints a test page on Next when its box or
 * yes is checked. Commands go through RunCommandNow, which uses the wizard window's PostCommand
 * when it can.
 */
#include "pages/final_pages.h"

#include <richedit.h>
#include <winspool.h>

#include <cstring>
#include <memory>

#include "base/fault_guard.h"
#include "base/scoped_handle.h"
#include "commands/command_record.h"
#include "core/text.h"
#include "env/environment.h"
#include "log/log.h"
#include "printer/my_printer.h"
#include "profile/profile.h"
#include "wizard/wizard.h"

namespace {

// Used by RunTestPrint when the caller passes no device message.
const char kDefaultConnectMessage[] = "Connect the printer to the computer, turn it on and click OK.";

// Reads the licence file into the rich edit, bounded.
struct LicenseStream {
  HANDLE file;
  // The bytes the stream may still deliver; it starts at the shown size, so a longer file is cut
  // there.
  DWORD left;
};

// Rich edit stream callback: hands over at most the smaller of wanted and left. A negative request
// reads nothing, a ReadFile failure returns nonzero to stop the stream, and 0 bytes with result 0
// ends it. With left 10 and wanted 4096, 10 bytes are read and left becomes 0.
DWORD CALLBACK ReadLicense(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
  LicenseStream* s = reinterpret_cast<LicenseStream*>(cookie);
  *got = 0;
  DWORD n = wanted < 0 ? 0 : static_cast<DWORD>(wanted);
  if (n > s->left) n = s->left;
  DWORD read = 0;
  if (n && !ReadFile(s->file, buffer, n, &read, nullptr)) return 1;
  s->left -= read;
  *got = static_cast<LONG>(read);
  return 0;
}

std::string SectionOf(CDlgSkin& skin, const char* key) {
  std::string section;
  // A failed lookup is cleared, so callers only test empty().
  if (!skin.GetString(key, &section)) section.clear();
  return section;
}

}  // namespace

// ---- shared ----

int TestPageKindOf(const std::string& value) {
  // Quotes, spaces and tabs are trimmed and case is ignored, so "\"wmf\"" gives WMF; any other
  // value gives the standard page.
  std::string v = text::Upper(text::Trimmed(value, " \"\t"));
  if (v == "WMF") return kTestPageWmf;
  if (v == "PRN") return kTestPagePrn;
  return kTestPageStandard;
}

int RunCommandNow(CWizardContext& ctx, const char* type, const char* p1, const char* p2, const char* p3,
                  const char* p4) {
  // When the main window is the wizard, its PostCommand result is returned; otherwise the record
  // is built here and posted through the context, which gives 1 or 0.
  if (CWizard* w = dynamic_cast<CWizard*>(ui::Window::FromHandle(ctx.MainWindow())))
    return w->PostCommand(type, p1, p2, p3, p4);
  std::unique_ptr<COMMAND_RECORD> r(new COMMAND_RECORD);
  SetCommand(r.get(), type, p1, p2, p3, p4);
  return ctx.PostCommand(*r) ? 1 : 0;
}

bool RunTestPrint(CMyDialog& page, int kind, bool waitForDevice, const std::string& deviceMessage,
                  const TestPrintHost& host) {
  CWizardContext& ctx = page.Context();
  CEnvironment& env = ctx.Environment();
  std::string printer;
  // With a printer host, the first name of the installed list is tried before the host's default;
  // without one, the system default is asked. The name may stay empty and is still passed on.
  if (host.printers) {
    std::unique_ptr<char[]> list(new char[CMyPrinter::kListSize]());
    if (host.printers->MyGetInstalledPrinter(list.get()) > 0) printer = list.get();
    if (printer.empty()) {
      char name[MAX_PATH] = {};
      if (host.printers->MyGetDefaultPrinter(name, sizeof name)) printer = name;
    }
  } else {
    char name[MAX_PATH] = {};
    DWORD size = sizeof name;
    if (GetDefaultPrinterA(name, &size)) printer = name;
  }
  std::string text, url, bitmap, file;
  CDlgSkin& skin = page.GetSkin();
  // The standard page reads its text, address and bitmap; PRN and WMF pages read only
  // TESTPAGE_FILE.
  if (kind == kTestPageStandard) {
    skin.GetString("TESTPAGE_STRING", &text);
    skin.GetString("TESTPAGE_URL", &url);
    url = text::Trimmed(url, " \t\"");  // written quoted, as ONLINE_REG_URL is
    skin.GetString("TESTPAGE_BITMAP", &bitmap);
  } else {
    skin.GetString("TESTPAGE_FILE", &file);
  }
  if (waitForDevice) {
    const std::string message = deviceMessage.empty() ? kDefaultConnectMessage : deviceMessage;
    // Without a deviceConnected check the device counts as connected. With one, the box repeats
    // until the check reports true or the user gives any answer but OK.
    while (!(host.deviceConnected ? host.deviceConnected() : true)) {
      CMyMessageBox box(ctx, ctx.MainWindow());
      box.Setup(message.c_str(), env.ProgramName(), MB_OKCANCEL | MB_ICONEXCLAMATION);
      if (box.Show() != 1) {
        env.Log().Write("Test page: the printer is not connected; the user cancelled");
        return false;
      }
    }
    // The diagnosis command is posted only on the path that waited for the device.
    RunCommandNow(ctx, "CT_DIAGNOSIS");
  }
  env.Log().Write("Test page (%d) on [%s]", kind, printer.c_str());
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // The wait cursor covers only the posting of the print command; completion is not awaited.
  if (kind == kTestPagePrn)
    RunCommandNow(ctx, "CT_PRINT_PRN_TEST_PAGE", printer.c_str(), file.c_str());
  else if (kind == kTestPageWmf)
    RunCommandNow(ctx, "CT_PRINT_META_TEST_PAGE", printer.c_str(), file.c_str());
  else
    RunCommandNow(ctx, "CT_PRINT_TEST_PAGE", printer.c_str(), text.c_str(), url.c_str(), bitmap.c_str());
  SetCursor(old);
  return true;
}

// ---- CColouredPage ----

void CColouredPage::SetControlColour(UINT id, COLORREF colour) {
  // operator[] adds the entry on first use, and reset replaces any older brush of that id; the
  // control is then invalidated so that it repaints in the new colour.
  Paint& p = colours_[id];
  p.colour = colour;
  p.brush.reset(CreateSolidBrush(colour));
  if (HWND c = Item(static_cast<int>(id))) InvalidateRect(c, nullptr, TRUE);
}

bool CColouredPage::ControlColour(UINT id, COLORREF* colour) const {
  auto it = colours_.find(id);
  if (it == colours_.end()) return false;
  if (colour) *colour = it->second.colour;
  return true;
}

INT_PTR CColouredPage::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
    // Only controls with a stored brush are handled: the text background is made transparent and
    // the brush returned. Every other control goes to the base class.
    UINT id = static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
    auto it = colours_.find(id);
    if (it != colours_.end() && it->second.brush) {
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(it->second.brush.get());
    }
  }
  return CMyDialog::DialogProc(msg, wp, lp);
}

// ---- CLicensePage ----

void CLicensePage::LoadLicense(const std::string& name) {
  CLog& log = ctx_.Environment().Log();
  // rtf_ is cleared first, so any early return leaves the page in plain-text mode.
  rtf_ = false;
  HWND edit = Item(kText);
  if (name.empty()) {
    log.Write("License File name is empty !!");
    return;
  }
  base::ScopedFile file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    log.Write("Couldn't open the License File : [%s]", name.c_str());
    return;
  }
  log.Write("License File : [%s]", name.c_str());
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart == 0) {
    log.Write("License File is empty: nothing is shown");
    return;
  }
  // RTF is assumed only when the first five bytes are "{\rtf" and the very last byte is "}".
  // "{\rtf1 hi}" streams as RTF, while the same text followed by a newline streams as plain text.
  char head[5] = {}, last = 0;
  DWORD n = 0;
  ReadFile(file.get(), head, sizeof head, &n, nullptr);
  bool startsRtf = n == sizeof head && memcmp(head, "{\\rtf", 5) == 0;
  LARGE_INTEGER back;
  back.QuadPart = -1;
  SetFilePointerEx(file.get(), back, nullptr, FILE_END);
  ReadFile(file.get(), &last, 1, &n, nullptr);
  rtf_ = startsRtf && n == 1 && last == '}';
  log.Write(rtf_ ? "License File Format is RTF !!" : "License File Format is not RTF !!");
  // A file larger than kMaxLicenseBytes is cut to its first kMaxLicenseBytes bytes, and the log
  // gives both sizes in KB.
  DWORD shown = size.QuadPart > kMaxLicenseBytes ? kMaxLicenseBytes : static_cast<DWORD>(size.QuadPart);
  if (size.QuadPart > kMaxLicenseBytes)
    log.Write("License File is %lu KB: only its first %lu KB are shown",
              static_cast<unsigned long>(size.QuadPart / 1024), static_cast<unsigned long>(kMaxLicenseBytes / 1024));
  LARGE_INTEGER zero = {};
  // The format check left the pointer at the end, so it is rewound before streaming.
  SetFilePointerEx(file.get(), zero, nullptr, FILE_BEGIN);
  LicenseStream stream{file.get(), shown};
  EDITSTREAM es = {};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&stream);
  es.pfnCallback = &ReadLicense;
  // The limit is one more than the most that can be streamed, so the control's own text limit does
  // not cut the licence.
  SendMessageA(edit, EM_EXLIMITTEXT, 0, kMaxLicenseBytes + 1);
  bool ok = base::GuardedRun([&] {
    SendMessageA(edit, EM_STREAMIN, rtf_ ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&es));
  });
  // A failure reported by GuardedRun during the stream is only logged, and the edit keeps whatever
  // arrived.
  if (!ok) log.Write("LicenseDlg : GPF Error!!!");
}

void CLicensePage::InitFixedControls() {
  // The whole initialisation runs under GuardedRun; a failure is logged and the remaining steps
  // are skipped.
  bool ok = base::GuardedRun([&] {
    CMyDialog::InitFixedControls();
    ApplyObjectSection("FIXED_RICHEDIT_LICENSE", Item(kText), kPlainControl);
    std::string section = SectionOf(skin_, "FIXED_RICHEDIT_LICENSE");
    SetDlgItemTextA(hwnd(), kText, "");
    if (!section.empty()) {
      std::string file;
      Config().GetText(section.c_str(), "TEXT_FILE", &file, true);
      char resolved[MAX_PATH] = {};
      // The resolved path replaces TEXT_FILE only when ResolvePath wrote something; otherwise the
      // name is loaded as written.
      if (!file.empty()) {
        ctx_.Environment().ResolvePath(file.c_str(), false, resolved, sizeof resolved);
        if (resolved[0]) file = resolved;
      }
      LoadLicense(file);
    }
    ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
    bool has0 = ApplyObjectSection("FIXED_RADIO_0", Item(kAccept), kPlainControl);
    bool has1 = ApplyObjectSection("FIXED_RADIO_1", Item(kDecline), kPlainControl);
    COLORREF c;
    if (GetObjectBackColor("FIXED_RADIO_0", &c)) SetControlColour(kAccept, c);
    if (GetObjectBackColor("FIXED_RADIO_1", &c)) SetControlColour(kDecline, c);
    // FIXED_RADIO_INIT 0 selects accept; any other value, or no value, selects decline.
    DWORD init = 1;
    if (!Config().GetDword(SectionName(), "FIXED_RADIO_INIT", &init)) init = 1;
    int selected = init == 0 ? 0 : 1;
    CheckRadioButton(hwnd(), kAccept, kDecline, selected == 0 ? kAccept : kDecline);
    // Next starts disabled only when both radio sections apply and decline is selected.
    EnableWindow(Item(IDC_BUTTON_NEXT), !(has0 && has1 && selected == 1));
  });
  if (!ok) ctx_.Environment().Log().Write("GPF Error!!!");
}

// Returns 0 for accept, 1 for decline and -1 when neither is checked.
int CLicensePage::Selected() const {
  if (IsDlgButtonChecked(hwnd(), kAccept) == BST_CHECKED) return 0;
  if (IsDlgButtonChecked(hwnd(), kDecline) == BST_CHECKED) return 1;
  return -1;
}

bool CLicensePage::OnCommand(WORD id, WORD code, HWND control) {
  if (code == BN_CLICKED) {
    if (id == kAccept) {
      EnableWindow(Item(IDC_BUTTON_NEXT), TRUE);
      return true;
    }
    if (id == kDecline) {
      EnableWindow(Item(IDC_BUTTON_NEXT), FALSE);
      return true;
    }
    if (id == IDC_BUTTON_NEXT) {
      // A Next that arrives while the page is hidden or the button is disabled does nothing.
      if (IsWindowVisible(hwnd()) && IsWindowEnabled(Item(IDC_BUTTON_NEXT))) RunNextCommand(true);
      return true;
    }
  }
  return CMyDialog::OnCommand(id, code, control);
}

// ---- CFinishPage ----

void CFinishPage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  std::unique_ptr<COMMAND_RECORD> end(new COMMAND_RECORD);
  GetCommand("FIXED_END", end.get());
  // The FIXED_END command is kept in end_ as read at initialisation.
  end_.FromRecord(*end);
  ApplyObjectSection("FIXED_END", Item(kEnd), kPlainControl);
  ApplyObjectSection("FIXED_CHECKBOX", Item(kOnline), kPlainControl);
  ApplyObjectSection("FIXED_CHECKBOX_TESTPRINT", Item(kTestPrint), kPlainControl);
  ApplyObjectSection("FIXED_CHECKBOX_REBOOT", Item(kReboot), kPlainControl);
  ApplyObjectSection("FIXED_RADIO_REBOOT", Item(kRestartNow), kPlainControl);
  ApplyObjectSection("FIXED_RADIO_NO_REBOOT", Item(kRestartLater), kPlainControl);
  const struct {
    const char* key;
    UINT id;
  } boxes[] = {{"FIXED_CHECKBOX", kOnline}, {"FIXED_CHECKBOX_TESTPRINT", kTestPrint}, {"FIXED_CHECKBOX_REBOOT", kReboot}};
  // Each box starts unchecked; its section may give it a BACK_COLOR, and a nonzero CHECK_BOX_INIT
  // checks it. Without a section the box stays unchecked and uncoloured.
  for (const auto& b : boxes) {
    std::string section = SectionOf(skin_, b.key);
    CheckDlgButton(hwnd(), b.id, BST_UNCHECKED);
    if (section.empty()) continue;
    DWORD d = 0;
    if (Config().GetColor(section.c_str(), "BACK_COLOR", &d)) SetControlColour(b.id, d);
    if (Config().GetDword(section.c_str(), "CHECK_BOX_INIT", &d) && d) CheckDlgButton(hwnd(), b.id, BST_CHECKED);
  }
  std::string radios = SectionOf(skin_, "FIXED_RADIO_REBOOT");
  // Restart now is the default; a nonzero RADIO_INIT selects restart later, and BACK_COLOR colours
  // both radios.
  CheckRadioButton(hwnd(), kRestartNow, kRestartLater, kRestartNow);
  if (!radios.empty()) {
    DWORD d = 0;
    if (Config().GetColor(radios.c_str(), "BACK_COLOR", &d)) {
      SetControlColour(kRestartNow, d);
      SetControlColour(kRestartLater, d);
    }
    if (Config().GetDword(radios.c_str(), "RADIO_INIT", &d) && d)
      CheckRadioButton(hwnd(), kRestartNow, kRestartLater, kRestartLater);
  }
  // An address holds "//", which starts a comment outside double quotes: it is written quoted, and the
  // quotes are not part of it.
  if (!skin_.GetString("ONLINE_REG_URL", &url_)) url_.clear();
  url_ = text::Trimmed(url_, " \t\"");
  std::string kind;
  // Without TEST_PAGE_TYPE the standard page is used.
  kind_ = skin_.GetString("TEST_PAGE_TYPE", &kind) ? TestPageKindOf(kind) : kTestPageStandard;
}

void CFinishPage::OnEnterPage(const char* parameter) {
  // Closing is blocked only when the main window is a CWizard.
  if (CWizard* w = dynamic_cast<CWizard*>(ui::Window::FromHandle(ctx_.MainWindow()))) w->SetClosingBlocked(true);
  CMyDialog::OnEnterPage(parameter);
}

void CFinishPage::OnEnd() {
  // An End that arrives while the page is hidden does nothing; otherwise all choices are read
  // before anything is run.
  if (!IsWindowVisible(hwnd())) return;
  const bool online = IsDlgButtonChecked(hwnd(), kOnline) == BST_CHECKED;
  const bool testPrint = IsDlgButtonChecked(hwnd(), kTestPrint) == BST_CHECKED;
  reboot_ = IsDlgButtonChecked(hwnd(), kReboot) == BST_CHECKED;
  restartNow_ = IsDlgButtonChecked(hwnd(), kRestartNow) == BST_CHECKED;
  CLog& log = ctx_.Environment().Log();
  // Online registration with an empty address is only logged.
  if (online && !url_.empty()) RunCommandNow(ctx_, "CT_OPEN_URL", url_.c_str());
  if (online && url_.empty()) log.Write("Online registration chosen, but ONLINE_REG_URL is empty: nothing is opened");
  // The test print here never waits for the device, and its result is not used.
  if (testPrint) RunTestPrint(*this, kind_, false, "", host_);
  if (reboot_) log.Write("Restart chosen: %s", restartNow_ ? "now" : "later");
  // The wizard's end command runs before CT_APP_TERMINATE is posted.
  if (CWizard* w = dynamic_cast<CWizard*>(ui::Window::FromHandle(ctx_.MainWindow()))) w->RunEndCommand();
  std::unique_ptr<COMMAND_RECORD> r(new COMMAND_RECORD);
  SetCommand(r.get(), "CT_APP_TERMINATE");
  ctx_.PostCommand(*r);
}

bool CFinishPage::OnCommand(WORD id, WORD code, HWND control) {
  if (id == kEnd && code == BN_CLICKED) {
    OnEnd();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}

// ---- CTestPagePage ----

void CTestPagePage::InitFixedControls() {
  CMyDialog::InitFixedControls();
  ApplyObjectSection("FIXED_NEXT", Item(IDC_BUTTON_NEXT), kPlainControl);
  ApplyObjectSection("FIXED_CHECKBOX", Item(kCheck), kPlainControl);
  ApplyObjectSection("FIXED_RADIO_0", Item(kYes), kPlainControl);
  ApplyObjectSection("FIXED_RADIO_1", Item(kNo), kPlainControl);
  // All three start unchecked; without a radio section both radios stay so.
  CheckDlgButton(hwnd(), kCheck, BST_UNCHECKED);
  CheckDlgButton(hwnd(), kYes, BST_UNCHECKED);
  CheckDlgButton(hwnd(), kNo, BST_UNCHECKED);
  std::string box = SectionOf(skin_, "FIXED_CHECKBOX");
  if (!box.empty()) {
    DWORD d = 0;
    if (Config().GetColor(box.c_str(), "BACK_COLOR", &d)) SetControlColour(kCheck, d);
    if (Config().GetDword(box.c_str(), "CHECK_BOX_INIT", &d) && d) CheckDlgButton(hwnd(), kCheck, BST_CHECKED);
  }
  std::string radios = SectionOf(skin_, "FIXED_RADIO_0");
  if (!radios.empty()) {
    DWORD d = 0;
    if (Config().GetColor(radios.c_str(), "BACK_COLOR", &d)) {
      SetControlColour(kYes, d);
      SetControlColour(kNo, d);
    }
    // A nonzero RADIO_INIT picks no; otherwise yes is picked.
    bool no = Config().GetDword(radios.c_str(), "RADIO_INIT", &d) && d;
    CheckRadioButton(hwnd(), kYes, kNo, no ? kNo : kYes);
  }
  if (!skin_.GetString("DEVICE_CONNECT_MSG", &deviceMessage_)) deviceMessage_.clear();
  std::string kind;
  kind_ = skin_.GetString("TEST_PAGE_TYPE", &kind) ? TestPageKindOf(kind) : kTestPageStandard;
}

void CTestPagePage::OnEnterPage(const char* parameter) {
  if (CWizard* w = dynamic_cast<CWizard*>(ui::Window::FromHandle(ctx_.MainWindow()))) w->SetClosingBlocked(true);
  CMyDialog::OnEnterPage(parameter);
}

bool CTestPagePage::OnNext() {
  // A test page is printed when the box or yes is checked. Both an unprinted page and a cancelled
  // device wait give false, which is passed to RunNextCommand and returned.
  const bool box = IsDlgButtonChecked(hwnd(), kCheck) == BST_CHECKED;
  const bool yes = IsDlgButtonChecked(hwnd(), kYes) == BST_CHECKED;
  bool printed = false;
  if (box || yes) printed = RunTestPrint(*this, kind_, true, deviceMessage_, host_);
  RunNextCommand(printed);
  return printed;
}

bool CTestPagePage::OnCommand(WORD id, WORD code, HWND control) {
  if (id == IDC_BUTTON_NEXT && code == BN_CLICKED) {
    // A Next that arrives while the page is hidden is swallowed without moving on.
    if (IsWindowVisible(hwnd())) OnNext();
    return true;
  }
  return CMyDialog::OnCommand(id, code, control);
}
