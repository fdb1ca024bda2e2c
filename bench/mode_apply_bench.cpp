// Re-routing 1000 receivers from a stored mode: `lumetractl modes apply` as a whole process
// (scan, mode file, differences, 1000 group requests), beside the same 1000 group requests
// sent straight from this process through the link, against the same simulated network.
// The whole process includes the scan, whose last round ends after a second without answers;
// the update alone (mode file read, differences, requests) is measured in this process too.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "devsim/simulator.h"
#include "discovery/scan.h"
#include "link/link.h"
#include "link/log.h"
#include "modes/list_update.h"
#include "modes/mode_file.h"
#include "protocol/broadcast_commands.h"
#include "startup/link_startup.h"
#include "tests/support/process_reset.h"

namespace {

constexpr int kReceivers = 1000;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Runs lumetractl with its output thrown away; its exit code, or -1.
int RunTool(const std::vector<std::string>& args, const std::string& modeFile) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("LUMETRA_MODE_FILE", modeFile.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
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
  SetQuietDumps(true);
  SetLogSink([](std::string_view) {});
  devsim::SimulatorConfig config;
  config.txCount = 0;
  config.rxCount = kReceivers;
  config.log = [](std::string_view) {};
  config.requestLogLimit = 1;
  std::string error;
  auto sim = devsim::Simulator::Start(config, &error);
  if (!sim) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }

  // The mode: every receiver as it is, on the next channel.
  const std::filesystem::path modeFile =
      std::filesystem::temp_directory_path() / ("mode-apply-bench-" + std::to_string(getpid()));
  std::vector<DeviceRow> rows;
  for (size_t i = 0; i < sim->DeviceCount(); ++i) {
    const devsim::DeviceState s = sim->Device(i);
    DeviceInfo d;
    std::copy(s.mac.begin(), s.mac.end(), d.macAddress);
    rows.push_back({std::to_string(s.deviceId), s.name, std::to_string(s.groupId + 1), MacHex(d)});
  }
  if (ZQ_Xml_Parse(modeFile).addXmlModeNode("bench", DeviceRowList(), DeviceRowList(rows)) !=
      ModeFileResult::kDone) {
    std::fprintf(stderr, "cannot write %s\n", modeFile.c_str());
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  const int rc = RunTool(
      {"--local", "127.0.0.1", "--mask", "255.0.0.0", "modes", "apply", "bench", "--time", "0"},
      modeFile.string());
  const double applyMs = MsSince(start);
  int moved = 0;
  for (size_t i = 0; i < sim->DeviceCount(); ++i) {
    moved += std::to_string(sim->Device(i).groupId) == rows[i].group;
  }
  if (rc != 0 || moved != kReceivers) {
    std::fprintf(stderr, "modes apply: exit %d, %d of %d receivers moved\n", rc, moved, kReceivers);
    return 1;
  }

  // The update alone, in this process: the mode read from the file, compared, sent.
  for (DeviceRow& row : rows) row.group = std::to_string(std::stoi(row.group) + 1);
  ZQ_Xml_Parse(modeFile).replaceXmlModeNode("bench", DeviceRowList(), DeviceRowList(rows));
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  IptvScanDevices(2, 0);
  start = std::chrono::steady_clock::now();
  DeviceRowList txMode, rxMode;
  ZQ_Xml_Parse(modeFile).loadXmlModeNode("bench", txMode, rxMode);
  int sent = 0;
  ListUpdateOptions options;
  options.observer.field = [&](int, int, int, UpdateField, FieldOutcome o) {
    sent += o == FieldOutcome::kSent;
  };
  UpdateDeviceLists(txMode.rows(), rxMode.rows(), options);
  const double updateMs = MsSince(start);
  std::filesystem::remove(modeFile);
  std::filesystem::remove(modeFile.string() + ".lock");
  if (sent != kReceivers) {
    std::fprintf(stderr, "update: %d of %d requests succeeded\n", sent, kReceivers);
    return 1;
  }

  // The same requests, one after the other, straight through the link.
  start = std::chrono::steady_clock::now();
  int failed = 0;
  for (size_t i = 0; i < sim->DeviceCount(); ++i) {
    const devsim::DeviceState s = sim->Device(i);
    failed +=
        IptvRxSetGroupId({255, 255, 255, 255}, static_cast<uint16_t>(s.groupId + 1), s.mac) != 0;
  }
  const double rawMs = MsSince(start);
  ResetProcessStateForTests();
  if (failed != 0) {
    std::fprintf(stderr, "raw requests: %d failed\n", failed);
    return 1;
  }
  bench::Metric("mode_apply_1000_ms", applyMs, "ms");
  bench::Metric("mode_apply_raw_1000_ms", rawMs, "ms");
  bench::Metric("mode_apply_ratio", applyMs / rawMs, "ratio");
  bench::Metric("mode_apply_update_only_1000_ms", updateMs, "ms");
  bench::Metric("mode_apply_update_only_ratio", updateMs / rawMs, "ratio");
  return 0;
}
