// Wall-clock helpers shared by the benchmarks.
#pragma once

#include <chrono>

namespace lumetra::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace lumetra::bench
