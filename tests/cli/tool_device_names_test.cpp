// A device by its IPv4 address or its MAC in every command that names one, the family of a
// setup page found by the scan, and one device record in every output.
#include <functional>
#include <map>

#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

// Devices 0 and 1 are transmitters, 2 to 4 receivers.
TEST_F(ToolTest, EveryDeviceCommandTakesTheDevicesAddress) {
  // Device 2 starts with DHCP off so that the row "ip --yes --dhcp on" has something to change.
  // With DHCP already on, the check of that row would hold whatever the command did.
  Sim().UpdateDevice(2, [](devsim::DeviceState& s) { s.dhcp = false; });
  const struct {
    size_t device;
    std::vector<std::string> args;  // the device's address follows the command name
    // The state before the run is passed along with the current one because the reboot and reset
    // counters are checked as an increase of exactly one, not as an absolute count.
    std::function<void(const devsim::DeviceState& before, const devsim::DeviceState& now)> check;
  } cases[] = {
      {2, {"name", "Hall by IP"}, [](auto&, auto& s) { EXPECT_EQ(s.name, "Hall by IP"); }},
      {3, {"group", "42"}, [](auto&, auto& s) { EXPECT_EQ(s.groupId, 42); }},
      {4, {"id", "17"}, [](auto&, auto& s) { EXPECT_EQ(s.deviceId, 17); }},
      {2, {"ip", "--yes", "--dhcp", "on"}, [](auto&, auto& s) { EXPECT_TRUE(s.dhcp); }},
      {1,
       {"reboot", "--yes"},
       [](auto& b, auto& s) { EXPECT_EQ(s.rebootCount, b.rebootCount + 1); }},
      {4,
       {"factory-reset", "--yes"},
       [](auto& b, auto& s) { EXPECT_EQ(s.factoryResetCount, b.factoryResetCount + 1); }},
      // A setup page's requests by MAC: the scan gives the address and the family.
      {0, {"set", "channel=9"}, [](auto&, auto& s) { EXPECT_EQ(s.groupId, 9); }},
      {3,
       {"set", "osdMode=2", "name=Rx by MAC"},
       [](auto&, auto& s) {
         EXPECT_EQ(s.osdMode, 2);
         EXPECT_EQ(s.name, "Rx by MAC");
       }},
  };
  // The rows run one after another against the same simulated network and nothing is undone
  // between them: device 2 keeps the name from the first row when a later row changes its DHCP
  // mode. A new row has to allow for what the earlier ones left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // The address goes directly behind the command name and the rest of the row follows it. The
    // row {3, {"group", "42"}} runs as group, Ip(3), 42, --time 0. The rows with set use the MAC
    // instead, so they also need the scan to turn it into an address.
    std::vector<std::string> args = {c.args[0], c.args[0] == "set" ? Mac(c.device) : Ip(c.device)};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    args.insert(args.end(), {"--time", "0"});
    // A fresh snapshot of the whole network for each row, since the previous row has already
    // changed one device.
    std::vector<devsim::DeviceState> before;
    for (size_t i = 0; i < kTx + kRx; ++i) before.push_back(Device(i));
    const ToolRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    c.check(before[c.device], Device(c.device));
    // The other four devices must keep their name, channel, device id and reboot count. A command
    // that resolved the address to the wrong device, or reached several devices, fails here even
    // if the named device changed as expected.
    for (size_t i = 0; i < kTx + kRx; ++i) {
      if (i == c.device) continue;
      EXPECT_EQ(Device(i).name, before[i].name) << i;
      EXPECT_EQ(Device(i).groupId, before[i].groupId) << i;
      EXPECT_EQ(Device(i).deviceId, before[i].deviceId) << i;
      EXPECT_EQ(Device(i).rebootCount, before[i].rebootCount) << i;
    }
  }

  // route: the receiver and the transmitter by their addresses.
  Sim().UpdateDevice(1, [](devsim::DeviceState& s) { s.groupId = 77; });
  // The receiver comes first, then the transmitter whose channel it is to take. The 77 was put
  // into device 1 directly in the simulator just before, so finding it in device 2 shows that
  // route read the channel from the transmitter.
  const ToolRun routed = Run({"route", Ip(2), Ip(1), "--time", "0"});
  ASSERT_EQ(routed.exitCode, 0) << routed.err;
  EXPECT_EQ(Device(2).groupId, 77);

  // show by MAC, with the family found.
  const ToolRun shown = Run({"--json", "show", Mac(4), "--time", "0"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(ParseJson(shown.out)["mac"].Str(), Mac(4));
  // Neither --tx nor --rx was given, so the tool had to learn the family by itself.
  EXPECT_EQ(ParseJson(shown.out)["kind"].Str(), "rx");

  // An address no device of the scan answers from: nothing is sent.
  Sim().ClearRequests();
  const ToolRun nobody = Run({"group", "127.0.1.99", "5", "--time", "0"});
  EXPECT_EQ(nobody.exitCode, 1);
  EXPECT_EQ(nobody.err,
            "lumetractl: no device with the address 127.0.1.99 answered the scan; nothing was "
            "sent\n");
  for (const auto& r : Sim().Requests()) EXPECT_EQ(r.commandId, 254) << "only the scan";
}

// Runs show and set without a family, where the tool has to find it, and then with a family that
// contradicts the device, where it has to refuse. Both mistakes end with exit code 2, like other
// bad arguments.
TEST_F(ToolTest, ShowAndSetFindTheFamilyAndNameAWrongOne) {
  // One device of each family: indexes below kTx are transmitters, so 0 is expected as "tx" and 3
  // as "rx".
  for (const size_t dev : {size_t{0}, size_t{3}}) {
    const ToolRun run = Run({"--json", "show", Ip(dev), "--time", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ParseJson(run.out)["kind"].Str(), dev < kTx ? "tx" : "rx");
    EXPECT_EQ(ParseJson(run.out)["mac"].Str(), Mac(dev));
  }
  // Only the Rx page has osdMode: without a family it is read against the device's.
  const ToolRun notTx = Run({"set", Ip(0), "osdMode=1", "--time", "0"});
  EXPECT_EQ(notTx.exitCode, 2);
  // The message has to say both things, which setting does not fit and what the device turned out
  // to be, because the operator never named a family.
  EXPECT_NE(notTx.err.find("osdMode is not a Tx setting"), std::string::npos) << notTx.err;
  EXPECT_NE(notTx.err.find("is a transmitter"), std::string::npos) << notTx.err;

  const struct {
    std::vector<std::string> args;
    std::string message;
  } wrong[] = {
      {{"show", Ip(0), "--rx"},
       "lumetractl: " + Ip(0) + " is a transmitter (leave out --rx, or give --tx)\n"},
      {{"show", Ip(3), "--tx"},
       "lumetractl: " + Ip(3) + " is a receiver (leave out --tx, or give --rx)\n"},
      {{"set", Ip(4), "--tx", "channel=5"},
       "lumetractl: " + Ip(4) + " is a receiver (leave out --tx, or give --rx)\n"},
      {{"show", Mac(1), "--rx"},
       "lumetractl: " + Mac(1) + " is a transmitter (leave out --rx, or give --tx)\n"},
  };
  // Each row contradicts the family of its device, in both directions, and by IPv4 address as well
  // as by MAC. The message repeats the address in the form the row used.
  for (const auto& c : wrong) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--time", "0"});
    // Device 4 is the target of the one set in the table. Its channel is read before each run, so
    // the comparison at the end of the loop shows that "channel=5" was refused before it reached
    // the device.
    const uint16_t group = Device(4).groupId;
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Device(4).groupId, group);
  }
}

// The same device through scan, show, ip and modes show: each member it has under the same
// name with the same type and value.
TEST_F(ToolTest, TheDeviceRecordIsTheSameInEveryOutput) {
  // The folder holds the mode file, so it has to outlive both the run that saves the mode and the
  // one that shows it. The two runs get the same environment; otherwise they would not share the
  // file.
  const ::lumetra::testing::TempFolder folder;
  const std::vector<std::string> env = {"LUMETRA_MODE_FILE=" + folder.File("modes.xml")};
  ASSERT_EQ(Run({"modes", "save", "Now", "--time", "0"}, env).exitCode, 0);
  const ToolRun scan = Run({"--json", "scan", "--time", "0"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const ToolRun modes = Run({"--json", "modes", "show", "Now"}, env);
  ASSERT_EQ(modes.exitCode, 0) << modes.err;
  // Both documents cover the whole network and are parsed once; show and ip report a single device
  // and run inside the loop. No device is changed in between, so the four outputs describe the
  // same state.
  const JsonValue scanned = ParseJson(scan.out), stored = ParseJson(modes.out);

  for (const size_t dev : {size_t{1}, size_t{3}}) {
    SCOPED_TRACE(dev);
    // The same word serves twice: as the key of the device array in the scan and mode documents,
    // and as the expected value of "kind".
    const char* list = dev < kTx ? "tx" : "rx";
    const ToolRun show = Run({"--json", "show", Ip(dev), "--time", "0"});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const ToolRun ip = Run({"--json", "ip", Ip(dev), "--time", "0"});
    ASSERT_EQ(ip.exitCode, 0) << ip.err;
    // Picks the record by MAC, so the position in the list does not matter. A missing device is
    // reported with ADD_FAILURE because the ASSERT macros return without a value and cannot be
    // used in a lambda that returns one.
    const auto find = [&](const JsonValue& doc) -> JsonValue {
      for (const JsonValue& d : doc[list].Array()) {
        if (d["mac"].Str() == Mac(dev)) return d;
      }
      ADD_FAILURE() << Mac(dev) << " not listed";
      return {};
    };
    // The keys are the names used in the output lists of the table below. The spelling must match
    // exactly, since records.at() throws for an unknown key.
    const std::map<std::string, JsonValue> records = {{"scan", find(scanned)},
                                                      {"modes show", find(stored)},
                                                      {"show", ParseJson(show.out)},
                                                      {"ip", ParseJson(ip.out)}};
    // The expected values come from the simulator and not from one of the outputs, so the outputs
    // have to agree with the device and thereby with each other.
    const devsim::DeviceState s = Device(dev);
    // Which output carries which member of the record.
    const struct {
      const char* member;
      std::vector<std::string> outputs;
      std::function<void(const JsonValue&)> check;
    } members[] = {
        {"mac",
         {"scan", "modes show", "show", "ip"},
         [&](const JsonValue& v) { EXPECT_EQ(v.Str(), Mac(dev)); }},
        {"kind",
         {"scan", "modes show", "show"},
         [&](const JsonValue& v) { EXPECT_EQ(v.Str(), list); }},
        {"name",
         {"scan", "modes show", "show"},
         [&](const JsonValue& v) { EXPECT_EQ(v.Str(), s.name); }},
        {"channel",
         {"scan", "modes show", "show"},
         [&](const JsonValue& v) { EXPECT_EQ(v.Int(), s.groupId); }},
        {"deviceId",
         {"scan", "modes show"},
         [&](const JsonValue& v) { EXPECT_EQ(v.Int(), s.deviceId); }},
        {"mask",
         {"show", "ip"},
         [&](const JsonValue& v) { EXPECT_EQ(v.Str(), FormatIpv4(s.mask)); }},
        {"gateway",
         {"show", "ip"},
         [&](const JsonValue& v) { EXPECT_EQ(v.Str(), FormatIpv4(s.gateway)); }},
        {"dhcp", {"show", "ip"}, [&](const JsonValue& v) { EXPECT_EQ(v.Bool(), s.dhcp); }},
    };
    for (const auto& m : members) {
      for (const std::string& output : m.outputs) {
        SCOPED_TRACE(output + " " + m.member);
        const JsonValue& record = records.at(output);
        // Stops at a missing member, so that its value is not read from a record that lacks it.
        ASSERT_TRUE(record.Has(m.member));
        m.check(record[m.member]);
      }
    }
    // No second spelling of a member anywhere.
    for (const auto& [output, record] : records) {
      // "groupId" is still accepted as a setting name by set, but in these records the value goes
      // by "channel" alone.
      for (const char* old :
           {"groupId", "netmask", "dhcpEnable", "ipSetup", "deviceName", "macAddress", "family"}) {
        EXPECT_FALSE(record.Has(old)) << output << ": " << old;
      }
    }
  }
}

}  // namespace
}  // namespace lumetra::cli::testing
