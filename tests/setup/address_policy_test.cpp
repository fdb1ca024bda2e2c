/*
 * Checks the rules that decide whether a device may be given an IPv4 record or a hardware address.
 * The rules are tried first on single values, then on a planned change set against the devices of
 * a scan, and last on the planned addresses of several devices set against each other. Small
 * helpers turn the texts of the tables into values and a refusal into its message, so most rows
 * compare one complete text. A planned change is checked both with the scan in hand and with a
 * callback that fetches it, and both ways must give the same answer. The tests share no state and
 * need no order.
 */
#include "setup/address_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace {

// A text that does not parse fails the test by name, so a slip in a table is not mistaken for a
// broken rule.
Ipv4 Ip(const char* text) {
  const auto ip = ParseIpv4(text);
  EXPECT_TRUE(ip.has_value()) << text;
  // EXPECT does not return, and ASSERT cannot be used in a function that returns a value, so a
  // failed parse has to go on with a default address instead of reading an empty optional.
  return ip.value_or(Ipv4{});
}

// Takes bare digits as well as pairs split by colons; the tables use both. Refusals print the bare
// form whichever was given, as the row with 02:00:00:00:00:02 shows.
MacAddress Mac(const char* text) {
  const auto mac = ParseMac(text);
  EXPECT_TRUE(mac.has_value()) << text;
  return mac.value_or(MacAddress{});
}

// The values are filled in by position and all have one type, so a swapped pair would still
// compile. Keep the order address, mask, gateway.
IpSetup Record(const char* address, const char* mask, const char* gateway) {
  return {Ip(address), Ip(mask), Ip(gateway)};
}

// No refusal becomes an empty text, so one comparison covers both whether something was refused
// and why.
std::string MessageOf(const std::optional<AddressRefusal>& r) {
  return r ? r->Message() : "";
}

// Every rule on a static record, with the edges of each; "" is a usable record.
TEST(AddressPolicy, StaticRecordRules) {
  const struct {
    const char *address, *mask, *gateway;
    // The whole message, compared exactly: a change of wording in the policy has to be made here
    // too.
    const char* refusal;
  } cases[] = {
      {"192.168.1.50", "255.255.255.0", "192.168.1.1", ""},
      {"192.168.1.50", "255.255.255.0", "0.0.0.0", ""},  // no gateway
      {"10.0.0.1", "255.255.255.252", "10.0.0.2", ""},   // /30: two hosts
      {"10.0.0.2", "255.255.255.252", "0.0.0.0", ""},
      {"192.168.1.0", "255.255.254.0", "192.168.0.1", ""},  // a host of a /23
      {"223.255.255.254", "255.0.0.0", "0.0.0.0", ""},      // the last unicast block
      {"10.1.2.3", "128.0.0.0", "0.0.0.0", ""},             // /1
      // The address itself.
      {"0.0.0.0", "255.255.255.0", "0.0.0.0", "IP address 0.0.0.0 is not a usable host address"},
      {"255.255.255.255", "255.255.255.0", "0.0.0.0",
       "IP address 255.255.255.255 is not a usable host address"},
      {"224.0.0.1", "255.255.255.0", "0.0.0.0", "IP address 224.0.0.1 is a multicast address"},
      {"239.255.255.1", "255.255.255.0", "0.0.0.0",
       "IP address 239.255.255.1 is a multicast address"},
      {"240.0.0.1", "255.255.255.0", "0.0.0.0",
       "IP address 240.0.0.1 is a reserved address (240.0.0.0/4)"},
      // The address before the mask: both wrong names the address.
      {"0.0.0.0", "255.0.255.0", "0.0.0.0", "IP address 0.0.0.0 is not a usable host address"},
      // The netmask.
      {"192.168.1.50", "0.0.0.0", "0.0.0.0", "Netmask 0.0.0.0 is not a usable netmask"},
      {"192.168.1.50", "255.0.255.0", "0.0.0.0", "Netmask 255.0.255.0 is not contiguous"},
      {"192.168.1.50", "0.255.255.255", "0.0.0.0", "Netmask 0.255.255.255 is not contiguous"},
      {"192.168.1.50", "255.255.255.253", "0.0.0.0", "Netmask 255.255.255.253 is not contiguous"},
      {"10.0.0.1", "255.255.255.254", "0.0.0.0", "Netmask 255.255.255.254 is longer than /30"},
      {"10.0.0.1", "255.255.255.255", "0.0.0.0", "Netmask 255.255.255.255 is longer than /30"},
      // The address within its subnet.
      {"192.168.1.0", "255.255.255.0", "0.0.0.0",
       "IP address 192.168.1.0 is the network address of its subnet 192.168.1.0/24"},
      {"192.168.1.255", "255.255.255.0", "0.0.0.0",
       "IP address 192.168.1.255 is the broadcast address of its subnet 192.168.1.0/24"},
      {"10.0.0.0", "255.255.255.252", "0.0.0.0",
       "IP address 10.0.0.0 is the network address of its subnet 10.0.0.0/30"},
      {"10.0.0.3", "255.255.255.252", "0.0.0.0",
       "IP address 10.0.0.3 is the broadcast address of its subnet 10.0.0.0/30"},
      {"192.168.0.255", "255.255.254.0", "0.0.0.0", ""},  // a host of 192.168.0.0/23
      {"192.168.1.255", "255.255.254.0", "0.0.0.0",
       "IP address 192.168.1.255 is the broadcast address of its subnet 192.168.0.0/23"},
      // The gateway.
      {"192.168.1.50", "255.255.255.0", "192.168.2.1",
       "Gateway 192.168.2.1 is outside the subnet 192.168.1.0/24"},
      {"192.168.1.50", "255.255.255.0", "255.255.255.255",
       "Gateway 255.255.255.255 is outside the subnet 192.168.1.0/24"},
      {"192.168.1.50", "255.255.255.0", "224.0.0.1",
       "Gateway 224.0.0.1 is outside the subnet 192.168.1.0/24"},
      {"192.168.1.50", "255.255.255.0", "192.168.1.50",
       "Gateway 192.168.1.50 is the device's own address"},
      {"192.168.1.50", "255.255.255.0", "192.168.1.0",
       "Gateway 192.168.1.0 is the network address of the subnet 192.168.1.0/24"},
      {"192.168.1.50", "255.255.255.0", "192.168.1.255",
       "Gateway 192.168.1.255 is the broadcast address of the subnet 192.168.1.0/24"},
      {"10.0.0.1", "255.255.255.252", "10.0.0.5",
       "Gateway 10.0.0.5 is outside the subnet 10.0.0.0/30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.mask + " " + c.gateway);
    const auto refusal = CheckIpSetup(Record(c.address, c.mask, c.gateway));
    EXPECT_EQ(MessageOf(refusal), c.refusal);
    // The flag is read only where there is a refusal, so usable records pass this as well.
    EXPECT_FALSE(refusal && refusal->forceable) << "a rule of the record is never forced";
  }
}

// The lowest bit of the first octet marks a group address: 02 and FE have it clear and pass, while
// 01, 03 and FF have it set. The broadcast address has it set too but must get its own message, so
// it has to be told apart before the multicast rule applies. FF0000000000 shows that a first octet
// of FF alone does not make a broadcast.
TEST(AddressPolicy, HardwareAddressRules) {
  const struct {
    const char* mac;
    const char* refusal;
  } cases[] = {
      {"001122334455", ""},
      {"021122334455", ""},  // locally administered, unicast
      {"FEFFFFFFFFFF", ""},  // low bit of the first octet clear
      {"FFFFFFFFFFFF", "MAC address FFFFFFFFFFFF is the broadcast address"},
      {"000000000000", "MAC address 000000000000 is not a usable hardware address (all zeros)"},
      {"01005E000001", "MAC address 01005E000001 is a multicast address"},
      {"0300000000AA", "MAC address 0300000000AA is a multicast address"},
      {"FF0000000000", "MAC address FF0000000000 is a multicast address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mac);
    EXPECT_EQ(MessageOf(CheckHardwareAddress(Mac(c.mac))), c.refusal);
  }
}

// A change as the front ends plan it: which record is checked, clashes with the other devices
// of the last scan, and what --force lets pass.
TEST(AddressPolicy, PlannedChanges) {
  const MacAddress self = Mac("020000000001");
  const std::vector<ScannedDevice> scan = {{self, Ip("192.168.1.50")},
                                           {Mac("020000000002"), Ip("192.168.1.51")},
                                           {Mac("020000000003"), Ip("192.168.1.52")}};
  const IpSetup now = Record("192.168.1.50", "255.255.255.0", "192.168.1.1");
  // Differs from the present record only in its address, which the second device of the scan
  // holds. The record is valid by itself, so only a clash can refuse it.
  const IpSetup taken = Record("192.168.1.51", "255.255.255.0", "192.168.1.1");
  // Fails the rules by its own values. A row that uses it and expects no refusal therefore proves
  // that the record was not checked at all.
  const IpSetup broken = Record("0.0.0.0", "255.255.255.0", "0.0.0.0");
  const char* const kTaken =
      "IP address 192.168.1.51 is held by another device of the last scan (020000000002)";
  const char* const kBroken = "IP address 0.0.0.0 is not a usable host address";

  // For dhcpNow an empty value means the present state is not known; for dhcp it means the change
  // leaves DHCP as it is.
  const auto change = [&](IpSetup before, IpSetup after, std::optional<bool> dhcpNow,
                          std::optional<bool> dhcp) {
    AddressChange c;
    c.mac = self;
    c.recordNow = before;
    c.record = after;
    c.dhcpNow = dhcpNow;
    c.dhcp = dhcp;
    return c;
  };
  const auto byAddress = [&](AddressChange c) {  // a device named by where it answered
    c.mac.reset();
    c.foundAt = Ip("192.168.1.50");
    return c;
  };
  // Works on a copy, like the helper above, and adds a new hardware address to whatever else the
  // change holds.
  const auto withMac = [](AddressChange c, const char* mac) {
    c.newMac = Mac(mac);
    return c;
  };

  // The rows separate two questions. The record's rules apply when the record differs from the
  // present one, or when DHCP is switched off from on or unknown, since the record then comes into
  // use. A clash of IP addresses counts only if the static record will be used: it is passed over
  // when DHCP is known to stay on or is being switched on, but not when its state is unknown.
  const struct {
    const char* what;
    AddressChange change;
    // Force lifts only the clash of IP addresses. A bad record, a bad hardware address and another
    // device's hardware address are refused in spite of it.
    bool force;
    const char* refusal;
    // True only in the rows refused for a taken IP address without force. Once force is given that
    // refusal is gone, so there is nothing left to mark.
    bool forceable;
    // Depends on the kind of change, not on whether its values are good: switching DHCP off onto a
    // broken record still counts as needing a scan. A new hardware address needs one even with
    // force, because that clash cannot be forced.
    bool needsScan;
  } cases[] = {
      {"new free address",
       change(now, Record("192.168.1.60", "255.255.255.0", "0.0.0.0"), false, std::nullopt), false,
       "", false, true},
      {"another device's address", change(now, taken, false, std::nullopt), false, kTaken, true,
       true},
      {"another device's address, forced", change(now, taken, false, std::nullopt), true, "", false,
       false},
      {"its own address again, other fields new",
       change(now, Record("192.168.1.50", "255.255.0.0", "0.0.0.0"), false, std::nullopt), false,
       "", false, true},
      {"named by address: its own entry is no clash",
       byAddress(change(now, Record("192.168.1.50", "255.255.0.0", "0.0.0.0"), std::nullopt,
                        std::nullopt)),
       false, "", false, true},
      {"named by address: another's address",
       byAddress(change(now, taken, std::nullopt, std::nullopt)), false, kTaken, true, true},
      {"bad record, forced all the same", change(now, broken, false, std::nullopt), true, kBroken,
       false, false},
      {"nothing changes", change(broken, broken, false, std::nullopt), false, "", false, false},
      {"DHCP stays on, record untouched", change(broken, broken, true, std::nullopt), false, "",
       false, false},
      {"DHCP switched on, record untouched", change(broken, broken, false, true), false, "", false,
       false},
      {"DHCP switched off: the record comes into use", change(broken, broken, true, false), false,
       kBroken, false, true},
      {"DHCP switched off onto another's address", change(taken, taken, true, false), false, kTaken,
       true, true},
      {"DHCP not known, switched off", change(broken, broken, std::nullopt, false), false, kBroken,
       false, true},
      {"written while DHCP stays on: the rules, no clash", change(now, broken, true, std::nullopt),
       false, kBroken, false, false},
      {"another's address while DHCP stays on", change(now, taken, true, std::nullopt), false, "",
       false, false},
      {"another's address, DHCP switched on with it", change(now, taken, false, true), false, "",
       false, false},
      {"another's address, DHCP not known", change(now, taken, std::nullopt, std::nullopt), false,
       kTaken, true, true},
      // Hardware addresses.
      {"new hardware address", withMac(change(now, now, false, std::nullopt), "02AABBCCDDEE"),
       false, "", false, true},
      {"its own hardware address", withMac(change(now, now, false, std::nullopt), "020000000001"),
       false, "", false, true},
      {"another device's hardware address",
       withMac(change(now, now, false, std::nullopt), "020000000003"), true,
       "MAC address 020000000003 is held by another device of the last scan (192.168.1.52)", false,
       true},
      {"named by address, another's hardware address",
       withMac(byAddress(change(now, now, std::nullopt, std::nullopt)), "02:00:00:00:00:02"), false,
       "MAC address 020000000002 is held by another device of the last scan (192.168.1.51)", false,
       true},
      {"broadcast hardware address", withMac(change(now, now, false, std::nullopt), "FFFFFFFFFFFF"),
       true, "MAC address FFFFFFFFFFFF is the broadcast address", false, true},
      {"zero hardware address", withMac(change(now, now, false, std::nullopt), "000000000000"),
       false, "MAC address 000000000000 is not a usable hardware address (all zeros)", false, true},
      {"record first, then hardware address",
       withMac(change(now, broken, false, std::nullopt), "FFFFFFFFFFFF"), false, kBroken, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto refusal = CheckAddressChange(c.change, scan, c.force);
    EXPECT_EQ(MessageOf(refusal), c.refusal);
    // An absent refusal gives false here, so accepted rows must have false in the table.
    EXPECT_EQ(refusal && refusal->forceable, c.forceable);
    EXPECT_EQ(NeedsScan(c.change, c.force), c.needsScan);
    // With the scan asked for only when the check looks at it: the same answer, and no scan
    // for a change that needs none or whose values the rules refuse already.
    const bool rulesRefuse = CheckAddressChange(c.change, {}, c.force).has_value();
    // Counts the callback's runs, as an equal message alone would not show whether a scan was made
    // needlessly or twice.
    int scans = 0;
    const auto scanned = CheckAddressChange(c.change, c.force, [&] {
      ++scans;
      return scan;
    });
    EXPECT_EQ(MessageOf(scanned), c.refusal);
    // Switching DHCP off onto the taken address needs the scan and passes the rules, so it is
    // fetched once. Onto the broken record the rules refuse first, and the count stays 0.
    EXPECT_EQ(scans, c.needsScan && !rulesRefuse ? 1 : 0);
    // With no callback to call, only the rules can refuse, just as with an empty scan.
    EXPECT_EQ(CheckAddressChange(c.change, c.force, nullptr).has_value(), rulesRefuse);
  }
  // Without a scan there is nothing to clash with; the rules still hold.
  EXPECT_EQ(MessageOf(CheckAddressChange(change(now, taken, false, std::nullopt), {}, false)), "");
  EXPECT_EQ(MessageOf(CheckAddressChange(change(now, broken, false, std::nullopt), {}, false)),
            kBroken);
}

// The dialog's DHCP values (1 on, 0 off, anything else not known) in a planned change.
TEST(AddressPolicy, RecordChangeFromTheDialogsValues) {
  const MacAddress mac = Mac("020000000001");
  // Both records are valid and differ only in their address, so the outcome of a row depends on
  // its DHCP values and on whether the record moves.
  const IpSetup a = Record("192.168.1.50", "255.255.255.0", "0.0.0.0");
  const IpSetup b = Record("192.168.1.60", "255.255.255.0", "0.0.0.0");
  const struct {
    int dhcpNow, dhcp;
    // The wanted state is set only where it is known and differs from the present one. 0 to 0 and
    // 0 to 2 leave it empty, while 2 to 0 sets it to false, because an unknown present state
    // cannot be taken as already off.
    std::optional<bool> changeNow, change;
    bool checkedUnchanged;  // the record is checked though it stays as it is
  } cases[] = {
      {0, 0, false, std::nullopt, false}, {1, 1, true, std::nullopt, false},
      {1, 0, true, false, true},          {0, 1, false, true, false},
      {2, 0, std::nullopt, false, true},  {0, 2, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dhcpNow) + " -> " + std::to_string(c.dhcp));
    // The record is the same before and after, so only the DHCP values can cause it to be checked.
    const AddressChange same = RecordChange(mac, a, c.dhcpNow, a, c.dhcp);
    EXPECT_EQ(same.mac, std::optional<MacAddress>(mac));
    EXPECT_EQ(same.dhcpNow, c.changeNow);
    EXPECT_EQ(same.dhcp, c.change);
    EXPECT_EQ(RecordChecked(same), c.checkedUnchanged);
    // The same DHCP values with a record that moves from a to b. It must be checked even for 0 to
    // 1, where DHCP is being switched on.
    const AddressChange moved = RecordChange(mac, a, c.dhcpNow, b, c.dhcp);
    EXPECT_EQ(moved.recordNow, a);
    EXPECT_EQ(moved.record, b);
    EXPECT_TRUE(RecordChecked(moved)) << "a record written is always checked";
  }
}

// The refusal names the two holders in list order. With .60, .61 and .60 it names the first and
// third device, so the comparison has to reach beyond neighbours.
TEST(AddressPolicy, NoTwoDevicesOfAFileShareAnAddress) {
  // The mask is fixed and no gateway is given, which leaves the address and the DHCP flag to
  // decide. A device on DHCP drops out of the comparison, so a shared address is refused only when
  // both holders use their static record.
  const auto planned = [](const char* mac, const char* address, bool dhcp) {
    return PlannedAddress{Mac(mac), Record(address, "255.255.255.0", "0.0.0.0"), dhcp};
  };
  const struct {
    const char* what;
    std::vector<PlannedAddress> devices;
    const char* refusal;
  } cases[] = {
      {"none", {}, ""},
      {"distinct",
       {planned("020000000001", "192.168.1.60", false),
        planned("020000000002", "192.168.1.61", false)},
       ""},
      {"one address twice",
       {planned("020000000001", "192.168.1.60", false),
        planned("020000000002", "192.168.1.61", false),
        planned("020000000003", "192.168.1.60", false)},
       "IP address 192.168.1.60 is given to two devices (020000000001, 020000000003)"},
      {"one of them on DHCP: its static record is not used",
       {planned("020000000001", "192.168.1.60", true),
        planned("020000000002", "192.168.1.60", false)},
       ""},
      {"both on DHCP (factory records alike)",
       {planned("020000000001", "192.168.1.100", true),
        planned("020000000002", "192.168.1.100", true)},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf(CheckDistinctAddresses(c.devices)), c.refusal);
  }
}

}  // namespace
}  // namespace lumetra
