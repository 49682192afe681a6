/*
 * Shows the destination folder in a small child panel (icon, description, path, Browse button)
 * laid out from its configure section, and lets the user pick another folder through the shell
 * folder picker. Browse runs the picker with PickerCallback, which adds an edit box above the tree
 * and subclasses the picker with PickerProc. The panel pointer reaches the picker as its lParam
 * and as the kPanelProp window property. OK in the picker goes through CheckPath, which accepts an
 * existing folder and offers to create a missing one. A taken folder must still pass the
 * free-space check before it becomes the environment's destination.
 */
#include "pages/dest_dir_panel.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "commands/command_record.h"
#include "core/text.h"
#include "env/environment.h"
#include "log/log.h"
#include "pages/sys_requirement.h"
#include "profile/profile.h"
#include "wizard/wizard_context.h"

namespace {

// Window property on the picker dialog that leads PickerProc back to its panel.
const char kPanelProp[] = "CvDestDirPanel";

// A drive letter followed by a colon: "C:" and "c:\x" pass, "\\host\share" does not.
bool HasDrive(const std::string& p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// A full path of a drive whose folder names hold no character Windows refuses.
bool WellFormed(const std::string& p) {
  // The scan starts at index 2 so that the drive's colon is allowed. "C:\Apps\Tool" passes,
  // "C:Apps" fails on its third character and "C:\a:b" fails on its second colon.
  if (p.size() < 3 || !HasDrive(p) || p[2] != '\\') return false;
  for (size_t i = 2; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 32 || strchr("<>:\"/|?*", c)) return false;
  }
  return true;
}

// True only for an existing directory; a file of that name gives false.
bool IsFolder(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder with every missing parent.
bool MakeFolders(const std::string& path) {
  // Trailing backslashes are cut (never the root's), then each prefix that ends before a backslash
  // is created, and finally the full path. Example: "C:\A\B\" becomes "C:\A\B", which gives "C:\A"
  // and then "C:\A\B". An existing part is skipped, and the result is whether the full path is now
  // a folder.
  std::string p = path;
  while (p.size() > 3 && p.back() == '\\') p.pop_back();
  for (size_t i = 3; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '\\') continue;
    std::string part = p.substr(0, i);
    if (IsFolder(part)) continue;
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return IsFolder(p);
}

// Search state for EnumChildWindows: the class sought and the first window found.
struct FindClass {
  const char* cls;
  HWND found;
};

// Returning FALSE ends the enumeration at the first match. Class names are read into 64 bytes, so
// a longer name is compared cut short.
BOOL CALLBACK FindClassOne(HWND h, LPARAM lp) {
  FindClass* f = reinterpret_cast<FindClass*>(lp);
  char name[64] = {};
  GetClassNameA(h, name, sizeof name);
  if (lstrcmpiA(name, f->cls) != 0) return TRUE;
  f->found = h;
  return FALSE;
}

// Searches every descendant of parent; returns null when no window has the class.
HWND FindChildOfClass(HWND parent, const char* cls) {
  FindClass f{cls, nullptr};
  EnumChildWindows(parent, &FindClassOne, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

}  // namespace

CDestDirPanel::CDestDirPanel(CWizardContext& ctx) : ui::Dialog(kTemplate), ctx_(ctx) {}

CDestDirPanel::~CDestDirPanel() { Destroy(); }

// Stores the owner and the configure section. A null owner or a null or empty section fails and
// stores nothing.
bool CDestDirPanel::Setup(HWND owner, const char* section) {
  if (!owner || !section || !*section) return false;
  owner_ = owner;
  section_ = section;
  return true;
}

bool CDestDirPanel::CreatePanel(HWND owner, const char* section) {
  return Setup(owner, section) && Create(owner);
}

// ENABLE 0 disables the panel; a missing key leaves it enabled. Each part is placed by its rect
// key and hidden when that key is missing, and text parts take their text from the section.
// Without POSITION the whole panel stays hidden, and SIZE is applied only when present. Returning
// FALSE tells the dialog manager that the focus was not set here.
BOOL CDestDirPanel::OnInitDialog() {
  CEnvironment& env = ctx_.Environment();
  CProfileReader& r = env.ConfigReader();
  const char* s = section_.c_str();
  DWORD d = 1;
  enabled_ = !(r.GetDword(s, "ENABLE", &d) && d == 0);
  // An existing install fixes the destination: a repair goes where the product is.
  const bool forbidden = env.Installed();
  if (env.Options().rightAlign)
    SetWindowLongA(hwnd(), GWL_EXSTYLE, GetWindowLongA(hwnd(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  struct Part {
    UINT id;
    const char* rectKey;
    const char* textKey;
  };
  const Part parts[] = {{kIcon, "ICON_RECT", nullptr},
                        {kDescription, "DESC_RECT", "DESC_NAME"},
                        {kPath, "PATH_RECT", nullptr},
                        {kBrowse, "BROWSE_RECT", "BROWSE_NAME"}};
  std::unique_ptr<char[]> text(new char[CProfileReader::kValueSize]());
  for (const Part& p : parts) {
    HWND c = Item(p.id);
    if (!c) continue;
    RECT rc;
    if (!r.GetRect(s, p.rectKey, &rc)) {
      ShowWindow(c, SW_HIDE);
      continue;
    }
    MoveWindow(c, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    ShowWindow(c, SW_SHOW);
    if (p.textKey) {
      text[0] = 0;
      r.GetString(s, p.textKey, text.get(), true);
      SetWindowTextA(c, text.get());
    }
    if (!enabled_ || forbidden) EnableWindow(c, FALSE);
  }
  // The folder icon is loaded shared from shell32, so the panel never destroys it; a failed load
  // leaves the icon control empty.
  if (HWND icon = Item(kIcon)) {
    HMODULE shell = GetModuleHandleA("shell32.dll");
    HICON folder = shell ? static_cast<HICON>(LoadImageA(shell, MAKEINTRESOURCEA(4), IMAGE_ICON, 32, 32, LR_SHARED))
                         : nullptr;
    if (folder) SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(folder), 0);
  }
  ShowDestination();
  POINT pos;
  SIZE size;
  if (r.GetPoint(s, "POSITION", &pos)) {
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;
    bool hasSize = r.GetSize(s, "SIZE", &size);
    if (!hasSize) flags |= SWP_NOSIZE;
    SetWindowPos(hwnd(), nullptr, pos.x, pos.y, hasSize ? size.cx : 0, hasSize ? size.cy : 0, flags);
  } else {
    ShowWindow(hwnd(), SW_HIDE);
  }
  if (!enabled_ || forbidden) EnableWindow(hwnd(), FALSE);
  return FALSE;
}

void CDestDirPanel::ShowDestination() { SetDlgItemTextA(hwnd(), kPath, ctx_.Environment().Destination()); }

bool CDestDirPanel::OnCommand(WORD id, WORD code, HWND control) {
  if (id == kBrowse && code == BN_CLICKED) {
    Browse();
    return true;
  }
  // Enter and Escape in the panel do not end anything.
  if (id == IDOK || id == IDCANCEL) return true;
  return ui::Dialog::OnCommand(id, code, control);
}

// WM_LEAVING_PAGE with wp 1 comes from a page left without its Next: the destination is cleared
// and the path line shows it empty.
INT_PTR CDestDirPanel::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LEAVING_PAGE) {
    if (wp == 1) {
      ctx_.Environment().SetDestination("");
      ShowDestination();
    }
    return TRUE;
  }
  if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORDLG) {
    COLORREF c;
    if (ctx_.DialogBackColor(&c)) {
      // The panel takes the pages' background colour.
      if (!brush_ || brushColour_ != c) {
        brush_.reset(CreateSolidBrush(c));
        brushColour_ = c;
      }
      if (msg == WM_CTLCOLORSTATIC) {
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        // Returning FALSE for the path control leaves it to default colour handling instead of the
        // page brush.
        if (reinterpret_cast<HWND>(lp) == Item(kPath)) return FALSE;
      }
      return reinterpret_cast<INT_PTR>(brush_.get());
    }
  }
  return ui::Dialog::DialogProc(msg, wp, lp);
}

// Any other percent sign stays as typed: "%d %s" with C:\X gives "%d C:\X", and "%%s" gives "%"
// followed by the path.
std::string CDestDirPanel::Format(const std::string& text, const std::string& path) const {
  // Configured texts are never format strings: each "%s" takes the path.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      out += path;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The panel's message boxes take the program name as title, plus right-to-left flags when the
// options ask for right alignment.
int CDestDirPanel::Ask(HWND owner, const std::string& text, UINT type) const {
  CEnvironment& env = ctx_.Environment();
  if (env.Options().rightAlign) type |= MB_RTLREADING | MB_RIGHT;
  return MessageBoxA(owner, text.c_str(), env.ProgramName(), type);
}

// BROWSE_DLG names the section of the picker texts, and BROWSE_DIRECTORY is used when it is
// missing or empty. Each message that is missing or empty gets the built-in text. The title is
// returned and may be empty.
std::string CDestDirPanel::ReadTexts() {
  CProfileReader& r = ctx_.Environment().ConfigReader();
  std::string section;
  if (!r.GetText(section_.c_str(), "BROWSE_DLG", &section, true) || section.empty()) section = "BROWSE_DIRECTORY";
  std::string title;
  r.GetText(section.c_str(), "DLG_TITLE", &title, true);
  r.GetText(section.c_str(), "PATH_NOT_FOUND_MSG", &pathNotFound_, true);
  r.GetText(section.c_str(), "CAN_NOT_CREATE_DIR_MSG", &cannotCreate_, true);
  r.GetText(section.c_str(), "NOT_VALID_PATH_MSG", &notValid_, true);
  if (pathNotFound_.empty()) pathNotFound_ = "The folder \"%s\" does not exist. Do you want to create it?";
  if (cannotCreate_.empty()) cannotCreate_ = "The folder \"%s\" cannot be created.";
  if (notValid_.empty()) notValid_ = "\"%s\" is not a valid folder.";
  return title;
}

// Outside a running picker the texts are read first and messages go to the panel's owner. An
// existing folder is accepted at once. A path that is not a full drive path, or that names an
// existing file, gets the warning and kKeepOpen. Otherwise the user is asked to create it: No
// keeps the picker open, and a path up to kMaxCreatedPath that is created is accepted. A failure
// warns and gives kRefused. Example: missing "D:\New\Sub", Yes, both folders made, kAccepted.
CDestDirPanel::PathVerdict CDestDirPanel::CheckPath(const std::string& typed) {
  if (!picker_) ReadTexts();
  CLog& log = ctx_.Environment().Log();
  std::string path = text::Trimmed(typed, " \t");
  HWND owner = picker_ ? picker_ : owner_;
  if (IsFolder(path)) return kAccepted;
  if (!WellFormed(path) || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // Not a full folder path of a drive (or a file of that name): the picker stays open.
    log.Write("Not a valid destination folder [%s]", path.substr(0, 300).c_str());
    Ask(owner, Format(notValid_, path), MB_OK | MB_ICONWARNING);
    return kKeepOpen;
  }
  if (Ask(owner, Format(pathNotFound_, path), MB_YESNO | MB_ICONQUESTION) != IDYES) return kKeepOpen;
  if (path.size() >= 3 && path.size() <= kMaxCreatedPath && MakeFolders(path)) {
    log.Write("Destination folder created [%s]", path.c_str());
    return kAccepted;
  }
  log.Write("Could not create the destination folder [%s]", path.substr(0, 300).c_str());
  Ask(owner, Format(cannotCreate_, path), MB_OK | MB_ICONWARNING);
  return kRefused;
}

struct PickerAccess {
  static CDestDirPanel* Of(HWND dlg) { return static_cast<CDestDirPanel*>(GetPropA(dlg, kPanelProp)); }
};

// Subclass procedure of the picker; before the property is set or after it is removed, messages go
// to DefWindowProcA. OK takes the trimmed edit text, or else the tree's last valid selection. When
// that is empty or CheckPath does not accept it (kRefused included), OK is swallowed and the
// picker stays open. An accepted path is stored in chosen_, and OK goes on to close the picker.
LRESULT CALLBACK CDestDirPanel::PickerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  CDestDirPanel* self = PickerAccess::Of(dlg);
  if (!self) return DefWindowProcA(dlg, msg, wp, lp);
  WNDPROC former = self->pickerProc_;
  if (msg == WM_COMMAND && LOWORD(wp) == kPickerEdit && HIWORD(wp) == EN_CHANGE) {
    char typed[MAX_PATH * 2] = {};
    GetDlgItemTextA(dlg, kPickerEdit, typed, sizeof typed);
    // A typed path can be taken even while the tree shows no folder.
    if (typed[0]) SendMessageA(dlg, BFFM_ENABLEOK, 0, 1);
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    std::string typed;
    char buf[1024] = {};
    // 1024 bytes hold the 1000 characters that EM_LIMITTEXT allows in the edit box.
    GetDlgItemTextA(dlg, kPickerEdit, buf, sizeof buf);
    typed = text::Trimmed(buf, " \t");
    if (typed.empty()) typed = self->selection_;
    if (typed.empty() || self->CheckPath(typed) != kAccepted) return 0;  // the picker stays open
    self->chosen_ = typed;
  }
  // On the last message the property and the former procedure are restored and picker_ is cleared,
  // so later CheckPath calls use the panel's owner.
  if (msg == WM_NCDESTROY) {
    RemovePropA(dlg, kPanelProp);
    SetWindowLongPtrA(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(former));
    self->picker_ = nullptr;
  }
  return CallWindowProcA(former, dlg, msg, wp, lp);
}

// At start the picker's label is hidden. An edit box 23 pixels high, as wide as the tree, is
// placed 27 pixels above the tree (a fixed rectangle is used when no tree is found) and takes the
// picker's font. The property is set before the subclassing, so PickerProc finds the panel on its
// first message. Then the current destination is selected.
int CALLBACK CDestDirPanel::PickerCallback(HWND dlg, UINT msg, LPARAM lp, LPARAM data) {
  CDestDirPanel* self = reinterpret_cast<CDestDirPanel*>(data);
  if (msg == BFFM_INITIALIZED) {
    self->picker_ = dlg;
    if (HWND label = GetDlgItem(dlg, kPickerLabel)) ShowWindow(label, SW_HIDE);
    HWND tree = FindChildOfClass(dlg, "SysTreeView32");
    RECT tr = {10, 60, 300, 260};
    if (tree) {
      GetWindowRect(tree, &tr);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&tr), 2);
    }
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                tr.left, tr.top - 27, tr.right - tr.left, 23, dlg,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPickerEdit)), GetModuleHandleA(nullptr),
                                nullptr);
    if (edit) {
      SendMessageA(edit, WM_SETFONT, SendMessageA(dlg, WM_GETFONT, 0, 0), TRUE);
      SendMessageA(edit, EM_LIMITTEXT, 1000, 0);
    }
    SetPropA(dlg, kPanelProp, self);
    self->pickerProc_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PickerProc)));
    SendMessageA(dlg, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(self->ctx_.Environment().Destination()));
  } else if (msg == BFFM_SELCHANGED) {
    // A selection counts only when it maps to a drive path; otherwise selection_ is empty and OK
    // is turned off. The path is copied into the edit box, whose change notice turns OK on again
    // only for a non-empty text.
    char path[MAX_PATH] = {};
    LPITEMIDLIST pidl = reinterpret_cast<LPITEMIDLIST>(lp);
    bool valid = pidl && SHGetPathFromIDListA(pidl, path) && HasDrive(path);
    if (!valid) path[0] = 0;
    self->selection_ = path;
    SendMessageA(dlg, BFFM_ENABLEOK, 0, valid ? 1 : 0);
    SendMessageA(dlg, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    SetDlgItemTextA(dlg, kPickerEdit, path);
  }
  return 0;
}

// The destination becomes the current directory while the picker runs: a bare "C:" gets a
// backslash so it names the drive's root rather than that drive's current directory. The program
// folder is restored afterwards, and COM is uninitialised only when CoInitialize succeeded.
// Cancelling the picker or taking no path leaves the destination as it was. A chosen path must
// still pass the free-space check before it is set, logged and shown.
void CDestDirPanel::Browse() {
  CEnvironment& env = ctx_.Environment();
  std::string title = ReadTexts();

  // While the picker runs the current folder is the destination's.
  std::string dest = env.Destination();
  if (dest.size() == 2 && dest[1] == ':') dest += '\\';
  SetCurrentDirectoryA(dest.c_str());

  chosen_.clear();
  selection_.clear();
  char display[MAX_PATH] = {};
  BROWSEINFOA bi = {};
  bi.hwndOwner = owner_;
  bi.pszDisplayName = display;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = &CDestDirPanel::PickerCallback;
  bi.lParam = reinterpret_cast<LPARAM>(this);
  HRESULT com = CoInitialize(nullptr);
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  if (pidl) CoTaskMemFree(pidl);
  if (SUCCEEDED(com)) CoUninitialize();
  picker_ = nullptr;
  SetCurrentDirectoryA(env.ProgramDir());

  if (!pidl || chosen_.empty()) return;
  // A folder on a drive without the product's free space is not taken (its message says how much is needed).
  if (!CSysRequirement(env).CheckFreeSpace(chosen_.c_str(), true)) return;
  env.SetDestination(chosen_.c_str());
  env.Log().Write("Change Destination directory ==> %s", env.Destination());
  ShowDestination();
}
