// A simulated network for one test suite: the simulator on 127.0.1.x and the console link on
// 127.0.0.1, with helpers to look at what the devices received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "support/process_reset.h"

namespace lumetra::testing {

class SimulatorSuite : public ::testing::Test {
 public:
  static void StartNetwork(const devsim::SimulatorConfig& config) {
    SetQuietDumps(true);
    SetLogSink([](std::string_view) {});
    ResetProcessStateForTests();
    StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
    std::string error;
    sim_ = devsim::Simulator::Start(config, &error);
    ASSERT_NE(sim_, nullptr) << error;
  }
  static void StopNetwork() {
    sim_.reset();
    ResetProcessStateForTests();
    SetLogSink(nullptr);
  }
  void SetUp() override {
    ASSERT_NE(sim_, nullptr);
    sim_->ClearRequests();
  }

  static devsim::Simulator& Sim() { return *sim_; }
  static Ipv4 Address(size_t device) { return sim_->Device(device).address; }
  static MacAddress Mac(size_t device) { return sim_->Device(device).mac; }

  // The requests `device` took in with identifier `id`, in arrival order.
  static std::vector<devsim::ReceivedRequest> RequestsTo(size_t device, int32_t id) {
    std::vector<devsim::ReceivedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.device == device && r.commandId == id) out.push_back(std::move(r));
    }
    return out;
  }

  inline static std::unique_ptr<devsim::Simulator> sim_;
};

}  // namespace lumetra::testing
