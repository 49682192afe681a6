/*
 * Runs the UI thread's message loop. Loop alternates three phases: an idle phase, a blocking or
 * polling wait, and a phase that drains the queue through Pump. Pump offers each message to
 * PreTranslateMessage before translating and dispatching it. Message filters and idle handlers
 * live in per-thread lists that every MessageLoop on the thread shares, so a nested RunUntil sees
 * the same ones as the outer Run. WM_QUIT ends a loop, and the nested entry points post it again.
 */
#include "ui/message_loop.h"

#include <vector>

#include "ui/window.h"

namespace ui {

// MsgWaitForMultipleObjects returns WAIT_OBJECT_0 + 1 when a sent message arrives. The PeekMessage
// call then delivers the pending sent messages, and PM_NOREMOVE keeps posted ones queued. The loop
// ends once the handle is signalled or the wait fails.
void WaitServingSentMessages(HANDLE handle) {
  if (!handle) return;
  while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}
namespace {

struct ThreadLists {
  std::vector<MessageFilter*> filters;
  std::vector<IdleHandler*> idle;
};

ThreadLists& Lists() {
  // Per thread, so each thread's loops see only their own filters and handlers. The lists hold raw
  // pointers and own nothing, so an object must be removed before it is destroyed.
  thread_local ThreadLists lists;
  return lists;
}

// Removes only the first match, so an item added twice needs two removals; an absent item is
// ignored.
template <class T>
void RemoveFrom(std::vector<T*>& v, T* item) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == item) {
      v.erase(v.begin() + i);
      return;
    }
  }
}

}  // namespace

void MessageLoop::AddFilter(MessageFilter* filter) {
  if (filter) Lists().filters.push_back(filter);
}
void MessageLoop::RemoveFilter(MessageFilter* filter) { RemoveFrom(Lists().filters, filter); }
void MessageLoop::AddIdleHandler(IdleHandler* handler) {
  if (handler) Lists().idle.push_back(handler);
}
void MessageLoop::RemoveIdleHandler(IdleHandler* handler) { RemoveFrom(Lists().idle, handler); }

bool MessageLoop::OnIdle(LONG count) {
  bool more = false;
  // By index: a handler may remove itself (or another) while running.
  std::vector<IdleHandler*>& handlers = Lists().idle;
  for (size_t i = 0; i < handlers.size(); ++i) {
    IdleHandler* h = handlers[i];
    if (h->OnIdle(count)) more = true;
    // With i at 0, --i wraps to the largest size_t and ++i brings it back to 0, which unsigned
    // arithmetic defines.
    if (i < handlers.size() && handlers[i] != h) --i;  // h removed itself: the next one moved here
  }
  return more;
}

bool MessageLoop::PreTranslateMessage(MSG* msg) {
  std::vector<MessageFilter*>& filters = Lists().filters;
  // Walks from the last added filter to the first; the first one that returns true stops the
  // message.
  for (size_t i = filters.size(); i-- > 0;) {
    if (i >= filters.size()) continue;  // the list shrank under us
    if (filters[i]->FilterMessage(msg)) return true;
  }
  // The window itself, then each parent up to the top-level window.
  for (HWND h = msg->hwnd; h;) {
    if (Window* w = Window::FromHandle(h)) {
      if (w->PreTranslateMessage(msg)) return true;
    }
    // Stops at the first window without WS_CHILD, so the walk never climbs from a top-level window
    // into its owner.
    if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
    h = GetParent(h);
  }
  return false;
}

bool MessageLoop::IsIdleMessage(const MSG& msg) {
  // Example: two WM_MOUSEMOVE messages at (10, 20) in a row. The first returns true and records
  // the point; the second returns false. The initial message 0 means the first move always counts.
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    if (msg.message == lastMouseMessage_ && msg.pt.x == lastMousePoint_.x && msg.pt.y == lastMousePoint_.y)
      return false;
    lastMousePoint_ = msg.pt;
    lastMouseMessage_ = msg.message;
    return true;
  }
  return msg.message != WM_PAINT && msg.message != 0x0118;
}

MessageLoop::Pumped MessageLoop::Pump(MSG* msg) {
  if (!PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) return Pumped::Nothing;
  if (msg->message == WM_QUIT) return Pumped::Quit;
  if (!PreTranslateMessage(msg)) {
    TranslateMessage(msg);
    DispatchMessageA(msg);
  }
  return Pumped::Message;
}

MessageLoop::End MessageLoop::Loop(bool (*done)(void*), void* context, DWORD pollMs, HANDLE signal,
                                   int* exitCode) {
  // Stays false once OnIdle asks for no more. Only an idle message in the drain phase sets it
  // again, with count back to 0.
  bool idle = true;
  LONG count = 0;
  MSG msg;
  for (;;) {
    if (done && done(context)) return End::Done;
    // Idle phase: while nothing is waiting.
    while (idle && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(count++)) idle = false;
      if (done && done(context)) return End::Done;
    }
    // Wait for the next message (a nested loop also wakes up to test done()).
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // With done, the wait times out after pollMs or wakes on input or the signal, so done() is
      // tested again. Without done, only a message ends the wait.
      if (done) {
        MsgWaitForMultipleObjects(signal ? 1 : 0, signal ? &signal : nullptr, FALSE, pollMs, QS_ALLINPUT);
      } else {
        WaitMessage();
      }
      continue;
    }
    // Dispatch everything that is waiting.
    do {
      Pumped p = Pump(&msg);
      // exitCode must be non-null; every caller here passes a local.
      if (p == Pumped::Quit) {
        *exitCode = static_cast<int>(msg.wParam);
        return End::Quit;
      }
      if (p == Pumped::Message && IsIdleMessage(msg)) {
        idle = true;
        count = 0;
      }
      if (done && done(context)) return End::Done;
    } while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

int MessageLoop::Run() {
  int code = 0;
  // The End result is ignored: without done, WM_QUIT is the only way out.
  Loop(nullptr, nullptr, INFINITE, nullptr, &code);
  return code;
}

bool MessageLoop::RunUntil(bool (*done)(void*), void* context, DWORD pollMs) {
  int code = 0;
  if (Loop(done, context, pollMs, nullptr, &code) == End::Done) return true;
  // Posts the quit code again so the enclosing loop also ends.
  PostQuitMessage(code);
  return false;
}

bool MessageLoop::RunUntilSignaled(HANDLE handle) {
  if (!handle) return true;
  int code = 0;
  // Captures nothing, so it converts to the plain function pointer Loop expects. The zero-timeout
  // wait only tests the state.
  auto signaled = [](void* h) { return WaitForSingleObject(static_cast<HANDLE>(h), 0) == WAIT_OBJECT_0; };
  // An INFINITE poll suffices because the handle itself is passed as the wake signal.
  if (Loop(signaled, handle, INFINITE, handle, &code) == End::Done) return true;
  PostQuitMessage(code);
  return false;
}

bool MessageLoop::PumpPending() {
  MSG msg;
  // Peeks without removing so that an empty queue ends the loop; Pump then removes the message.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (Pump(&msg) == Pumped::Quit) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
  }
  return true;
}

}  // namespace ui
