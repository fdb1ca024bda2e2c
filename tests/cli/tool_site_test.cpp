// export and import: a site written out, the devices changed, the site read back in; the
// checks of a site file before anything is sent.
#include <signal.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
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

  // The requests that change a device (sets, reboots, resets) since the log was cleared, as
  // "device index:request id".
  static std::vector<std::string> Changes() {
    static const std::set<int32_t> kBroadcast = {80, 84, 88, 92, 98, 100, 102};
    static const std::set<int32_t> kUnicast = {1, 3, 5, 7, 9, 11, 29, 35, 43, 47, 51, 240, 498};
    static const std::set<int32_t> kTxOnly = {257, 261, 263}, kRxOnly = {257, 265};
    std::vector<std::string> out;
    for (const devsim::ReceivedRequest& r : Sim().Requests()) {
      const bool tx = Device(r.device).kind == devsim::kKindTx;
      const bool changes =
          r.tcp ? kUnicast.count(r.commandId) > 0 || (tx ? kTxOnly : kRxOnly).count(r.commandId) > 0
                : kBroadcast.count(r.commandId) > 0;
      if (changes) out.push_back(std::to_string(r.device) + ":" + std::to_string(r.commandId));
    }
    return out;
  }
};

// What export and import cover of a device, the setup fields outside the pages' lists too.
auto CoveredWhole(const devsim::DeviceState& s) {
  return std::tuple_cat(Covered(s), std::make_tuple(s.downscaleFullHd, s.downscaleHd));
}

// Every value a device can report, the console's lists or not, and names that are not UTF-8 or
// hold control characters: exported as they are, a dry run finds nothing to change and the
// import sends nothing; once the devices changed, the import writes each back as it was, the
// names byte for byte.
TEST_F(SiteTest, OddValuesGoOutAndComeBackAsTheyWere) {
  Sim().UpdateDevice(0, [](devsim::DeviceState& s) {
    s.name = "\xFF\xFEodd\x01";
    s.baudrate = 230400;
    s.downscaleHd = 0;
    s.downscaleFullHd = 9;
    s.outputPath = 200;
  });
  Sim().UpdateDevice(1, [](devsim::DeviceState& s) {
    s.name = std::string(32, '\xC3');  // 32 bytes, not one whole character
    s.baudrate = 0;
    s.bitrates = {0, 65535, 1};
    s.downscaleHd = 255;
  });
  Sim().UpdateDevice(2, [](devsim::DeviceState& s) {
    s.name = "r\xE2\x80\xAEl \x1B[2J";
    s.osdMode = 255;
    s.baudrate = 1;
  });
  Sim().UpdateDevice(3, [](devsim::DeviceState& s) {
    s.name = "tab\there";
    s.osdMode = 3;
  });
  std::vector<devsim::DeviceState> original;
  for (size_t i = 0; i < 5; ++i) original.push_back(Device(i));

  const ToolRun exported = Run({"export", "--with-setup", "--time", "0"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const json doc = json::parse(exported.out);
  EXPECT_EQ(doc["schema"], 3);
  for (const json& d : doc["devices"]) {
    if (d["mac"] == FormatMac(original[0].mac)) {
      EXPECT_EQ(d["nameHex"], "FFFE6F646401");
      EXPECT_EQ(d["setup"]["baudrate"], 230400);
      EXPECT_EQ(d["setup"]["downscaleHd"], 0);
    }
    if (d["mac"] == FormatMac(original[4].mac)) {
      EXPECT_FALSE(d.contains("nameHex")) << d;
    }
  }
  const std::string file = WriteText("odd.json", exported.out);

  Sim().ClearRequests();
  const ToolRun dry = Run({"import", file, "--dry-run", "--time", "0"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_TRUE(dry.out.ends_with("0 to change, 5 unchanged, 0 failed, 0 not found\n")) << dry.out;
  // The same as JSON, one line a device: no field differs.
  const ToolRun dryJson = Run({"--json", "import", file, "--dry-run", "--time", "0"});
  EXPECT_EQ(dryJson.exitCode, 0) << dryJson.err;
  const json report = json::parse(dryJson.out);
  ASSERT_EQ(report["devices"].size(), 5u) << dryJson.out;
  for (const json& d : report["devices"]) EXPECT_EQ(d["changes"], json::array()) << d;
  EXPECT_EQ(report["interrupted"], false);
  const ToolRun same = Run({"import", "--yes", file, "--time", "0"});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_TRUE(same.out.ends_with("0 changed, 5 unchanged, 0 failed, 0 not found\n")) << same.out;
  EXPECT_EQ(Changes(), std::vector<std::string>{});
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(CoveredWhole(Device(i)), CoveredWhole(original[i])) << i;

  // Changed to ordinary values, put back as they were.
  for (size_t i = 0; i < 5; ++i) {
    Sim().UpdateDevice(i, [](devsim::DeviceState& s) {
      s.name = "plain";
      s.baudrate = 9600;
      s.downscaleFullHd = 0;
      s.downscaleHd = 1;
      s.outputPath = 0;
      s.osdMode = 0;
    });
  }
  const ToolRun back = Run({"import", "--yes", file, "--time", "0"});
  EXPECT_EQ(back.exitCode, 0) << back.err << back.out;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(CoveredWhole(Device(i)), CoveredWhole(original[i])) << i << "\n" << back.out;
  }
  const ToolRun again = Run({"import", file, "--dry-run", "--time", "0"});
  EXPECT_TRUE(again.out.ends_with("0 to change, 5 unchanged, 0 failed, 0 not found\n"))
      << again.out;
}

// What the file says that the devices found contradict is refused after the scan, with the
// member's path, before anything is sent: a kind that is not the device's, a name too long to
// send whole that is not the device's name now.
TEST_F(SiteTest, ImportRefusesAFileTheDevicesContradict) {
  const devsim::DeviceState s = Device(2);  // a receiver
  std::string shown;  // 16 bytes shown as U+FFFD each, as an older release wrote them
  for (int i = 0; i < 16; ++i) shown += "\xEF\xBF\xBD";
  const struct {
    const char* path;
    const char* kind;
    std::string name;
  } cases[] = {
      {"devices[0].kind: \"tx\" in the file, but ", "tx", s.name},
      {"devices[0].name (", "rx", shown},
  };
  for (const auto& c : cases) {
    const json doc = {{"schema", 1},
                      {"devices",
                       {{{"mac", FormatMac(s.mac)},
                         {"kind", c.kind},
                         {"name", c.name},
                         {"groupId", s.groupId + 1},
                         {"deviceId", s.deviceId}}}}};
    const std::string file = WriteText("contradicted.json", doc.dump());
    Sim().ClearRequests();
    const ToolRun run = Run({"import", "--yes", file, "--time", "0"});
    EXPECT_EQ(run.exitCode, 2) << c.path << run.err;
    EXPECT_NE(run.err.find(c.path), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    EXPECT_EQ(Changes(), std::vector<std::string>{}) << c.path;
  }
  EXPECT_EQ(Device(2).groupId, s.groupId);
}

TEST_F(SiteTest, ExportThenImportRestoresTheSite) {
  const ToolRun exported = Run({"export", "--with-setup", "--time", "0"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const json doc = json::parse(exported.out);
  EXPECT_EQ(doc["schema"], 3);
  ASSERT_EQ(doc["devices"].size(), 5u);
  for (const json& d : doc["devices"]) {
    const auto i = Sim().FindByMac(*ParseMac(d["mac"].get<std::string>()));
    ASSERT_TRUE(i.has_value()) << d.dump();
    const devsim::DeviceState s = Device(*i);
    EXPECT_EQ(d["kind"], s.kind == devsim::kKindTx ? "tx" : "rx");
    EXPECT_EQ(d["name"], s.name);
    EXPECT_EQ(d["channel"], s.groupId);
    EXPECT_EQ(d["deviceId"], s.deviceId);
    EXPECT_EQ(d["address"]["ip"], FormatIpv4(s.ip));
    EXPECT_EQ(d["address"]["mask"], FormatIpv4(s.mask));
    EXPECT_EQ(d["address"]["gateway"], FormatIpv4(s.gateway));
    EXPECT_EQ(d["address"]["dhcp"], s.dhcp);
    EXPECT_EQ(d["setup"]["baudrate"], s.baudrate);
  }
  // A device of the file that is gone now is listed, not guessed at.
  json withGone = doc;
  // (By its name before schema 3: a file may hold devices written by hand from an older one.)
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
  EXPECT_NE(dry.out.find("channel: " + std::to_string(changed[4].groupId) + " -> " +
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
  const ToolRun run = Run({"import", "--yes", file, "--time", "0"});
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
      {"newer release", [](json& d) { d["schema"] = 4; }, ""},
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
      // Beyond what a device can report (any 32-bit baud rate can be).
      {"devices[0].setup.baudrate",
       [](json& d) { d["devices"][0]["setup"]["baudrate"] = 4294967296; }, ""},
      // Names are refused, never cut: a NUL would end the name there, a control character
      // would go to the device as typed.
      {"devices[0].name", [](json& d) { d["devices"][0]["name"] = std::string("Lob\0by", 6); }, ""},
      {"devices[0].name", [](json& d) { d["devices"][0]["name"] = "Lob\x1B[2Jby"; }, ""},
      {"devices[0].nameHex", [](json& d) { d["devices"][0]["nameHex"] = "4C6F00"; }, ""},
      // A misspelt member would leave what it was meant to set as it is.
      {"devices[0].adress", [](json& d) { d["devices"][0]["adress"] = nullptr; }, ""},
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
    const ToolRun run = Run({"import", "--yes", file, "--time", "0"});
    EXPECT_EQ(run.exitCode, 2) << c.named << ": " << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    EXPECT_TRUE(Sim().Requests().empty()) << c.named;
  }
  EXPECT_EQ(Device(2).groupId, s.groupId);

  const ToolRun missing = Run({"import", "--yes", TempPath("no-such-site.json")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

// A site of many devices, each answering a little late, so that an import takes a while.
class LargeSiteTest : public SiteTest {
 protected:
  static constexpr size_t kDevices = 2 + 30;
  ::lumetra::testing::NetworkOptions Options() const override {
    auto options = SiteTest::Options();
    options.rx = 30;
    return options;
  }
  // Lines of the import's output that report a device ("<mac> rx (<ip>)...").
  static size_t DeviceLines(const std::string& out) {
    size_t n = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" tx (") != std::string::npos || line.find(" rx (") != std::string::npos) ++n;
    }
    return n;
  }
};

// The import prints each device when it is done, and Ctrl-C stops it after the device in
// progress: what was sent is reported and the rest is left alone, with exit code 1.
TEST_F(LargeSiteTest, ImportReportsEachDeviceAsItGoesAndStopsAtCtrlC) {
  const ToolRun exported = Run({"export", "--time", "0"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  json doc = json::parse(exported.out);
  ASSERT_EQ(doc["devices"].size(), kDevices);
  for (json& d : doc["devices"]) d["address"] = nullptr;  // one request a device: the channel
  const std::string file = WriteText("large.json", doc.dump());
  std::vector<uint16_t> original;
  for (size_t i = 0; i < kDevices; ++i) {
    original.push_back(Device(i).groupId);
    Sim().UpdateDevice(i, [](devsim::DeviceState& s) { s.groupId = 999; });
    Sim().SetFaults(i, {.delayMs = 40});
  }

  size_t linesWhileRunning = 0;
  const ToolRun run =
      RunWatched({"import", "--yes", file, "--time", "0"}, [&](int pid, const OutputSoFar& out) {
        // Three devices reported while the import still runs, then Ctrl-C.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DeviceLines(out()) < 3 && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        linesWhileRunning = DeviceLines(out());
        ::kill(pid, SIGINT);
      });
  EXPECT_GE(linesWhileRunning, 3u) << run.out;
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("lumetractl: interrupted: stopped after "), std::string::npos) << run.err;

  // Exactly the devices reported as sent were changed, and not all of them were.
  size_t restored = 0;
  for (size_t i = 0; i < kDevices; ++i) {
    const uint16_t now = Device(i).groupId;
    EXPECT_TRUE(now == 999 || now == original[i]) << i;
    if (now == original[i]) {
      ++restored;
      EXPECT_NE(run.out.find(Mac(i) + " "), std::string::npos) << "device " << i << " not reported";
    }
  }
  EXPECT_GE(restored, linesWhileRunning);
  EXPECT_LT(restored, kDevices);
  EXPECT_EQ(DeviceLines(run.out), restored) << run.out;
  const std::string summary = std::to_string(restored) +
                              " changed, 0 unchanged, 0 failed, 0 not found, " +
                              std::to_string(kDevices - restored) + " not gone through\n";
  EXPECT_TRUE(run.out.ends_with(summary)) << run.out;
}

// Ctrl-C stops an export after the device in progress; the site file is then not written at
// all (an empty output, not a part of the site that looks whole), with exit code 1.
TEST_F(LargeSiteTest, ExportStopsAtCtrlCAndWritesNoPartOfTheFile) {
  for (size_t i = 0; i < kDevices; ++i) Sim().SetFaults(i, {.delayMs = 40});
  Sim().ClearRequests();
  const auto addressReads = [] {
    size_t n = 0;
    for (const auto& r : Sim().Requests()) n += r.commandId == kCmdBroadcastGetIpAddress ? 1 : 0;
    return n;
  };
  size_t readWhenStopped = 0;
  const ToolRun run = RunWatched({"export", "--time", "0"}, [&](int pid, const OutputSoFar&) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (addressReads() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    readWhenStopped = addressReads();
    ::kill(pid, SIGINT);
  });
  EXPECT_GE(readWhenStopped, 3u);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("lumetractl: interrupted: stopped after "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" of " + std::to_string(kDevices) + " devices; no site file written"),
            std::string::npos)
      << run.err;
  // The devices after the one in progress were not read.
  EXPECT_LT(addressReads(), kDevices);
}

}  // namespace
}  // namespace lumetra::cli::testing
