// scan, name/group/id, ip, reboot, factory-reset: the broadcast side of the tool.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

using Ids = std::vector<int32_t>;

// Compares the JSON list with the simulator device by device, then checks the order within each
// family, and last looks for the same devices in the plain table.
TEST_F(ToolTest, ScanJsonListsEveryDeviceOnceInRegistryOrder) {
  // Names that need escaping, and one that fills the whole field without a terminator.
  Sim().UpdateDevice(0, [](devsim::DeviceState& s) { s.name = "Quote \"q\" back\\slash"; });
  // 26 letters, 4 digits and a two-byte UTF-8 character make 32 bytes. The character at the end
  // would be split if the last byte were dropped to make room for a terminator.
  Sim().UpdateDevice(
      3, [](devsim::DeviceState& s) { s.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\xC3\xA9"; });
  // Equal channels, so that the order also depends on the address.
  Sim().UpdateDevice(1, [](devsim::DeviceState& s) { s.groupId = 4; });
  // Both transmitters are now on channel 4, so only the address can decide which of them comes
  // first.
  Sim().UpdateDevice(0, [](devsim::DeviceState& s) { s.groupId = 4; });

  const ToolRun run = Run({"--json", "scan", "--time", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const JsonValue doc = ParseJson(run.out);
  EXPECT_EQ(doc.Keys(), (std::vector<std::string>{"tx", "rx"}));

  // Collects the hardware addresses of both lists. The lists must hold 2 and 3 entries, so a set
  // of 5 at the end means that no device was listed twice or under both families.
  std::set<std::string> seen;
  for (const char* list : {"tx", "rx"}) {
    const JsonArray& devices = doc[list].Array();
    // The list name is turned into a std::string for the comparison because comparing two char
    // pointers would compare addresses, not text.
    ASSERT_EQ(devices.size(), list == std::string("tx") ? size_t{kTx} : size_t{kRx});
    for (const JsonValue& d : devices) {
      // The comparison includes the order of the members, so adding, dropping or moving one in the
      // record has to be repeated here.
      EXPECT_EQ(d.Keys(), (std::vector<std::string>{"mac", "kind", "name", "channel", "deviceId",
                                                    "ip", "port", "info", "remote"}));
      const auto mac = ParseMac(d["mac"].Str());
      ASSERT_TRUE(mac);
      // Parsing the text and formatting it again gives the tool's standard spelling, so a MAC
      // written with separators or in lower case would differ here.
      EXPECT_EQ(d["mac"].Str(), FormatMac(*mac)) << "twelve upper-case digits";
      // The scan's order need not be the simulator's, so the matching device is looked up by MAC
      // and not by position.
      const auto index = Sim().FindByMac(*mac);
      ASSERT_TRUE(index) << d["mac"].Str();
      seen.insert(d["mac"].Str());
      const devsim::DeviceState s = Device(*index);
      EXPECT_EQ(d["name"].Str(), s.name);
      EXPECT_EQ(d["ip"].Str(), FormatIpv4(s.address));
      EXPECT_EQ(d["port"].Int(), s.port);
      EXPECT_EQ(d["channel"].Int(), s.groupId);
      EXPECT_EQ(d["kind"].Str(), list);
      // The simulator marks a transmitter with 1 and a receiver with 0. This ties the list to the
      // device itself, whereas the check of "kind" only ties it to the record.
      EXPECT_EQ(s.kind, list == std::string("tx") ? 1 : 0);
      ASSERT_EQ(d["info"].Array().size(), 3u);
      EXPECT_EQ(d["info"].Array()[0].Int(), s.info1);
      EXPECT_EQ(d["info"].Array()[1].Int(), s.info2);
      EXPECT_EQ(d["info"].Array()[2].Int(), s.info3);
      EXPECT_EQ(d["deviceId"].Int(), s.deviceId);
      EXPECT_FALSE(d["remote"].Bool()) << "on the console's own subnet";
    }
  }
  EXPECT_EQ(seen.size(), size_t{kTx + kRx});

  // Registry order: transmitters by channel, then address; receivers by device id, channel,
  // address.
  const auto key = [&](const JsonValue& d, bool tx) {
    const auto ip = ParseIpv4(d["ip"].Str()).value();
    return tx ? std::vector<int64_t>{d["channel"].Int(), ToHostOrder(ip)}
              : std::vector<int64_t>{d["deviceId"].Int(), d["channel"].Int(), ToHostOrder(ip)};
  };
  for (const bool tx : {true, false}) {
    const JsonArray& devices = doc[tx ? "tx" : "rx"].Array();
    // Comparing neighbours is enough to show that the whole list is sorted. A list of one or none
    // passes without a comparison.
    for (size_t i = 1; i < devices.size(); ++i) {
      EXPECT_LE(key(devices[i - 1], tx), key(devices[i], tx)) << (tx ? "tx " : "rx ") << i;
    }
  }
  EXPECT_EQ(doc["tx"].Array()[0]["ip"].Str(), Ip(0)) << "same channel: lower address first";

  // The table comes from a second run, so it is checked for the two counts and the MACs rather
  // than compared with the JSON text.
  const ToolRun table = Run({"scan", "--time", "0"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find("Tx devices: 2\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Rx devices: 3\n"), std::string::npos) << table.out;
  for (size_t i = 0; i < kTx + kRx; ++i) {
    EXPECT_NE(table.out.find(Mac(i)), std::string::npos) << table.out;
  }
}

// Each set goes to exactly the device its hardware address names; every MAC form works.
TEST_F(ToolTest, BroadcastSetsChangeExactlyTheNamedDevice) {
  // Turns "0211AABBCCDD" into "02:11:aa:bb:cc:dd". It takes two characters per step, so the input
  // has to have an even number of them, as the twelve digits from Mac() do.
  const auto lowerColons = [](std::string m) {
    std::string out;
    for (size_t i = 0; i < m.size(); i += 2) {
      if (!out.empty()) out += ':';
      out += static_cast<char>(std::tolower(m[i]));
      out += static_cast<char>(std::tolower(m[i + 1]));
    }
    return out;
  };
  const struct {
    size_t device;
    // A function instead of a fixed list, because each row writes the device's MAC in its own
    // form: lower case with colons, with dashes, or as plain digits.
    std::function<std::vector<std::string>(const std::string& mac)> args;
    std::function<void(const devsim::DeviceState&)> check;
  } cases[] = {
      {3,
       [&](const std::string& m) {
         // 300 does not fit into one byte. A channel cut to 8 bits would arrive as 44 and fail the
         // check.
         return std::vector<std::string>{"group", lowerColons(m), "300"};
       },
       [](const devsim::DeviceState& s) { EXPECT_EQ(s.groupId, 300); }},
      {0,
       [](const std::string& m) {
         std::string dashed;
         // Puts a dash in front of each pair but the first: "02", then "-11", then "-AA" and so
         // on.
         for (size_t i = 0; i < m.size(); i += 2) dashed += (i ? "-" : "") + m.substr(i, 2);
         // The quotes and the two-byte character have to reach the device byte for byte.
         return std::vector<std::string>{"name", dashed, "Lobby \"\xC3\x9C\""};
       },
       [](const devsim::DeviceState& s) { EXPECT_EQ(s.name, "Lobby \"\xC3\x9C\""); }},
      {4,
       [](const std::string& m) {
         // 200 is above 127, so an id handled as a signed byte would come back as -56.
         return std::vector<std::string>{"id", m, "200"};
       },
       [](const devsim::DeviceState& s) { EXPECT_EQ(s.deviceId, 200); }},
      {1,
       [](const std::string& m) {
         // Zero is a valid channel and must be sent like any other number, not taken for a missing
         // argument.
         return std::vector<std::string>{"group", m, "0"};
       },
       [](const devsim::DeviceState& s) { EXPECT_EQ(s.groupId, 0); }},
  };
  for (const auto& c : cases) {
    std::vector<devsim::DeviceState> before;
    for (size_t i = 0; i < kTx + kRx; ++i) before.push_back(Device(i));
    const ToolRun run = Run(c.args(Mac(c.device)));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The named device is judged by the check of its row, the others by the snapshot taken just
    // before the run.
    for (size_t i = 0; i < kTx + kRx; ++i) {
      const devsim::DeviceState s = Device(i);
      if (i == c.device) {
        c.check(s);
        continue;
      }
      EXPECT_EQ(s.name, before[i].name) << i;
      EXPECT_EQ(s.groupId, before[i].groupId) << i;
      EXPECT_EQ(s.deviceId, before[i].deviceId) << i;
    }
  }

  const ToolRun json = Run({"--json", "group", Mac(2), "7"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const JsonValue doc = ParseJson(json.out);
  EXPECT_EQ(doc["mac"].Str(), Mac(2));
  // Device 2 is a receiver, and the reported request is the receiver's own. The tool was given
  // only the MAC, not the family.
  EXPECT_EQ(doc["request"].Str(), "IptvRxSetGroupId");
  EXPECT_EQ(doc["channel"].Int(), 7);
  EXPECT_EQ(Device(2).groupId, 7);
}

// Read, then change the address (sent and followed by a reboot), DHCP alone (no reboot), and
// an address equal to the current one (nothing sent), as the Setup IP dialog's Update does.
TEST_F(ToolTest, IpReadsAndSetsWithARebootWhenTheAddressChanged) {
  const size_t dev = 2;
  const std::string mac = Mac(dev);
  // DHCP starts off so that "--dhcp on" further down is a real change. With it already on, that
  // step would not show that the request takes effect.
  Sim().UpdateDevice(dev, [](devsim::DeviceState& s) { s.dhcp = false; });
  const devsim::DeviceState start = Device(dev);

  const ToolRun read = Run({"--json", "ip", mac});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  const JsonValue shown = ParseJson(read.out);
  EXPECT_EQ(shown["mac"].Str(), mac);
  EXPECT_EQ(shown.Keys(), (std::vector<std::string>{"mac", "ip", "mask", "gateway", "dhcp"}));
  // The command reports the configured address, which the simulator keeps in the member ip, apart
  // from the member address that Ip() formats.
  EXPECT_EQ(shown["ip"].Str(), FormatIpv4(start.ip));
  EXPECT_EQ(shown["mask"].Str(), FormatIpv4(start.mask));
  EXPECT_EQ(shown["gateway"].Str(), FormatIpv4(start.gateway));
  EXPECT_EQ(shown["dhcp"].Bool(), start.dhcp);

  // The log is emptied before each step, so the ids compared afterwards belong to a single run of
  // the tool.
  Sim().ClearRequests();
  const ToolRun address =
      Run({"ip", "--yes", mac, "--ip", "127.0.9.9", "--gateway", "127.0.0.254", "--time", "0"});
  ASSERT_EQ(address.exitCode, 0) << address.err;
  EXPECT_NE(address.out.find("Update Success!"), std::string::npos) << address.out;
  devsim::DeviceState s = Device(dev);
  EXPECT_EQ(s.ip, Ipv4({127, 0, 9, 9}));
  EXPECT_EQ(s.gateway, Ipv4({127, 0, 0, 254}));
  // Neither the mask nor DHCP was on the command line, so both must keep the values read from the
  // device.
  EXPECT_EQ(s.mask, start.mask);
  EXPECT_EQ(s.dhcp, start.dhcp);
  EXPECT_EQ(s.rebootCount, start.rebootCount + 1);
  // The scan (254) looks for another device with the new address before it is sent.
  EXPECT_EQ(RequestIds(dev, false), (Ids{94, 96, 254, 92, 100}));

  Sim().ClearRequests();
  const ToolRun dhcp = Run({"--json", "ip", "--yes", mac, "--dhcp", "on"});
  ASSERT_EQ(dhcp.exitCode, 0) << dhcp.err;
  s = Device(dev);
  EXPECT_TRUE(s.dhcp);
  EXPECT_EQ(s.rebootCount, start.rebootCount + 1) << "a DHCP change alone does not reboot";
  // Without a new address there is no scan, no 92 and no reboot. Only 98, the DHCP request,
  // follows the two reads.
  EXPECT_EQ(RequestIds(dev, false), (Ids{94, 96, 98}));
  const JsonValue report = ParseJson(dhcp.out);
  EXPECT_FALSE(report["before"]["dhcp"].Bool());
  EXPECT_TRUE(report["requested"]["dhcp"].Bool());
  // The report lists requests by name and holds just the one sent, so a script can tell what was
  // changed from what was only read.
  EXPECT_EQ(report["sent"].Array().size(), 1u);
  EXPECT_EQ(report["sent"].Array()[0].Str(), "IptvRxSetDhcpMode");
  EXPECT_TRUE(report["failed"].Array().empty());
  EXPECT_FALSE(report["rebooted"].Bool());

  Sim().ClearRequests();
  const ToolRun same = Run({"ip", "--yes", mac, "--ip", "127.0.9.9"});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_NE(same.out.find("Update Success!"), std::string::npos);
  EXPECT_EQ(RequestIds(dev, false), (Ids{94, 96}));
  EXPECT_EQ(Device(dev).rebootCount, start.rebootCount + 1);

  // Device 2 was rebooted once in this test; a reboot request that reached the others would show
  // in their counters.
  for (size_t i = 0; i < kTx + kRx; ++i) {
    if (i != dev) {
      EXPECT_EQ(Device(i).rebootCount, 0) << i;
    }
  }
}

// Uses one device of each family, the transmitter 1 for the reboot and the receiver 4 for the
// reset, and reads the counters of the simulator to see who was reached.
TEST_F(ToolTest, RebootAndFactoryResetReachOnlyTheNamedDevice) {
  const ToolRun reboot = Run({"reboot", "--yes", Mac(1)});
  ASSERT_EQ(reboot.exitCode, 0) << reboot.err;
  for (size_t i = 0; i < kTx + kRx; ++i) EXPECT_EQ(Device(i).rebootCount, i == 1 ? 1 : 0) << i;

  // The name and channel are moved away from their factory values first. Otherwise the comparison
  // with FactoryState would hold even if nothing had been reset.
  Sim().UpdateDevice(4, [](devsim::DeviceState& s) {
    s.name = "Changed";
    s.groupId = 77;
  });
  // Device 3 serves as a witness: a reset that reached it would replace "Kept" with its factory
  // name.
  Sim().UpdateDevice(3, [](devsim::DeviceState& s) { s.name = "Kept"; });
  const ToolRun reset = Run({"--json", "factory-reset", "--yes", Mac(4)});
  ASSERT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_EQ(ParseJson(reset.out)["request"].Str(), "IptvRxSetDeviceFactoryReset");
  const devsim::DeviceState s = Device(4);
  EXPECT_EQ(s.name, Sim().FactoryState(4).name);
  EXPECT_EQ(s.groupId, Sim().FactoryState(4).groupId);
  EXPECT_EQ(s.factoryResetCount, 1);
  EXPECT_EQ(Device(3).name, "Kept");
  EXPECT_EQ(Device(3).factoryResetCount, 0);
}

// With --wait the tool stays until the device answers again; Ctrl-C ends the wait (the
// request stays sent), with the device's address, "back: no" and exit code 1.
TEST_F(ToolTest, RebootWaitEndsAtCtrlCWithTheRequestSent) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "factory-reset" : "reboot");
    // Reads the counter from the simulator again at each call, because it changes while the tool
    // is running.
    const auto count = [&] {
      const devsim::DeviceState s = Device(2);
      return reset ? s.factoryResetCount : s.rebootCount;
    };
    const int before = count();
    const ToolRun run = RunWatched(
        {reset ? "factory-reset" : "reboot", "--yes", "--wait", "--time", "0", Mac(2)},
        [&](int pid, const OutputSoFar&) {
          // The signal must not be sent before the request has arrived, or the tool would be
          // stopped before there is anything to wait for. The limit of 20 seconds keeps the test
          // from hanging if the request never comes; the count check below then fails.
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (count() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          ::kill(pid, SIGINT);
        });
    // Exactly one more: the interruption neither takes the request back nor makes the tool send it
    // again.
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("waiting for " + Ip(2) + " to answer again"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("lumetractl: interrupted: stopped waiting for " + Ip(2) + " (the " +
                           (reset ? "factory reset" : "reboot") + " was sent)"),
              std::string::npos)
        << run.err;
    // The result still goes to standard output after the interruption, with the device's address
    // and the request that was sent.
    EXPECT_NE(run.out.find(Ip(2)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("back"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(reset ? "IptvRxSetDeviceFactoryReset" : "IptvRxSetDeviceReboot"),
              std::string::npos)
        << run.out;
  }
}

}  // namespace
}  // namespace lumetra::cli::testing
