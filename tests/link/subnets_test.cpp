// The searched address ranges: their text, their hosts and the settings that hold them.
#include "link/subnets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "protocol/device_routes.h"

namespace lumetra {
namespace {

TEST(Subnets, RangesAreReadStrictly) {
  const struct {
    const char* text;
    bool ok;
    const char* mentions;  // in the refusal
  } cases[] = {
      {"10.2.0.0/20", true, ""},
      {"192.168.7.0/24", true, ""},
      {"172.16.0.0/16", true, ""},
      {"10.2.3.4/32", true, ""},
      {"10.0.0.0/15", false, "wider than /16"},
      {"0.0.0.0/0", false, "wider than /16"},
      {"10.2.0.1/20", false, "its network is 10.2.0.0/20"},
      {"10.2.0.0", false, "A.B.C.D/N"},
      {"10.2.0.0/", false, "A.B.C.D/N"},
      {"10.2.0.0/33", false, "A.B.C.D/N"},
      {"10.2.0.0/2x", false, "A.B.C.D/N"},
      {"10.2.0.0/+20", false, "A.B.C.D/N"},
      {"10.2.0/24", false, "A.B.C.D/N"},
      {"10.256.0.0/24", false, "A.B.C.D/N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto range = ParseSubnet(c.text, &error);
    EXPECT_EQ(range.has_value(), c.ok);
    if (c.ok) {
      // An accepted range formats back to exactly the text it was read from, because host bits are
      // refused rather than masked off.
      EXPECT_EQ(FormatSubnet(*range), c.text);
    } else {
      EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
      // The refusal must also quote the whole input, so that one bad entry can be found in a
      // longer list.
      EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
    }
  }
}

TEST(Subnets, ListsAndRates) {
  std::string error;
  // Spaces around an entry are dropped, and formatting joins the ranges without them.
  const auto two = ParseSubnetList(" 10.2.0.0/20 ,10.3.0.0/24", &error);
  ASSERT_TRUE(two.has_value()) << error;
  EXPECT_EQ(FormatSubnetList(*two), "10.2.0.0/20,10.3.0.0/24");
  // A blank list is a valid result holding no ranges, while a trailing comma leaves an empty entry
  // and refuses the whole list.
  EXPECT_TRUE(ParseSubnetList("", &error)->empty());
  EXPECT_TRUE(ParseSubnetList("  ", &error)->empty());
  EXPECT_FALSE(ParseSubnetList("10.2.0.0/20,", &error));
  EXPECT_NE(error.find("empty"), std::string::npos);
  EXPECT_FALSE(ParseSubnetList("10.2.0.0/20;10.3.0.0/24", &error));

  EXPECT_EQ(ParseSubnetQueryRate("10000", &error), 10000);
  // 9 and 100001 fall outside the bounds. The exponent and the trailing space show that the text
  // must be digits to its end; unlike list entries, a rate is not trimmed.
  for (const char* bad : {"", "9", "100001", "1e4", "-5", "5000 "}) {
    EXPECT_FALSE(ParseSubnetQueryRate(bad, &error)) << bad;
  }

  const std::map<std::string, std::string> env = {{"LUMETRA_SUBNETS", "10.9.0.0/24"},
                                                  {"LUMETRA_SUBNET_RATE", "250"}};
  // Null stands for a variable that is not set. The returned pointer refers to a string inside
  // env, so the map has to outlive every use of this lookup.
  const auto lookup = [&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  const auto settings = SubnetSettingsFromEnvironment(lookup, &error);
  ASSERT_TRUE(settings.has_value()) << error;
  EXPECT_EQ(FormatSubnetList(settings->ranges), "10.9.0.0/24");
  EXPECT_EQ(settings->queryRate, 250);
  const auto unset = SubnetSettingsFromEnvironment([](const char*) { return nullptr; }, &error);
  ASSERT_TRUE(unset.has_value());
  EXPECT_TRUE(unset->ranges.empty());
  EXPECT_EQ(unset->queryRate, kDefaultSubnetQueryRate);
  // Options given take the place of the environment's values; the others stay.
  const auto over = SubnetSettingsFromOptions({*ParseSubnet("10.1.0.0/24", nullptr)}, std::nullopt,
                                              lookup, &error);
  ASSERT_TRUE(over.has_value()) << error;
  EXPECT_EQ(FormatSubnetList(over->ranges), "10.1.0.0/24");
  EXPECT_EQ(over->queryRate, 250);
  // An empty range list counts as no option given, so the environment's ranges stay while 900
  // replaces its 250.
  EXPECT_EQ(SubnetSettingsFromOptions({}, 900, lookup, &error)->ranges, settings->ranges);
  EXPECT_EQ(SubnetSettingsFromOptions({}, 900, lookup, &error)->queryRate, 900);
  // A /8 is wider than /16, and the error has to name the variable that held it.
  EXPECT_FALSE(SubnetSettingsFromEnvironment(
      [](const char* n) { return std::string(n) == "LUMETRA_SUBNETS" ? "10.0.0.0/8" : nullptr; },
      &error));
  EXPECT_NE(error.find("LUMETRA_SUBNETS"), std::string::npos);
}

TEST(Subnets, HostsLeaveOutTheNetworkAndBroadcastAddresses) {
  const Ipv4Range r20 = *ParseSubnet("10.2.0.0/20", nullptr);
  // A /20 leaves 12 host bits: 4096 addresses less two is 4094. Index 0 is the network address
  // plus 1, so index 4093 is plus 4094, which is 15 * 256 + 254, or 10.2.15.254.
  EXPECT_EQ(HostCount(r20), 4094u);
  EXPECT_EQ(HostAt(r20, 0), Ipv4({10, 2, 0, 1}));
  EXPECT_EQ(HostAt(r20, 4093), Ipv4({10, 2, 15, 254}));
  EXPECT_EQ(HostCount(*ParseSubnet("10.0.0.0/16", nullptr)), 65534u);
  // A /31 and a /32 have no network or broadcast address to leave out, so index 0 is the range's
  // first address itself.
  EXPECT_EQ(HostCount(*ParseSubnet("10.2.0.0/31", nullptr)), 2u);
  EXPECT_EQ(HostAt(*ParseSubnet("10.2.0.0/31", nullptr), 0), Ipv4({10, 2, 0, 0}));
  EXPECT_EQ(HostCount(*ParseSubnet("10.2.0.9/32", nullptr)), 1u);
  EXPECT_EQ(HostAt(*ParseSubnet("10.2.0.9/32", nullptr), 0), Ipv4({10, 2, 0, 9}));
  // Containment covers the whole range, including the broadcast address that is not counted as a
  // host.
  EXPECT_TRUE(RangeContains(r20, {10, 2, 15, 255}));
  EXPECT_FALSE(RangeContains(r20, {10, 2, 16, 0}));
}

TEST(Subnets, SettingsKeepEachRangeOnceAndTheRateInBounds) {
  const Ipv4Range a = *ParseSubnet("10.2.0.0/24", nullptr);
  const Ipv4Range b = *ParseSubnet("10.3.0.0/24", nullptr);
  // The repeated range is dropped with first-seen order kept, and a rate of 1 is raised to the
  // minimum instead of being refused.
  SetSubnetSettings({{a, b, a}, 1});
  EXPECT_EQ(ActiveSubnetSettings().ranges, (std::vector<Ipv4Range>{a, b}));
  EXPECT_EQ(ActiveSubnetSettings().queryRate, kMinSubnetQueryRate);
  EXPECT_TRUE(InSearchedSubnets({10, 3, 0, 7}));
  EXPECT_FALSE(InSearchedSubnets({10, 4, 0, 7}));
  // The settings are shared by the whole process, so the defaults go back in and no searched range
  // reaches a later test.
  SetSubnetSettings({});
  EXPECT_FALSE(InSearchedSubnets({10, 3, 0, 7}));
}

TEST(DeviceRoutes, ARoutedDeviceTakesRequestsByMacAtItsAddress) {
  const MacAddress mac = {2, 0, 0, 0, 0, 1};
  const MacAddress other = {2, 0, 0, 0, 0, 2};
  const Ipv4 everyone = {255, 255, 255, 255};
  EXPECT_EQ(ByMacDestination(everyone, mac), everyone);
  // The last argument marks the device as routed, which turns a broadcast request for this MAC
  // into one sent to its own address.
  NoteDeviceAddress(mac, {10, 2, 0, 5}, true);
  EXPECT_EQ(ByMacDestination(everyone, mac), Ipv4({10, 2, 0, 5}));
  EXPECT_EQ(ByMacDestination(everyone, other), everyone);
  // A target that is not the broadcast one is the caller's choice.
  EXPECT_EQ(ByMacDestination({10, 9, 9, 9}, mac), Ipv4({10, 9, 9, 9}));
  // Found again on the console's own subnet: the broadcast again.
  NoteDeviceAddress(mac, {192, 168, 1, 5}, false);
  EXPECT_EQ(ByMacDestination(everyone, mac), everyone);
  // A fresh routed entry is needed here, since the one for mac has already been undone and could
  // not show that forgetting clears anything.
  NoteDeviceAddress(other, {10, 2, 0, 6}, true);
  ForgetDeviceRoutes();
  EXPECT_FALSE(RoutedDeviceAddress(other));
}

}  // namespace
}  // namespace lumetra
