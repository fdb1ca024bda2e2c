// upgrade with several targets: one device after another, a line each on standard error, a
// summary on standard output, and the stop at the first failure unless --keep-going.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tool_fixture.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra::cli::testing {
namespace {

// Receivers are simulator devices 2, 3 and 4; transmitters 0 and 1.
class BulkUpgradeTest : public ToolTest {
 protected:
  ::lumetra::testing::NetworkOptions Options() const override {
    auto options = ToolTest::Options();
    options.upgradeBusyMs = 50;
    return options;
  }
  static std::vector<uint8_t> Image(size_t size) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
    return image;
  }
  // Whether a firmware chunk reached device i since the requests were last cleared.
  static bool Attempted(size_t i) {
    for (int32_t id : RequestIds(i, true)) {
      if (id == kCmdFirmwareChunk) return true;
    }
    return false;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// The middle receiver refuses its first chunk: without --keep-going the run stops there and
// the last is not attempted; with it the last is upgraded. Targets by address and by MAC.
TEST_F(BulkUpgradeTest, ARefusingDeviceStopsTheRunUnlessKeepGoing) {
  const std::vector<uint8_t> image = Image(10000);
  const std::string file = WriteFile("rx.pkg", image);
  const struct {
    bool keepGoing;
    bool lastAttempted;
    const char* summary;
  } cases[] = {
      {false, false, "1 upgraded, 1 failed, 1 not attempted\n"},
      {true, true, "2 upgraded, 1 failed, 0 not attempted\n"},
  };
  for (const auto& c : cases) {
    devsim::DeviceFaults refuse;
    refuse.refuseChunkIndex = 0;
    refuse.refuseCode = 242;
    Sim().SetFaults(3, refuse);
    Sim().ClearRequests();
    std::vector<std::string> args = {"upgrade", "--yes", Ip(2),    Mac(3), Ip(4),
                                     "--rx",    file,    "--time", "0"};
    if (c.keepGoing) args.push_back("--keep-going");
    const ToolRun run = Run(args);
    const std::string label = c.keepGoing ? "--keep-going" : "without --keep-going";
    EXPECT_EQ(run.exitCode, 1) << label << ": " << run.err;
    EXPECT_TRUE(Attempted(2)) << label;
    EXPECT_TRUE(Attempted(3)) << label;
    EXPECT_EQ(Attempted(4), c.lastAttempted) << label;
    EXPECT_EQ(Device(2).upgrade.image, image) << label;
    EXPECT_EQ(Device(4).upgrade.image == image, c.lastAttempted) << label;

    // One line per attempted device on standard error, in order.
    EXPECT_NE(run.err.find("[1/3] " + Ip(2) + " " + Mac(2) + ": Firmware Upgrade Is Success!"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("[2/3] " + Ip(3) + " " + Mac(3) + ": Wrong Upload Position!"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Count(run.err, "[3/3]"), c.lastAttempted ? 1u : 0u) << run.err;
    // The summary names every device with its result.
    EXPECT_NE(run.out.find(Ip(3) + "  " + Mac(3) + "  Wrong Upload Position!"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(Ip(4) + "  " + Mac(4) + "  " +
                           (c.lastAttempted ? "Firmware Upgrade Is Success!" : "not attempted")),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with(c.summary)) << run.out;
    Sim().SetFaults(3, {});
    Sim().UpdateDevice(4, [](devsim::DeviceState& s) { s.upgrade = {}; });
  }
}

// --all-tx and --all-rx take what the scan finds; a device named twice (by address and by
// MAC) is upgraded once; JSON gives the same summary.
TEST_F(BulkUpgradeTest, TargetFormsResolveToEachDeviceOnce) {
  const std::string file = WriteFile("img.pkg", Image(5000));
  const struct {
    std::vector<std::string> targets;
    const char* option;
    std::vector<size_t> upgraded;
  } cases[] = {
      {{"--all-rx"}, "--rx", {2, 3, 4}},
      {{"--all-tx"}, "--tx", {0, 1}},
      {{Ip(1), Mac(1), Ip(0)}, "--encoder", {1, 0}},
  };
  for (const auto& c : cases) {
    Sim().ClearRequests();
    std::vector<std::string> args = {"--json", "upgrade", "--yes"};
    args.insert(args.end(), c.targets.begin(), c.targets.end());
    args.insert(args.end(), {c.option, file, "--time", "0"});
    const ToolRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << c.option << ": " << run.err;
    const JsonValue doc = ParseJson(run.out);
    const JsonArray devices = doc["devices"].Array();
    ASSERT_EQ(devices.size(), c.upgraded.size()) << run.out;
    EXPECT_EQ(doc["upgraded"].Int(), static_cast<int64_t>(c.upgraded.size()));
    EXPECT_EQ(doc["failed"].Int(), 0);
    for (size_t k = 0; k < c.upgraded.size(); ++k) {
      EXPECT_EQ(devices[k]["ip"].Str(), Ip(c.upgraded[k])) << run.out;
      EXPECT_EQ(devices[k]["result"].Str(), "Firmware Upgrade Is Success!");
    }
    for (size_t i = 0; i < 5; ++i) {
      const bool wanted = std::find(c.upgraded.begin(), c.upgraded.end(), i) != c.upgraded.end();
      EXPECT_EQ(Attempted(i), wanted) << c.option << " device " << i;
    }
  }

  // A MAC the scan does not find: refused before anything is sent.
  Sim().ClearRequests();
  const ToolRun unknown =
      Run({"upgrade", "--yes", Ip(2), "02:00:00:00:00:99", "--rx", file, "--time", "0"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("020000000099"), std::string::npos) << unknown.err;
  for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(Attempted(i)) << i;
}

// Ctrl-C during the first device: it stops after the current chunk, the rest are not
// attempted, and the summary says what was done.
TEST_F(BulkUpgradeTest, InterruptStopsAfterTheCurrentDevice) {
  Sim().SetFaults(2, {.delayMs = 100});
  const std::string file = WriteFile("rx.pkg", Image(10 * 8192));
  const ToolRun run =
      Run({"upgrade", "--yes", Ip(2), Ip(3), Ip(4), "--rx", file}, {}, [&](int pid) {
        while (!Attempted(2)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, SIGINT);
      });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("lumetractl: interrupted: stopping the upgrade of " + Ip(2)),
            std::string::npos)
      << run.err;
  EXPECT_LT(Device(2).upgrade.chunksSeen, 10);
  EXPECT_FALSE(Attempted(3));
  EXPECT_FALSE(Attempted(4));
  EXPECT_NE(run.out.find("Firmware Upgrade Is Stopped!"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("0 upgraded, 1 failed, 2 not attempted\n")) << run.out;
}

}  // namespace
}  // namespace lumetra::cli::testing
