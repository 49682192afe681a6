#include "core/install_progress.h"

namespace install_progress {

State Begin(int32_t periods) {
  if (periods < 1) periods = 1;
  State s;
  s.speed = periods <= 2 ? 1998 : periods == 3 ? 1332 : 666;
  s.startPoint = 0;
  s.periodSize = kRange / periods;
  s.endPoint = s.periodSize;
  s.periodsLeft = periods;
  return s;
}

int32_t Tick(const State& s, int32_t position) {
  if (position > kStopAbove) return position;
  // Compared as exact fractions of the period: d < 0.5 S is 10 d < 5 S, and so on.
  int64_t d10 = 10LL * (position - s.startPoint);
  int64_t size = s.periodSize;
  int32_t step = 0;
  if (d10 < 5 * size) step = s.speed;
  else if (d10 < 7 * size) step = s.speed / 2;
  else if (d10 < 10 * size) step = static_cast<int32_t>(s.speed * 3LL / 10);
  else if (d10 < 15 * size) step = static_cast<int32_t>(s.speed * 2LL / 10);
  return position + step;
}

void EndPeriod(State* s, int32_t position) {
  if (!s) return;
  --s->periodsLeft;
  int64_t d20 = 20LL * (position - s->startPoint);  // d in twentieths, to compare with 0.1, 0.25, 1.25 S
  int64_t size = s->periodSize;
  int64_t speed = s->speed;
  if (d20 < 2 * size) speed *= 4;  // d < 0.1 S
  if (d20 < 5 * size) {            // d < 0.25 S
    speed *= 3;
  } else if (d20 < 10 * size) {    // d < 0.5 S
    speed *= 2;
  } else if (d20 < 14 * size) {    // d < 0.7 S
    speed = speed * 3 / 2;
  } else if (d20 >= 20 * size) {   // d >= S: the bar ran past its plan; slower the further past
    if (d20 < 25 * size) speed = speed / 2;            // below 1.25 S
    else if (d20 < 30 * size) speed = speed * 3 / 10;  // 1.25 S up to 1.5 S
    else speed = speed * 2 / 10;                        // 1.5 S and beyond
  }
  if (speed < kMinimumSpeed) speed = kMinimumSpeed;
  if (speed > kRange) speed = kRange;
  s->speed = static_cast<int32_t>(speed);
  s->startPoint = position;
  // More item results than planned periods (a last period of zero) plan the rest as one period.
  int32_t left = s->periodsLeft > 0 ? s->periodsLeft : 1;
  s->periodSize = (kRange - position) / left;
  s->endPoint = position + s->periodSize;
}

}  // namespace install_progress
