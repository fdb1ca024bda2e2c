// upgrade: the transfer with progress on standard error and the result text on standard
// output.
#include <signal.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

// The i / 251 term keeps the pattern from lining up with the chunks. i * 7 alone repeats every 256
// bytes, so every 8192-byte chunk would look the same; with it byte 0 is 0 and byte 8192 is 32,
// and a swapped or repeated chunk shows up when the images are compared.
std::vector<uint8_t> Image(size_t size) {
  std::vector<uint8_t> image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return image;
}

// Every line on standard error is one of the dialogs' progress labels.
void ExpectOnlyProgress(const std::string& err) {
  // regex_match must cover the whole line, so "Upgrading", with or without dots, passes while a
  // label with other text around it fails.
  const std::regex label(R"(Uploading - \(\d+ Byte\)|Upgrading\.*)");
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 is a starts-with test. The tool's own messages are skipped here, and
    // tests that expect one look for it themselves.
    if (line.rfind("lumetractl: ", 0) == 0) continue;
    EXPECT_TRUE(std::regex_match(line, label)) << line;
  }
}

TEST_F(ToolTest, UpgradeSendsTheImageAndPrintsTheSuccessText) {
  const std::vector<uint8_t> image = Image(10000);  // two chunks
  const std::string file = WriteFile("image.pkg", image);
  const struct {
    size_t device;
    const char* option;
    uint8_t firmwareType;
  } cases[] = {{0, "--tx", 1}, {1, "--encoder", 2}, {3, "--rx", 0}};
  // The option alone decides the firmware type the device records: 1 for --tx, 2 for --encoder and
  // 0 for --rx. Each goes to a device that takes that type.
  for (const auto& c : cases) {
    const ToolRun run = Run({"upgrade", Ip(c.device), c.option, file});
    EXPECT_EQ(run.exitCode, 0) << c.option << ": " << run.err;
    EXPECT_EQ(run.out, "Firmware Upgrade Is Success!\n") << c.option;
    EXPECT_NE(run.err.find("Upgrading"), std::string::npos) << run.err;
    ExpectOnlyProgress(run.err);
    const devsim::DeviceState s = Device(c.device);
    EXPECT_EQ(s.upgrade.image, image) << c.option;
    EXPECT_EQ(s.upgrade.firmwareType, c.firmwareType) << c.option;
  }

  // Device 4 has no part in the loop above, so its result cannot be left over from an earlier
  // upgrade.
  const ToolRun json = Run({"--json", "upgrade", Ip(4), "--rx", file});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const JsonValue doc = ParseJson(json.out);
  EXPECT_EQ(doc["status"].Int(), 2);
  EXPECT_EQ(doc["result"].Str(), "Firmware Upgrade Is Success!");
  // The count is the size of the file in bytes, not a number of chunks or a size rounded up to
  // whole chunks.
  EXPECT_EQ(doc["bytes"].Int(), 10000);
}

TEST_F(ToolTest, UpgradeWithARefusedChunkPrintsTheRefusalAndExits1) {
  devsim::DeviceFaults refuse;
  // The index counts from zero: chunk 0 is accepted and chunk 1, which starts at byte 8192, is
  // refused. That is the position the message below must name.
  refuse.refuseChunkIndex = 1;
  refuse.refuseCode = 242;
  Sim().SetFaults(0, refuse);
  const std::string file = WriteFile("image.pkg", Image(10000));
  const ToolRun run = Run({"upgrade", Ip(0), "--tx", file});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Wrong Upload Position!\n");
  EXPECT_NE(run.err.find("lumetractl: firmware chunk (command 37) at position 8192 refused by " +
                         Ip(0) + " with code 242"),
            std::string::npos)
      << run.err;
  ExpectOnlyProgress(run.err);
  // No status query follows a refusal.
  for (int32_t id : RequestIds(0, true)) EXPECT_NE(id, 39);

  // A receiver image sent as Tx firmware is refused by the device itself.
  const ToolRun wrongType = Run({"upgrade", Ip(3), "--tx", file});
  EXPECT_EQ(wrongType.exitCode, 1);
  EXPECT_EQ(wrongType.out, "Invalid Firmware Type!\n");
}

// Ctrl-C while chunks travel: the transfer stops before the next chunk and the tool says so.
TEST_F(ToolTest, UpgradeInterruptedStopsTheTransferAndExits1) {
  // The delay stretches the ten-chunk transfer, so the signal can arrive while chunks are still to
  // be sent.
  Sim().SetFaults(0, {.delayMs = 150});
  const std::string file = WriteFile("image.pkg", Image(10 * 8192));
  const auto chunksSent = [this] {
    size_t n = 0;
    // 37 is the firmware chunk command, so other requests to the device do not count.
    for (int32_t id : RequestIds(0, true)) n += id == 37 ? 1 : 0;
    return n;
  };
  // The callback waits until the simulator has seen a chunk before it sends SIGINT. An earlier
  // signal would test an upgrade that had not begun.
  const ToolRun run = Run({"upgrade", Ip(0), "--tx", file}, {}, [&](int pid) {
    while (chunksSent() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGINT);
  });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "Firmware Upgrade Is Stopped!\n");
  EXPECT_NE(run.err.find("lumetractl: interrupted: stopping the upgrade of " + Ip(0)),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("lumetractl: the upgrade of " + Ip(0) + " was stopped before it ended"),
            std::string::npos)
      << run.err;
  // The image is exactly ten chunks long, so fewer than ten proves that the transfer was cut
  // short.
  EXPECT_LT(chunksSent(), 10u);
  for (int32_t id : RequestIds(0, true)) EXPECT_NE(id, 39);
}

TEST_F(ToolTest, UpgradeRefusesAFileItCannotUse) {
  const std::string empty = WriteFile("empty.bin", {});
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"upgrade", Ip(0), "--tx", TempPath("missing.pkg")}, "--tx FILE"},
      {{"upgrade", Ip(0), "--encoder", empty}, "--encoder FILE"},
      {{"upgrade", Ip(0), "--rx", ::testing::TempDir()}, "--rx FILE"},
  };
  // An unusable file gives exit code 2, apart from the 1 of an upgrade that was refused or
  // stopped. The message must name the option that carried the file.
  for (const auto& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args[3];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_TRUE(Sim().Requests().empty()) << "nothing was sent";
}

}  // namespace
}  // namespace lumetra::cli::testing
