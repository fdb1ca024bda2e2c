// Firmware upgrade runs against simulated devices: several devices one after another, the first
// failure ending the run unless it keeps going, and a stop between chunks that ends the device
// in progress and leaves the rest unattempted.
#include "operations/upgrade_run.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/sim_network.h"
#include "upgrade/upgrade_status.h"

namespace lumetra::operations {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kChunks = 6;

Bytes Image() {
  Bytes b(kChunks * kFirmwareChunkSize);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13 + i / 257);
  return b;
}

class UpgradeRunTest : public testing::SimNetworkTest {
 protected:
  // Two transmitters (0, 1) that end their upgrade at the first status query.
  static void SetUpTestSuite() { StartSuiteNetwork({.tx = 2, .rx = 1, .upgradeBusyMs = 0}); }
  static void TearDownTestSuite() { StopSuiteNetwork(); }

  static std::vector<Ipv4> Both() { return {Address(0), Address(1)}; }
  static size_t Chunks(size_t device) { return RequestsTo(device, kCmdFirmwareChunk).size(); }
};

TEST_F(UpgradeRunTest, UpgradesEachDeviceInTurn) {
  const Bytes image = Image();
  std::vector<size_t> started, ended;
  UpgradeRunOptions options;
  options.kind = FirmwareKind::kTx;
  options.starting = [&](size_t i) {
    // The device before has had its whole image; this one nothing yet.
    if (i > 0) {
      EXPECT_EQ(Chunks(i - 1), kChunks);
    }
    EXPECT_EQ(Chunks(i), 0u);
    started.push_back(i);
  };
  options.finished = [&](size_t i, const DeviceUpgrade& r) {
    EXPECT_EQ(r.status, kUpgradeSucceeded);
    ended.push_back(i);
  };
  const std::vector<Ipv4> devices = Both();
  const UpgradeRunResult run = RunUpgrades(devices, image, options, {});
  EXPECT_FALSE(run.stopped);
  ASSERT_EQ(run.devices.size(), 2u);
  for (const DeviceUpgrade& d : run.devices) {
    EXPECT_EQ(d.status, kUpgradeSucceeded);
    EXPECT_FALSE(d.stopped);
  }
  EXPECT_EQ(started, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(ended, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(Chunks(0), kChunks);
  EXPECT_EQ(Chunks(1), kChunks);
}

TEST_F(UpgradeRunTest, AFailureEndsTheRunUnlessItKeepsGoing) {
  const Bytes image = Image();
  const std::vector<Ipv4> devices = Both();
  for (const bool keepGoing : {false, true}) {
    SCOPED_TRACE(keepGoing ? "keep going" : "first failure ends it");
    Sim().ClearRequests();
    Sim().SetFaults(0, {.upgradeFails = true});
    UpgradeRunOptions options;
    options.keepGoing = keepGoing;
    const UpgradeRunResult run = RunUpgrades(devices, image, options, {});
    EXPECT_FALSE(run.stopped);
    ASSERT_EQ(run.devices.size(), keepGoing ? 2u : 1u);
    EXPECT_EQ(run.devices[0].status, kUpgradeFailed);
    if (keepGoing) {
      EXPECT_EQ(run.devices[1].status, kUpgradeSucceeded);
    }
    EXPECT_EQ(Chunks(1), keepGoing ? kChunks : 0u);
  }
}

TEST_F(UpgradeRunTest, AStopBetweenChunksEndsTheDeviceAndTheRun) {
  // Each answer comes a little late, so that the run's watch sees the transfer between chunks.
  Sim().SetFaults(0, {.delayMs = 20});
  const Bytes image = Image();
  std::stop_source stop;
  UpgradeRunOptions options;
  options.tick = std::chrono::milliseconds(2);
  bool finished = false;
  options.onTick = [&](size_t i, const UpgradeProgress& p) {
    EXPECT_EQ(i, 0u);
    if (p.uploadPosition >= static_cast<int32_t>(kFirmwareChunkSize)) stop.request_stop();
  };
  options.finished = [&](size_t, const DeviceUpgrade&) { finished = true; };
  const std::vector<Ipv4> devices = Both();
  const UpgradeRunResult run = RunUpgrades(devices, image, options, stop.get_token());
  EXPECT_TRUE(run.stopped);
  ASSERT_EQ(run.devices.size(), 1u);
  EXPECT_TRUE(run.devices[0].stopped);
  EXPECT_EQ(run.devices[0].status, kUpgradeStopped);
  EXPECT_TRUE(finished);
  // Stopped at a chunk: some chunks went, not all, and no status was asked.
  EXPECT_GE(Chunks(0), 1u);
  EXPECT_LT(Chunks(0), kChunks);
  EXPECT_TRUE(RequestsTo(0, kCmdUpgradeStatus).empty());
  // The device after it is not attempted.
  EXPECT_EQ(Chunks(1), 0u);
}

TEST_F(UpgradeRunTest, AStopBeforeTheRunSendsNothing) {
  std::stop_source stop;
  stop.request_stop();
  const Bytes image = Image();
  const std::vector<Ipv4> devices = Both();
  const UpgradeRunResult run = RunUpgrades(devices, image, {}, stop.get_token());
  EXPECT_TRUE(run.stopped);
  EXPECT_TRUE(run.devices.empty());
  EXPECT_TRUE(Sim().Requests().empty());
}

TEST_F(UpgradeRunTest, OneDeviceOnTheCallingThreadByKind) {
  const Bytes image = Image();
  const struct {
    FirmwareKind kind;
    size_t device;
    uint8_t type;  // the chunk header's firmware type
  } cases[] = {{TxFirmwareKind(1), 0, 1}, {TxFirmwareKind(2), 1, 2}, {FirmwareKind::kRx, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    Sim().ClearRequests();
    UpgradeProgress progress;
    const DeviceUpgrade r = UpgradeDevice(Address(c.device), c.kind, image, progress, {});
    EXPECT_EQ(r.status, kUpgradeSucceeded);
    EXPECT_EQ(progress.upgradeStatus, kUpgradeSucceeded);
    const auto chunks = RequestsTo(c.device, kCmdFirmwareChunk);
    ASSERT_EQ(chunks.size(), kChunks);
    for (const auto& chunk : chunks) {
      ASSERT_FALSE(chunk.value.empty());
      EXPECT_EQ(chunk.value[0], c.type);
    }
  }
}

TEST_F(UpgradeRunTest, BetweenRunsBeforeEveryRequestOnTheTransfersThread) {
  const Bytes image = Image();
  UpgradeRunOptions options;
  options.kind = FirmwareKind::kTx;
  // What the devices had taken each time it ran, and on which thread it ran.
  std::vector<size_t> requestsSeen;
  std::thread::id ranOn;
  options.between = [&] {
    requestsSeen.push_back(Sim().Requests().size());
    ranOn = std::this_thread::get_id();
  };
  const std::vector<Ipv4> one = {Address(0)};
  const UpgradeRunResult run = RunUpgrades(one, image, options, {});
  ASSERT_EQ(run.devices.size(), 1u);
  EXPECT_EQ(run.devices[0].status, kUpgradeSucceeded);
  const size_t requests = Sim().Requests().size();  // the chunks and the status queries
  EXPECT_EQ(requests, kChunks + RequestsTo(0, kCmdUpgradeStatus).size());
  ASSERT_EQ(requestsSeen.size(), requests);
  for (size_t i = 0; i < requestsSeen.size(); ++i) EXPECT_EQ(requestsSeen[i], i);
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(FirmwareKindTest, ATransmitterTakesItsOwnAndItsEncodersImagesAReceiverOnlyItsOwn) {
  EXPECT_TRUE(FirmwareKindFits(FirmwareKind::kTx, true));
  EXPECT_TRUE(FirmwareKindFits(FirmwareKind::kEncoder, true));
  EXPECT_FALSE(FirmwareKindFits(FirmwareKind::kRx, true));
  EXPECT_TRUE(FirmwareKindFits(FirmwareKind::kRx, false));
  EXPECT_FALSE(FirmwareKindFits(FirmwareKind::kTx, false));
  EXPECT_FALSE(FirmwareKindFits(FirmwareKind::kEncoder, false));
}

}  // namespace
}  // namespace lumetra::operations
