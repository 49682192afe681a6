// Window and dialog base classes of the user interface: each object owns (or wraps) one window whose
// messages reach the object's virtual WindowProc/DialogProc through a per-window thunk that carries the
// object's address, from the first message on. UI-thread only.
#pragma once
#include <windows.h>

#include "ui/message_loop.h"

namespace ui {
namespace detail {
struct Thunk;
struct Dispatch;
}  // namespace detail

class Window {
 public:
  Window() = default;
  // Destroys a window this object created, restores the procedure of a subclassed one, and leaves an
  // attached one alone. Derived classes that need their own handlers during destruction destroy the
  // window in their own destructor.
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND hwnd() const { return hwnd_; }
  bool IsWindow() const { return hwnd_ && ::IsWindow(hwnd_); }

  // Registers a window class whose windows route every message to their object. Registering a name that is
  // already registered by this module succeeds. False (with GetLastError) when the system refuses.
  static bool RegisterClass(const char* className, UINT style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                            HICON icon = nullptr, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON smallIcon = nullptr, HINSTANCE instance = nullptr);

  // Creates a window owned by this object. A class registered with RegisterClass routes all messages from
  // the first one (WM_GETMINMAXINFO, WM_NCCREATE, ...); any other class (a system control such as
  // "BUTTON") is created and then subclassed, so WindowProc sees the messages after creation. id is the
  // control id of a child window or the menu of a top-level one. False when this object already has a
  // window or creation fails.
  bool Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int cx,
              int cy, HWND parent = nullptr, UINT_PTR id = 0, HINSTANCE instance = nullptr);
  // Destroys the window (its WM_DESTROY/WM_NCDESTROY reach WindowProc); the object stays reusable.
  bool Destroy();

  // Wraps an existing window without routing its messages and without owning it.
  bool Attach(HWND hwnd);
  // Gives up an attached or subclassed window (a subclassed one gets its procedure back when possible).
  HWND Detach();
  // Routes the messages of an existing window (typically a control of a dialog template) through
  // WindowProc; DefaultProc forwards to the procedure it had before. Not owned: the destructor only
  // restores the procedure.
  bool Subclass(HWND hwnd);
  // Restores the former procedure. False, with the window still routed, when another procedure was
  // installed on top of ours since (it would otherwise lose its chain).
  bool Unsubclass();

  // The object whose thunk is the window's current procedure (window or dialog procedure), or null.
  static Window* FromHandle(HWND hwnd);

  // Small conveniences over the handle.
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageA(hwnd_, msg, wp, lp); }
  bool Post(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return PostMessageA(hwnd_, msg, wp, lp) != 0; }
  bool SetText(const char* text) { return SetWindowTextA(hwnd_, text ? text : "") != 0; }
  // Copies the window text into buf[size] (always terminated); returns its length.
  int GetText(char* buf, int size) const;
  void Show(int cmd = SW_SHOW) { ShowWindow(hwnd_, cmd); }
  void Enable(bool on) { EnableWindow(hwnd_, on); }
  // A window timer: WM_TIMER with this id reaches WindowProc every ms milliseconds until KillTimer.
  bool SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(hwnd_, id, ms, nullptr) != 0; }
  bool KillTimer(UINT_PTR id) { return ::KillTimer(hwnd_, id) != 0; }

  // Called by the message loop for messages of this window and its children before they are dispatched;
  // true when the message was handled and must not be dispatched.
  virtual bool PreTranslateMessage(MSG* msg) { return false; }

 protected:
  // The window's messages. The base passes everything to DefaultProc.
  virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
  // Default handling: the former procedure of a subclassed window, else DefWindowProcA.
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

  // Reflection: the notifications that a control sends to its parent (WM_COMMAND from a control, WM_NOTIFY,
  // WM_CTLCOLOR..., WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM, WM_HSCROLL/WM_VSCROLL from a
  // scroll control) are offered to the control's own object before the parent's default handling, so that
  // a control class can answer them itself (a label returning its own brush for WM_CTLCOLORSTATIC). msg is
  // the original message. Return true when handled, with the answer in *result.
  virtual bool OnReflectedMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) { return false; }
  // Offers one of this window's messages to the object of the child control it comes from; true when that
  // object handled it. Window::WindowProc and Dialog::DialogProc call it for every message they receive.
  bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  // Called after WM_NCDESTROY, when the handle has been released from the object (hwnd() is null). The
  // object may delete itself here.
  virtual void OnFinalMessage(HWND hwnd) {}

 private:
  friend struct detail::Dispatch;
  enum class Kind { None, Attached, Owned, Subclassed, Dialog };
  bool Hook(HWND hwnd, bool asDialog);
  void ReleaseHandle();

  HWND hwnd_ = nullptr;
  Kind kind_ = Kind::None;
  detail::Thunk* thunk_ = nullptr;
  bool ncDestroyForwarded_ = false;

  friend class Dialog;
};

// A dialog from a template of a resource module, modeless (Create) or modal (DoModal). `this` travels in
// the creation parameter and is also taken over before WM_INITDIALOG, so every message of the dialog
// procedure reaches DialogProc.
class Dialog : public Window {
 public:
  // templateId: the dialog resource; instance: the module holding it (null: the program).
  explicit Dialog(UINT templateId, HINSTANCE instance = nullptr) : templateId_(templateId), instance_(instance) {}
  ~Dialog() override;

  UINT TemplateId() const { return templateId_; }
  // Creates the modeless dialog (a child dialog when the template says WS_CHILD). Its keyboard navigation
  // runs through IsDialogMessage in the message loop's PreTranslateMessage. False on failure.
  bool Create(HWND parent);
  // Runs the dialog modally (the system's modal loop, owner disabled); returns the EndDialog result, or -1
  // when the dialog could not be created. The owner's top-level window is enabled again afterwards even when
  // the dialog detached itself from its owner.
  INT_PTR DoModal(HWND parent);
  bool IsModal() const { return modal_; }
  // Ends a modal dialog with the given result (returned by DoModal); a modeless dialog is destroyed.
  void EndDialog(INT_PTR result);

  // IsDialogMessage for messages of this dialog's windows, unless an enclosing dialog does it.
  bool PreTranslateMessage(MSG* msg) override;

 protected:
  // The dialog procedure: returns TRUE when handled (set a result with SetMsgResult where the message needs
  // one), FALSE for the dialog manager's default. The base reflects control notifications to the controls'
  // objects (see Window::OnReflectedMessage) and calls the handlers below.
  virtual INT_PTR DialogProc(UINT msg, WPARAM wp, LPARAM lp);
  // WM_INITDIALOG. Return TRUE to let the system give the focus to the first control.
  virtual BOOL OnInitDialog() { return TRUE; }
  // WM_COMMAND; return true when handled. The base maps IDOK to OnOK and IDCANCEL to OnCancel.
  virtual bool OnCommand(WORD id, WORD code, HWND control);
  // Enter / OK button: the base ends the dialog with IDOK.
  virtual void OnOK() { EndDialog(IDOK); }
  // Escape / Cancel button / close box: the base ends the dialog with IDCANCEL.
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Result of the current message for the dialog manager (DWLP_MSGRESULT).
  void SetMsgResult(LRESULT result) { SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, result); }
  // Dialogs have no WindowProc of their own: the dialog manager's procedure is the window procedure.
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) final { return DefaultProc(msg, wp, lp); }

 private:
  friend struct detail::Dispatch;
  UINT templateId_;
  HINSTANCE instance_;
  bool modal_ = false;
};

// A thread timer whose callback runs on the thread's message loop (no window needed); stopped by the
// destructor.
class ThreadTimer {
 public:
  ThreadTimer() = default;
  ~ThreadTimer() { Stop(); }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  // Calls callback(context) every ms milliseconds; restarting replaces the previous timer.
  bool Start(UINT ms, void (*callback)(void* context), void* context);
  void Stop();
  bool Running() const { return id_ != 0; }

 private:
  static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD);
  UINT_PTR id_ = 0;
  void (*callback_)(void*) = nullptr;
  void* context_ = nullptr;
};

}  // namespace ui
