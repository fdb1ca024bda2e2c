// Runs the built lumetractl against simulated devices started in this process: 2
// transmitters (127.0.1.1, .2) and 3 receivers (127.0.1.3 to .5). The tool's link is put on
// 127.0.0.1/8, so its directed broadcasts (127.255.255.255) reach them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_reader.h"
#include "link/ipv4.h"
#include "support/sim_network.h"
#include "tool_runner.h"

namespace lumetra::cli::testing {

class ToolTest : public ::lumetra::testing::SmallNetworkTest {
 protected:
  ::lumetra::testing::NetworkOptions Options() const override {
    auto options = SmallNetworkTest::Options();
    options.seed = 11;
    // Long enough that the 500 ms progress ticks see the device upgrading.
    options.upgradeBusyMs = 1200;
    options.link = ::lumetra::testing::LinkStart::kNone;  // the tool runs its own
    return options;
  }

  // The tool with its link on 127.0.0.1/8.
  ToolRun Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              const std::function<void(int pid)>& whileRunning = {}) {
    std::vector<std::string> all = {"--local", "127.0.0.1", "--mask", "255.0.0.0"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(LUMETRACTL_PATH, all, env, whileRunning);
  }

  // Run() with `whileRunning` also given the tool's output so far.
  ToolRun RunWatched(const std::vector<std::string>& args,
                     const std::function<void(int pid, const OutputSoFar& out)>& whileRunning) {
    std::vector<std::string> all = {"--local", "127.0.0.1", "--mask", "255.0.0.0"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgramWatched(LUMETRACTL_PATH, all, {}, whileRunning);
  }

  // Device i as the tool shows it.
  static devsim::DeviceState Device(size_t i) { return Sim().Device(i); }
  static std::string Mac(size_t i) { return FormatMac(Device(i).mac); }
  static std::string Ip(size_t i) { return FormatIpv4(Device(i).address); }
};

}  // namespace lumetra::cli::testing
