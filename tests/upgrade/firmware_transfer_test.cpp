// The firmware transfer against simulated devices: chunking, refusals, retry budgets and the
// following of the device's upgrade to its final state.
#include "upgrade/firmware_transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>
#include <vector>

#include "failing_allocation.h"
#include "protocol/codec.h"
#include "support/log_capture.h"
#include "support/sim_network.h"
#include "upgrade/upgrade_status.h"

namespace lumetra {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kTx = 0;
constexpr size_t kRx = 1;

Bytes Image(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

class FirmwareTransferTest : public testing::SimNetworkTest {
 protected:
  static void SetUpTestSuite() { StartSuiteNetwork({.tx = 1, .rx = 1, .upgradeBusyMs = 300}); }
  static void TearDownTestSuite() { StopSuiteNetwork(); }

  // Runs the family's transfer on its device (Tx with firmware type `txType`).
  int Upgrade(size_t device, const Bytes& image, int txType = 1) {
    return device == kTx ? IptvTxUpgradeFirmware(Address(kTx), txType, image, progress_)
                         : IptvRxUpgradeFirmware(Address(kRx), image, progress_);
  }
  void SetFaults(size_t device, const devsim::DeviceFaults& f) { Sim().SetFaults(device, f); }

  UpgradeProgress progress_;
};

struct ChunkingCase {
  const char* name;
  size_t device;
  int txType;
  size_t imageSize;
  std::vector<std::pair<uint32_t, uint32_t>> chunks;  // position, length
};
void PrintTo(const ChunkingCase& c, std::ostream* os) {
  *os << c.name;
}

class ChunkingTest : public FirmwareTransferTest,
                     public ::testing::WithParamInterface<ChunkingCase> {};

TEST_P(ChunkingTest, SendsImageInChunksAndFollowsToSuccess) {
  const ChunkingCase& c = GetParam();
  const Bytes image = Image(c.imageSize);
  EXPECT_EQ(Upgrade(c.device, image, c.txType), 0);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUpgradeSucceeded);
  EXPECT_EQ(progress_.uploadPosition.load(), static_cast<int32_t>(c.chunks.back().first));

  const auto sent = RequestsTo(c.device, kCmdFirmwareChunk);
  ASSERT_EQ(sent.size(), c.chunks.size());
  const uint8_t type = c.device == kTx ? static_cast<uint8_t>(c.txType) : 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    const Bytes& v = sent[i].value;
    const auto [position, length] = c.chunks[i];
    ASSERT_EQ(v.size(), 13u + length) << i;
    EXPECT_TRUE(sent[i].tcp);
    EXPECT_EQ(v[0], type) << i;
    EXPECT_EQ(ReadU32(&v[1]), c.imageSize) << i;
    EXPECT_EQ(ReadU32(&v[5]), position) << i;
    EXPECT_EQ(ReadU32(&v[9]), length) << i;
    EXPECT_TRUE(std::equal(v.begin() + 13, v.end(), image.begin() + position)) << i;
  }
  EXPECT_EQ(Sim().Device(c.device).upgrade.image, image);
  EXPECT_FALSE(RequestsTo(c.device, kCmdUpgradeStatus).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Images, ChunkingTest,
    ::testing::Values(
        ChunkingCase{"Rx8192", kRx, 0, 8192, {{0, 8192}}},
        ChunkingCase{"Rx8193", kRx, 0, 8193, {{0, 8192}, {8192, 1}}},
        ChunkingCase{"TxFirmware20000", kTx, 1, 20000, {{0, 8192}, {8192, 8192}, {16384, 3616}}},
        ChunkingCase{"TxEncoder100", kTx, 2, 100, {{0, 100}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FirmwareTransferTest, RefusedChunkEndsTransferWithItsCode) {
  devsim::DeviceFaults f;
  f.refuseChunkIndex = 1;
  f.refuseCode = kWrongUploadPosition;
  SetFaults(kRx, f);
  EXPECT_EQ(Upgrade(kRx, Image(20000)), 0);
  EXPECT_EQ(progress_.upgradeStatus.load(), kWrongUploadPosition);
  EXPECT_EQ(progress_.uploadPosition.load(), 8192);
  EXPECT_EQ(RequestsTo(kRx, kCmdFirmwareChunk).size(), 2u);
  EXPECT_TRUE(RequestsTo(kRx, kCmdUpgradeStatus).empty());
}

TEST_F(FirmwareTransferTest, UnansweredChunkIsSentFiveTimesThen238) {
  devsim::DeviceFaults f;
  f.replyIdOverride = 0xFFFE;  // every request fails at once
  SetFaults(kTx, f);
  EXPECT_EQ(Upgrade(kTx, Image(10000)), -1);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUploadFailed);
  const auto sent = RequestsTo(kTx, kCmdFirmwareChunk);
  ASSERT_EQ(sent.size(), 5u);
  for (const auto& r : sent) {
    ASSERT_GE(r.value.size(), 9u) << "a chunk request too short for its position";
    EXPECT_EQ(ReadU32(&r.value[5]), 0u);
  }
  EXPECT_TRUE(RequestsTo(kTx, kCmdUpgradeStatus).empty());
}

TEST_F(FirmwareTransferTest, EmptyImageGoesStraightToStatusQueries) {
  // A device that has finished an earlier upgrade reports success at once.
  Sim().UpdateDevice(kRx, [](devsim::DeviceState& s) {
    s.upgrade.phase = devsim::UpgradePhase::kUpgrading;
    s.upgrade.completedAt = std::chrono::steady_clock::now() - std::chrono::hours(1);
  });
  EXPECT_EQ(Upgrade(kRx, {}), -1);  // no chunk request was made
  EXPECT_TRUE(RequestsTo(kRx, kCmdFirmwareChunk).empty());
  EXPECT_EQ(RequestsTo(kRx, kCmdUpgradeStatus).size(), 1u);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUpgradeSucceeded);
}

TEST_F(FirmwareTransferTest, DeviceReportedFailureEndsWith3) {
  devsim::DeviceFaults f;
  f.upgradeFails = true;
  SetFaults(kTx, f);
  EXPECT_EQ(Upgrade(kTx, Image(5000)), 0);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUpgradeFailed);
}

TEST_F(FirmwareTransferTest, StatusQuerySendsZeroAndReadsState) {
  int state = 42;
  Sim().UpdateDevice(kTx, [](devsim::DeviceState& s) {
    s.upgrade.phase = devsim::UpgradePhase::kUpgrading;
    s.upgrade.completedAt = std::chrono::steady_clock::now() - std::chrono::hours(1);
  });
  EXPECT_EQ(IptvTxGetUpgradeStatus(Address(kTx), state), 0);
  EXPECT_EQ(state, kUpgradeSucceeded);
  const auto queries = RequestsTo(kTx, kCmdUpgradeStatus);
  ASSERT_EQ(queries.size(), 1u) << "status queries the device took in";
  EXPECT_EQ(queries[0].value, Bytes{0});
}

// After one answered status query the device falls silent: the budget refilled after an
// answer is 10 queries for a receiver, 5 for a transmitter (about 2.2 s each).
struct SilenceCase {
  const char* name;
  size_t device;
  size_t unanswered;
};
void PrintTo(const SilenceCase& c, std::ostream* os) {
  *os << c.name;
}

// The budget is a count of unanswered queries: short waits give the same count.
class StatusSilenceTest : public FirmwareTransferTest,
                          public ::testing::WithParamInterface<SilenceCase> {
 protected:
  const testing::ScopedReplyTiming shortWait_{testing::ShortReplyTiming()};
};

TEST_P(StatusSilenceTest, EndsWith239AfterBudget) {
  const SilenceCase& c = GetParam();
  devsim::DeviceFaults f;
  f.statusAnswersBeforeSilence = 1;
  SetFaults(c.device, f);
  EXPECT_EQ(Upgrade(c.device, Image(3000)), 0);
  EXPECT_EQ(progress_.upgradeStatus.load(), kNoResponse);
  const auto queries = RequestsTo(c.device, kCmdUpgradeStatus);
  ASSERT_EQ(queries.size(), 1 + c.unanswered);
  EXPECT_TRUE(queries[0].answeredAt.has_value());
  for (size_t i = 1; i < queries.size(); ++i) EXPECT_FALSE(queries[i].answeredAt.has_value());
}

INSTANTIATE_TEST_SUITE_P(Families, StatusSilenceTest,
                         ::testing::Values(SilenceCase{"Rx", kRx, 10}, SilenceCase{"Tx", kTx, 5}),
                         [](const auto& p) { return std::string(p.param.name); });

// A stop asked for while a chunk is on its way ends the transfer before the next request; no
// status query follows. The device answers slowly, so the stop comes while chunk 1 travels.
TEST_F(FirmwareTransferTest, StopRequestEndsTransferBetweenChunks) {
  SetFaults(kTx, {.delayMs = 150});
  const Bytes image = Image(5 * 8192);
  std::stop_source stop;
  // Ends with the test too (the jthread asks it to), should the transfer never get that far.
  std::jthread stopper([&](std::stop_token own) {
    while (progress_.uploadPosition.load() < 8192 && !own.stop_requested()) {
      std::this_thread::yield();
    }
    stop.request_stop();
  });
  EXPECT_EQ(IptvTxUpgradeFirmware(Address(kTx), 1, image, progress_, stop.get_token()), -1);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUpgradeStopped);
  EXPECT_EQ(progress_.uploadPosition.load(), 8192);
  EXPECT_EQ(RequestsTo(kTx, kCmdFirmwareChunk).size(), 2u);
  EXPECT_TRUE(RequestsTo(kTx, kCmdUpgradeStatus).empty());
}

// Stopped while following the device's upgrade: the wait between status queries ends at once.
TEST_F(FirmwareTransferTest, StopRequestEndsTheFollowingOfTheUpgrade) {
  std::stop_source stop;
  // Ends with the test too (the jthread asks it to), should no status query ever come.
  std::jthread stopper([&](std::stop_token own) {
    while (RequestsTo(kRx, kCmdUpgradeStatus).empty() && !own.stop_requested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.request_stop();
  });
  EXPECT_EQ(IptvRxUpgradeFirmware(Address(kRx), Image(100), progress_, stop.get_token()), -1);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUpgradeStopped);
  EXPECT_EQ(RequestsTo(kRx, kCmdUpgradeStatus).size(), 1u);
}

// A device that answers "in progress" for ever: the watch ends at its limit with its own code,
// and nothing more is asked once the routine has returned.
TEST_F(FirmwareTransferTest, DeviceThatNeverFinishesIsFollowedOnlyUntilTheWatchLimit) {
  SetFaults(kTx, {.upgradeNeverEnds = true});
  const auto limit = std::chrono::milliseconds(300);
  EXPECT_EQ(IptvTxUpgradeFirmware(Address(kTx), 1, Image(100), progress_, {}, limit), 0);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUpgradeNotFinished);
  const size_t queries = RequestsTo(kTx, kCmdUpgradeStatus).size();
  EXPECT_GE(queries, 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(RequestsTo(kTx, kCmdUpgradeStatus).size(), queries);
  SetFaults(kTx, {});
}

TEST_F(FirmwareTransferTest, WorkingBufferNotAllocatedEndsWith238) {
  const Ipv4 device = Address(kRx);
  const Bytes image = Image(100);
  testing::LogCapture log;
  int result = 0;
  {
    testing::FailingAllocation fail(kFirmwareBufferSize);
    result = IptvRxUpgradeFirmware(device, image, progress_);
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(progress_.upgradeStatus.load(), kUploadFailed);
  EXPECT_TRUE(log.Contains("Firmware upload buffer of 9000 bytes could not be allocated\n"));
  EXPECT_TRUE(Sim().Requests().empty());
}

}  // namespace
}  // namespace lumetra
