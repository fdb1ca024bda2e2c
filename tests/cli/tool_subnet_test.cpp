// lumetractl with devices behind a router: the tool runs in a console namespace, the simulated
// devices serve in a namespace of their own on 10.78.0.0/24, and a router namespace joins the
// two. Only unicast crosses the router, so what the tool finds and changes there it reached by
// the searched ranges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devsim/simulator.h"
#include "json_reader.h"
#include "support/routed_network.h"
#include "support/temp_folder.h"
#include "tool_runner.h"

namespace lumetra::cli::testing {
namespace {

using ::lumetra::testing::RoutedNetwork;

// The simulator numbers transmitters first, so devices 0 and 1 are transmitters and 2 to 4 are
// receivers. The tests rely on this when they use kTx as the index of the first receiver.
constexpr int kTx = 2;
constexpr int kRx = 3;
constexpr char kRange[] = "10.78.0.0/24";

// Searches four fixed directories in order, not the PATH variable, and returns the first
// executable match. An empty result means not found, which SetUpTestSuite turns into a reason to
// skip.
std::string ProgramOnPath(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// One network and one simulator serve the whole suite, so what a test changes on a device is still
// there for the next one. Either whyNot_ is empty and both are ready, or it holds the reason and
// SetUp skips each test.
class RoutedToolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    nsenter_ = ProgramOnPath("nsenter");
    if (nsenter_.empty()) {
      whyNot_ = "nsenter (util-linux) is not installed";
      return;
    }
    const auto range = ParseSubnet(kRange, nullptr);
    net_ = RoutedNetwork::Create(*range, &why);
    if (net_ == nullptr) {
      whyNot_ = why;
      return;
    }
    devsim::SimulatorConfig config;
    config.txCount = kTx;
    config.rxCount = kRx;
    config.seed = 26;
    config.firstIp = {10, 78, 0, 1};
    config.upgradeBusyMs = 300;
    config.log = [](std::string_view) {};
    // A socket belongs to the network namespace it is opened in, so the simulator has to be
    // started from inside the devices' namespace. Entering it and starting the simulator can fail
    // separately, hence the two checks below.
    const bool moved = net_->InDevices([&] { sim_ = devsim::Simulator::Start(config, &why); });
    if (!moved || sim_ == nullptr) {
      whyNot_ = "the simulator did not start behind the router: " + why;
    }
  }
  static void TearDownTestSuite() {
    // The simulator goes first, while the network it serves on still exists.
    sim_.reset();
    net_.reset();
    whyNot_.clear();
  }
  void SetUp() override {
    if (!whyNot_.empty()) GTEST_SKIP() << "no routed network namespaces: " << whyNot_;
  }

  // The tool in the console's namespace with its link on 10.77.1.2/24.
  static ToolRun Run(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"--local", "10.77.1.2", "--mask", "255.255.255.0"};
    all.insert(all.end(), args.begin(), args.end());
    // The program started is nsenter; the tool's path and arguments are handed to it through
    // InConsole.
    return RunProgram(nsenter_, net_->InConsole(LUMETRACTL_PATH, all), env);
  }
  static std::vector<std::string> WithRange(std::vector<std::string> args) {
    args.insert(args.begin(), {"--subnet", kRange});
    return args;
  }
  static devsim::DeviceState Device(size_t i) { return sim_->Device(i); }
  static std::string Mac(size_t i) { return FormatMac(Device(i).mac); }

  static inline std::string nsenter_;
  static inline std::unique_ptr<RoutedNetwork> net_;
  static inline std::unique_ptr<devsim::Simulator> sim_;
  static inline std::string whyNot_;
};

TEST_F(RoutedToolTest, ScanFindsTheRoutedDevicesOnlyWithTheirRangeAndMarksThemRemote) {
  // The baseline: with no range both lists are empty, so the devices listed further down can only
  // come from the searched range.
  const ToolRun local = Run({"--json", "scan", "--time", "0"});
  ASSERT_EQ(local.exitCode, 0) << local.err;
  const JsonValue none = ParseJson(local.out);
  EXPECT_TRUE(none["tx"].Array().empty()) << "the broadcast does not cross the router";
  EXPECT_TRUE(none["rx"].Array().empty());

  // The option, and the setting in its place.
  for (const bool byOption : {true, false}) {
    SCOPED_TRACE(byOption ? "--subnet" : "LUMETRA_SUBNETS");
    const ToolRun run = byOption ? Run(WithRange({"--json", "scan", "--time", "0"}))
                                 : Run({"--json", "scan", "--time", "0"},
                                       {std::string("LUMETRA_SUBNETS=10.79.0.0/24, ") + kRange});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const JsonValue doc = ParseJson(run.out);
    std::vector<std::string> seen;
    for (const char* list : {"tx", "rx"}) {
      for (const JsonValue& d : doc[list].Array()) {
        const auto index = sim_->FindByMac(*ParseMac(d["mac"].Str()));
        // Stops here on an unknown address, since the next line dereferences the index.
        ASSERT_TRUE(index) << d["mac"].Str();
        EXPECT_EQ(d["ip"].Str(), FormatIpv4(Device(*index).address));
        EXPECT_TRUE(d["remote"].Bool()) << d["ip"].Str();
        seen.push_back(d["mac"].Str());
      }
    }
    EXPECT_EQ(doc["tx"].Array().size(), size_t{kTx});
    EXPECT_EQ(doc["rx"].Array().size(), size_t{kRx}) << "each device once";
    EXPECT_EQ(seen.size(), size_t{kTx + kRx});
  }

  const ToolRun text = Run(WithRange({"scan", "--time", "0"}));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("subnet"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("remote"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("local"), std::string::npos) << text.out;
}

TEST_F(RoutedToolTest, RequestsByMacReachARoutedDeviceOnlyWithItsRange) {
  const size_t rx = kTx;  // the first receiver
  const std::string mac = Mac(rx);
  const struct {
    std::vector<std::string> args;
    // Reads the simulated device's own state, so a case passes on what arrived there and not on
    // what the tool printed.
    std::function<bool(const devsim::DeviceState&)> done;
  } cases[] = {
      {{"name", mac, "Floor 3 Rx"}, [](const auto& s) { return s.name == "Floor 3 Rx"; }},
      {{"group", mac, "77"}, [](const auto& s) { return s.groupId == 77; }},
      {{"id", mac, "42"}, [](const auto& s) { return s.deviceId == 42; }},
  };
  // Without the range, the request goes to the broadcast, which no device behind the router
  // hears (once: the tool waits out both receive attempts).
  const ToolRun without = Run(cases[0].args);
  // This run has to precede the loop: once the loop has set the name, the check that the device is
  // unchanged could no longer hold.
  EXPECT_EQ(without.exitCode, 1);
  EXPECT_FALSE(cases[0].done(Device(rx)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ToolRun run = Run(WithRange(c.args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(c.done(Device(rx)));
  }

  // The address record is read through the router as well.
  const ToolRun ip = Run(WithRange({"--json", "ip", mac}));
  ASSERT_EQ(ip.exitCode, 0) << ip.err;
  EXPECT_EQ(ParseJson(ip.out)["ip"].Str(), FormatIpv4(Device(rx).address));
}

TEST_F(RoutedToolTest, RoutesAndUpgradesRoutedDevices) {
  const size_t tx = 1, rx = kTx + 1;
  // The channel is set on the transmitter directly in the simulator; the route command then has to
  // bring the receiver, device 3, to the same 9.
  sim_->UpdateDevice(tx, [](devsim::DeviceState& s) { s.groupId = 9; });
  const ToolRun route = Run(WithRange({"route", Mac(rx), Mac(tx), "--time", "0"}));
  EXPECT_EQ(route.exitCode, 0) << route.err;
  EXPECT_EQ(Device(rx).groupId, 9);

  ::lumetra::testing::TempFolder folder;
  const std::string file = folder.path() + "/image.pkg";
  std::vector<uint8_t> image(9000);
  // Neighbouring bytes differ, for example byte 19 is 247 and byte 20 is 260 - 256 = 4, so lost or
  // swapped bytes show up when the received image is compared.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13);
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    // Closing flushes the buffered bytes; the tool, a separate process, must find the whole image
    // on disk.
    std::fclose(f);
  }
  // By address: TCP to the device and back, routed like any unicast.
  const ToolRun byIp = Run({"upgrade", FormatIpv4(Device(0).address), "--tx", file});
  // No range was passed to this run: the address is already given, so nothing has to be searched
  // for.
  EXPECT_EQ(byIp.exitCode, 0) << byIp.err;
  EXPECT_EQ(byIp.out, "Firmware Upgrade Is Success!\n");
  EXPECT_EQ(Device(0).upgrade.image, image);
  // By hardware address: the scan finds it behind the router first.
  const ToolRun byMac = Run(WithRange({"upgrade", Mac(rx), "--rx", file, "--time", "0"}));
  EXPECT_EQ(byMac.exitCode, 0) << byMac.err;
  EXPECT_EQ(Device(rx).upgrade.image, image);
}

// Uses no fixture and starts the tool directly, so it also runs on machines where the routed tests
// are skipped.
TEST(SubnetSettings, ABadRangeOrRateIsRefusedWithExitCode2) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    // For a value from the environment the message has to name the variable, as nothing on the
    // command line points to it.
    const char* mentions;
  } cases[] = {
      {{"--subnet", "10.0.0.0/8", "scan"}, {}, "wider than /16"},
      {{"--subnet", "10.2.0.1/20", "scan"}, {}, "host bits"},
      {{"--subnet", "10.2.0/24", "scan"}, {}, "A.B.C.D/N"},
      {{"--subnet-rate", "0", "scan"}, {}, "queries per second"},
      {{"scan"}, {"LUMETRA_SUBNETS=10.2.0.0/24,,10.3.0.0/24"}, "LUMETRA_SUBNETS"},
      {{"scan"}, {"LUMETRA_SUBNETS=192.168.0.0/15"}, "LUMETRA_SUBNETS"},
      {{"scan"}, {"LUMETRA_SUBNET_RATE=fast"}, "LUMETRA_SUBNET_RATE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.env.empty() ? "" : " " + c.env[0]));
    const ToolRun run = RunProgram(LUMETRACTL_PATH, c.args, c.env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace lumetra::cli::testing
