// The routing service against simulated devices: each outcome, what goes on the wire, and the
// registry written back on success only.
#include "routing/route.h"

#include <algorithm>

#include "discovery/registry.h"
#include "discovery/scan.h"
#include "protocol/broadcast_commands.h"
#include "support/sim_network.h"

namespace lumetra {
namespace {

// Transmitters 0 ("Stage", channel 10) and 1 ("Lobby", channel 20); receivers 2 (on 10),
// 3 (on 20) and 4 (on 30, which no transmitter has).
class RouteTest : public testing::SmallNetworkTest {
 protected:
  void SetUp() override {
    SmallNetworkTest::SetUp();
    SetDevice(0, "Stage", 10);
    SetDevice(1, "Lobby", 20);
    SetDevice(2, "Rx A", 10);
    SetDevice(3, "Rx B", 20);
    SetDevice(4, "Rx C", 30);
  }
  void SetDevice(size_t i, const std::string& name, uint16_t group) {
    Sim().UpdateDevice(i, [&](devsim::DeviceState& d) {
      d.name = name;
      d.groupId = group;
    });
  }
  void Scan() {
    IptvClearDeviceArray(0);
    IptvClearDeviceArray(1);
    IptvScanDevices(2, 0);
    Sim().ClearRequests();
  }
  // "aa:bb:..." or "AA-BB-...": the forms an operator types.
  static std::string MacText(size_t device, char separator, bool lower) {
    const MacAddress mac = Mac(device);
    std::string out;
    for (size_t k = 0; k < mac.size(); ++k) {
      char pair[3];
      std::snprintf(pair, sizeof pair, lower ? "%02x" : "%02X", mac[k]);
      if (k > 0) out += separator;
      out += pair;
    }
    return out;
  }
  // The registry's group identifier of a device, -1 when it is not listed.
  static int RegistryGroup(int tx, size_t device) {
    DeviceArray list;
    IptvGetDeviceArray(tx, &list);
    for (const DeviceInfo& d : list.items) {
      if (d.Mac() == Mac(device)) return d.groupId;
    }
    return -1;
  }
  static size_t GroupRequests() {
    size_t n = 0;
    for (const auto& r : Sim().Requests()) n += r.commandId == kCmdBroadcastSetGroupId;
    return n;
  }
};

TEST_F(RouteTest, RoutesByHardwareAddressNameOrChannel) {
  struct Case {
    size_t rx;
    std::string rxText, tx;
    uint16_t group;
  };
  const std::vector<Case> cases = {
      {3, MacText(3, ':', true), MacText(0, ':', false), 10},
      {4, MacText(4, '-', false), "Lobby", 20},
      {2, MacText(2, ':', false), "20", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rxText + " -> " + c.tx);
    Scan();
    const RouteResult r = Route(c.rxText, c.tx);
    EXPECT_EQ(r.outcome, RouteOutcome::kDone) << r.detail;
    EXPECT_EQ(RouteOutcomeName(r.outcome), "done");
    EXPECT_EQ(r.groupId, c.group);
    EXPECT_GE(r.rxEntry, 0);
    EXPECT_GE(r.txEntry, 0);
    // The scan page's request: the receiver's hardware address, then the group big-endian.
    const auto sent = RequestsTo(c.rx, kCmdBroadcastSetGroupId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0].value,
        testing::Concat({testing::MacBytes(Mac(c.rx)),
                         {static_cast<uint8_t>(c.group >> 8), static_cast<uint8_t>(c.group)}}));
    EXPECT_EQ(Sim().Device(c.rx).groupId, c.group);
    EXPECT_EQ(RegistryGroup(0, c.rx), c.group);
    // The registry index handed back is the receiver's.
    DeviceArray rxList;
    IptvGetDeviceArray(0, &rxList);
    ASSERT_LT(static_cast<size_t>(r.rxEntry), rxList.items.size());
    EXPECT_EQ(rxList.items[static_cast<size_t>(r.rxEntry)].Mac(), Mac(c.rx));
  }
}

TEST_F(RouteTest, AlreadyOnTheChannelSendsNothing) {
  Scan();
  const RouteResult r = Route(MacText(2, ':', false), "Stage");
  EXPECT_EQ(r.outcome, RouteOutcome::kAlreadySo) << r.detail;
  EXPECT_EQ(RouteOutcomeName(r.outcome), "already");
  EXPECT_EQ(r.groupId, 10);
  EXPECT_EQ(GroupRequests(), 0u);
}

TEST_F(RouteTest, UnknownDevicesSendNothing) {
  SetDevice(1, "Stage", 20);  // two transmitters named "Stage"
  Scan();
  struct Case {
    std::string rx, tx, detail;
  };
  const std::vector<Case> cases = {
      {"02:00:00:00:00:99", "10", "no receiver with hardware address 020000000099"},
      {MacText(0, ':', false), "10", "no receiver"},  // a transmitter is no receiver
      {"not-a-mac", "10", "not a hardware address"},
      {MacText(3, ':', false), MacText(4, ':', false), "no transmitter with hardware address"},
      {MacText(3, ':', false), "02-00-00-00-00-99", "no transmitter with hardware address"},
      {MacText(3, ':', false), "Nobody", "no transmitter named \"Nobody\""},
      {MacText(3, ':', false), "30", "no transmitter on channel 30"},
      {MacText(3, ':', false), "70000", "no transmitter named \"70000\""},
      {MacText(3, ':', false), "Stage", "is ambiguous"},
      {MacText(3, ':', false), "", "no transmitter named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rx + " -> " + c.tx);
    const RouteResult r = Route(c.rx, c.tx);
    EXPECT_EQ(r.outcome, RouteOutcome::kNoSuchDevice);
    EXPECT_EQ(RouteOutcomeName(r.outcome), "no-such-device");
    EXPECT_NE(r.detail.find(c.detail), std::string::npos) << r.detail;
    // Only an ambiguous name has candidates: the transmitters that have it.
    std::vector<std::string> stages = {FormatMac(Mac(0)), FormatMac(Mac(1))};
    std::vector<std::string> candidates = r.candidates;
    std::sort(stages.begin(), stages.end());
    std::sort(candidates.begin(), candidates.end());
    EXPECT_EQ(candidates, c.tx == "Stage" ? stages : std::vector<std::string>{});
  }
  EXPECT_EQ(GroupRequests(), 0u);
  EXPECT_EQ(Sim().Device(3).groupId, 20);

  // An empty text does not pick the one transmitter without a name.
  SetDevice(0, "", 10);
  Scan();
  EXPECT_EQ(Route(MacText(3, ':', false), "").outcome, RouteOutcome::kNoSuchDevice);
  EXPECT_EQ(GroupRequests(), 0u);
}

TEST_F(RouteTest, FailedRequestsLeaveTheRegistryAsItWas) {
  struct Case {
    const char* what;
    devsim::DeviceFaults faults;
    RouteOutcome outcome;
    std::string detail;
  };
  devsim::DeviceFaults silent, errorReply, checksumReply, badChecksum;
  silent.silent = true;
  errorReply.replyIdOverride = 0xFFFE;
  checksumReply.replyIdOverride = 0xFFFF;
  badChecksum.badHeaderChecksum = true;
  // The silent case is given up on after short waits; the others answer at once.
  const ::lumetra::testing::ScopedReplyTiming shortWait(::lumetra::testing::ShortReplyTiming());
  const std::vector<Case> cases = {
      {"silent", silent, RouteOutcome::kDeviceSilent, "no answer to IptvRxSetGroupId"},
      {"error reply", errorReply, RouteOutcome::kDeviceRefused, "(error reply)"},
      {"checksum error reply", checksumReply, RouteOutcome::kDeviceRefused, "checksum error"},
      {"bad checksum", badChecksum, RouteOutcome::kDeviceRefused, "checksum error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A device may act on a request it then answers badly: each case starts from channel 20.
    Sim().SetFaults(3, {});
    SetDevice(3, "Rx B", 20);
    Scan();
    Sim().SetFaults(3, c.faults);
    const RouteResult r = Route(MacText(3, ':', false), "Stage");
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_NE(r.detail.find(c.detail), std::string::npos) << r.detail;
    EXPECT_EQ(r.groupId, 10);
    EXPECT_EQ(GroupRequests(), 1u);
    EXPECT_EQ(RegistryGroup(0, 3), 20);
  }
  EXPECT_EQ(RouteOutcomeName(RouteOutcome::kDeviceSilent), "silent");
  EXPECT_EQ(RouteOutcomeName(RouteOutcome::kDeviceRefused), "refused");
}

}  // namespace
}  // namespace lumetra
