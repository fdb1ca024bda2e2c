// export and import: a site written out, the devices changed, the site read back in; the
// checks of a site file before anything is sent.
#include <nlohmann/json.hpp>

#include <functional>
#include <tuple>

#include "protocol/broadcast_commands.h"
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

using nlohmann::json;

// What export and import cover of a device, comparable in one go.
auto Covered(const devsim::DeviceState& s) {
  return std::make_tuple(s.name, s.groupId, s.deviceId, s.ip, s.mask, s.gateway, s.dhcp, s.baudrate,
                         s.bitrates, s.outputPath, s.osdMode, s.screenOn, s.multicast);
}

class SiteTest : public ToolTest {
 protected:
  std::string WriteText(const std::string& name, const std::string& text) {
    return WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
};

TEST_F(SiteTest, ExportThenImportRestoresTheSite) {
  const ToolRun exported = Run({"export", "--with-setup", "--time", "0"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const json doc = json::parse(exported.out);
  EXPECT_EQ(doc["schema"], 1);
  ASSERT_EQ(doc["devices"].size(), 5u);
  for (const json& d : doc["devices"]) {
    const auto i = Sim().FindByMac(*ParseMac(d["mac"].get<std::string>()));
    ASSERT_TRUE(i.has_value()) << d.dump();
    const devsim::DeviceState s = Device(*i);
    EXPECT_EQ(d["kind"], s.kind == devsim::kKindTx ? "tx" : "rx");
    EXPECT_EQ(d["name"], s.name);
    EXPECT_EQ(d["groupId"], s.groupId);
    EXPECT_EQ(d["deviceId"], s.deviceId);
    EXPECT_EQ(d["address"]["ip"], FormatIpv4(s.ip));
    EXPECT_EQ(d["address"]["netmask"], FormatIpv4(s.mask));
    EXPECT_EQ(d["address"]["gateway"], FormatIpv4(s.gateway));
    EXPECT_EQ(d["address"]["dhcp"], s.dhcp);
    EXPECT_EQ(d["setup"]["baudrate"], s.baudrate);
  }
  // A device of the file that is gone now is listed, not guessed at.
  json withGone = doc;
  withGone["devices"].push_back({{"mac", "02:00:00:00:00:99"},
                                 {"kind", "rx"},
                                 {"name", "gone"},
                                 {"groupId", 1},
                                 {"deviceId", 1}});
  const std::string file = WriteText("site.json", withGone.dump(2));

  std::vector<devsim::DeviceState> original;
  for (size_t i = 0; i < 5; ++i) original.push_back(Device(i));
  // Changes of every kind: list fields, setup fields, address settings.
  Sim().UpdateDevice(0, [](devsim::DeviceState& s) {
    s.name += "-moved";
    s.groupId = static_cast<uint16_t>(s.groupId + 5);
    s.deviceId = static_cast<uint16_t>((s.deviceId + 9) % 256);
    s.baudrate = s.baudrate == 9600 ? 4800 : 9600;
    s.bitrates[0] = static_cast<uint16_t>(s.bitrates[0] + 100);
    s.outputPath = static_cast<uint8_t>((s.outputPath + 1) % 4);
  });
  Sim().UpdateDevice(3, [](devsim::DeviceState& s) {
    s.ip = {10, 9, 8, 7};
    s.gateway = {10, 9, 8, 1};
    s.dhcp = !s.dhcp;
    s.osdMode = static_cast<uint8_t>((s.osdMode + 1) % 3);
    s.screenOn = !s.screenOn;
  });
  Sim().UpdateDevice(
      4, [](devsim::DeviceState& s) { s.groupId = static_cast<uint16_t>(s.groupId + 1); });
  std::vector<devsim::DeviceState> changed;
  for (size_t i = 0; i < 5; ++i) changed.push_back(Device(i));
  for (size_t i : {0u, 3u, 4u}) ASSERT_NE(Covered(changed[i]), Covered(original[i])) << i;

  // Dry run: the differences, old -> new, and nothing sent.
  Sim().ClearRequests();
  const ToolRun dry = Run({"import", file, "--dry-run", "--time", "0"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("name: \"" + changed[0].name + "\" -> \"" + original[0].name + "\""),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("groupId: " + std::to_string(changed[4].groupId) + " -> " +
                         std::to_string(original[4].groupId)),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("setup.baudrate: " + std::to_string(changed[0].baudrate) + " -> " +
                         std::to_string(original[0].baudrate)),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("address.ip: 10.9.8.7 -> " + FormatIpv4(original[3].ip)),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("020000000099 rx: in the file, not found by the scan"), std::string::npos)
      << dry.out;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Covered(Device(i)), Covered(changed[i])) << "dry run changed device " << i;
    EXPECT_EQ(Device(i).rebootCount, changed[i].rebootCount) << i;
  }

  // The real import puts every covered field back.
  Sim().ClearRequests();
  const ToolRun run = Run({"import", file, "--time", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Covered(Device(i)), Covered(original[i])) << "device " << i << "\n" << run.out;
  }
  EXPECT_EQ(Device(3).rebootCount, changed[3].rebootCount + 1);
  EXPECT_EQ(Device(0).rebootCount, changed[0].rebootCount);
  // The new address record went after every other change of that device, then the reboot.
  const std::vector<devsim::ReceivedRequest> requests = Sim().Requests();
  size_t lastOther = 0, setAddress = 0, reboot = 0;
  for (size_t k = 0; k < requests.size(); ++k) {
    if (requests[k].device != 3) continue;
    if (requests[k].commandId == kCmdBroadcastSetIpAddress) {
      setAddress = k;
    } else if (requests[k].commandId == kCmdBroadcastReboot) {
      reboot = k;
    } else if (requests[k].tcp) {
      lastOther = k;  // the setup page's requests
    }
  }
  EXPECT_GT(setAddress, lastOther);
  EXPECT_GT(reboot, setAddress);
  EXPECT_NE(run.out.find("a new address makes the device reboot"), std::string::npos) << run.out;

  // Once restored, a second import finds nothing to do.
  const ToolRun again = Run({"import", file, "--time", "0", "--dry-run"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("0 to change, 5 unchanged, 0 failed, 1 not found"), std::string::npos)
      << again.out;
}

// Every fault of a file is found before the scan: exit 2, a message naming the member, and no
// request at all.
TEST_F(SiteTest, ImportRefusesABadFileAndSendsNothing) {
  const devsim::DeviceState s = Device(2);
  const json device = {{"mac", FormatMac(s.mac)},
                       {"kind", "rx"},
                       {"name", "Lobby"},
                       {"groupId", 7},
                       {"deviceId", 3},
                       {"address",
                        {{"ip", "10.0.0.2"},
                         {"netmask", "255.255.255.0"},
                         {"gateway", "10.0.0.1"},
                         {"dhcp", false}}},
                       {"setup", {{"baudrate", 9600}, {"osdMode", 1}}}};
  const json good = {{"schema", 1}, {"devices", {device}}};
  using Edit = std::function<void(json&)>;
  const struct {
    const char* named;
    Edit edit;
    std::string text;  // used instead of the edited document when not empty
  } cases[] = {
      {"not a JSON document", {}, "{\"schema\": 1, \"devices\": ["},
      {"newer release", [](json& d) { d["schema"] = 2; }, ""},
      {"schema", [](json& d) { d["schema"] = "1"; }, ""},
      {"schema", [](json& d) { d.erase("schema"); }, ""},
      {"devices", [](json& d) { d["devices"] = json::object(); }, ""},
      {"devices[0].mac", [](json& d) { d["devices"][0]["mac"] = "02:11:zz:00:00:01"; }, ""},
      {"devices[0].kind", [](json& d) { d["devices"][0]["kind"] = "hub"; }, ""},
      {"devices[0].name", [](json& d) { d["devices"][0]["name"] = std::string(33, 'n'); }, ""},
      {"devices[0].groupId", [](json& d) { d["devices"][0]["groupId"] = 70000; }, ""},
      // The first values past the limits: a channel is 0..65535, a device id 0..255.
      {"devices[0].groupId", [](json& d) { d["devices"][0]["groupId"] = 65536; }, ""},
      {"devices[0].groupId", [](json& d) { d["devices"][0]["groupId"] = "7"; }, ""},
      {"devices[0].deviceId", [](json& d) { d["devices"][0]["deviceId"] = -1; }, ""},
      {"devices[0].deviceId", [](json& d) { d["devices"][0]["deviceId"] = 256; }, ""},
      {"devices[0].address.ip", [](json& d) { d["devices"][0]["address"]["ip"] = "10.0.0"; }, ""},
      {"devices[0].address.dhcp", [](json& d) { d["devices"][0]["address"]["dhcp"] = 1; }, ""},
      {"devices[0].setup.baudrate", [](json& d) { d["devices"][0]["setup"]["baudrate"] = 1234; },
       ""},
      {"osdMode", [](json& d) { d["devices"][0]["kind"] = "tx"; }, ""},
      {"devices[0].setup.ip", [](json& d) { d["devices"][0]["setup"]["ip"] = "10.0.0.9"; }, ""},
      {"appears twice", [](json& d) { d["devices"].push_back(d["devices"][0]); }, ""},
      // A fault in a later device: the good first one is not sent either.
      {"devices[1].groupId",
       [](json& d) {
         json second = d["devices"][0];
         second["mac"] = FormatMac(Device(3).mac);
         second["groupId"] = true;
         d["devices"].push_back(second);
       },
       ""},
  };
  for (const auto& c : cases) {
    json doc = good;
    if (c.edit) c.edit(doc);
    const std::string file = WriteText("bad.json", c.text.empty() ? doc.dump() : c.text);
    Sim().ClearRequests();
    const ToolRun run = Run({"import", file, "--time", "0"});
    EXPECT_EQ(run.exitCode, 2) << c.named << ": " << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    EXPECT_TRUE(Sim().Requests().empty()) << c.named;
  }
  EXPECT_EQ(Device(2).groupId, s.groupId);

  const ToolRun missing = Run({"import", TempPath("no-such-site.json")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace lumetra::cli::testing
