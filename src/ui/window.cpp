#include "ui/window.h"

#include <vector>

#include "ui/thunk.h"

namespace ui {
namespace {

// The object whose window is being created on this thread; taken by the first message of the new window.
thread_local Window* t_creatingWindow = nullptr;
thread_local Dialog* t_creatingDialog = nullptr;

bool OwnedByThisThread(HWND hwnd) {
  return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

}  // namespace

namespace detail {

struct Dispatch {
  static LRESULT CALLBACK StartWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Only the thread-local record counts: a window of the class made by a plain CreateWindowEx may carry
    // anything in its creation parameter.
    Window* w = t_creatingWindow;
    if (!w || w->hwnd_) return DefWindowProcA(hwnd, msg, wp, lp);  // created without an object
    t_creatingWindow = nullptr;
    if (!w->Hook(hwnd, false)) return msg == WM_NCCREATE ? FALSE : DefWindowProcA(hwnd, msg, wp, lp);
    w->thunk_->former = nullptr;  // our own class: the default is DefWindowProcA
    w->kind_ = Window::Kind::Owned;
    return WindowTarget(reinterpret_cast<HWND>(w->thunk_), msg, wp, lp);
  }

  static INT_PTR CALLBACK StartDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Dialog* d = t_creatingDialog;
    if (!d && msg == WM_INITDIALOG) d = reinterpret_cast<Dialog*>(lp);
    if (!d || d->hwnd_) return FALSE;
    t_creatingDialog = nullptr;
    if (!d->Hook(hwnd, true)) return FALSE;
    return DialogTarget(reinterpret_cast<HWND>(d->thunk_), msg, wp, lp);
  }

  // Reached through a thunk: the first argument is the thunk record, not the window handle.
  static LRESULT CALLBACK WindowTarget(HWND arg, UINT msg, WPARAM wp, LPARAM lp) {
    Thunk* t = reinterpret_cast<Thunk*>(arg);
    HWND hwnd = t->hwnd;
    Window* w = t->window;
    if (!w) {  // the object is gone but the window lives on: forward only
      WNDPROC former = t->former;
      if (msg == WM_NCDESTROY) FreeThunk(t);
      return former ? CallWindowProcA(former, hwnd, msg, wp, lp) : DefWindowProcA(hwnd, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) w->ncDestroyForwarded_ = false;
    LRESULT r = w->WindowProc(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      // The former procedure always sees its last message, even when WindowProc kept it for itself.
      if (!w->ncDestroyForwarded_) {
        WNDPROC former = t->former;
        r = former ? CallWindowProcA(former, hwnd, msg, wp, lp) : DefWindowProcA(hwnd, msg, wp, lp);
      }
      w->ReleaseHandle();
      w->OnFinalMessage(hwnd);
    }
    return r;
  }

  static INT_PTR CALLBACK DialogTarget(HWND arg, UINT msg, WPARAM wp, LPARAM lp) {
    Thunk* t = reinterpret_cast<Thunk*>(arg);
    HWND hwnd = t->hwnd;
    auto* d = static_cast<Dialog*>(t->window);
    if (!d) {
      if (msg == WM_NCDESTROY) FreeThunk(t);
      return FALSE;
    }
    INT_PTR r = d->DialogProc(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      d->ReleaseHandle();
      d->OnFinalMessage(hwnd);
    }
    return r;
  }
};

}  // namespace detail

using detail::Dispatch;
using detail::Thunk;

// ---- Window ----

bool Window::Hook(HWND hwnd, bool asDialog) {
  Thunk* t = detail::AllocThunk(reinterpret_cast<void*>(asDialog ? reinterpret_cast<void (*)()>(&Dispatch::DialogTarget)
                                                                 : reinterpret_cast<void (*)()>(&Dispatch::WindowTarget)));
  if (!t) return false;
  t->window = this;
  t->hwnd = hwnd;
  t->dialog = asDialog;
  SetLastError(0);
  LONG_PTR prev = SetWindowLongPtrA(hwnd, asDialog ? DWLP_DLGPROC : GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(t));
  if (!prev && GetLastError() != 0) {
    DWORD err = GetLastError();
    detail::FreeThunk(t);
    SetLastError(err);
    return false;
  }
  if (!asDialog) t->former = reinterpret_cast<WNDPROC>(prev);
  hwnd_ = hwnd;
  thunk_ = t;
  kind_ = asDialog ? Kind::Dialog : Kind::Subclassed;
  return true;
}

void Window::ReleaseHandle() {
  if (thunk_) detail::FreeThunk(thunk_);
  thunk_ = nullptr;
  hwnd_ = nullptr;
  kind_ = Kind::None;
}

Window::~Window() {
  if (kind_ == Kind::Owned && hwnd_ && ::IsWindow(hwnd_) && OwnedByThisThread(hwnd_)) DestroyWindow(hwnd_);
  if (kind_ == Kind::Subclassed || kind_ == Kind::Attached) Detach();
  if (thunk_) {
    // The window outlives the object (another thread's window, or one subclassed on top of us): the
    // thunk stays and only forwards until the window is destroyed.
    thunk_->window = nullptr;
    thunk_ = nullptr;
  }
  hwnd_ = nullptr;
}

bool Window::RegisterClass(const char* className, UINT style, HICON icon, HCURSOR cursor, HBRUSH background,
                           HICON smallIcon, HINSTANCE instance) {
  HINSTANCE inst = instance ? instance : GetModuleHandleA(nullptr);
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExA(inst, className, &existing)) {
    if (existing.lpfnWndProc == &Dispatch::StartWndProc) return true;
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return false;
  }
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = &Dispatch::StartWndProc;
  wc.hInstance = inst;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.hCursor = cursor ? cursor : LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  return RegisterClassExA(&wc) != 0;
}

bool Window::Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int cx,
                    int cy, HWND parent, UINT_PTR id, HINSTANCE instance) {
  if (hwnd_) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  HINSTANCE inst = instance ? instance : GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  const bool routed = GetClassInfoExA(inst, className, &wc) && wc.lpfnWndProc == &Dispatch::StartWndProc;
  Window* outer = t_creatingWindow;  // creation may nest (a window creating its children in WM_CREATE)
  if (routed) t_creatingWindow = this;
  HWND h = CreateWindowExA(exStyle, className, title, style, x, y, cx, cy, parent, reinterpret_cast<HMENU>(id), inst,
                           this);
  t_creatingWindow = outer;
  if (!h) {
    DWORD err = GetLastError();
    if (hwnd_) ReleaseHandle();
    SetLastError(err);
    return false;
  }
  if (routed) return hwnd_ == h;
  if (!Hook(h, false)) {
    DWORD err = GetLastError();
    DestroyWindow(h);
    SetLastError(err);
    return false;
  }
  kind_ = Kind::Owned;
  return true;
}

bool Window::Destroy() {
  if (!hwnd_) return false;
  if (kind_ != Kind::Owned && kind_ != Kind::Dialog) return false;
  return DestroyWindow(hwnd_) != 0;
}

bool Window::Attach(HWND hwnd) {
  if (hwnd_ || !::IsWindow(hwnd)) return false;
  hwnd_ = hwnd;
  kind_ = Kind::Attached;
  return true;
}

HWND Window::Detach() {
  HWND h = hwnd_;
  if (kind_ == Kind::Attached) {
    hwnd_ = nullptr;
    kind_ = Kind::None;
  } else if (kind_ == Kind::Subclassed) {
    if (!Unsubclass()) {
      if (thunk_) thunk_->window = nullptr;  // someone else chained onto us: keep forwarding
      thunk_ = nullptr;
      hwnd_ = nullptr;
      kind_ = Kind::None;
    }
  } else {
    return nullptr;  // owned windows and dialogs are destroyed, not detached
  }
  return h;
}

bool Window::Subclass(HWND hwnd) {
  if (hwnd_ || !::IsWindow(hwnd)) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return Hook(hwnd, false);
}

bool Window::Unsubclass() {
  if (kind_ != Kind::Subclassed || !thunk_) return false;
  if (reinterpret_cast<Thunk*>(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC)) != thunk_) return false;
  SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(thunk_->former));
  ReleaseHandle();
  return true;
}

Window* Window::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  Thunk* t = detail::ThunkFromProc(reinterpret_cast<void*>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)));
  if (!t && GetClassLongPtrA(hwnd, GCW_ATOM) == 32770)  // the dialog class: look at the dialog procedure
    t = detail::ThunkFromProc(reinterpret_cast<void*>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC)));
  return t && t->hwnd == hwnd ? t->window : nullptr;
}

int Window::GetText(char* buf, int size) const {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  int n = GetWindowTextA(hwnd_, buf, size);
  buf[size - 1] = 0;
  return n;
}

namespace {

// The child control that a parent's message comes from, or null when it is not a control notification.
HWND NotifyingChild(HWND self, UINT msg, WPARAM wp, LPARAM lp) {
  HWND child = nullptr;
  switch (msg) {
    case WM_COMMAND:  // lParam 0: a menu or accelerator
    case WM_HSCROLL:  // lParam 0: the window's own scroll bar
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      child = reinterpret_cast<HWND>(lp);
      break;
    case WM_NOTIFY:
      if (lp) child = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
      break;
    case WM_DRAWITEM:
      if (lp && reinterpret_cast<DRAWITEMSTRUCT*>(lp)->CtlType != ODT_MENU)
        child = reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem;
      break;
    case WM_MEASUREITEM:
      if (lp && reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->CtlType != ODT_MENU)
        child = GetDlgItem(self, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->CtlID));
      break;
    case WM_COMPAREITEM:
      if (lp) child = reinterpret_cast<COMPAREITEMSTRUCT*>(lp)->hwndItem;
      break;
    case WM_DELETEITEM:
      if (lp) child = reinterpret_cast<DELETEITEMSTRUCT*>(lp)->hwndItem;
      break;
    default:
      return nullptr;
  }
  return child && child != self && IsChild(self, child) ? child : nullptr;
}

}  // namespace

bool Window::ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  HWND child = hwnd_ ? NotifyingChild(hwnd_, msg, wp, lp) : nullptr;
  if (!child) return false;
  Window* w = FromHandle(child);
  if (!w || w == this) return false;
  LRESULT r = 0;
  if (!w->OnReflectedMessage(msg, wp, lp, &r)) return false;
  if (result) *result = r;
  return true;
}

LRESULT Window::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (ReflectToChild(msg, wp, lp, &r)) return r;
  return DefaultProc(msg, wp, lp);
}

LRESULT Window::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCDESTROY) ncDestroyForwarded_ = true;
  WNDPROC former = thunk_ ? thunk_->former : nullptr;
  return former ? CallWindowProcA(former, hwnd_, msg, wp, lp) : DefWindowProcA(hwnd_, msg, wp, lp);
}

// ---- Dialog ----

Dialog::~Dialog() {
  if (kind_ == Kind::Dialog && hwnd_ && ::IsWindow(hwnd_) && OwnedByThisThread(hwnd_) && !modal_) DestroyWindow(hwnd_);
}

bool Dialog::Create(HWND parent) {
  if (hwnd_) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  modal_ = false;
  HINSTANCE inst = instance_ ? instance_ : GetModuleHandleA(nullptr);
  Dialog* outer = t_creatingDialog;
  t_creatingDialog = this;
  HWND h = CreateDialogParamA(inst, MAKEINTRESOURCEA(templateId_), parent, &Dispatch::StartDlgProc,
                              reinterpret_cast<LPARAM>(this));
  t_creatingDialog = outer;
  return h && hwnd_ == h;
}

INT_PTR Dialog::DoModal(HWND parent) {
  if (hwnd_) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return -1;
  }
  modal_ = true;
  HINSTANCE inst = instance_ ? instance_ : GetModuleHandleA(nullptr);
  Dialog* outer = t_creatingDialog;
  t_creatingDialog = this;
  // The dialog manager disables the owner's top-level window and enables it again in EndDialog through the
  // owner link; a dialog that detaches itself from its owner (SetParent) would leave it disabled.
  HWND root = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  const bool rootEnabled = root && IsWindowEnabled(root);
  INT_PTR r = DialogBoxParamA(inst, MAKEINTRESOURCEA(templateId_), parent, &Dispatch::StartDlgProc,
                              reinterpret_cast<LPARAM>(this));
  t_creatingDialog = outer;
  modal_ = false;
  if (rootEnabled && ::IsWindow(root) && !IsWindowEnabled(root)) EnableWindow(root, TRUE);
  return r;
}

void Dialog::EndDialog(INT_PTR result) {
  if (!hwnd_) return;
  if (modal_) {
    ::EndDialog(hwnd_, result);
  } else {
    DestroyWindow(hwnd_);
  }
}

bool Dialog::PreTranslateMessage(MSG* msg) {
  if (!hwnd_ || modal_) return false;  // a modal dialog's own loop does this
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return false;
  if (msg->hwnd != hwnd_ && !IsChild(hwnd_, msg->hwnd)) return false;
  // Nested in another dialog of ours: the outermost one navigates for both.
  for (HWND p = hwnd_; GetWindowLongA(p, GWL_STYLE) & WS_CHILD;) {
    p = GetParent(p);
    if (!p) break;
    if (dynamic_cast<Dialog*>(FromHandle(p))) return false;
  }
  return IsDialogMessageA(hwnd_, msg) != 0;
}

INT_PTR Dialog::DialogProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT reflected = 0;
  if (ReflectToChild(msg, wp, lp, &reflected)) {
    // These answer through the dialog procedure's return value; the others through DWLP_MSGRESULT.
    if ((msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM)
      return static_cast<INT_PTR>(reflected);
    SetMsgResult(reflected);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      return OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

bool Dialog::OnCommand(WORD id, WORD code, HWND control) {
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

// ---- ThreadTimer ----

namespace {
std::vector<ThreadTimer*>& Timers() {
  thread_local std::vector<ThreadTimer*> timers;
  return timers;
}
}  // namespace

bool ThreadTimer::Start(UINT ms, void (*callback)(void*), void* context) {
  Stop();
  callback_ = callback;
  context_ = context;
  id_ = ::SetTimer(nullptr, 0, ms, &ThreadTimer::Fire);
  if (id_) Timers().push_back(this);
  return id_ != 0;
}

void ThreadTimer::Stop() {
  if (!id_) return;
  ::KillTimer(nullptr, id_);
  auto& all = Timers();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == this) {
      all.erase(all.begin() + i);
      break;
    }
  }
  id_ = 0;
}

void CALLBACK ThreadTimer::Fire(HWND, UINT, UINT_PTR id, DWORD) {
  for (ThreadTimer* t : Timers()) {
    if (t->id_ == id) {
      if (t->callback_) t->callback_(t->context_);  // may stop or delete the timer: return at once
      return;
    }
  }
}


}  // namespace ui
