// The status read, reboot and factory reset against simulated devices, and the wait for a
// restarted device with a clock of the test's own (no real seconds pass).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "operations/device_restart.h"
#include "operations/device_status.h"
#include "support/sim_network.h"

namespace lumetra::operations {
namespace {

using testing::SmallNetworkTest;

constexpr size_t kTxDevice = 0;
constexpr size_t kRxDevice = 2;
constexpr int32_t kLan = 13, kHdcp = 15, kLock = 17, kTxIp = 263;
constexpr int32_t kReboot = 240, kFactoryReset = 35;

class DeviceOpsTest : public SmallNetworkTest {
 protected:
  void SetUp() override {
    SmallNetworkTest::SetUp();
    if (HasFatalFailure()) return;
    Sim().ClearRequests();
  }
  static std::vector<int32_t> Sent(size_t device) {
    std::vector<int32_t> ids;
    for (const auto& r : Sim().Requests()) {
      if (r.device == device) ids.push_back(r.commandId);
    }
    return ids;
  }
};

TEST_F(DeviceOpsTest, StatusReadGivesWhatTheDeviceReportsInTheOrderSent) {
  struct Case {
    bool lanUp, locked, hdcp;
  };
  for (const Case c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    Sim().UpdateDevice(kTxDevice, [&](devsim::DeviceState& d) {
      d.lanUp = c.lanUp;
      d.videoLocked = c.locked;
      d.hdcp = c.hdcp;
    });
    Sim().ClearRequests();
    const StatusRead read = ReadDeviceStatus(Address(kTxDevice));
    ASSERT_TRUE(read.Ok()) << StatusRequestName(*read.failed);
    EXPECT_EQ(read.status.link, c.lanUp ? 1 : 0);
    EXPECT_EQ(read.status.videoLock, c.locked ? 1 : 0);
    EXPECT_EQ(read.status.hdcp != 0, c.hdcp);
    EXPECT_EQ(Sent(kTxDevice), (std::vector<int32_t>{kLan, kLock, kHdcp}));
  }
}

TEST_F(DeviceOpsTest, ReceiverStatusAddsItsTransmitterAddress) {
  const Ipv4 tx{10, 1, 2, 3};
  Sim().UpdateDevice(kRxDevice, [&](devsim::DeviceState& d) {
    d.txIp = tx;
    d.groupId = 4321;  // no transmitter of the simulator shares it: txIp is what it reports
  });
  Sim().ClearRequests();
  const StatusRead read = ReadDeviceStatus(Address(kRxDevice), true);
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read.status.txIp, tx);
  EXPECT_EQ(Sent(kRxDevice), (std::vector<int32_t>{kLan, kLock, kHdcp, kTxIp}));
}

TEST_F(DeviceOpsTest, StatusReadStopsAtTheFirstFailureAndGivesNothingOfIt) {
  Sim().UpdateDevice(kTxDevice, [](devsim::DeviceState& d) {
    d.lanUp = true;
    d.videoLocked = true;
  });
  Sim().SetFaults(kTxDevice, {.replyIdOverride = 0xFFFE});
  const StatusRead refused = ReadDeviceStatus(Address(kTxDevice), true);
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(*refused.failed, StatusGet::kLink);
  EXPECT_EQ(refused.status.link, 0);
  EXPECT_EQ(Sent(kTxDevice), std::vector<int32_t>{kLan});
  EXPECT_FALSE(LinkUp(Address(kTxDevice)));
  Sim().SetFaults(kTxDevice, {});
  EXPECT_TRUE(LinkUp(Address(kTxDevice)));
}

TEST_F(DeviceOpsTest, RestartsGoToTheDeviceByAddressOrByHardwareAddress) {
  struct Case {
    Restart what;
    bool byMac;
    size_t device;
    DeviceFamily family;
  };
  for (const Case c : {Case{Restart::kReboot, false, kTxDevice, DeviceFamily::kTx},
                       Case{Restart::kReboot, false, kRxDevice, DeviceFamily::kRx},
                       Case{Restart::kFactoryReset, false, kRxDevice, DeviceFamily::kRx},
                       Case{Restart::kReboot, true, kRxDevice, DeviceFamily::kRx},
                       Case{Restart::kFactoryReset, true, kTxDevice, DeviceFamily::kTx}}) {
    const devsim::DeviceState before = Sim().Device(c.device);
    const bool sent = c.byMac ? SendRestart(c.what, Mac(c.device))
                              : SendRestart(c.what, c.family, Address(c.device));
    EXPECT_TRUE(sent) << RestartText(c.what) << " by mac " << c.byMac;
    const devsim::DeviceState after = Sim().Device(c.device);
    const bool reboot = c.what == Restart::kReboot;
    EXPECT_EQ(after.rebootCount, before.rebootCount + (reboot ? 1 : 0));
    EXPECT_EQ(after.factoryResetCount, before.factoryResetCount + (reboot ? 0 : 1));
  }
  // By address, the unicast actions; no other device hears them.
  Sim().ClearRequests();
  ASSERT_TRUE(SendRestart(Restart::kFactoryReset, DeviceFamily::kTx, Address(kTxDevice)));
  ASSERT_TRUE(SendRestart(Restart::kReboot, DeviceFamily::kTx, Address(kTxDevice)));
  EXPECT_EQ(Sent(kTxDevice), (std::vector<int32_t>{kFactoryReset, kReboot}));
  EXPECT_TRUE(Sent(1).empty());
  // A device that refuses: not sent.
  Sim().SetFaults(kRxDevice, {.replyIdOverride = 0xFFFE});
  EXPECT_FALSE(SendRestart(Restart::kReboot, DeviceFamily::kRx, Address(kRxDevice)));
  EXPECT_FALSE(SendRestart(Restart::kReboot, Mac(kRxDevice)));
  Sim().SetFaults(kRxDevice, {});
  EXPECT_STREQ(RestartRequestName(Restart::kReboot), "IptvRxSetDeviceReboot");
  EXPECT_STREQ(RestartRequestName(Restart::kFactoryReset), "IptvRxSetDeviceFactoryReset");
}

// A wait whose every sleep is recorded and returns at once.
struct FakeClock {
  std::vector<std::pair<WaitStep, int>> steps;
  int sleeps = 0;
  int sleepsBeforeStop = -1;  // -1: never stops
  RestartWait Wait(int countdown, int looks) {
    RestartWait w;
    w.countdown = countdown;
    w.looks = looks;
    w.unit = std::chrono::milliseconds(1000);
    w.sleep = [this](std::chrono::milliseconds unit) {
      EXPECT_EQ(unit, std::chrono::milliseconds(1000));
      const bool go = sleepsBeforeStop < 0 || sleeps < sleepsBeforeStop;
      if (go) ++sleeps;
      return go;
    };
    w.progress = [this](WaitStep step, int n) {
      steps.emplace_back(step, n);
      return true;
    };
    return w;
  }
};

TEST_F(DeviceOpsTest, WaitCountsDownThenLooksUntilTheDeviceIsBack) {
  // The countdown alone.
  FakeClock counted;
  EXPECT_EQ(WaitForRestart(Address(kTxDevice), counted.Wait(3, 0)), WaitEnd::kCounted);
  EXPECT_EQ(counted.steps, (std::vector<std::pair<WaitStep, int>>{{WaitStep::kCountdown, 3},
                                                                  {WaitStep::kCountdown, 2},
                                                                  {WaitStep::kCountdown, 1},
                                                                  {WaitStep::kCountdown, 0},
                                                                  {WaitStep::kCountdownOver, 0}}));
  EXPECT_TRUE(Sent(kTxDevice).empty());

  // A device that is silent for two looks, then back: its link is looked at at its address.
  FakeClock back;
  RestartWait wait = back.Wait(1, 120);
  int looks = 0;
  wait.look = [&] {
    if (++looks == 3) Sim().SetFaults(kTxDevice, {});
    if (looks == 1) Sim().SetFaults(kTxDevice, {.replyIdOverride = 0xFFFE});
    return LinkUp(Address(kTxDevice));
  };
  EXPECT_EQ(WaitForRestart(Address(kTxDevice), wait), WaitEnd::kBack);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(back.sleeps, 2 + 2);  // countdown 1, 0; after each of the two failed looks
  EXPECT_EQ(back.steps.back(), std::pair(WaitStep::kLook, 2));

  // The default look: the link status of the device at the address.
  FakeClock real;
  Sim().ClearRequests();
  EXPECT_EQ(WaitForRestart(Address(kTxDevice), real.Wait(0, 5)), WaitEnd::kBack);
  EXPECT_EQ(Sent(kTxDevice), std::vector<int32_t>{kLan});
}

TEST_F(DeviceOpsTest, WaitIsBoundedAndStoppable) {
  Sim().SetFaults(kTxDevice, {.replyIdOverride = 0xFFFE});
  FakeClock gone;
  EXPECT_EQ(WaitForRestart(Address(kTxDevice), gone.Wait(2, 4)), WaitEnd::kNotBack);
  EXPECT_EQ(RequestsTo(kTxDevice, kLan).size(), 4u);
  EXPECT_EQ(gone.sleeps, 3 + 4);
  Sim().SetFaults(kTxDevice, {});

  // Stopped by the sleep: during the countdown, and during the looks.
  for (const int stopAfter : {1, 5}) {
    FakeClock stopped;
    stopped.sleepsBeforeStop = stopAfter;
    RestartWait w = stopped.Wait(2, 10);
    int looks = 0;
    w.look = [&] {
      ++looks;
      return false;
    };
    EXPECT_EQ(WaitForRestart(Address(kTxDevice), w), WaitEnd::kStopped) << stopAfter;
    EXPECT_EQ(looks, stopAfter < 3 ? 0 : stopAfter - 3 + 1) << stopAfter;
  }

  // Stopped by the progress callback at the end of the countdown: no look is made.
  RestartWait w;
  w.countdown = 0;
  w.looks = 3;
  w.sleep = [](std::chrono::milliseconds) { return true; };
  w.progress = [](WaitStep step, int) { return step != WaitStep::kCountdownOver; };
  bool looked = false;
  w.look = [&] { return looked = true; };
  EXPECT_EQ(WaitForRestart(Address(kTxDevice), w), WaitEnd::kStopped);
  EXPECT_FALSE(looked);
}

}  // namespace
}  // namespace lumetra::operations
