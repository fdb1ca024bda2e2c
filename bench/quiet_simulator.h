// Simulated devices for the benchmarks: silent, and keeping no request log (no benchmark
// reads one), so their own cost stays out of the figures.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "devsim/simulator.h"

namespace lumetra::bench {

// Raises the open-file limit to the hard limit: each simulated device holds a listening socket.
inline void RaiseOpenFileLimit() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
}

inline devsim::SimulatorConfig QuietConfig(int tx, int rx) {
  devsim::SimulatorConfig config;
  config.txCount = tx;
  config.rxCount = rx;
  config.log = [](std::string_view) {};
  config.requestLogLimit = 1;
  return config;
}

// The devices of `config`; nullptr, with the reason on stderr, when they cannot start.
inline std::unique_ptr<devsim::Simulator> StartQuietSimulator(
    const devsim::SimulatorConfig& config) {
  std::string error;
  auto sim = devsim::Simulator::Start(config, &error);
  if (!sim) std::fprintf(stderr, "simulator: %s\n", error.c_str());
  return sim;
}

}  // namespace lumetra::bench
