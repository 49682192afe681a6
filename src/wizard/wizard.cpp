/*
 * Runs the installer's main frame window. Create registers the window class, which doubles as a
 * single-instance check, and sizes a plain frame; pages are then made from configured sections by
 * per-type factories, falling back to a normal page, and are kept hidden until ShowDialog sizes
 * the frame to the page's skin and swaps the visible page. Commands arrive as direct calls or
 * posted messages and go to the external executor when one is set, else to the wizard's own
 * command processor. Language changes only set pending flags and post one message, handled later
 * as a text refresh or a full rebuild. Create must succeed before InitDialogs and Start; Start
 * posts a check that ends the installer when no page was shown.
 */
#include "wizard/wizard.h"

#include <commctrl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/scoped_handle.h"
#include "core/bounded.h"
#include "core/command_text.h"
#include "core/text.h"
#include "env/environment.h"
#include "log/log.h"
#include "profile/profile.h"

namespace {

// Resource id used for both the frame's icon and its title string.
constexpr UINT kMainFrame = 128;


}  // namespace

// Indexed by page type; PageType returns the first marker, in this order, found anywhere in the
// upper-cased section name, e.g. "DLG.LICENSE.EN" contains "LICENSE." and gives type 15. The
// trailing dot keeps "INSTALL." from matching "INSTALL1.".
const char* const CWizard::kPageMarkers[kPageTypes] = {
    "NORMAL.",    "DEVICE_CONNECT.", "CUSTOM.",   "COPYFILE.",          "INSTALL.",        "INSTALL1.",
    "TEST_PAGE.", "FINISH.",         "SEARCH_AVI.", "SELECT_NET_PRINTER1.", "ADD_TCPIP_PORT.", "SET_IP.",
    "SET_PRINTER.", "SET_PRINTER1.", "SELECT_TYPE.", "LICENSE."};

void CWizard::SetPageFactory(int type, PageFactory factory) {
  // Out-of-range types are ignored without a message.
  if (type >= 0 && type < kPageTypes) factories_[type] = std::move(factory);
}

int CWizard::PageType(const char* sectionName) {
  // A null name is treated as empty and so yields -1; upper-casing makes the match
  // case-insensitive.
  std::string upper = text::Upper(sectionName ? sectionName : "");
  for (int i = 0; i < kPageTypes; ++i)
    if (upper.find(kPageMarkers[i]) != std::string::npos) return i;
  return -1;
}

CWizard::CWizard(CEnvironment& env) : env_(env), context_(env), commands_(env, this) {}

CWizard::~CWizard() {
  // The environment is detached only if it still points at this wizard, so a listener set later
  // elsewhere is left alone.
  if (env_.LanguageListener() == this) env_.SetLanguageListener(nullptr);
  context_.SetMainWindow(nullptr);
  pages_.clear();  // the pages' windows go before the frame's
  Destroy();
}

CProfileReader& CWizard::Config() { return env_.ConfigReader(); }

// Returns 1 when another instance already runs (it is asked to come forward), 0 on failure, 2 when
// the frame exists. The class name is built from the program name, e.g. "Foo" gives "Foo Installer
// Program", so FindWindowA finds a running copy of the same program.
int CWizard::Create(const char* programName) {
  bounded::Format(className_, sizeof className_, "%s Installer Program", programName ? programName : "");
  HWND other = FindWindowA(className_, nullptr);
  if (other) {
    SendMessageA(other, WM_ANOTHER_INSTANCE, 0, 0);
    return 1;
  }
  // Tooltips, animations, list views and the other common controls of the pages.
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_ANIMATE_CLASS | ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&icc);
  HINSTANCE self = GetModuleHandleA(nullptr);
  HICON icon = LoadIconA(self, MAKEINTRESOURCEA(kMainFrame));
  if (!RegisterClass(className_, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, icon, LoadCursorA(nullptr, IDC_ARROW),
                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) {
    env_.Log().Write("Register class fail\n");
    return 0;
  }
  char title[MAX_PATH] = {};
  // Without a title string resource, the class name becomes the caption.
  if (!LoadStringA(self, kMainFrame, title, sizeof title)) bounded::Copy(title, className_);
  // The 600x450 size is only initial; ShowDialog resizes the frame from the page skin.
  if (!ui::Window::Create(className_, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                          WS_EX_APPWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 600, 450, nullptr, 0)) {
    env_.Log().Write("Create window fail [%s] [%s]\n", className_, title);
    return 0;
  }
  context_.SetMainWindow(hwnd());
  std::string cancelType;
  if (Config().GetText("DLG_COMMON", "CANCEL_TYPE", &cancelType, true)) bounded::Copy(cancelType_, cancelType.c_str());
  commands_.Prepare();
  // Registered last, so language callbacks come only once the window exists.
  env_.SetLanguageListener(this);
  return 2;
}

void CWizard::Progress(WPARAM wp, LPARAM lp) {
  // Calls in this file send a phase code and a count first, then (0, 0) once per item; nothing is
  // sent once the progress window is gone.
  if (progress_ && ::IsWindow(progress_)) SendMessageA(progress_, WM_PROGRESS, wp, lp);
}

bool CWizard::InitDialogs(const char* startSection, HWND progress) {
  if (!startSection || !*startSection) return false;
  bounded::Copy(startSection_, startSection);
  progress_ = progress;
  RunStartCommand();
  // Without precreateDlg no page is made here; FindDialog then creates each page when it is first
  // opened. A failing DIALOGS list is logged but InitDialogs still returns true.
  if (env_.Options().precreateDlg) {
    std::string list;
    if (Config().GetText(startSection_, "DIALOGS", &list, true) && !list.empty())
      AddDialogs(list.c_str(), progress);
    else
      env_.Log().Write("[%s] Get Dialogs fail !", startSection_);
  }
  return true;
}

bool CWizard::AddDialogs(const char* listSection, HWND progress) {
  if (!listSection || !*listSection) {
    env_.Log().Write("Set Start Section Name Fail");
    return false;
  }
  if (progress) progress_ = progress;
  char best[CProfileReader::kSectionNameSize] = {};
  if (!Config().FindBestSection(listSection, best)) {
    env_.Log().Write("Invalid Dialogs section!!! [%s]", listSection);
    return false;
  }
  std::vector<std::string> lines;
  if (!Config().GetLines(best, &lines, true)) {
    env_.Log().Write("Add Dialogs Fail");
    return false;
  }
  std::vector<std::string> names;
  // Each line's key, before any '=', is trimmed of spaces, tabs and quotes, e.g. "\"DLG.NORMAL.1\"
  // = x" gives DLG.NORMAL.1; empty keys are dropped.
  for (std::string& entry : lines) {
    size_t eq = entry.find('=');
    if (eq != std::string::npos) entry.resize(eq);
    entry = text::Trimmed(entry, " \t\"");
    if (!entry.empty()) names.push_back(entry);
  }
  Progress(60, names.size());
  for (const std::string& n : names) {
    // A page that fails is logged inside AddDialog; the rest are still added.
    AddDialog(n.c_str());
    Progress(0, 0);
  }
  return true;
}

CMyDialog* CWizard::NewPage(const char* sectionName) {
  int type = PageType(sectionName);
  if (type < 0) return nullptr;
  // Returns null for section names without a page marker; the caller owns the page.
  return factories_[type] ? factories_[type](context_, hwnd()) : new CNormalPage(context_, hwnd());
}

int CWizard::Execute(COMMAND_RECORD& record) {
  // Returns the executor's result when one is set, else 1 or 0 from the own processor.
  if (executor_) return executor_->Execute(record);
  return commands_.Execute(&record) ? 1 : 0;
}

int CWizard::DoModal(const char* section) {
  char best[CProfileReader::kSectionNameSize] = {};
  if (!section || !Config().FindBestSection(section, best)) return -1;
  // A modal page is never added to pages_; it is destroyed when DoModal returns.
  std::unique_ptr<CMyDialog> dlg(NewPage(best));
  if (!dlg) {
    // Modal pages are the same page types as the wizard's: any other section is no page.
    env_.Log().Write("%s Section is invalid dialog section", best);
    return -1;
  }
  dlg->SetConfig(best);
  return static_cast<int>(dlg->DoModal());
}

int CWizard::ShowMessage(const char* text, const char* caption, UINT type) {
  CMyMessageBox box(context_, hwnd());
  // 2 is the value of IDCANCEL.
  if (!box.Setup(text, caption, type)) return 2;
  return static_cast<int>(box.Show());
}

void CWizard::EnableWizard(bool enable) {
  EnableWindow(hwnd(), enable);
  if (background_ && ::IsWindow(background_)) EnableWindow(background_, enable);
}

void CWizard::EndMessageLoop() {
  // Marks the end so that a pending CheckStarted does not report a missing start page.
  ending_ = true;
  PostQuitMessage(0);
}

bool CWizard::ToggleObject(const char* objectNames) {
  CMyDialog* page = CurrentPage();
  if (!page || !objectNames) return false;
  // One name or a comma-separated list of names: each is toggled.
  bool found = false;
  std::string list = objectNames;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = text::Trimmed(list.substr(start, comma - start), " \t\"");
    if (!name.empty())
      for (int k = 0; k < 8; ++k) found = page->GetSkin().List(static_cast<ObjKind>(k)).ToggleByName(name.c_str()) || found;
    // start may reach size()+1, ending the loop; a trailing comma gives an empty name, which is
    // skipped.
    start = comma + 1;
  }
  return found;
}

int CWizard::AddDialog(const char* sectionName) {
  int type = PageType(sectionName);
  if (type < 0) {
    env_.Log().Write("%s Section is invalid dialog section", sectionName ? sectionName : "");
    return -1;
  }
  // The page limit is checked before the lookup for an existing page.
  if (PageCount() >= kMaxPages) {
    env_.Log().Write("Dialog [%s] not created: a wizard has at most %d pages", sectionName, kMaxPages);
    return -1;
  }
  // A page is known by its most specific section variant, however its name was given (the DIALOGS list
  // names the base section, OpenDlg resolves it): one page per section, created once.
  char best[CProfileReader::kSectionNameSize] = {};
  // When no variant is found, the name is used as given.
  if (Config().FindBestSection(sectionName, best)) {
    sectionName = best;
    for (int i = 0; i < PageCount(); ++i)
      if (lstrcmpiA(pages_[i]->SectionName(), best) == 0) return i;
  }
  std::unique_ptr<CMyDialog> page(NewPage(sectionName));
  if (page && page->SetConfig(sectionName) && page->CreatePage(hwnd())) {
    // New pages stay hidden and disabled until ShowDialog picks them.
    ShowWindow(page->hwnd(), SW_HIDE);
    EnableWindow(page->hwnd(), FALSE);
    pages_.push_back(std::move(page));
    return PageCount() - 1;
  }
  env_.Log().Write("Create Dialog Fail [%s]", sectionName);
  return -1;
}

int CWizard::FindDialog(const char* name) {
  if (!name || !*name) {
    env_.Log().Write("Dialog section is empty!!!");
    // An empty name keeps the current page, whose index may be -1 before any page is shown.
    return current_;
  }
  char best[CProfileReader::kSectionNameSize] = {};
  if (!Config().FindBestSection(name, best)) {
    env_.Log().Write("Dialog section [%s] does not exist", name);
    return -1;
  }
  for (int i = 0; i < PageCount(); ++i)
    if (lstrcmpiA(pages_[i]->SectionName(), best) == 0) return i;
  return AddDialog(best);
}

bool CWizard::ShowDialog(int index, const char* parameter) {
  // -1 shows the current page again; it is still left and entered anew.
  if (index == -1) index = current_;
  if (index < 0 || index >= PageCount()) return false;
  CMyDialog* old = CurrentPage();
  if (old) {
    old->OnLeavePage();
    ShowWindow(old->hwnd(), SW_HIDE);
    EnableWindow(old->hwnd(), FALSE);
  }
  CMyDialog* page = pages_[index].get();
  env_.Log().Write("Show dialog [%s]", page->SectionName());
  CDlgSkin& skin = page->GetSkin();
  // forceLayout_ is set by Rebuild, so the frame is laid out again even for pages without their
  // own rectangle.
  if (skin.OwnRect() || forceLayout_) {
    forceLayout_ = false;
    RECT pr, wr, cr;
    skin.GetDialogRect(&pr);
    GetWindowRect(hwnd(), &wr);
    GetClientRect(hwnd(), &cr);
    // The page rectangle plus the frame's non-client size: with a 500x350 page, a 616x489 window
    // and a 600x450 client, the window becomes 516x389.
    int w = (pr.right - pr.left) + (wr.right - wr.left) - cr.right;
    int h = (pr.bottom - pr.top) + (wr.bottom - wr.top) - cr.bottom;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A window larger than the work area (or of no size) would put the page off the screen.
    RECT work = {0, 0, sw, sh};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int ww = work.right - work.left, wh = work.bottom - work.top;
    if (w <= 0 || h <= 0 || w > ww || h > wh) {
      env_.Log().Write("[%s] DLG_RECT gives a %dx%d window; the work area is %dx%d: the window is made to fit",
                       page->SectionName(), w, h, ww, wh);
      if (w <= 0 || w > ww) w = ww;
      if (h <= 0 || h > wh) h = wh;
    }
    // Free pages keep the window's position, full-screen ones cover the whole screen, and all
    // others are centred on the screen rather than the work area.
    if (skin.PosType() == CDlgSkin::kFree)
      SetWindowPos(hwnd(), nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    else if (skin.PosType() == CDlgSkin::kFullScreen)
      SetWindowPos(hwnd(), nullptr, 0, 0, sw, sh, SWP_NOZORDER);
    else
      SetWindowPos(hwnd(), nullptr, (sw - w) / 2, (sh - h) / 2, w, h, SWP_NOZORDER);
    ShowWindow(hwnd(), SW_SHOW);
  }
  LONG style = GetWindowLongA(hwnd(), GWL_STYLE);
  closingBlocked_ = page->IsCancelBlocked();
  // Removing WS_SYSMENU hides the close box while the page blocks cancelling; SWP_FRAMECHANGED
  // makes the new frame style take effect.
  LONG nstyle = closingBlocked_ ? (style & ~WS_SYSMENU) : (style | WS_SYSMENU);
  if (nstyle != style) {
    SetWindowLongA(hwnd(), GWL_STYLE, nstyle);
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  page->OnBeforeShowPage();
  // Each page sits at the client origin of the frame.
  SetWindowPos(page->hwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EnableWindow(page->hwnd(), TRUE);
  ShowWindow(page->hwnd(), SW_SHOW);
  EnableWindow(hwnd(), TRUE);
  BringWindowToTop(hwnd());
  SetWindowTextA(hwnd(), page->Caption());
  RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  SetFocus(page->hwnd());
  // current_ is set before OnEnterPage, so anything the page triggers on entry sees the new page
  // as current.
  current_ = index;
  page->OnEnterPage(parameter ? parameter : "");
  return true;
}

void CWizard::OpenDlg(const char* text) {
  std::string name, param;
  // The text holds a page name and an optional parameter passed on to OnEnterPage; a name that
  // finds no page leaves the current page showing.
  command_text::SplitPageText(text, &name, &param);
  int index = FindDialog(name.c_str());
  if (index < 0) return;
  ShowDialog(index, param.c_str());
}

int CWizard::PostCommand(const char* type, const char* p1, const char* p2, const char* p3, const char* p4,
                         const char* p5) {
  // The command runs now through Execute, not through the message queue; the record is freed on
  // return.
  std::unique_ptr<COMMAND_RECORD> r(new COMMAND_RECORD);
  SetCommand(r.get(), type, p1, p2, p3, p4, p5);
  return Execute(*r);
}

void CWizard::RunStartCommand() {
  std::string section;
  if (Config().GetText(startSection_, "START_CMD", &section, true) && !section.empty())
    PostCommand("CT_COMMAND", section.c_str());
}

// A non-empty key in the start section wins. Otherwise Setup_Type in the installing key chooses: 1
// runs inst, 2 runs uninst unless itemsRemain_ reports remaining items, 3 to 5 run reinst. inst,
// uninst and reinst are passed on as section names. With now the own processor runs the command
// directly, bypassing any executor.
void CWizard::RunSectionCommand(const char* key, const char* inst, const char* uninst, const char* reinst, bool now) {
  auto run = [&](const char* section) {
    if (now) commands_.Execute("CT_COMMAND", section);
    else PostCommand("CT_COMMAND", section);
  };
  std::string section;
  if (Config().GetText(startSection_, key, &section, true) && !section.empty()) {
    run(section.c_str());
    return;
  }
  base::ScopedKey k;
  // Without the key, or with a Setup_Type that is not a DWORD, nothing runs.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, env_.InstallingKey(), 0, KEY_READ, k.receive()) != ERROR_SUCCESS) return;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(k.get(), "Setup_Type", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return;
  const char* byType = "";
  if (value == 1) {
    byType = inst;
  } else if (value == 2) {
    if (itemsRemain_ && itemsRemain_()) return;
    byType = uninst;
  } else if (value >= 3 && value <= 5) {
    byType = reinst;
  }
  run(byType);
}

void CWizard::RunInstallingCommand(bool now) {
  RunSectionCommand("INSTALLING_CMD", "INST_INSTALLING_CMD", "UNINST_INSTALLING_CMD", "REINST_INSTALLING_CMD", now);
}

void CWizard::RunEndCommand() { RunSectionCommand("END_CMD", "INST_END_CMD", "UNINST_END_CMD", "REINST_END_CMD"); }

void CWizard::RefreshPageTexts() {
  Progress(90, pages_.size());
  for (auto& p : pages_) {
    p->Refresh();
    Progress(0, 0);
  }
}

void CWizard::OnLanguageRefresh() {
  // Only the first change of a burst posts kLanguageChanged; later ones just set their flag, and a
  // rebuild wins over a refresh when the message is handled.
  if (!refreshPending_ && !rebuildPending_) Post(kLanguageChanged);
  refreshPending_ = true;
}

void CWizard::OnLanguageRebuild() {
  if (!refreshPending_ && !rebuildPending_) Post(kLanguageChanged);
  rebuildPending_ = true;
}

void CWizard::RefreshPages() {
  RefreshPageTexts();
  Post(WM_NAVIGATE, 0, 0);
}

void CWizard::Rebuild() {
  // The language-change window (CHANGE_LANG_WIN) stands in for the wizard while it is hidden, its layout
  // switched and shown again in the new language.
  ShowWindow(hwnd(), SW_HIDE);
  std::unique_ptr<CPopupDialog> window;
  char best[CProfileReader::kSectionNameSize] = {};
  if (Config().FindBestSection("CHANGE_LANG_WIN", best)) {
    window.reset(new CPopupDialog(context_));
    if (!window->Open(best)) window.reset();
  }
  LONG ex = GetWindowLongA(hwnd(), GWL_EXSTYLE);
  // RTL layout follows the option both ways, so switching back to a left-to-right language clears
  // it.
  SetWindowLongA(hwnd(), GWL_EXSTYLE, env_.Options().rightAlign ? (ex | WS_EX_LAYOUTRTL) : (ex & ~WS_EX_LAYOUTRTL));
  forceLayout_ = true;
  // The pages are rebuilt in the new language while the window stands in for the wizard; it goes when
  // they are done, and the current page is shown again once.
  RefreshPageTexts();
  window.reset();
  ShowWindow(hwnd(), SW_SHOW);
  SetForegroundWindow(hwnd());
  // A WM_NAVIGATE with no text shows the current page again.
  Post(WM_NAVIGATE, 0, 0);
}

void CWizard::Start() {
  if (env_.Options().rightAlign)
    SetWindowLongA(hwnd(), GWL_EXSTYLE, GetWindowLongA(hwnd(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  std::unique_ptr<COMMAND_RECORD> r(new COMMAND_RECORD);
  ReadCommandRecord(Config(), startSection_, 3, r.get());
  // Without a command type in the start section, CT_OPEN_DLG is used with whatever parameter was
  // read; the parameter is kept as startPage_ for the error message.
  if (!r->CMD_TYPE[0]) SetCommand(r.get(), "CT_OPEN_DLG");
  bounded::Copy(startPage_, r->CMD_PARAM1);
  Execute(*r);
  // Navigation may come back as a posted message: the page is looked for once the queue has it.
  Post(kCheckStarted);
}

void CWizard::CheckStarted() {
  // A negative current_ means no page was ever shown.
  if (current_ >= 0 || ending_) return;
  env_.Log().Write("Start page [%s] could not be shown; the installer ends", startPage_);
  char text[MAX_PATH + 128];
  bounded::Format(text, sizeof text, "Setup cannot show its first page [%s].", startPage_);
  ShowMessage(text, env_.ProgramName(), MB_ICONSTOP);
  PostCommand("CT_APP_TERMINATE");
}

LRESULT CWizard::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_RUN_COMMAND: {
      COMMAND_RECORD* shared = reinterpret_cast<COMMAND_RECORD*>(lp);
      if (!shared) return 0;
      // The command runs on its own copy, and the sender's shared record is emptied before it
      // runs.
      std::unique_ptr<COMMAND_RECORD> copy(new COMMAND_RECORD(*shared));
      ClearCommand(shared);
      return Execute(*copy);
    }
    case WM_CANCEL_REQUEST:
      PostCommand("CT_DLG_CANCEL");
      return 0;
    case kCheckStarted:
      CheckStarted();
      return 0;
    case kLanguageChanged: {
      // The flags are reset before handling, so a language change during Rebuild posts a new
      // message.
      const bool rebuild = rebuildPending_, refresh = refreshPending_;
      refreshPending_ = rebuildPending_ = false;
      if (rebuild)
        Rebuild();
      else if (refresh)
        RefreshPages();
      return 0;
    }
    case WM_END_WAIT:
      EnableWindow(hwnd(), TRUE);
      if (background_) EnableWindow(background_, TRUE);
      // A nonzero wp also brings the frame to the foreground.
      if (wp) SetForegroundWindow(hwnd());
      return 0;
    case WM_NAVIGATE: {
      const char* text = reinterpret_cast<const char*>(lp);
      // wp -1 goes back one index; from the first page this gives -1, which ShowDialog treats as
      // showing the current page again.
      if (static_cast<int>(wp) == -1)
        ShowDialog(current_ - 1, "");
      else if (text && *text)
        OpenDlg(text);
      else
        ShowDialog(current_, "");
      return 0;
    }
    case WM_ANOTHER_INSTANCE:
      BringWindowToTop(hwnd());
      SetForegroundWindow(hwnd());
      return 0;
    case WM_START:
      if (wp == 1) {
        Start();
      } else {
        env_.Log().Write("Initializing fail");
        PostCommand("CT_APP_TERMINATE");
      }
      return 0;
    // Closing is never left to default processing: it is swallowed while blocked or when the page
    // vetoes it, else it turns into a posted cancel request.
    case WM_CLOSE:
      if (closingBlocked_) return 0;
      if (CMyDialog* page = CurrentPage()) {
        if (page->OnCloseRequest()) return 0;
      }
      Post(WM_CANCEL_REQUEST);
      return 0;
    case WM_ACTIVATE:
      // Places the background window directly behind the frame in z-order each time the frame
      // becomes active.
      if (LOWORD(wp) != WA_INACTIVE && IsWindowVisible(hwnd()) && background_ && ::IsWindow(background_))
        SetWindowPos(background_, hwnd(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
  }
  return ui::Window::WindowProc(msg, wp, lp);
}
