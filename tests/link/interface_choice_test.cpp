/*
 * Tests the choice of local network interface on adapter lists built by hand, then the Linux
 * reader that produces such lists. The choice has three visible results: the returned record, the
 * subnet mask stored in the link, and the log text. The tests compare all three, so a change to
 * the wording of a log line fails here too. The mask outlives a call and has to be reset between
 * cases.
 */
#include "link/interface_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/link.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace lumetra {
namespace {

using testing::LogCapture;
using testing::TempFolder;

// Builds one adapter record. The description is the name plus " adapter", which the expected log
// text relies on.
AdapterRecord Adapter(const char* name, int type, std::vector<uint8_t> mac,
                      std::vector<AdapterAddress> addresses) {
  AdapterRecord a;
  a.name = name;
  a.description = std::string(name) + " adapter";
  a.type = type;
  a.hardwareAddress = std::move(mac);
  a.addresses = std::move(addresses);
  return a;
}

// The hardware address that the choice passes over. It has to match in full: the table has a
// 5-byte prefix of it and an 8-byte extension, and both are chosen.
const std::vector<uint8_t> kExcluded = {0xF4, 0x6B, 0x8C, 0x87, 0x1F, 0x54};
const std::vector<uint8_t> kOther = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

struct ChoiceCase {
  const char* name;
  std::vector<AdapterRecord> adapters;
  bool chosen;
  Ipv4 ip;
  Ipv4 broadcast;
  Ipv4 mask;  // the link's subnet mask afterwards
};

TEST(InterfaceChoice, FollowsTheSelectionRules) {
  const std::vector<ChoiceCase> cases = {
      {"excluded address alone is skipped",
       {Adapter("eth0", 6, kExcluded, {{"192.168.1.5", "255.255.255.0"}})},
       false,
       {},
       {},
       {}},
      {"excluded first, second Ethernet chosen",
       {Adapter("eth0", 6, kExcluded, {{"192.168.1.5", "255.255.255.0"}}),
        Adapter("eth1", 6, kOther, {{"192.168.2.7", "255.255.255.0"}})},
       true,
       {192, 168, 2, 7},
       {192, 168, 2, 255},
       {255, 255, 255, 0}},
      {"5-byte hardware address is chosen",
       {Adapter("eth0", 6, {0xF4, 0x6B, 0x8C, 0x87, 0x1F}, {{"10.1.2.3", "255.255.0.0"}})},
       true,
       {10, 1, 2, 3},
       {10, 1, 255, 255},
       {255, 255, 0, 0}},
      {"8-byte hardware address is chosen",
       {Adapter("eth0", 6, {0xF4, 0x6B, 0x8C, 0x87, 0x1F, 0x54, 0, 0},
                {{"10.1.2.3", "255.0.0.0"}})},
       true,
       {10, 1, 2, 3},
       {10, 255, 255, 255},
       {255, 0, 0, 0}},
      {"only Ethernet counts",
       {Adapter("lo", 24, {}, {{"127.0.0.1", "255.0.0.0"}}),
        Adapter("wlan0", 71, kOther, {{"192.168.9.9", "255.255.255.0"}}),
        Adapter("ppp0", 23, {}, {{"10.9.9.9", "255.255.255.255"}})},
       false,
       {},
       {},
       {}},
      {"address 0.0.0.0 gives the adapter up",
       {Adapter("eth0", 6, kOther, {{"0.0.0.0", "0.0.0.0"}})},
       false,
       {0, 0, 0, 0},
       {255, 255, 255, 255},
       {0, 0, 0, 0}},
      {"a later adapter is chosen after one given up",
       {Adapter("eth0", 6, kOther, {{"0.0.0.0", "0.0.0.0"}}),
        Adapter("eth1", 6, kOther, {{"192.168.1.5", "255.255.0.0"}})},
       true,
       {192, 168, 1, 5},
       {192, 168, 255, 255},
       {255, 255, 0, 0}},
      {"the last address entry wins",
       {Adapter("eth0", 6, kOther, {{"192.168.1.5", "255.255.255.0"}, {"10.0.0.5", "255.0.0.0"}})},
       true,
       {10, 0, 0, 5},
       {10, 255, 255, 255},
       {255, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    IptvSetSubnetMask({0, 0, 0, 0});
    const InterfaceChoice choice = ChooseLocalInterface(c.adapters);
    EXPECT_EQ(choice.chosen, c.chosen);
    // Rows that choose nothing expect an all-zero address, so deviceIp is not compared for them.
    // Broadcast address and mask are compared in every row.
    if (c.chosen || c.ip != Ipv4{}) {
      EXPECT_EQ(choice.deviceIp, c.ip);
    }
    EXPECT_EQ(choice.broadcastIp, c.broadcast);
    EXPECT_EQ(LinkSubnetMask(), c.mask);
  }
}

// The third adapter is also usable Ethernet but does not appear in the expected text, because the
// search ends at the first one chosen.
TEST(InterfaceChoice, LogsEveryStep) {
  LogCapture log;
  ChooseLocalInterface(
      std::vector<AdapterRecord>{Adapter("lo", 24, {}, {{"127.0.0.1", "255.0.0.0"}}),
                                 Adapter("eth0", 6, kOther, {{"192.168.1.5", "255.255.255.0"}}),
                                 Adapter("eth1", 6, kOther, {{"192.168.3.5", "255.255.255.0"}})});
  // Compared byte for byte, including the space before most line ends. The loopback adapter logs
  // its type but no address, since addresses are logged for Ethernet here.
  const std::string expected =
      "--- pIpAdapterInfo! ERROR_BUFFER_OVERFLOW----\n"
      "card num:1 \ncard name:lo \ncard des:lo adapter \nnetstyle:24 \nnetstyle:LOOPBACK \n"
      "card num:2 \ncard name:eth0 \ncard des:eth0 adapter \nnetstyle:6 \nnetstyle:ETHERNET \n"
      "ip num:1 \nip addr:192.168.1.5 \n"
      "--192--\n+++192+++\n--168--\n+++168+++\n--1--\n+++1+++\n--5--\n+++5+++\n"
      "--netmask : 255--\n+++255+++\n--netmask : 255--\n+++255+++\n--netmask : 255--\n+++255+++\n"
      "--netmask : 0--\n+++0+++\n"
      "mDeviceBroadcastIp:192,168,1,255+++\n"
      "---delete pIpAdapterInfo!----\n";
  EXPECT_EQ(log.Text(), expected);
}

TEST(InterfaceChoice, TypeNamesAreLogged) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "netstyle:OTHER \n"},    {9, "netstyle:TOKENRING \n"}, {15, "netstyle:FDDI \n"},
      {23, "PP\nnetstyle:PPP \n"}, {28, "netstyle:SLIP \n"},     {71, "IF_TYPE_IEEE80211 \n"},
      {53, "netstyle:53 \n"},
  };
  // A new capture for each type keeps the count below from including earlier lines.
  for (const auto& [type, text] : cases) {
    LogCapture log;
    ChooseLocalInterface(std::vector<AdapterRecord>{Adapter("x", type, {}, {})});
    EXPECT_NE(log.Text().find(text), std::string::npos) << type;
    // The prefix normally appears twice, once with the number and once with the type's name. Type
    // 53 has no name, and the line for type 71 lacks the prefix, so those two count one.
    EXPECT_EQ(log.Count("netstyle:"), (type == 53 || type == 71) ? 1 : 2) << type;
  }
}

// A missing list differs from an empty one in type: std::nullopt returns without logging even the
// opening line.
TEST(InterfaceChoice, NoListMeansNoChoice) {
  LogCapture log;
  EXPECT_FALSE(ChooseLocalInterface(std::nullopt).chosen);
  EXPECT_EQ(log.Text(), "");
}

// The fake tree supplies just the types. Names and addresses come from the running system, so the
// test needs a loopback interface with 127.0.0.1.
TEST(LinuxAdapters, ReadsTypesFromSysfs) {
  // A fake /sys/class/net: the loopback adapter of the test's network is typed by it.
  const TempFolder folder;
  const std::filesystem::path root = folder.path();
  std::filesystem::create_directories(root / "lo");
  // 772 is the kernel's ARPHRD_LOOPBACK. The temporary stream closes at the end of the statement,
  // so the number is on disk before it is read.
  std::ofstream(root / "lo" / "type") << "772\n";
  const AdapterList list = ReadLinuxAdapters(root.string());
  ASSERT_TRUE(list.has_value());
  bool sawLoopback = false;
  for (const auto& a : *list) {
    if (a.name == "lo") {
      sawLoopback = true;
      EXPECT_EQ(a.type, kIfTypeLoopback);
      // Fatal, because front() on an empty vector is undefined.
      ASSERT_FALSE(a.addresses.empty());
      EXPECT_EQ(a.addresses.front().ip, "127.0.0.1");
      EXPECT_EQ(a.addresses.front().mask, "255.0.0.0");
    } else {
      EXPECT_EQ(a.type, kIfTypeOther) << a.name;  // no type file in the fake tree
    }
  }
  // Without this, a list lacking the loopback adapter would pass, as the checks on it sit inside
  // the loop.
  EXPECT_TRUE(sawLoopback);
}

}  // namespace
}  // namespace lumetra
