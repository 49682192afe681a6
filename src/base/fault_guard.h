// Fault guard: runs a piece of code (typically a call into an external module) so that a hardware fault
// inside it (access violation, illegal instruction, division by zero, ...) or any other exception that no
// handler inside the code takes, returns to the guard instead of ending the program.
//
// How it works (32-bit x86): the guard pushes its own exception registration record on the thread's
// frame-based handler chain (fs:[0]) right before the call and pops it right after. Handlers that the
// called code installs itself sit below it and get the first chance, as with __try/__except. When the
// exception reaches the guard's record, the record's handler unwinds the frames below it (RtlUnwind, so
// the module's own unwind handlers run) and jumps back to the guard's recovery point.
//
// Properties:
//   - only exceptions raised while a guard is active on the same thread reach it; other threads and
//     unguarded code are not affected;
//   - guards nest: the innermost active guard takes the fault;
//   - the stack and the handler chain are restored as they were before the guarded call;
//   - works on any thread; no global state, no locks.
// Not caught: stack overflow (the thread's guard page is spent; the process ends as without a guard),
// and debugger breakpoint and single-step events. A C++ exception thrown by the guarded code ends the
// program (std::terminate): guarded code must not throw.
#pragma once
#include <windows.h>

#include <type_traits>
#include <utility>

namespace base {

struct FaultInfo {
  DWORD code = 0;            // exception code, e.g. EXCEPTION_ACCESS_VIOLATION
  void* address = nullptr;   // where it happened
};

// Runs fn(context). True when fn returned; false when a fault inside it was caught (info filled in if
// given). fn must not throw.
bool RunGuarded(void (*fn)(void* context), void* context, FaultInfo* info = nullptr) noexcept;

// Head of the calling thread's handler chain (for tests and diagnostics).
EXCEPTION_REGISTRATION_RECORD* HandlerChainHead();

// Calls fn() and returns its result; when fn faults, returns faultValue and sets *faulted (if given).
// R must be copyable; fn must not throw.
template <class R, class F>
R GuardedCall(F&& fn, R faultValue, bool* faulted = nullptr, FaultInfo* info = nullptr) {
  struct Call {
    std::remove_reference_t<F>* fn;
    R result;
  } call{&fn, faultValue};
  bool ok = RunGuarded([](void* p) { Call* c = static_cast<Call*>(p); c->result = (*c->fn)(); }, &call, info);
  if (faulted) *faulted = !ok;
  return ok ? call.result : faultValue;
}

// Calls fn() (no result); true when it returned, false when it faulted.
template <class F>
bool GuardedRun(F&& fn, FaultInfo* info = nullptr) {
  return RunGuarded([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); },
                    const_cast<void*>(static_cast<const void*>(&fn)), info);
}

}  // namespace base
