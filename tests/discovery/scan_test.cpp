// The scan against simulated devices on loopback.
#include "discovery/scan.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "link/link.h"
#include "link/log.h"
#include "link/socket.h"
#include "link/subnets.h"
#include "startup/link_startup.h"
#include "support/log_capture.h"
#include "support/process_reset.h"

namespace lumetra {
namespace {

// Sends datagrams to the console's reply port on loopback, as anything on the LAN may.
class StraySender {
 public:
  StraySender() : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to_.sin_port = htons(kConsoleUdpPort);
  }
  ssize_t Send(const void* data, size_t size) const {
    return ::sendto(socket_.fd(), data, size, 0, reinterpret_cast<const sockaddr*>(&to_),
                    sizeof to_);
  }

 private:
  Socket socket_;
  sockaddr_in to_{};
};

class Scan : public ::testing::Test {
 protected:
  void StartDevices(int tx, int rx) {
    ResetProcessStateForTests();
    SetQuietDumps(true);
    devsim::SimulatorConfig config;
    config.txCount = tx;
    config.rxCount = rx;
    config.seed = 11;
    config.log = [](std::string_view) {};
    std::string error;
    sim_ = devsim::Simulator::Start(config, &error);
    ASSERT_TRUE(sim_) << error;
    StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  }
  void TearDown() override {
    ResetProcessStateForTests();
    sim_.reset();
  }
  int QueriesReceivedBy(size_t device) const {
    int n = 0;
    for (const auto& r : sim_->Requests()) n += r.device == device && r.commandId == kDeviceQueryId;
    return n;
  }
  static DeviceArray Copy(int tx) {
    DeviceArray a;
    IptvGetDeviceArray(tx, &a);
    return a;
  }

  std::unique_ptr<devsim::Simulator> sim_;
};

TEST_F(Scan, FindsEveryDeviceWithItsRecordSorted) {
  StartDevices(4, 8);
  IptvScanDevices(2, 0);
  const DeviceArray tx = Copy(1);
  const DeviceArray rx = Copy(0);
  ASSERT_EQ(tx.entryCount, 4);
  ASSERT_EQ(rx.entryCount, 8);
  for (const DeviceArray* list : {&tx, &rx}) {
    for (size_t i = 0; i < list->items.size(); ++i) {
      const DeviceInfo& d = list->items[i];
      const auto index = sim_->FindByMac(d.Mac());
      ASSERT_TRUE(index.has_value());
      const devsim::DeviceState s = sim_->Device(*index);
      EXPECT_EQ(std::string(d.name, strnlen(d.name, 32)), s.name);
      EXPECT_EQ(d.Ip(), s.address);
      EXPECT_EQ(d.groupId, s.groupId);
      EXPECT_EQ(d.deviceId, s.deviceId);
      EXPECT_EQ(d.port, s.port);
      EXPECT_EQ(d.kind, s.kind);
      if (i > 0) {
        const DeviceInfo& p = list->items[i - 1];
        if (d.kind == kKindTx) {
          EXPECT_LE(p.groupId, d.groupId);
        } else {
          EXPECT_LE(p.deviceId, d.deviceId);
        }
      }
    }
  }
}

// Anything on the LAN may send to the reply port. Datagrams that are too short to decipher, or
// that decipher to nothing usable, are skipped; only a wait that sees nothing ends a round.
TEST_F(Scan, StrayDatagramsDoNotCutARoundShort) {
  StartDevices(2, 3);
  const StraySender stray;
  const std::vector<uint8_t> junk[] = {std::vector<uint8_t>(8, 0x41),
                                       std::vector<uint8_t>(20, 0x42),
                                       std::vector<uint8_t>(32, 0x43)};
  for (const auto& bytes : junk) {
    ASSERT_EQ(stray.Send(bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  IptvScanDevices(2, 0);  // one round
  EXPECT_EQ(Copy(1).entryCount, 2);
  EXPECT_EQ(Copy(0).entryCount, 3);
}

// Unusable datagrams arriving all the time neither end a round early nor keep it open: the
// round ends a second after the last device answer, while the stream still runs.
TEST_F(Scan, AStreamOfUnusableDatagramsDoesNotHoldTheRoundOpen) {
  StartDevices(1, 2);
  std::atomic<bool> streamOver = false;
  std::jthread stream([&](std::stop_token stop) {
    const StraySender stray;
    const uint8_t junk[8] = {};
    // About six seconds of one short datagram every 50 ms, unless stopped sooner.
    for (int i = 0; i < 120 && !stop.stop_requested(); ++i) {
      stray.Send(junk, sizeof junk);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    streamOver = true;
  });
  IptvScanDevices(2, 0);  // one round
  EXPECT_FALSE(streamOver) << "the round waited for the stray stream to end";
  stream.request_stop();
  EXPECT_EQ(Copy(1).entryCount, 1);
  EXPECT_EQ(Copy(0).entryCount, 2);
}

// Junk of whole cipher blocks deciphers to something, but never to a query reply: it neither
// extends a round nor the scan. With 32 bytes every 0.4 s a one-second scan (two rounds) still
// ends within its limit and lists every device.
TEST_F(Scan, DecipherableJunkDoesNotExtendTheScan) {
  StartDevices(2, 3);
  std::jthread stream([&](std::stop_token stop) {
    const StraySender stray;
    uint8_t junk[32];
    // At most eight seconds, so that a scan the junk holds open fails rather than hangs.
    for (uint8_t i = 0; i < 20 && !stop.stop_requested(); ++i) {
      std::fill(std::begin(junk), std::end(junk), i);
      stray.Send(junk, sizeof junk);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  IptvScanDevices(2, 1000);
  const auto took = std::chrono::steady_clock::now() - start;
  stream.request_stop();
  // Five devices listed: the limit is three seconds and ten milliseconds.
  EXPECT_LE(took, std::chrono::milliseconds(ScanTimeLimitMs(1000, 5)));
  EXPECT_EQ(ScanTimeLimitMs(1000, 5), 3010);
  EXPECT_EQ(Copy(1).entryCount, 2);
  EXPECT_EQ(Copy(0).entryCount, 3);
}

// The paced unicast queries go to the hosts of the searched ranges outside the console's own
// subnet (its broadcast reaches the rest), each once; the scan's bound grows by their time in
// every round.
TEST_F(Scan, UnicastQueriesSkipTheConsolesSubnetAndRepeatedHosts) {
  StartDevices(1, 0);  // the link on 127.0.0.1/8
  EXPECT_EQ(SubnetSweepMs(), 0);
  const auto range = [](const char* text) { return *ParseSubnet(text, nullptr); };
  SetSubnetSettings(
      {{range("127.0.1.0/24"), range("10.0.0.0/24"), range("10.0.0.0/25"), range("10.0.1.0/30")},
       1000});
  EXPECT_EQ(SubnetSweepMs(), 256) << "254 + 2 hosts at 1000 a second";
  EXPECT_EQ(ScanTimeLimitMs(1000, 0, 256), 3000 + 2 * 256);

  // A range inside the console's subnet adds no query: the device hears the broadcast once.
  SetSubnetSettings({{range("127.0.1.0/24")}, 1000});
  IptvScanDevices(2, 0);
  EXPECT_EQ(Copy(1).entryCount, 1);
  EXPECT_EQ(QueriesReceivedBy(0), 1);
  EXPECT_FALSE(IsRemoteDevice(Copy(1).items.at(0)));
}

TEST_F(Scan, RoundsFollowTheDuration) {
  StartDevices(1, 1);
  for (auto [duration, rounds] : {std::pair{0, 1}, std::pair{999, 1}, std::pair{1000, 2}}) {
    sim_->ClearRequests();
    IptvClearDeviceArray(1);
    IptvClearDeviceArray(0);
    IptvScanDevices(2, duration);
    EXPECT_EQ(QueriesReceivedBy(0), rounds) << duration;
    // The same answer in every round is listed once.
    EXPECT_EQ(Copy(1).entryCount, 1);
  }
}

TEST_F(Scan, ChangingOrOddAnswersAreHandled) {
  StartDevices(2, 2);
  devsim::DeviceFaults renaming;
  renaming.nameChangesEachQuery = true;
  sim_->SetFaults(0, renaming);  // a transmitter whose name changes between rounds
  devsim::DeviceFaults kind2;
  kind2.reportedKind = 2;
  sim_->SetFaults(2, kind2);  // a receiver reporting kind 2
  devsim::DeviceFaults shortReply;
  shortReply.queryReplyLength = 40;
  sim_->SetFaults(3, shortReply);
  IptvScanDevices(2, 1000);
  EXPECT_EQ(Copy(1).entryCount, 3);  // the renamed transmitter twice, the other once
  EXPECT_EQ(Copy(0).entryCount, 0);
}

TEST_F(Scan, KindQueryAsksOnlyThatKind) {
  StartDevices(2, 3);
  IptvScanDevices(0, 0);
  EXPECT_EQ(Copy(1).entryCount, 0);
  EXPECT_EQ(Copy(0).entryCount, 3);
}

TEST_F(Scan, ABurstOfTwoThousandAnswersLosesNone) {
  StartDevices(500, 1500);
  IptvScanDevices(2, 0);
  const DeviceArray tx = Copy(1);
  const DeviceArray rx = Copy(0);
  EXPECT_EQ(tx.entryCount, 500);
  EXPECT_EQ(rx.entryCount, 1500);
  std::set<Ipv4> addresses;
  for (const auto& d : tx.items) addresses.insert(d.Ip());
  for (const auto& d : rx.items) addresses.insert(d.Ip());
  EXPECT_EQ(addresses.size(), 2000u);
}

}  // namespace
}  // namespace lumetra
