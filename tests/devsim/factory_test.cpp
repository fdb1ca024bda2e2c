// The seeded devices and their addresses.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "devsim/device_factory.h"

namespace lumetra::devsim {
namespace {

// Calls the address and device generators directly, without a running simulator. DeviceAddresses
// counts on from a first address and yields either the whole run or nothing when the run would
// leave its block. MakeFactoryStates then gives the k-th address to the k-th device, transmitters
// before receivers, so the tests use one index for both lists.
TEST(DeviceAddresses, CountOnAcrossOctetsSkippingZeroAnd255) {
  const auto a = DeviceAddresses({127, 0, 1, 253}, 4, nullptr);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(
      *a, (std::vector<Ipv4>{{127, 0, 1, 253}, {127, 0, 1, 254}, {127, 0, 2, 1}, {127, 0, 2, 2}}));
  // A start on host 0 is moved on to host 1, not refused.
  EXPECT_EQ(DeviceAddresses({127, 0, 3, 0}, 1, nullptr)->front(), Ipv4({127, 0, 3, 1}));

  std::string error;
  EXPECT_FALSE(DeviceAddresses({203, 0, 113, 1}, 1, &error).has_value());
  EXPECT_NE(error.find("127.0.0.0/8"), std::string::npos);
  EXPECT_FALSE(DeviceAddresses({127, 255, 255, 250}, 6, &error).has_value());
  EXPECT_TRUE(DeviceAddresses({127, 255, 255, 250}, 5, nullptr).has_value());
}

TEST(DeviceAddresses, PrivateRangesCountOnWithinTheirBlock) {
  const auto a = DeviceAddresses({10, 2, 0, 254}, 3, nullptr);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, (std::vector<Ipv4>{{10, 2, 0, 254}, {10, 2, 1, 1}, {10, 2, 1, 2}}));
  std::string error;
  // 172.16.0.0/12 ends at 172.31.255.255; 172.32.x is public.
  EXPECT_TRUE(DeviceAddresses({172, 31, 255, 254}, 1, nullptr).has_value());
  // The block's last usable host is the start itself; a second address would have to be
  // 172.32.0.1.
  EXPECT_FALSE(DeviceAddresses({172, 31, 255, 254}, 2, &error).has_value());
  EXPECT_NE(error.find("172.31.255.254"), std::string::npos);
  EXPECT_FALSE(DeviceAddresses({172, 32, 0, 1}, 1, nullptr).has_value());
  EXPECT_FALSE(DeviceAddresses({192, 169, 0, 1}, 1, nullptr).has_value());
  EXPECT_TRUE(DeviceAddresses({192, 168, 255, 254}, 1, nullptr).has_value());
  EXPECT_FALSE(DeviceAddresses({192, 168, 255, 254}, 2, nullptr).has_value());
}

TEST(FactoryStates, TheLargestNetworkHasDistinctRealisticDevices) {
  const auto addresses = *DeviceAddresses({127, 0, 1, 1}, kMaxDevices, nullptr);
  // 254 to a /24: 127.0.1.x to 127.0.39.x hold 9906, the last 94 go into 127.0.40.x.
  EXPECT_EQ(addresses.back(), Ipv4({127, 0, 40, 94}));
  const auto devices = MakeFactoryStates(3500, kMaxDevices - 3500, addresses, 3);
  ASSERT_EQ(devices.size(), size_t{kMaxDevices});
  // Duplicates collapse in these sets, so a final size equal to the number of devices proves that
  // no two share a value.
  std::set<MacAddress> macs;
  std::set<std::string> names;
  std::set<uint16_t> channels;
  const std::regex pattern("[A-Z][a-z]+ (Tx|Rx) [0-9]+");
  for (size_t k = 0; k < devices.size(); ++k) {
    const DeviceState& d = devices[k];
    // The first 3500 devices are the transmitters. Their channels are therefore all collected
    // before the first receiver is checked against them.
    const bool tx = k < 3500;
    EXPECT_EQ(d.kind, tx ? kKindTx : kKindRx);
    EXPECT_EQ(d.address, addresses[k]);
    // 0x02 sets the locally administered bit and leaves the multicast bit clear, so the address
    // lies outside the ranges assigned to manufacturers.
    EXPECT_EQ(d.mac[0], 0x02);
    EXPECT_LE(d.name.size(), 32u);
    EXPECT_TRUE(std::regex_match(d.name, pattern)) << d.name;
    EXPECT_EQ(d.name.find(tx ? " Tx " : " Rx ") != std::string::npos, true) << d.name;
    EXPECT_GE(d.deviceId, 1);
    EXPECT_LE(d.deviceId, 250);
    macs.insert(d.mac);
    names.insert(d.name);
    if (tx) {
      channels.insert(d.groupId);
    } else {
      EXPECT_TRUE(channels.count(d.groupId)) << "receiver " << k << " watches no transmitter";
    }
  }
  EXPECT_EQ(macs.size(), size_t{kMaxDevices});
  EXPECT_EQ(names.size(), size_t{kMaxDevices});
  // As many channels as transmitters: no two send on the same one.
  EXPECT_EQ(channels.size(), 3500u);
}

TEST(FactoryStates, TheSeedDecides) {
  const auto addresses = *DeviceAddresses({127, 0, 1, 1}, 12, nullptr);
  const auto a = MakeFactoryStates(4, 8, addresses, 1);
  const auto b = MakeFactoryStates(4, 8, addresses, 1);
  const auto c = MakeFactoryStates(4, 8, addresses, 2);
  size_t differing = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].name, b[k].name);
    EXPECT_EQ(a[k].mac, b[k].mac);
    EXPECT_EQ(a[k].groupId, b[k].groupId);
    // Another seed need not change every device, since two seeds may agree on one by chance; a
    // single difference is enough.
    if (a[k].name != c[k].name || a[k].mac != c[k].mac) ++differing;
  }
  EXPECT_GT(differing, 0u);
}

}  // namespace
}  // namespace lumetra::devsim
