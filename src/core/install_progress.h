// The progress law of the INSTALL1 page: a bar from 0 to 100000 that moves by itself on a one-second timer
// between item results and adapts its speed after each item by how much of the planned period it used.
// Windows-free; all values signed 32-bit, products truncated.
#pragma once
#include <cstdint>

namespace install_progress {

constexpr int32_t kRange = 100000;
constexpr int32_t kStopAbove = 97999;  // the bar no longer moves by itself above this position
constexpr int32_t kMinimumSpeed = 20;

struct State {
  int32_t startPoint = 0;   // where the current period began
  int32_t endPoint = 0;     // planned end of the current period
  int32_t periodSize = 0;   // planned length of the current period
  int32_t speed = 0;        // how far the bar moves per tick at full speed
  int32_t periodsLeft = 0;
};

// The state for periods periods (the selected items plus the system update; at least 1).
State Begin(int32_t periods);
// The position after one timer tick from position.
int32_t Tick(const State& s, int32_t position);
// An item's period ended with the bar at position: one period less, the speed corrected, the next period
// planned from position.
void EndPeriod(State* s, int32_t position);

}  // namespace install_progress
