// The user-interface thread's message loop, in the manner of the classic application framework: when the
// queue runs empty OnIdle(count) is called with count 0, 1, 2, ... for as long as it returns true; idle
// processing resumes (count 0) after the next message that is not a repeat mouse move, a paint or a caret
// blink. Before dispatching, PreTranslateMessage offers each message to the thread's message filters and
// to the windows from the target up to its top-level window (modeless dialogs run IsDialogMessage there).
#pragma once
#include <windows.h>

namespace ui {

// Waits for the handle (a worker thread) while answering the messages other threads send to this thread's
// windows, so that a worker blocked in SendMessage to them can finish; posted messages stay queued.
void WaitServingSentMessages(HANDLE handle);

class MessageFilter {
 public:
  virtual ~MessageFilter() = default;
  // True when the message was handled and must not be dispatched.
  virtual bool FilterMessage(MSG* msg) = 0;
};

class IdleHandler {
 public:
  virtual ~IdleHandler() = default;
  // Idle work; true asks for another call while the queue stays empty.
  virtual bool OnIdle(LONG count) = 0;
};

class MessageLoop {
 public:
  MessageLoop() = default;
  virtual ~MessageLoop() = default;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Runs until WM_QUIT; returns its exit code.
  int Run();
  // A nested (modal) loop: runs until done(context) returns true, which is tested after every message, after
  // every idle call and at least every pollMs milliseconds. WM_QUIT ends it early and is posted again for
  // the outer loop. True when done() ended it, false on WM_QUIT.
  bool RunUntil(bool (*done)(void* context), void* context, DWORD pollMs = 100);
  // A nested loop that runs until the handle (a thread, an event) is signalled, waking the moment it is.
  // WM_QUIT ends it early and is posted again. True when the handle ended it.
  bool RunUntilSignaled(HANDLE handle);
  // Dispatches every message already waiting, without idle processing and without blocking. False when
  // WM_QUIT was among them (posted again).
  bool PumpPending();

  // Idle hook. The base runs the thread's idle handlers and returns true while any of them asks for more.
  virtual bool OnIdle(LONG count);
  // Filter hook. The base asks the thread's message filters (the last added first), then the ui::Window
  // objects from the message's window up through its parents.
  virtual bool PreTranslateMessage(MSG* msg);
  // False for messages that must not restart idle processing: WM_PAINT, the caret blink timer (0x118) and
  // a mouse move to the same point as the previous one.
  bool IsIdleMessage(const MSG& msg);

  // Thread-wide lists, shared by every loop of the thread (also by nested ones).
  static void AddFilter(MessageFilter* filter);
  static void RemoveFilter(MessageFilter* filter);
  static void AddIdleHandler(IdleHandler* handler);
  static void RemoveIdleHandler(IdleHandler* handler);

 private:
  enum class End { Quit, Done };
  // signal (may be null): a handle whose signal also wakes the wait.
  End Loop(bool (*done)(void*), void* context, DWORD pollMs, HANDLE signal, int* exitCode);
  enum class Pumped { Nothing, Message, Quit };
  // Takes one waiting message (PM_REMOVE), filters and dispatches it.
  Pumped Pump(MSG* msg);

  POINT lastMousePoint_ = {-1, -1};
  UINT lastMouseMessage_ = 0;
};

}  // namespace ui
