// A simulator with 2 transmitters and 3 receivers, and the console's link started on
// 127.0.0.1/8 so that its broadcasts reach them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "protocol/engine.h"
#include "startup/link_startup.h"
#include "support/log_capture.h"
#include "support/process_reset.h"

namespace lumetra::devsim::testing {

using Bytes = std::vector<uint8_t>;

inline constexpr Ipv4 kConsoleIp = {127, 0, 0, 1};
inline constexpr Ipv4 kEveryone = {255, 255, 255, 255};

inline CommandSet Request(int32_t id, const Bytes& value) {
  CommandSet r;
  r.commandId = id;
  r.value = value;
  r.valueLength = static_cast<int32_t>(value.size());
  return r;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes MacBytes(const MacAddress& mac) {
  return Bytes(mac.begin(), mac.end());
}

class ConsoleFixture : public ::testing::Test {
 protected:
  static constexpr int kTx = 2;
  static constexpr int kRx = 3;

  void SetUp() override {
    ResetProcessStateForTests();
    SetQuietDumps(true);
    SimulatorConfig config;
    config.txCount = kTx;
    config.rxCount = kRx;
    config.seed = 7;
    config.upgradeBusyMs = 300;
    config.log = [this](std::string_view line) {
      std::lock_guard lock(simLogMutex_);
      simLog_.append(line);
    };
    std::string error;
    sim_ = Simulator::Start(config, &error);
    ASSERT_TRUE(sim_) << error;
    StartLinkWithAddress(kConsoleIp, {255, 0, 0, 0});
    log_.Clear();
  }

  void TearDown() override {
    ResetProcessStateForTests();
    sim_.reset();
    SetQuietDumps(false);
  }

  // Unicast request over TCP to device i; the reply value lands in `reply`.
  int Unicast(size_t device, int32_t id, const Bytes& value, CommandSet& reply) {
    reply = CommandSet{};
    return SendCommand(sim_->Device(device).address, Request(id, value), reply, id + 1);
  }

  // Broadcast request over UDP to the directed broadcast address.
  int Broadcast(int32_t id, const Bytes& value, CommandSet& reply) {
    reply = CommandSet{};
    return SendBroadcastCommand(kEveryone, Request(id, value), reply, id + 1, false);
  }

  std::string SimulatorLog() const {
    std::lock_guard lock(simLogMutex_);
    return simLog_;
  }

  // Declared before the simulator, whose threads write into them.
  mutable std::mutex simLogMutex_;
  std::string simLog_;
  lumetra::testing::LogCapture log_;
  std::unique_ptr<Simulator> sim_;
};

}  // namespace lumetra::devsim::testing
