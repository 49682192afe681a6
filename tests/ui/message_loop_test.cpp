// The message loop: idle phases, nested loops, thread filters and thread timers.
#include "ui/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ui/window.h"

namespace {

// Wants two more idle calls per phase; the first phase ends with a posted message (which must start a new
// phase at count 0), the second with WM_QUIT.
class TwoPhaseLoop : public ui::MessageLoop {
 public:
  std::vector<LONG> counts;
  bool OnIdle(LONG count) override {
    counts.push_back(count);
    if (count < 2) return true;
    if (++phases_ == 1) {
      PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    } else {
      PostQuitMessage(7);
    }
    return false;
  }

 private:
  int phases_ = 0;
};

TEST(MessageLoop, IdleRunsWhileAskedStopsAndResumesAfterAMessage) {
  TwoPhaseLoop loop;
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_EQ(loop.counts, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
}

TEST(MessageLoop, MessagesThatDoNotRestartIdle) {
  struct Row {
    UINT msg;
    POINT pt;
    bool idle;
  } rows[] = {
      {WM_MOUSEMOVE, {10, 10}, true},    {WM_MOUSEMOVE, {10, 10}, false},   // same point again
      {WM_MOUSEMOVE, {11, 10}, true},    {WM_NCMOUSEMOVE, {11, 10}, true},  // other message kind
      {WM_NCMOUSEMOVE, {11, 10}, false}, {WM_PAINT, {0, 0}, false},
      {0x0118, {0, 0}, false},           {WM_TIMER, {0, 0}, true},
      {WM_KEYDOWN, {0, 0}, true},        {WM_APP, {0, 0}, true},
  };
  ui::MessageLoop loop;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    MSG m{};
    m.message = rows[i].msg;
    m.pt = rows[i].pt;
    EXPECT_EQ(loop.IsIdleMessage(m), rows[i].idle) << "row " << i;
  }
}

class CountingHandler : public ui::IdleHandler {
 public:
  CountingHandler(int wanted, bool removeSelf) : wanted_(wanted), removeSelf_(removeSelf) {}
  int calls = 0;
  bool OnIdle(LONG) override {
    ++calls;
    if (calls >= wanted_ && removeSelf_) ui::MessageLoop::RemoveIdleHandler(this);
    return calls < wanted_;
  }

 private:
  int wanted_;
  bool removeSelf_;
};

TEST(MessageLoop, IdleHandlersRunUntilNoneWantsMore) {
  CountingHandler three(3, false), once(1, true), after(2, false);
  ui::MessageLoop::AddIdleHandler(&three);
  ui::MessageLoop::AddIdleHandler(&once);  // removes itself during its call
  ui::MessageLoop::AddIdleHandler(&after);
  ui::MessageLoop loop;
  LONG count = 0;
  while (loop.OnIdle(count)) ++count;
  EXPECT_EQ(count, 2);  // idle calls 0, 1 ask for more; call 2 is the last
  EXPECT_EQ(three.calls, 3);
  EXPECT_EQ(once.calls, 1);
  EXPECT_EQ(after.calls, 3);  // not skipped when the handler before it removed itself
  ui::MessageLoop::RemoveIdleHandler(&three);
  ui::MessageLoop::RemoveIdleHandler(&after);
  EXPECT_FALSE(loop.OnIdle(0));
}

bool FlagSet(void* c) { return static_cast<std::atomic<bool>*>(c)->load(); }
bool Never(void*) { return false; }

TEST(MessageLoop, RunUntilEndsWhenDoneAndPassesQuitToTheOuterLoop) {
  std::atomic<bool> flag{false};
  std::thread worker([&] {
    Sleep(50);
    flag = true;  // no message: the poll interval must notice
  });
  ui::MessageLoop loop;
  EXPECT_TRUE(loop.RunUntil(FlagSet, &flag, 20));
  worker.join();

  PostQuitMessage(3);
  EXPECT_FALSE(loop.RunUntil(Never, nullptr, 20));
  EXPECT_EQ(loop.Run(), 3);  // the nested loop left WM_QUIT for the outer one
}

DWORD WINAPI SleepFifty(void*) {
  Sleep(50);
  return 0;
}

TEST(MessageLoop, RunUntilSignaledWakesWhenTheThreadEndsAndStillDispatches) {
  // A worker that ends 50 ms in and sends no message: the loop must wake at its end, not at a poll period.
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_NULL, 0, 0);
  HANDLE thread = CreateThread(nullptr, 0, SleepFifty, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ui::MessageLoop loop;
  DWORD start = GetTickCount();
  EXPECT_TRUE(loop.RunUntilSignaled(thread));
  DWORD took = GetTickCount() - start;
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_LT(took, 2000u) << "ended with the thread";
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_NOREMOVE)) << "messages meanwhile were dispatched";

  // WM_QUIT ends it early and is left for the outer loop.
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  PostQuitMessage(4);
  EXPECT_FALSE(loop.RunUntilSignaled(never));
  EXPECT_EQ(loop.Run(), 4);
  CloseHandle(never);
  CloseHandle(thread);
  DestroyWindow(window);
}

class SwallowFilter : public ui::MessageFilter {
 public:
  UINT swallow;
  int seen = 0;
  explicit SwallowFilter(UINT m) : swallow(m) {}
  bool FilterMessage(MSG* msg) override {
    if (msg->message != swallow) return false;
    ++seen;
    return true;
  }
};

TEST(MessageLoop, ThreadFiltersSeeMessagesBeforeDispatch) {
  SwallowFilter filter(WM_APP + 5);
  ui::MessageLoop::AddFilter(&filter);
  PostThreadMessageA(GetCurrentThreadId(), WM_APP + 5, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_APP + 6, 0, 0);
  ui::MessageLoop loop;
  EXPECT_TRUE(loop.PumpPending());
  EXPECT_EQ(filter.seen, 1);
  ui::MessageLoop::RemoveFilter(&filter);
  PostThreadMessageA(GetCurrentThreadId(), WM_APP + 5, 0, 0);
  EXPECT_TRUE(loop.PumpPending());
  EXPECT_EQ(filter.seen, 1);
}

struct TimerState {
  ui::ThreadTimer timer;
  int fired = 0;
};

TEST(MessageLoop, ThreadTimerFiresOnTheLoopUntilStopped) {
  TimerState s;
  ASSERT_TRUE(s.timer.Start(
      10,
      [](void* c) {
        auto* st = static_cast<TimerState*>(c);
        if (++st->fired == 3) {
          st->timer.Stop();
          PostQuitMessage(0);
        }
      },
      &s));
  ui::MessageLoop loop;
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(s.fired, 3);
  EXPECT_FALSE(s.timer.Running());
}

}  // namespace
