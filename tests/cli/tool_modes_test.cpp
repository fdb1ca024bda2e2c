// modes: save what a scan finds, list, show, delete, and apply with and without --dry-run.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <tuple>
#include <utility>
#include <vector>

#include "modes/mode_file.h"
#include "support/temp_folder.h"
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

class ModesToolTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // In a folder not made yet: the tool makes it with the first save.
    path_ = std::filesystem::path(folder_.File("modes")) / "XMLTEST.XML";
  }
  ToolRun Modes(std::vector<std::string> args) {
    args.insert(args.begin(), "modes");
    return Run(args, {"LUMETRA_MODE_FILE=" + path_.string()});
  }
  // Identifiers of every request other than the scan's query.
  std::vector<std::pair<size_t, int32_t>> Sent() const {
    std::vector<std::pair<size_t, int32_t>> sent;
    for (const auto& r : Sim().Requests()) {
      if (r.commandId != 254) sent.emplace_back(r.device, r.commandId);
    }
    return sent;
  }

  // A mode's Tx and Rx rows holding every simulated device as it is now.
  std::pair<std::vector<DeviceRow>, std::vector<DeviceRow>> RowsAsTheyAre() const {
    std::vector<DeviceRow> tx, rx;
    for (size_t i = 0; i < kTx + kRx; ++i) {
      const devsim::DeviceState s = Device(i);
      DeviceRow row{std::to_string(s.deviceId), s.name, std::to_string(s.groupId),
                    FormatMac(s.mac)};
      row.mac.erase(std::remove(row.mac.begin(), row.mac.end(), ':'), row.mac.end());
      (i < kTx ? tx : rx).push_back(row);
    }
    return {tx, rx};
  }

  const ::lumetra::testing::TempFolder folder_;
  std::filesystem::path path_;
};

TEST_F(ModesToolTest, SaveListShowDelete) {
  Sim().UpdateDevice(2, [](devsim::DeviceState& s) { s.name = "Wall & <Ünit>"; });
  ToolRun run = Modes({"save", "Show 1", "--time", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Sent().empty());
  // A second save under the same name needs --replace.
  run = Modes({"save", "Show 1", "--time", "0"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--replace"), std::string::npos) << run.err;
  ASSERT_EQ(Modes({"save", "Show 1", "--replace", "--time", "0"}).exitCode, 0);
  ASSERT_EQ(Modes({"save", "Other", "--time", "0"}).exitCode, 0);

  run = Modes({});
  EXPECT_EQ(run.out, "Show 1\nOther\n");

  // The rows are what the console lists: the registry's devices, Tx then Rx.
  run = Run({"--json", "modes", "show", "Show 1"}, {"LUMETRA_MODE_FILE=" + path_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const JsonValue doc = ParseJson(run.out);
  ASSERT_EQ(doc["tx"].Array().size(), size_t{kTx});
  ASSERT_EQ(doc["rx"].Array().size(), size_t{kRx});
  for (const char* list : {"tx", "rx"}) {
    for (const JsonValue& row : doc[list].Array()) {
      const auto index = Sim().FindByMac(*ParseMac(row["mac"].Str()));
      ASSERT_TRUE(index);
      const devsim::DeviceState s = Device(*index);
      EXPECT_EQ(row["name"].Str(), s.name);
      EXPECT_EQ(row.Keys(),
                (std::vector<std::string>{"mac", "kind", "name", "channel", "deviceId"}));
      EXPECT_EQ(row["kind"].Str(), list);
      EXPECT_EQ(row["channel"].Int(), s.groupId);
      EXPECT_EQ(row["deviceId"].Int(), s.deviceId);
      EXPECT_EQ(row["mac"].Str().size(), 12u);
    }
  }

  EXPECT_EQ(Modes({"delete", "Show 1"}).exitCode, 0);
  EXPECT_EQ(Modes({}).out, "Other\n");
  EXPECT_EQ(Modes({"delete", "Show 1"}).exitCode, 2);
  EXPECT_EQ(Modes({"show", "Show 1"}).exitCode, 2);
  EXPECT_EQ(Modes({"apply", "nope", "--time", "0"}).exitCode, 2);
  EXPECT_EQ(Modes({"show", "Other", "--dry-run"}).exitCode, 2);  // option of apply only
}

TEST_F(ModesToolTest, ApplySendsOnlyTheDifferencesAndDryRunSendsNothing) {
  // The mode: every device as it is, except a new channel for the first receiver, a new name
  // for the second transmitter, and a receiver that is not on the network.
  std::vector<DeviceRow> tx, rx;
  std::tie(tx, rx) = RowsAsTheyAre();
  const uint16_t newGroup = static_cast<uint16_t>(Device(kTx).groupId + 7);
  rx[0].group = std::to_string(newGroup);
  tx[1].name = "Renamed 東";
  rx.push_back({"99", "Gone", "1", "02FFFFFFFFFF"});
  const ZQ_Xml_Parse file(path_);
  ASSERT_EQ(file.addXmlModeNode("evening", DeviceRowList(tx), DeviceRowList(rx)),
            ModeFileResult::kDone);

  const auto before = std::vector<devsim::DeviceState>{Device(0), Device(1), Device(kTx)};
  ToolRun run = Run({"--json", "modes", "apply", "evening", "--dry-run", "--time", "0"},
                    {"LUMETRA_MODE_FILE=" + path_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Device(kTx).groupId, before[2].groupId);
  JsonValue doc = ParseJson(run.out);
  EXPECT_TRUE(doc["dryRun"].Bool());

  const auto results = [](const JsonValue& d) {
    std::vector<std::string> r;
    for (const JsonValue& dev : d["devices"].Array()) {
      std::string fields;
      for (const JsonValue& f : dev["changed"].Array()) fields += "+" + f.Str();
      for (const JsonValue& f : dev["failed"].Array()) fields += "!" + f.Str();
      r.push_back(dev["list"].Str() + " " + dev["result"].Str() + fields);
    }
    return r;
  };
  const std::vector<std::string> expected = {"tx unchanged",       "tx changed+name",
                                             "rx changed+groupId", "rx unchanged",
                                             "rx unchanged",       "rx absent"};
  EXPECT_EQ(results(doc), expected);

  Sim().ClearRequests();
  run = Run({"--json", "modes", "apply", "evening", "--time", "0"},
            {"LUMETRA_MODE_FILE=" + path_.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  doc = ParseJson(run.out);
  EXPECT_FALSE(doc["dryRun"].Bool());
  EXPECT_EQ(results(doc), expected);
  // Exactly two requests, in list order: the Tx name, then the Rx channel.
  EXPECT_EQ(Sent(), (std::vector<std::pair<size_t, int32_t>>{{1, 84}, {kTx, 80}}));
  EXPECT_EQ(Device(1).name, "Renamed 東");
  EXPECT_EQ(Device(kTx).groupId, newGroup);
  EXPECT_EQ(Device(0).name, before[0].name);

  // Applied again: nothing left to send.
  Sim().ClearRequests();
  run = Modes({"apply", "evening", "--time", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Sent().empty());
}

// Names that a mode file cannot hold as they are (control characters, bytes that are not
// UTF-8, a bidirectional override): saved, then applied, nothing is sent; applied after the
// devices were renamed, each name goes back byte for byte. A file written before names kept
// their bytes (U+FFFD in their place) sends nothing either.
TEST_F(ModesToolTest, SaveThenApplySendsNothingWhateverTheNames) {
  const std::string names[] = {"Cam\x01", "\xFF\xFE x", "\x1B[2J wall", "r\xE2\x80\xAEl",
                               "tab\there"};
  for (size_t i = 0; i < kTx + kRx; ++i) {
    Sim().UpdateDevice(i, [&](devsim::DeviceState& s) { s.name = names[i]; });
  }
  ASSERT_EQ(Modes({"save", "hostile", "--time", "0"}).exitCode, 0);
  Sim().ClearRequests();
  ToolRun run = Modes({"apply", "hostile", "--time", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Sent(), (std::vector<std::pair<size_t, int32_t>>{}));
  EXPECT_EQ(run.out.find("\x1B"), std::string::npos) << "a name reached the terminal as it is";

  for (size_t i = 0; i < kTx + kRx; ++i) {
    Sim().UpdateDevice(i, [](devsim::DeviceState& s) { s.name = "renamed"; });
  }
  run = Modes({"apply", "hostile", "--time", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (size_t i = 0; i < kTx + kRx; ++i) EXPECT_EQ(Device(i).name, names[i]) << i;

  // Without the bytes, the names as the file shows them stand for the devices' names.
  std::string file;
  {
    std::ifstream in(path_, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::regex kept(" nameHex=\"[0-9A-F]*\"");
  ASSERT_TRUE(std::regex_search(file, kept)) << file;
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::regex_replace(file, kept, "");
  Sim().ClearRequests();
  run = Modes({"apply", "hostile", "--time", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Sent(), (std::vector<std::pair<size_t, int32_t>>{}));
}

// A stored mode holding a device identifier above 255 (one byte on the wire) or a channel above
// 65535 is still read and shown; applied, that value is refused with a message naming the
// device and the limit, nothing of it is sent, the rest of the mode goes out, and the run
// fails.
TEST_F(ModesToolTest, AStoredValueTheDeviceCannotHoldIsRefusedAtApply) {
  std::vector<DeviceRow> tx, rx;
  std::tie(tx, rx) = RowsAsTheyAre();
  const std::string rxMac = rx[0].mac;
  rx[0].deviceId = "300";
  rx[1].group = "70000";
  const uint16_t newGroup = static_cast<uint16_t>(Device(kTx).groupId + 7);
  rx[0].group = std::to_string(newGroup);
  const ZQ_Xml_Parse file(path_);
  ASSERT_EQ(file.addXmlModeNode("wide", DeviceRowList(tx), DeviceRowList(rx)),
            ModeFileResult::kDone);
  const auto before = std::vector<devsim::DeviceState>{Device(kTx), Device(kTx + 1)};

  ToolRun run = Modes({"show", "wide"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("300"), std::string::npos) << run.out;

  Sim().ClearRequests();
  run = Modes({"apply", "wide", "--time", "0"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("rx " + rxMac), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("deviceId \"300\" must be a number from 0 to 255; not sent"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("groupId \"70000\" must be a number from 0 to 65535; not sent"),
            std::string::npos)
      << run.err;
  // Only the first receiver's new channel went out.
  EXPECT_EQ(Sent(), (std::vector<std::pair<size_t, int32_t>>{{kTx, 80}}));
  EXPECT_EQ(Device(kTx).groupId, newGroup);
  EXPECT_EQ(Device(kTx).deviceId, before[0].deviceId);
  EXPECT_EQ(Device(kTx + 1).groupId, before[1].groupId);

  run = Run({"--json", "modes", "apply", "wide", "--time", "0"},
            {"LUMETRA_MODE_FILE=" + path_.string()});
  EXPECT_EQ(run.exitCode, 1);
  const JsonValue doc = ParseJson(run.out);
  int found = 0;
  for (const JsonValue& device : doc["devices"].Array()) {
    if (device["mac"].Str() != rxMac) continue;
    ++found;
    EXPECT_EQ(device["result"].Str(), "failed");
    ASSERT_EQ(device["refused"].Array().size(), 1u) << run.out;
    EXPECT_EQ(device["refused"].Array()[0].Str(),
              "deviceId \"300\" must be a number from 0 to 255");
  }
  EXPECT_EQ(found, 1) << run.out;
}

}  // namespace
}  // namespace lumetra::cli::testing
