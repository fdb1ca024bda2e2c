// Firmware upgrade of 20 simulated receivers with a 1 MB image: one `lumetractl upgrade` with
// 20 targets, against 20 single `lumetractl upgrade` runs one after another, both as whole
// processes against the same simulated network, in interleaved pairs (bulk, singles, ...):
//   bulk_upgrade_20_ms, single_upgrades_20_ms  medians over the pairs
//   bulk_upgrade_ratio                         median of the per-pair ratios, and its IQR
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "devsim/simulator.h"
#include "link/ipv4.h"
#include "link/log.h"
#include "tests/cli/tool_runner.h"

namespace {

constexpr int kReceivers = 20;
constexpr int kPairs = 3;  // each pair is 40 whole upgrades
constexpr size_t kImageSize = 1024 * 1024;

int RunTool(const std::vector<std::string>& args) {
  return lumetra::cli::testing::RunProgram(LUMETRACTL_PATH, args).exitCode;
}

}  // namespace

int main() {
  using namespace lumetra;
  SetLogSink([](std::string_view) {});
  devsim::SimulatorConfig config = bench::QuietConfig(0, kReceivers);
  config.upgradeBusyMs = 300;
  auto sim = bench::StartQuietSimulator(config);
  if (!sim) return 1;

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bulk-upgrade-bench-" + std::to_string(getpid()));
  {
    std::vector<char> image(kImageSize);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 13 + i / 4099);
    std::ofstream(file, std::ios::binary).write(image.data(), static_cast<long>(image.size()));
  }
  const std::vector<std::string> link = {"--local", "127.0.0.1", "--mask", "255.0.0.0"};
  std::vector<std::string> ips;
  for (size_t i = 0; i < sim->DeviceCount(); ++i) ips.push_back(FormatIpv4(sim->Device(i).address));

  // Every device has the whole image and a finished upgrade.
  const auto allUpgraded = [&] {
    for (size_t i = 0; i < sim->DeviceCount(); ++i) {
      const devsim::DeviceState s = sim->Device(i);
      if (s.upgrade.image.size() != kImageSize ||
          s.upgrade.phase != devsim::UpgradePhase::kUpgrading) {
        return false;
      }
    }
    return true;
  };
  const auto reset = [&] {
    for (size_t i = 0; i < sim->DeviceCount(); ++i) {
      sim->UpdateDevice(i, [](devsim::DeviceState& s) { s.upgrade = {}; });
    }
  };

  std::vector<std::string> bulkArgs = link;
  // A bulk run asks first; --yes answers (the tool runs without a terminal here).
  bulkArgs.insert(bulkArgs.end(), {"--yes", "upgrade"});
  bulkArgs.insert(bulkArgs.end(), ips.begin(), ips.end());
  bulkArgs.insert(bulkArgs.end(), {"--rx", file.string()});
  const auto bulk = [&] {
    reset();
    if (const int rc = RunTool(bulkArgs); rc != 0 || !allUpgraded()) {
      std::fprintf(stderr, "bulk upgrade: exit %d\n", rc);
      return false;
    }
    return true;
  };
  const auto singles = [&] {
    reset();
    for (const std::string& ip : ips) {
      std::vector<std::string> args = link;
      args.insert(args.end(), {"upgrade", ip, "--rx", file.string()});
      if (const int rc = RunTool(args); rc != 0) {
        std::fprintf(stderr, "single upgrade of %s: exit %d\n", ip.c_str(), rc);
        return false;
      }
    }
    if (!allUpgraded()) std::fprintf(stderr, "single upgrades: not every receiver was upgraded\n");
    return allUpgraded();
  };
  bench::PairTimes times;
  const bool ok = bench::RunPairs(kPairs, bulk, singles, &times);
  std::filesystem::remove(file);
  if (!ok) return 1;

  bench::Metric("bulk_upgrade_20_ms", bench::MedianAndIqr(times.a).median * 1e3, "ms");
  bench::Metric("single_upgrades_20_ms", bench::MedianAndIqr(times.b).median * 1e3, "ms");
  bench::RatioMetric("bulk_upgrade_ratio", times.RatiosAOverB());
  return 0;
}
