// Firmware upgrade of 20 simulated receivers with a 1 MB image: one `lumetractl upgrade` with
// 20 targets, against 20 single `lumetractl upgrade` runs one after another, both as whole
// processes against the same simulated network.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "devsim/simulator.h"
#include "link/ipv4.h"
#include "link/log.h"

namespace {

constexpr int kReceivers = 20;
constexpr size_t kImageSize = 1024 * 1024;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Runs lumetractl with its output thrown away; its exit code, or -1.
int RunTool(const std::vector<std::string>& args) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(LUMETRACTL_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(LUMETRACTL_PATH, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int main() {
  using namespace lumetra;
  SetLogSink([](std::string_view) {});
  devsim::SimulatorConfig config;
  config.txCount = 0;
  config.rxCount = kReceivers;
  config.upgradeBusyMs = 300;
  config.log = [](std::string_view) {};
  config.requestLogLimit = 1;
  std::string error;
  auto sim = devsim::Simulator::Start(config, &error);
  if (!sim) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }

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
  bulkArgs.push_back("upgrade");
  bulkArgs.insert(bulkArgs.end(), ips.begin(), ips.end());
  bulkArgs.insert(bulkArgs.end(), {"--rx", file.string()});
  auto start = std::chrono::steady_clock::now();
  const int bulkRc = RunTool(bulkArgs);
  const double bulkMs = MsSince(start);
  if (bulkRc != 0 || !allUpgraded()) {
    std::fprintf(stderr, "bulk upgrade: exit %d\n", bulkRc);
    return 1;
  }

  reset();
  start = std::chrono::steady_clock::now();
  for (const std::string& ip : ips) {
    std::vector<std::string> args = link;
    args.insert(args.end(), {"upgrade", ip, "--rx", file.string()});
    if (const int rc = RunTool(args); rc != 0) {
      std::fprintf(stderr, "single upgrade of %s: exit %d\n", ip.c_str(), rc);
      return 1;
    }
  }
  const double singleMs = MsSince(start);
  std::filesystem::remove(file);
  if (!allUpgraded()) {
    std::fprintf(stderr, "single upgrades: not every receiver was upgraded\n");
    return 1;
  }

  bench::Metric("bulk_upgrade_20_ms", bulkMs, "ms");
  bench::Metric("single_upgrades_20_ms", singleMs, "ms");
  bench::Metric("bulk_upgrade_ratio", bulkMs / singleMs, "ratio");
  return 0;
}
