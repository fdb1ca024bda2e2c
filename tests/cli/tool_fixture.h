// Runs the built lumetractl against simulated devices started in this process: 2
// transmitters (127.0.1.1, .2) and 3 receivers (127.0.1.3 to .5). The tool's link is put on
// 127.0.0.1/8, so its directed broadcasts (127.255.255.255) reach them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/text_values.h"
#include "devsim/simulator.h"
#include "json_reader.h"
#include "tool_runner.h"

namespace lumetra::cli::testing {

class ToolTest : public ::testing::Test {
 protected:
  static constexpr int kTx = 2;
  static constexpr int kRx = 3;

  void SetUp() override {
    devsim::SimulatorConfig config;
    config.txCount = kTx;
    config.rxCount = kRx;
    config.seed = 11;
    // Long enough that the 500 ms progress ticks see the device upgrading.
    config.upgradeBusyMs = 1200;
    config.log = [this](std::string_view line) {
      std::lock_guard lock(simLogMutex_);
      simLog_.append(line);
    };
    std::string error;
    sim_ = devsim::Simulator::Start(config, &error);
    ASSERT_TRUE(sim_) << error;
  }

  // The tool with its link on 127.0.0.1/8.
  ToolRun Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              const std::function<void(int pid)>& whileRunning = {}) {
    std::vector<std::string> all = {"--local", "127.0.0.1", "--mask", "255.0.0.0"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(LUMETRACTL_PATH, all, env, whileRunning);
  }

  devsim::DeviceState Device(size_t i) const { return sim_->Device(i); }
  std::string Mac(size_t i) const { return FormatMac(Device(i).mac); }
  std::string Ip(size_t i) const { return FormatIpv4(Device(i).address); }

  // The identifiers of the requests device i took in, in order, over TCP or UDP.
  std::vector<int32_t> RequestIds(size_t i, bool tcp) const {
    std::vector<int32_t> ids;
    for (const auto& r : sim_->Requests()) {
      if (r.device == i && r.tcp == tcp) ids.push_back(r.commandId);
    }
    return ids;
  }

  // A file in the test's temporary folder, removed at the end of the test.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    files_.push_back(path);
    return path;
  }

  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  mutable std::mutex simLogMutex_;
  std::string simLog_;
  std::vector<std::string> files_;
  std::unique_ptr<devsim::Simulator> sim_;
};

}  // namespace lumetra::cli::testing
