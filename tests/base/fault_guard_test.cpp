/*
 * Tests the fault guard on real faults: null and wild-address access, integer division by zero, an
 * illegal instruction and a raised software exception. Each guarded call must give back the
 * caller's fault value together with the code and address, and leave the caller's locals and the
 * head of the thread's handler chain as they were. Further tests repeat recoveries thousands of
 * times, nest guards, put handler records inside the guarded code and run guards on several
 * threads at once. The last test covers the plain function-pointer interface.
 */
#include "base/fault_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using base::FaultInfo;
using base::GuardedCall;
using base::GuardedRun;
using base::RunGuarded;

namespace {

// Head of the calling thread's handler chain. Tests compare it before and after guarded calls, so
// a record that a recovery left behind shows up as a changed head.
EXCEPTION_REGISTRATION_RECORD* ChainHead() { return base::HandlerChainHead(); }

// The volatile pointers keep the compiler from seeing that the access must fail and from removing
// or moving it, so the fault really happens at run time inside the call.
int* volatile g_null = nullptr;
int* volatile g_wild = reinterpret_cast<int*>(0x10);

// Ways to fail inside guarded code. noinline so that the fault really happens inside the call.
__attribute__((noinline)) int WriteNull(int v) {
  *g_null = v;
  return v;
}
__attribute__((noinline)) int ReadWild(int v) { return *g_wild + v; }
__attribute__((noinline)) int DivideByZero(int v) {
  // A volatile zero cannot be folded at compile time, so the division is done by the processor and
  // raises the divide fault there.
  volatile int zero = 0;
  return v / zero;
}
__attribute__((noinline)) int IllegalInstruction(int v) {
  // ud2 is the x86 instruction defined to raise an illegal-instruction fault; the handler test
  // below skips exactly its two bytes.
  __asm__ __volatile__("ud2");
  return v;
}
__attribute__((noinline)) int RaiseSoftware(int v) {
  // A software exception with no arguments, to show that the guard reports the raised code itself
  // and not only hardware fault codes.
  RaiseException(0xE0001234, 0, 0, nullptr);
  return v;
}
__attribute__((noinline)) int Succeed(int v) { return v * 2; }

struct FaultCase {
  const char* name;
  int (*fn)(int);
  DWORD code;  // 0: no fault expected
};

// Every case is called with 21: Succeed gives 42 and no code, while each faulting case must give
// the fault value -7 and its own code.
const FaultCase kCases[] = {
    {"no fault", Succeed, 0},
    {"write to null", WriteNull, EXCEPTION_ACCESS_VIOLATION},
    {"read of a wild address", ReadWild, EXCEPTION_ACCESS_VIOLATION},
    {"integer division by zero", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
    {"illegal instruction", IllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION},
    {"unhandled software exception", RaiseSoftware, 0xE0001234},
};

TEST(FaultGuard, EachKindOfFaultReturnsTheFaultValueRepeatedly) {
  for (const FaultCase& c : kCases) {
    for (int round = 0; round < 50; ++round) {
      // Read again in every round, so a handler record left behind shows up in the round where it
      // happens.
      EXCEPTION_REGISTRATION_RECORD* head = ChainHead();
      int canary = 0x5a5a1234 + round;  // a local of the caller must survive the recovery
      bool faulted = true;
      FaultInfo info;
      // -7 is the value returned on a fault; faulted starts true so that a guard that never writes
      // it fails the no-fault case.
      int result = GuardedCall([&] { return c.fn(21); }, -7, &faulted, &info);
      EXPECT_EQ(canary, 0x5a5a1234 + round) << c.name;
      EXPECT_EQ(head, ChainHead()) << c.name << ": handler chain not restored";
      if (c.code == 0) {
        EXPECT_FALSE(faulted) << c.name;
        EXPECT_EQ(42, result) << c.name;
        EXPECT_EQ(0u, info.code) << c.name;
      } else {
        EXPECT_TRUE(faulted) << c.name;
        EXPECT_EQ(-7, result) << c.name;
        EXPECT_EQ(c.code, info.code) << c.name;
        // Only a non-null fault address is required; its exact value is not checked.
        EXPECT_NE(nullptr, info.address) << c.name;
      }
    }
  }
}

TEST(FaultGuard, ManyFaultsInARowLeaveTheStackUsable) {
  // 20000 recoveries: a leak of stack or handler records per fault would overflow or corrupt the chain.
  EXCEPTION_REGISTRATION_RECORD* head = ChainHead();
  int caught = 0;
  for (int i = 0; i < 20000; ++i) {
    if (!GuardedRun([&] { WriteNull(i); })) ++caught;
  }
  // GuardedRun gives false on a fault, and every WriteNull call faults, so all 20000 rounds must
  // be counted.
  EXPECT_EQ(20000, caught);
  EXPECT_EQ(head, ChainHead());
}

TEST(FaultGuard, NestedGuardsTheInnermostTakesTheFault) {
  int innerResult = 0;
  bool innerFaulted = false;
  bool outerFaulted = true;
  int outer = GuardedCall(
      [&] {
        // The inner guard must take WriteNull's fault; if the outer guard took it, the lambda
        // would never reach its return 5 and outerFaulted would be true.
        innerResult = GuardedCall([] { return WriteNull(1); }, 11, &innerFaulted);
        return 5;  // the outer call goes on after the inner fault
      },
      -1, &outerFaulted);
  EXPECT_TRUE(innerFaulted);
  EXPECT_EQ(11, innerResult);
  EXPECT_FALSE(outerFaulted);
  EXPECT_EQ(5, outer);

  // A fault after the inner guard has returned belongs to the outer one.
  bool afterInner = false;
  int r = GuardedCall(
      [&] {
        // This inner guard finishes without a fault, so its record must already be off the chain
        // when WriteNull faults under the outer guard.
        GuardedCall([] { return Succeed(1); }, 0);
        return WriteNull(3);
      },
      -2, &afterInner);
  EXPECT_TRUE(afterInner);
  EXPECT_EQ(-2, r);
}

// What a handler record of the guarded code saw.
struct HandlerLog {
  int unwound = 0;
  int seen = 0;
  bool handle = false;  // true: resume after the faulting instruction (skips a 2-byte "ud2")
};

// A handler record that the guarded code installs in its own frame, as a module built with __try would.
struct OwnHandler {
  EXCEPTION_REGISTRATION_RECORD reg;
  HandlerLog* log;
};

// Handler in the raw form: frame is the address of the registration record, which is also the
// OwnHandler's address because reg is its first member, so the log is reached through it.
EXCEPTION_DISPOSITION __cdecl OwnHandlerProc(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                             void*) {
  HandlerLog* log = static_cast<OwnHandler*>(frame)->log;
  // During an unwind pass the handler only counts the call and passes on; a guard that recovers
  // past this frame causes such a pass.
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
    ++log->unwound;
    return ExceptionContinueSearch;
  }
  ++log->seen;
  if (log->handle && record->ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION) {
    // Resuming 2 bytes further skips the ud2, so WithOwnHandler goes on to unlink its record and
    // return 9.
    context->Eip += 2;
    return ExceptionContinueExecution;
  }
  return ExceptionContinueSearch;
}

__attribute__((noinline)) int WithOwnHandler(HandlerLog* log) {
  OwnHandler h;
  h.log = log;
  NT_TIB* tib;
  // On 32-bit x86, fs:0x18 holds the thread information block's own address, through which the
  // head of the handler list is read and written.
  __asm__("movl %%fs:0x18, %0" : "=r"(tib));
  h.reg.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&OwnHandlerProc);
  // The record is pushed on the chain's head by hand, so it is searched before the guard's record
  // further down the stack.
  h.reg.Next = tib->ExceptionList;
  *static_cast<EXCEPTION_REGISTRATION_RECORD* volatile*>(&tib->ExceptionList) = &h.reg;
  // When the handler passes the fault on, the guard recovers past this frame and the unlink below
  // never runs; the guard's unwind pass must then take the record off the chain.
  __asm__ __volatile__("ud2" ::: "memory");
  *static_cast<EXCEPTION_REGISTRATION_RECORD* volatile*>(&tib->ExceptionList) = h.reg.Next;
  return 9;
}

TEST(FaultGuard, HandlersInsideTheGuardedCodeComeFirst) {
  HandlerLog log;
  log.handle = true;
  bool faulted = true;
  int r = GuardedCall([&] { return WithOwnHandler(&log); }, -1, &faulted);
  // faulted starts true, so the guard has to clear it itself for this check to pass.
  EXPECT_FALSE(faulted) << "the guard took a fault that the code handled itself";
  EXPECT_EQ(9, r);
  EXPECT_EQ(1, log.seen);
  // The handler resumed execution, so no unwind pass happened and no unwound call was counted.
  EXPECT_EQ(0, log.unwound);
}

TEST(FaultGuard, UnwindHandlersOfTheGuardedCodeRunOnRecovery) {
  EXCEPTION_REGISTRATION_RECORD* head = ChainHead();
  HandlerLog log;
  bool faulted = false;
  // log.handle stays false, so the handler passes the fault on to the guard, which must give the
  // record one unwind call and restore the head saved before.
  int r = GuardedCall([&] { return WithOwnHandler(&log); }, -3, &faulted);
  EXPECT_TRUE(faulted);
  EXPECT_EQ(-3, r);
  EXPECT_EQ(1, log.seen);
  EXPECT_EQ(1, log.unwound);
  EXPECT_EQ(head, ChainHead());
}

TEST(FaultGuard, WorkerThreadsEachRecoverTheirOwnFaults) {
  const int kThreads = 4;
  const int kRounds = 2000;
  std::atomic<int> caught{0};
  std::atomic<int> clean{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        bool faulted = false;
        // (i + t) % 2 alternates from round to round, so each thread faults in exactly kRounds / 2
        // rounds: both counters must reach 4 * 2000 / 2 = 4000.
        int r = GuardedCall([&] { return (i + t) % 2 ? WriteNull(i) : Succeed(i); }, -1, &faulted);
        if (faulted && r == -1) ++caught;
        if (!faulted && r == i * 2) ++clean;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(kThreads * kRounds / 2, caught.load());
  EXPECT_EQ(kThreads * kRounds / 2, clean.load());
}

TEST(FaultGuard, AGuardOnOneThreadDoesNotTakeAnotherThreadsFault) {
  // Thread A sits inside a guarded call while thread B faults in its own guard: B's guard takes it and
  // A's call finishes normally.
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Manual-reset events: inside tells the main thread that A is in its guarded call, and release
  // lets A leave only after B has faulted and been joined.
  HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool aFaulted = true;
  int aResult = 0;
  std::thread a([&] {
    aResult = GuardedCall(
        [&] {
          SetEvent(inside);
          WaitForSingleObject(release, 10000);
          return 77;
        },
        -1, &aFaulted);
  });
  WaitForSingleObject(inside, 10000);
  bool bFaulted = false;
  // B starts only once A is inside its guard, so both threads have a guard on their chains at the
  // same time.
  std::thread b([&] { GuardedCall([] { return WriteNull(5); }, -1, &bFaulted); });
  b.join();
  SetEvent(release);
  a.join();
  CloseHandle(release);
  CloseHandle(inside);
  EXPECT_TRUE(bFaulted);
  EXPECT_FALSE(aFaulted);
  EXPECT_EQ(77, aResult);
}

TEST(FaultGuard, RunGuardedReportsThroughItsPlainInterface) {
  FaultInfo info;
  int value = 4;
  // RunGuarded takes a plain function and a context pointer; captureless lambdas convert to that
  // function type, and true means no fault.
  EXPECT_TRUE(RunGuarded([](void* p) { *static_cast<int*>(p) += 1; }, &value, &info));
  EXPECT_EQ(5, value);
  EXPECT_FALSE(RunGuarded([](void* p) { WriteNull(*static_cast<int*>(p)); }, &value, &info));
  EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), info.code);
  // A null info pointer has to be accepted even when the call faults.
  EXPECT_FALSE(RunGuarded([](void*) { WriteNull(0); }, nullptr, nullptr));  // info is optional
}

}  // namespace
