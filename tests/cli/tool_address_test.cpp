// The address policy through lumetractl: ip, set and import refuse an unusable address record or
// hardware address, and an address another device of the scan holds unless --force is given.
// A refusal exits with 2, names the field and the rule, and changes nothing on the device.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>

#include "protocol/broadcast_commands.h"
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

using nlohmann::json;
using Args = std::vector<std::string>;
using Ids = std::vector<int32_t>;

// What a refused change must leave as it was.
auto Kept(const devsim::DeviceState& s) {
  // make_tuple copies the values, so a snapshot taken before a run stays as it was while the
  // simulator goes on changing the device. The reboot count is part of it, so a command that wrote
  // nothing but still restarted the device would fail the comparison too.
  return std::make_tuple(s.ip, s.mask, s.gateway, s.dhcp, s.mac, s.name, s.groupId, s.deviceId,
                         s.rebootCount);
}

// The result is the whole of standard error including the newline, because the cases compare it
// with EXPECT_EQ. An extra warning or a second message would therefore fail the test.
std::string Refused(const std::string& message) {
  return "lumetractl: " + message + "; nothing was sent\n";
}
// Picking this helper instead of Refused for a case states that the rule can be overridden. The
// hint must not appear for a record that stays unusable with --force.
std::string RefusedUnlessForced(const std::string& message) {
  return "lumetractl: " + message + "; nothing was sent (--force takes it all the same)\n";
}

// Id of the scan's query. A refusal that depends on other devices comes after the scan, so this id
// has to be tolerated among the requests of a device that was otherwise left alone.
constexpr int32_t kQuery = 254;

class AddressTest : public ToolTest {
 protected:
  // Every request `device` took in is one of `allowed` (reads, the scan's query).
  static void ExpectOnlyReads(size_t device, const Ids& allowed) {
    // Looks at TCP and UDP requests alike and ignores their order and number. A device that
    // received nothing passes as well, which suits the cases refused before any scan. Call
    // ClearRequests before the run, or requests from earlier runs are judged too.
    for (const auto& r : Sim().Requests()) {
      if (r.device != device) continue;
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), r.commandId), allowed.end())
          << "request " << r.commandId << (r.tcp ? " (TCP)" : " (UDP)") << " reached the device";
    }
  }
};

TEST_F(AddressTest, IpRefusesWhatTheDeviceCouldNotUse) {
  const size_t dev = 2;  // 127.0.1.3, record 127.0.1.3/8 gateway 127.0.0.1, DHCP off
  const struct {
    Args options;
    std::string err;
  } cases[] = {
      {{"--ip", "0.0.0.0"}, Refused("IP address 0.0.0.0 is not a usable host address")},
      {{"--ip", "255.255.255.255"},
       Refused("IP address 255.255.255.255 is not a usable host address")},
      {{"--ip", "224.0.0.1"}, Refused("IP address 224.0.0.1 is a multicast address")},
      {{"--ip", "240.0.0.1"}, Refused("IP address 240.0.0.1 is a reserved address (240.0.0.0/4)")},
      {{"--ip", "127.255.255.255"},
       Refused("IP address 127.255.255.255 is the broadcast address of its subnet 127.0.0.0/8")},
      {{"--netmask", "0.0.0.0"}, Refused("Netmask 0.0.0.0 is not a usable netmask")},
      {{"--netmask", "255.0.255.0"}, Refused("Netmask 255.0.255.0 is not contiguous")},
      {{"--ip", "10.0.0.1", "--netmask", "255.255.255.254", "--gateway", "0.0.0.0"},
       Refused("Netmask 255.255.255.254 is longer than /30")},
      {{"--gateway", "10.0.0.1"}, Refused("Gateway 10.0.0.1 is outside the subnet 127.0.0.0/8")},
      {{"--gateway", Ip(2)}, Refused("Gateway " + Ip(2) + " is the device's own address")},
      // Another device of the scan: the scan runs first, and --force would take it.
      {{"--ip", Ip(0)},
       RefusedUnlessForced("IP address " + Ip(0) + " is held by another device of the last scan (" +
                           Mac(0) + ")")},
      // --force does not make an unusable record usable.
      {{"--ip", "0.0.0.0", "--force"}, Refused("IP address 0.0.0.0 is not a usable host address")},
  };
  // The cases share one device without a reset between them. That works because each refusal
  // leaves the record untouched, which the Kept comparison confirms before the next case builds on
  // it.
  for (const auto& c : cases) {
    Args args = {"ip", "--yes", Mac(dev), "--time", "0"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(args[4] + " " + args[5]);
    const auto before = Kept(Device(dev));
    Sim().ClearRequests();
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Kept(Device(dev)), before);
    // One list serves all cases: reading the current record and DHCP mode is allowed, and so is
    // the scan's query, but a set or reboot command is not in it and would fail.
    ExpectOnlyReads(dev, {kCmdBroadcastGetIpAddress, kCmdBroadcastGetDhcpMode, kQuery});
  }

  // DHCP switched off puts the static record into use: it is checked then.
  Sim().UpdateDevice(dev, [](devsim::DeviceState& s) {
    // Only the address is spoiled; mask and gateway stay valid. The command below gives no address
    // option, so the refusal can come from nothing but the stored record.
    s.dhcp = true;
    s.ip = {0, 0, 0, 0};
  });
  // Taken after UpdateDevice, since an earlier snapshot would differ by the test's own change and
  // the comparison would fail.
  const auto before = Kept(Device(dev));
  const ToolRun off = Run({"ip", "--yes", Mac(dev), "--dhcp", "off", "--time", "0"});
  EXPECT_EQ(off.exitCode, 2);
  EXPECT_EQ(off.err, Refused("IP address 0.0.0.0 is not a usable host address"));
  EXPECT_EQ(Kept(Device(dev)), before);
  // Mended in the same command, it goes through.
  const ToolRun mended =
      Run({"ip", "--yes", Mac(dev), "--dhcp", "off", "--ip", "127.0.9.3", "--time", "0"});
  EXPECT_EQ(mended.exitCode, 0) << mended.err;
  EXPECT_FALSE(Device(dev).dhcp);
  EXPECT_EQ(Device(dev).ip, Ipv4({127, 0, 9, 3}));
}

TEST_F(AddressTest, IpTakesAnotherDevicesAddressOnlyWithForce) {
  const size_t dev = 3;
  Sim().ClearRequests();
  const ToolRun refused = Run({"ip", "--yes", Mac(dev), "--ip", Ip(4), "--time", "0"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("held by another device of the last scan (" + Mac(4) + ")"),
            std::string::npos)
      << refused.err;
  // Exact order matters here: the current settings are read, then the scan looks for a holder of
  // the address, and the list ends before any set command.
  EXPECT_EQ(RequestIds(dev, false),
            (Ids{kCmdBroadcastGetIpAddress, kCmdBroadcastGetDhcpMode, kQuery}));

  // A free address passes the scan's check.
  Sim().ClearRequests();
  const ToolRun free = Run({"ip", "--yes", Mac(dev), "--ip", "127.0.9.4", "--time", "0"});
  ASSERT_EQ(free.exitCode, 0) << free.err;
  EXPECT_EQ(Device(dev).ip, Ipv4({127, 0, 9, 4}));
  // The same three steps as in the refused run, followed by the write and then the reboot. A
  // reboot sent before the write would fail this comparison.
  EXPECT_EQ(RequestIds(dev, false), (Ids{kCmdBroadcastGetIpAddress, kCmdBroadcastGetDhcpMode,
                                         kQuery, kCmdBroadcastSetIpAddress, kCmdBroadcastReboot}));

  // Forced: no scan, sent and rebooted.
  Sim().ClearRequests();
  // Read here rather than taken as zero, because the run with the free address has already sent a
  // reboot.
  const int reboots = Device(dev).rebootCount;
  const ToolRun forced = Run({"ip", "--yes", Mac(dev), "--ip", Ip(4), "--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_NE(forced.out.find("Update Success!"), std::string::npos) << forced.out;
  EXPECT_EQ(FormatIpv4(Device(dev).ip), Ip(4));
  EXPECT_EQ(Device(dev).rebootCount, reboots + 1);
  // The missing kQuery is the point: with --force there is no search for another holder, while the
  // current settings are still read.
  EXPECT_EQ(RequestIds(dev, false), (Ids{kCmdBroadcastGetIpAddress, kCmdBroadcastGetDhcpMode,
                                         kCmdBroadcastSetIpAddress, kCmdBroadcastReboot}));
}

TEST_F(AddressTest, SetRefusesUnusableAddressesAndHardwareAddresses) {
  const size_t dev = 0;  // a transmitter at 127.0.1.1
  constexpr int32_t kGetIpSetup = 25;
  // Address rows expect one TCP read, because a single field such as the gateway can only be
  // judged against the rest of the record. Hardware address rows expect none, as the value itself
  // or the scan decides. Rows that also set groupId or deviceName show that a valid assignment in
  // front of a bad one is not sent on its own; Kept covers both fields.
  const struct {
    Args assignments;
    std::string err;
    Ids tcp;  // what reached the device over TCP: the address record's read, or nothing
  } cases[] = {
      {{"ipSetup.ip=0.0.0.0"},
       Refused("IP address 0.0.0.0 is not a usable host address"),
       {kGetIpSetup}},
      {{"ip=224.0.0.1"}, Refused("IP address 224.0.0.1 is a multicast address"), {kGetIpSetup}},
      {{"netmask=255.0.255.0"}, Refused("Netmask 255.0.255.0 is not contiguous"), {kGetIpSetup}},
      {{"mask=255.255.255.255"},
       Refused("Netmask 255.255.255.255 is longer than /30"),
       {kGetIpSetup}},
      {{"gateway=" + Ip(dev)},
       Refused("Gateway " + Ip(dev) + " is the device's own address"),
       {kGetIpSetup}},
      {{"gateway=192.168.1.1"},
       Refused("Gateway 192.168.1.1 is outside the subnet 127.0.0.0/8"),
       {kGetIpSetup}},
      {{"groupId=9", "ip=" + Ip(1)},
       RefusedUnlessForced("IP address " + Ip(1) + " is held by another device of the last scan (" +
                           Mac(1) + ")"),
       {kGetIpSetup}},
      {{"macAddress=FFFFFFFFFFFF"},
       Refused("MAC address FFFFFFFFFFFF is the broadcast address"),
       {}},
      {{"macAddress=000000000000"},
       Refused("MAC address 000000000000 is not a usable hardware address (all zeros)"),
       {}},
      {{"macAddress=01:00:5e:00:00:01"},
       Refused("MAC address 01005E000001 is a multicast address"),
       {}},
      // Two devices with one hardware address cannot be told apart: --force does not help.
      {{"deviceName=Twin", "macAddress=" + Mac(3), "--force"},
       Refused("MAC address " + Mac(3) + " is held by another device of the last scan (" + Ip(3) +
               ")"),
       {}},
  };
  for (const auto& c : cases) {
    Args args = {"set", "--yes", Ip(dev), "--tx", "--time", "0"};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());
    SCOPED_TRACE(c.assignments.back());
    const auto before = Kept(Device(dev));
    Sim().ClearRequests();
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Kept(Device(dev)), before);
    // Compares the full TCP list, so a write after the read would show up as an extra id. The
    // scan's UDP query is left out of this list.
    EXPECT_EQ(RequestIds(dev, true), c.tcp);
  }

  // dhcpEnable=0 puts the record into use: it is read and checked.
  Sim().UpdateDevice(dev, [](devsim::DeviceState& s) {
    s.dhcp = true;
    s.mask = {255, 0, 255, 0};
  });
  // Drops what the loop left behind, so that the list checked below holds just the single read
  // made by this command.
  Sim().ClearRequests();
  const ToolRun off = Run({"set", "--yes", Ip(dev), "--tx", "dhcpEnable=0", "--time", "0"});
  EXPECT_EQ(off.exitCode, 2);
  EXPECT_EQ(off.err, Refused("Netmask 255.0.255.0 is not contiguous"));
  // DHCP must still be on: switching it off first and checking later would leave the device
  // running on a mask with a gap.
  EXPECT_TRUE(Device(dev).dhcp);
  EXPECT_EQ(RequestIds(dev, true), (Ids{kGetIpSetup}));
  // Mended in the same command, it goes through.
  const ToolRun mended =
      Run({"set", "--yes", Ip(dev), "--tx", "dhcpEnable=0", "mask=255.0.0.0", "--force"});
  EXPECT_EQ(mended.exitCode, 0) << mended.err;
  EXPECT_FALSE(Device(dev).dhcp);
  EXPECT_EQ(Device(dev).mask, Ipv4({255, 0, 0, 0}));

  // Another device's address, forced; a new hardware address nobody has.
  const ToolRun forced = Run({"set", "--yes", Ip(dev), "--tx", "ip=" + Ip(1),
                              "macAddress=02:11:aa:bb:cc:dd", "--force", "--time", "0"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(FormatIpv4(Device(dev).ip), Ip(1));
  // The address was typed in lower case with colons and comes back as plain upper case digits. Its
  // first byte 02 has the lowest bit clear, so it is not a multicast address, unlike
  // 01:00:5e:00:00:01 above.
  EXPECT_EQ(FormatMac(Device(dev).mac), "0211AABBCCDD");
}

class ImportAddressTest : public AddressTest {
 protected:
  // A site file entry that matches device `i` in everything but its address settings.
  static json Entry(size_t i, const std::string& ip, const std::string& netmask,
                    const std::string& gateway, bool dhcp = false) {
    // Name, group, id and kind are taken from the device as it is now, so an import has nothing
    // but the address settings to change. Build the entry after any step that alters the device.
    const devsim::DeviceState s = Device(i);
    return {{"mac", FormatMac(s.mac)},
            {"kind", s.kind == devsim::kKindTx ? "tx" : "rx"},
            {"name", s.name},
            {"groupId", s.groupId},
            {"deviceId", s.deviceId},
            {"address", {{"ip", ip}, {"netmask", netmask}, {"gateway", gateway}, {"dhcp", dhcp}}}};
  }
  std::string Site(const json& devices) {
    // Each inner pair starts with a string, so the JSON library turns the braces into an object
    // rather than an array.
    const std::string text = json{{"schema", 1}, {"devices", devices}}.dump();
    return WriteFile("site.json", std::vector<uint8_t>(text.begin(), text.end()));
  }
  static std::vector<std::tuple<Ipv4, Ipv4, Ipv4, bool, int>> Addresses() {
    // Covers all simulated devices, not just those in the file, so a write or reboot that hits a
    // neighbour is noticed as well.
    std::vector<std::tuple<Ipv4, Ipv4, Ipv4, bool, int>> out;
    for (size_t i = 0; i < kTx + kRx; ++i) {
      const devsim::DeviceState s = Device(i);
      out.emplace_back(s.ip, s.mask, s.gateway, s.dhcp, s.rebootCount);
    }
    return out;
  }
};

TEST_F(ImportAddressTest, RefusesUnusableAndDuplicateAddressesBeforeSendingAnything) {
  const std::string mask = "255.0.0.0", gateway = "127.0.0.1";
  const struct {
    const char* what;
    json devices;
    std::string err;  // after "FILE: "
    bool scanned;     // the refusal came after the scan
  } cases[] = {
      {"two devices, one address",
       json::array({Entry(0, "127.0.9.1", mask, gateway), Entry(1, "127.0.9.2", mask, gateway),
                    Entry(3, "127.0.9.1", mask, gateway)}),
       "IP address 127.0.9.1 is given to two devices (" + Mac(0) + ", " + Mac(3) +
           "); nothing was sent",
       false},
      {"unusable address",
       json::array({Entry(1, "127.0.9.2", mask, gateway), Entry(3, "0.0.0.0", mask, gateway)}),
       Mac(3) + ": IP address 0.0.0.0 is not a usable host address; nothing was sent", true},
      {"mask with a gap", json::array({Entry(4, "127.0.9.5", "255.0.255.0", gateway)}),
       Mac(4) + ": Netmask 255.0.255.0 is not contiguous; nothing was sent", true},
      {"gateway outside the subnet", json::array({Entry(2, "127.0.9.3", mask, "10.0.0.1")}),
       Mac(2) + ": Gateway 10.0.0.1 is outside the subnet 127.0.0.0/8; nothing was sent", true},
      {"another scanned device's address",
       json::array({Entry(1, "127.0.9.2", mask, gateway), Entry(2, Ip(4), mask, gateway)}),
       Mac(2) + ": IP address " + Ip(4) + " is held by another device of the last scan (" + Mac(4) +
           "); nothing was sent (--force takes it all the same)",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = Site(c.devices);
    const auto before = Addresses();
    // A dry run predicts the refusal (once is enough: the check is the same).
    const bool last = &c == &cases[std::size(cases) - 1];
    for (const bool dryRun : {false, true}) {
      // The five rows make six runs, the last row being repeated as a dry run. The row is
      // recognised by its place in the array, so c must stay a reference; a copy would not match.
      if (dryRun && !last) continue;
      Sim().ClearRequests();
      Args args = {"import", "--yes", file, "--time", "0"};
      if (dryRun) args.push_back("--dry-run");
      const ToolRun run = Run(args);
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.err, "lumetractl: " + file + ": " + c.err + "\n");
      EXPECT_EQ(Addresses(), before);
      // A clash inside the file needs no knowledge of the network, so not even the query may go
      // out. The other refusals need the scanned devices and may leave reads behind.
      for (size_t i = 0; i < kTx + kRx; ++i) {
        if (c.scanned) {
          ExpectOnlyReads(i, {kQuery, kCmdBroadcastGetIpAddress, kCmdBroadcastGetDhcpMode});
        } else {
          EXPECT_TRUE(RequestIds(i, false).empty()) << "a file-wide fault is found before the scan";
        }
      }
    }
  }
}

TEST_F(ImportAddressTest, TakesAnotherScannedDevicesAddressOnlyWithForce) {
  const std::string file = Site(json::array({Entry(2, Ip(4), "255.0.0.0", "0.0.0.0")}));
  const ToolRun refused = Run({"import", "--yes", file, "--time", "0"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("held by another device of the last scan"), std::string::npos)
      << refused.err;
  EXPECT_NE(FormatIpv4(Device(2).ip), Ip(4));

  const int reboots = Device(2).rebootCount;
  const ToolRun forced = Run({"import", "--yes", file, "--time", "0", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(FormatIpv4(Device(2).ip), Ip(4));
  EXPECT_EQ(Device(2).gateway, Ipv4({0, 0, 0, 0}));
  // Address and gateway both change, yet the device restarts once.
  EXPECT_EQ(Device(2).rebootCount, reboots + 1);

  // Devices on DHCP do not use their static records: alike ones are no clash.
  const std::string dhcp =
      Site(json::array({Entry(0, "192.168.1.100", "255.255.255.0", "192.168.1.1", true),
                        Entry(1, "192.168.1.100", "255.255.255.0", "192.168.1.1", true)}));
  // Runs without --force. The same pair of entries with DHCP off would be refused as one address
  // given to two devices, as in the first row of the previous test.
  const ToolRun alike = Run({"import", "--yes", dhcp, "--time", "0"});
  EXPECT_EQ(alike.exitCode, 0) << alike.err;
  EXPECT_TRUE(Device(0).dhcp);
  EXPECT_TRUE(Device(1).dhcp);
}

}  // namespace
}  // namespace lumetra::cli::testing
