// Prints one figure of a benchmark as a `metric NAME VALUE UNIT` line.
#pragma once

#include <cstdio>

namespace lumetra::bench {

inline void Metric(const char* name, double value, const char* unit) {
  std::printf("metric %s %.6g %s\n", name, value, unit);
  std::fflush(stdout);
}

}  // namespace lumetra::bench
