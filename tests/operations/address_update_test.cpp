// The address update against simulated devices: only what differs is sent, in the order record,
// DHCP, reboot; the reboot only after a taken address record; the address policy refuses before
// anything is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/address_update.h"
#include "protocol/broadcast_commands.h"
#include "support/sim_network.h"

namespace lumetra::operations {
namespace {

using testing::SmallNetworkTest;
using Step = AddressStep;

constexpr size_t kDevice = 2;  // a receiver
const IpSetup kNow{{192, 168, 1, 50}, {255, 255, 255, 0}, {192, 168, 1, 1}};

class AddressUpdateTest : public SmallNetworkTest {
 protected:
  void SetUp() override {
    SmallNetworkTest::SetUp();
    if (HasFatalFailure()) return;
    Sim().UpdateDevice(kDevice, [](devsim::DeviceState& d) {
      d.ip = kNow.address;
      d.mask = kNow.mask;
      d.gateway = kNow.gateway;
      d.dhcp = false;
    });
    Sim().ClearRequests();
  }

  // An update of kDevice from what it holds to `wanted`.
  static AddressUpdate UpdateTo(const IpSetup& record, int dhcp) {
    AddressUpdate u;
    u.mac = Mac(kDevice);
    u.current = {kNow, 0};
    u.wanted = {record, dhcp};
    return u;
  }

  static std::vector<int32_t> Sent() {
    std::vector<int32_t> ids;
    for (const auto& r : Sim().Requests()) {
      if (r.device == kDevice) ids.push_back(r.commandId);
    }
    return ids;
  }
};

TEST_F(AddressUpdateTest, ReadsTheRecordAndTheDhcpMode) {
  Sim().UpdateDevice(kDevice, [](devsim::DeviceState& d) { d.dhcp = true; });
  AddressRecord record;
  std::string failed;
  ASSERT_TRUE(ReadAddressRecord(Mac(kDevice), record, &failed)) << failed;
  EXPECT_EQ(record.ipSetup, kNow);
  EXPECT_EQ(record.dhcpEnable, 1);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{kCmdBroadcastGetIpAddress, kCmdBroadcastGetDhcpMode}));
}

TEST_F(AddressUpdateTest, SendsOnlyWhatDiffersAndRebootsOnlyOnANewAddress) {
  const IpSetup moved{{192, 168, 1, 60}, kNow.mask, kNow.gateway};
  const IpSetup newGateway{kNow.address, kNow.mask, {192, 168, 1, 254}};
  const struct {
    const char* what;
    IpSetup record;
    int dhcp;
    std::vector<int32_t> sent;
  } cases[] = {
      {"nothing differs", kNow, 0, {}},
      {"DHCP only: no reboot", kNow, 1, {kCmdBroadcastSetDhcpMode}},
      {"address", moved, 0, {kCmdBroadcastSetIpAddress, kCmdBroadcastReboot}},
      {"gateway alone is a new record",
       newGateway,
       0,
       {kCmdBroadcastSetIpAddress, kCmdBroadcastReboot}},
      {"record and DHCP",
       moved,
       1,
       {kCmdBroadcastSetIpAddress, kCmdBroadcastSetDhcpMode, kCmdBroadcastReboot}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sim().ClearRequests();
    const int reboots = Sim().Device(kDevice).rebootCount;
    std::vector<Step> told;
    AddressUpdate u = UpdateTo(c.record, c.dhcp);
    u.onStep = [&](const AddressStepResult& s) {
      EXPECT_TRUE(s.ok);
      told.push_back(s.step);
    };
    const AddressUpdateOutcome out = UpdateAddress(u);
    EXPECT_FALSE(out.refused);
    EXPECT_FALSE(out.AnyFailed());
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(told.size(), c.sent.size());
    EXPECT_EQ(out.steps.size(), c.sent.size());
    const bool reboot = !c.sent.empty() && c.sent.back() == kCmdBroadcastReboot;
    EXPECT_EQ(out.Rebooted(), reboot);
    EXPECT_EQ(Sim().Device(kDevice).rebootCount, reboots + (reboot ? 1 : 0));
    EXPECT_EQ(Sim().Device(kDevice).ip, c.record.address);
    EXPECT_EQ(Sim().Device(kDevice).dhcp, c.dhcp != 0);
    Sim().UpdateDevice(kDevice, [](devsim::DeviceState& d) {
      d.ip = kNow.address;
      d.gateway = kNow.gateway;
      d.dhcp = false;
    });
  }
}

TEST_F(AddressUpdateTest, TheRequestNamesTheDeviceAndCarriesTheWantedRecord) {
  const IpSetup moved{{10, 1, 2, 3}, {255, 255, 0, 0}, {10, 1, 0, 1}};
  ASSERT_FALSE(UpdateAddress(UpdateTo(moved, 0)).AnyFailed());
  const auto sets = RequestsTo(kDevice, kCmdBroadcastSetIpAddress);
  ASSERT_EQ(sets.size(), 1u);
  const testing::Bytes expected = testing::Concat(
      {testing::MacBytes(Mac(kDevice)), testing::Bytes(moved.address.begin(), moved.address.end()),
       testing::Bytes(moved.mask.begin(), moved.mask.end()),
       testing::Bytes(moved.gateway.begin(), moved.gateway.end())});
  EXPECT_EQ(sets[0].value, expected);
  // No other device was told anything.
  for (const auto& r : Sim().Requests()) EXPECT_EQ(r.device, kDevice);
}

TEST_F(AddressUpdateTest, ThePolicyRefusesBeforeAnythingIsSent) {
  const Ipv4 other = Sim().Device(kDevice + 1).address;
  const struct {
    const char* what;
    IpSetup record;
    bool force;
    const char* field;
    bool scanAsked;  // the values' own rules refuse without a scan
  } cases[] = {
      {"no address", {{0, 0, 0, 0}, kNow.mask, kNow.gateway}, false, "IP address", false},
      {"broadcast of its subnet",
       {{192, 168, 1, 255}, kNow.mask, kNow.gateway},
       true,
       "IP address",
       false},
      {"netmask with a hole",
       {kNow.address, {255, 0, 255, 0}, kNow.gateway},
       false,
       "Netmask",
       false},
      {"gateway off the subnet", {kNow.address, kNow.mask, {10, 0, 0, 1}}, false, "Gateway", false},
      {"address of another device", {other, kNow.mask, {0, 0, 0, 0}}, false, "IP address", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sim().ClearRequests();
    bool scanAsked = false, asked = false, told = false;
    AddressUpdate u = UpdateTo(c.record, 0);
    u.force = c.force;
    u.scan = [&] {
      scanAsked = true;
      return std::vector<ScannedDevice>{{Mac(kDevice + 1), other}};
    };
    u.proceed = [&] { return asked = true; };
    u.onStep = [&](const AddressStepResult&) { told = true; };
    const AddressUpdateOutcome out = UpdateAddress(u);
    ASSERT_TRUE(out.refused);
    EXPECT_EQ(out.refused->field, c.field) << out.refused->Message();
    EXPECT_EQ(scanAsked, c.scanAsked);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(told);
    EXPECT_TRUE(out.steps.empty());
    EXPECT_TRUE(Sim().Requests().empty());
  }
  // --force takes a clash with another device of the scan, never a rule.
  Sim().ClearRequests();
  AddressUpdate u = UpdateTo({other, kNow.mask, {0, 0, 0, 0}}, 0);
  u.force = true;
  u.scan = [&] { return std::vector<ScannedDevice>{{Mac(kDevice + 1), other}}; };
  EXPECT_FALSE(UpdateAddress(u).refused);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{kCmdBroadcastSetIpAddress, kCmdBroadcastReboot}));
}

TEST_F(AddressUpdateTest, AnswerNoSendsNothing) {
  AddressUpdate u = UpdateTo({{192, 168, 1, 61}, kNow.mask, kNow.gateway}, 1);
  u.proceed = [] { return false; };
  const AddressUpdateOutcome out = UpdateAddress(u);
  EXPECT_TRUE(out.cancelled);
  EXPECT_FALSE(out.refused);
  EXPECT_TRUE(out.steps.empty());
  EXPECT_TRUE(Sim().Requests().empty());
}

TEST_F(AddressUpdateTest, AFailedRecordSendsNoRebootButStillTheDhcpMode) {
  // Every answer carries an error identifier: each request fails at once.
  Sim().SetFaults(kDevice, {.replyIdOverride = 0xFFFF});
  std::vector<AddressStepResult> told;
  AddressUpdate u = UpdateTo({{192, 168, 1, 62}, kNow.mask, kNow.gateway}, 1);
  u.onStep = [&](const AddressStepResult& s) { told.push_back(s); };
  const AddressUpdateOutcome out = UpdateAddress(u);
  EXPECT_EQ(Sent(), (std::vector<int32_t>{kCmdBroadcastSetIpAddress, kCmdBroadcastSetDhcpMode}));
  EXPECT_TRUE(out.Failed(Step::kRecord));
  EXPECT_TRUE(out.Failed(Step::kDhcp));
  EXPECT_FALSE(out.Rebooted());
  EXPECT_EQ(out.FailedNames(),
            (std::vector<std::string>{"IptvRxSetIpAddress", "IptvRxSetDhcpMode"}));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_FALSE(told[0].ok);
  EXPECT_NE(told[0].result, 0);  // the engine's reason, for the front end's message
}

}  // namespace
}  // namespace lumetra::operations
