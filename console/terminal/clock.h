// The monotonic clock, for pauses and bounded waits.
#pragma once

#include <ctime>

namespace console {

inline long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

inline long long monotonic_ms() { return monotonic_ns() / 1000000; }

}  // namespace console
