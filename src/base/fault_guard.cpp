#include "base/fault_guard.h"

namespace base {
namespace {

// The guard's record on the handler chain. The registration part must come first: the chain holds its
// address and the handler finds the whole record from it.
struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD reg;
  void* resume[5];  // __builtin_setjmp buffer: frame pointer, resume address, stack pointer
  volatile DWORD code;
  void* volatile address;
};

// The thread's information block (its first field is the head of the handler chain).
NT_TIB* Tib() {
  NT_TIB* tib;
  __asm__("movl %%fs:0x18, %0" : "=r"(tib));
  return tib;
}

// Exceptions a guard never takes.
bool PassThrough(DWORD code) {
  switch (code) {
    case EXCEPTION_STACK_OVERFLOW:  // no room left to recover on this stack
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP:
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace base

extern "C" {

// Called with the chain head at the guard's record (after RtlUnwind): pops the record and returns to the
// recovery point in RunGuarded. Never returns.
__attribute__((noreturn, used)) void __cdecl base_fault_guard_resume() {
  NT_TIB* tib = base::Tib();
  auto* frame = reinterpret_cast<base::GuardFrame*>(tib->ExceptionList);
  tib->ExceptionList = frame->reg.Next;
  __builtin_longjmp(frame->resume, 1);
}

// base_fault_guard_unwind(frame, record): RtlUnwind(frame, resume, record, 0) runs the unwind handlers of
// every record below the guard's and leaves the chain head at it; then base_fault_guard_resume. RtlUnwind
// keeps only the frame pointer, so nothing else is relied on after it.
void __cdecl base_fault_guard_unwind(void* frame, EXCEPTION_RECORD* record);
__asm__(
    ".text\n"
    ".globl _base_fault_guard_unwind\n"
    ".def _base_fault_guard_unwind; .scl 2; .type 32; .endef\n"
    "_base_fault_guard_unwind:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  subl $8, %esp\n"
    "  pushl $0\n"                          // ReturnValue
    "  pushl 12(%ebp)\n"                    // ExceptionRecord
    "  pushl $_base_fault_guard_resume\n"   // TargetIp
    "  pushl 8(%ebp)\n"                     // TargetFrame
    "  call _RtlUnwind@16\n"
    "  call _base_fault_guard_resume\n");

// Handler of the guard's record: called by the system for an exception that no handler below took.
EXCEPTION_DISPOSITION __cdecl base_fault_guard_handler(EXCEPTION_RECORD* record, void* establisher,
                                                      CONTEXT* context, void* dispatcher) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  if (base::PassThrough(record->ExceptionCode)) return ExceptionContinueSearch;
  auto* frame = static_cast<base::GuardFrame*>(establisher);
  frame->code = record->ExceptionCode;
  frame->address = record->ExceptionAddress;
  base_fault_guard_unwind(establisher, record);
  return ExceptionContinueSearch;  // not reached
}

}  // extern "C"

namespace base {

EXCEPTION_REGISTRATION_RECORD* HandlerChainHead() { return Tib()->ExceptionList; }

__attribute__((noinline)) bool RunGuarded(void (*fn)(void*), void* context, FaultInfo* info) noexcept {
  GuardFrame frame;
  frame.code = 0;
  frame.address = nullptr;
  frame.reg.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&base_fault_guard_handler);
  if (__builtin_setjmp(frame.resume)) {
    // Back from a fault: the chain is as it was before the call.
    if (info) {
      info->code = frame.code;
      info->address = frame.address;
    }
    return false;
  }
  NT_TIB* tib = Tib();
  frame.reg.Next = tib->ExceptionList;
  *static_cast<EXCEPTION_REGISTRATION_RECORD* volatile*>(&tib->ExceptionList) = &frame.reg;
  fn(context);
  *static_cast<EXCEPTION_REGISTRATION_RECORD* volatile*>(&tib->ExceptionList) = frame.reg.Next;
  return true;
}

}  // namespace base
