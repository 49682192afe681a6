// The INSTALL1 progress law: set-up by the number of periods, the timer steps by how far the bar is into
// its period, the speed corrections at the end of an item's period, and the stop above 97999.
#include "core/install_progress.h"

#include <gtest/gtest.h>

namespace ip = install_progress;

namespace {

TEST(InstallProgress, SetUpByNumberOfPeriods) {
  struct Case {
    int32_t periods, speed, size;
  } cases[] = {{1, 1998, 100000}, {2, 1998, 50000}, {3, 1332, 33333}, {4, 666, 25000}, {9, 666, 11111}, {0, 1998, 100000}};
  for (const Case& c : cases) {
    ip::State s = ip::Begin(c.periods);
    EXPECT_EQ(s.speed, c.speed) << c.periods;
    EXPECT_EQ(s.periodSize, c.size) << c.periods;
    EXPECT_EQ(s.endPoint, c.size) << c.periods;
    EXPECT_EQ(s.startPoint, 0) << c.periods;
    EXPECT_EQ(s.periodsLeft, c.periods < 1 ? 1 : c.periods) << c.periods;
  }
}

TEST(InstallProgress, TimerStepsByTheShareOfThePeriod) {
  ip::State s = ip::Begin(4);  // period 25000, speed 666
  struct Case {
    int32_t position, next;
  } cases[] = {
      {0, 666},         {12499, 13165},   // d < 0.5 S: the full speed
      {12500, 12833},   {17499, 17832},   // 0.5 S <= d < 0.7 S: half (333)
      {17500, 17699},   {24999, 25198},   // 0.7 S <= d < S: 0.3 (199)
      {25000, 25133},   {37499, 37632},   // S <= d < 1.5 S: 0.2 (133)
      {37500, 37500},   {90000, 90000},   // 1.5 S and beyond: no move
  };
  for (const Case& c : cases) EXPECT_EQ(ip::Tick(s, c.position), c.next) << c.position;
  // Above 97999 the bar waits for the end of the run, whatever the period.
  ip::State last = ip::Begin(1);
  last.startPoint = 97000;
  last.periodSize = 3000;
  EXPECT_EQ(ip::Tick(last, 97999), 97999 + 1998);
  EXPECT_EQ(ip::Tick(last, 98000), 98000);
}

TEST(InstallProgress, SpeedCorrectionAtTheEndOfAPeriod) {
  // Period 20000 from 0 with speed 1000 (set by hand); d is the position at the end.
  struct Case {
    int32_t d, speed;
  } cases[] = {
      {0, 12000},      {1999, 12000},  // d < 0.1 S: 4 times, then 3 times (also below 0.25 S)
      {2000, 3000},    {4999, 3000},   // 0.1 S <= d < 0.25 S: 3 times
      {5000, 2000},    {9999, 2000},   // d < 0.5 S: 2 times
      {10000, 1500},   {13999, 1500},  // d < 0.7 S: 1.5 times
      {14000, 1000},   {19999, 1000},  // 0.7 S <= d < S: unchanged
      {20000, 500},    {24999, 500},   // S <= d < 1.25 S: half
      {25000, 300},    {29999, 300},   // 1.25 S <= d < 1.5 S: 0.3
      {30000, 200},    {40000, 200},   // 1.5 S and beyond: 0.2
  };
  for (const Case& c : cases) {
    ip::State s = ip::Begin(5);
    s.periodSize = 20000;
    s.speed = 1000;
    ip::EndPeriod(&s, c.d);
    EXPECT_EQ(s.speed, c.speed) << c.d;
    EXPECT_EQ(s.periodsLeft, 4) << c.d;
    EXPECT_EQ(s.startPoint, c.d) << c.d;
    EXPECT_EQ(s.periodSize, (100000 - c.d) / 4) << c.d;
    EXPECT_EQ(s.endPoint, c.d + (100000 - c.d) / 4) << c.d;
  }
  // Never below 20.
  ip::State slow = ip::Begin(3);
  slow.speed = 30;
  slow.periodSize = 100;
  ip::EndPeriod(&slow, 200);
  EXPECT_EQ(slow.speed, 20);
}

TEST(InstallProgress, MoreResultsThanPeriodsDoNotDivideByZero) {
  ip::State s = ip::Begin(1);
  ip::EndPeriod(&s, 50000);  // no period left: the rest is planned as one
  EXPECT_EQ(s.periodSize, 50000);
  ip::EndPeriod(&s, 60000);
  EXPECT_EQ(s.periodSize, 40000);
}

TEST(InstallProgress, ARunReachesTheStopAndWaits) {
  // Three items and the update, each item ending after 30 ticks: the bar never passes 97999 by itself.
  ip::State s = ip::Begin(4);
  int32_t p = 0;
  for (int item = 0; item < 3; ++item) {
    for (int t = 0; t < 30; ++t) p = ip::Tick(s, p);
    ip::EndPeriod(&s, p);
  }
  for (int t = 0; t < 1000; ++t) p = ip::Tick(s, p);
  EXPECT_LE(p, ip::kStopAbove + s.speed);
  EXPECT_GT(p, 50000);
  int32_t stopped = p;
  EXPECT_EQ(ip::Tick(s, stopped), stopped) << "no move once the period is 1.5 times used or above 97999";
}

}  // namespace
