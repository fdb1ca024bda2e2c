// Re-routing 1000 receivers from a stored mode: `lumetractl modes apply` as a whole process
// (scan, mode file, differences, 1000 group requests), beside the same 1000 group requests
// sent straight from this process through the link, against the same simulated network.
// The whole process includes the scan, whose last round ends after a second without answers;
// the update alone (mode file read, differences, requests) is measured in this process too.
// Both ratios come from interleaved pairs (the measured side, then the straight requests):
// the median of the per-pair ratios, and their interquartile range as NAME_iqr.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "bench/timing.h"
#include "devsim/simulator.h"
#include "discovery/scan.h"
#include "link/link.h"
#include "link/log.h"
#include "modes/list_update.h"
#include "modes/mode_file.h"
#include "protocol/broadcast_commands.h"
#include "startup/link_startup.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/process_reset.h"

namespace {

constexpr int kReceivers = 1000;
constexpr int kPairs = 5;

}  // namespace

int main() {
  using namespace lumetra;
  SetQuietDumps(true);
  SetLogSink([](std::string_view) {});
  auto sim = bench::StartQuietSimulator(bench::QuietConfig(0, kReceivers));
  if (!sim) return 1;

  const std::filesystem::path modeFile =
      std::filesystem::temp_directory_path() / ("mode-apply-bench-" + std::to_string(getpid()));
  // The mode "bench": every receiver as it is now, on the next channel.
  std::vector<DeviceRow> rows;
  const auto storeNextChannels = [&] {
    rows.clear();
    for (size_t i = 0; i < sim->DeviceCount(); ++i) {
      const devsim::DeviceState s = sim->Device(i);
      DeviceInfo d;
      std::copy(s.mac.begin(), s.mac.end(), d.macAddress);
      rows.push_back(
          {std::to_string(s.deviceId), s.name, std::to_string(s.groupId + 1), MacHex(d)});
    }
    ZQ_Xml_Parse file(modeFile);
    DeviceRowList tx, rx;
    if (file.loadXmlModeNode("bench", tx, rx) == ModeFileResult::kDone) {
      return file.replaceXmlModeNode("bench", DeviceRowList(), DeviceRowList(rows)) ==
             ModeFileResult::kDone;
    }
    return file.addXmlModeNode("bench", DeviceRowList(), DeviceRowList(rows)) ==
           ModeFileResult::kDone;
  };
  const auto allMoved = [&] {
    int moved = 0;
    for (size_t i = 0; i < sim->DeviceCount(); ++i) {
      moved += std::to_string(sim->Device(i).groupId) == rows[i].group;
    }
    return moved == kReceivers;
  };
  // The same requests, one after the other, straight through the link (started).
  const auto straight = [&] {
    int failed = 0;
    for (size_t i = 0; i < sim->DeviceCount(); ++i) {
      const devsim::DeviceState s = sim->Device(i);
      failed +=
          IptvRxSetGroupId({255, 255, 255, 255}, static_cast<uint16_t>(s.groupId + 1), s.mac) != 0;
    }
    if (failed != 0) std::fprintf(stderr, "raw requests: %d failed\n", failed);
    return failed == 0;
  };

  bench::PairTimes apply, update;
  bool ok = true;
  for (int pair = 0; ok && pair < kPairs; ++pair) {
    // The whole process, with the reply ports left to it.
    ResetProcessStateForTests();
    ok = storeNextChannels();
    auto start = bench::Clock::now();
    const cli::testing::ToolRun run = cli::testing::RunProgram(
        LUMETRACTL_PATH,
        {"--local", "127.0.0.1", "--mask", "255.0.0.0", "modes", "apply", "bench", "--time", "0"},
        {"LUMETRA_MODE_FILE=" + modeFile.string()});
    const int rc = run.exitCode;
    const double applyS = bench::MsSince(start) / 1e3;
    if (!ok || rc != 0 || !allMoved()) {
      std::fprintf(stderr, "modes apply: exit %d, not every receiver moved\n%s", rc,
                   run.err.c_str());
      ok = false;
      break;
    }
    StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
    start = bench::Clock::now();
    ok = straight();
    apply.a.push_back(applyS);
    apply.b.push_back(bench::MsSince(start) / 1e3);

    // The update alone, in this process: the mode read from the file, compared, sent.
    IptvScanDevices(2, 0);
    ok = ok && storeNextChannels();
    start = bench::Clock::now();
    DeviceRowList txMode, rxMode;
    ZQ_Xml_Parse(modeFile).loadXmlModeNode("bench", txMode, rxMode);
    int sent = 0;
    ListUpdateOptions options;
    options.observer.field = [&](int, int, int, UpdateField, FieldOutcome o) {
      sent += o == FieldOutcome::kSent;
    };
    UpdateDeviceLists(txMode.rows(), rxMode.rows(), options);
    const double updateS = bench::MsSince(start) / 1e3;
    if (sent != kReceivers) {
      std::fprintf(stderr, "update: %d of %d requests succeeded\n", sent, kReceivers);
      ok = false;
      break;
    }
    start = bench::Clock::now();
    ok = straight();
    update.a.push_back(updateS);
    update.b.push_back(bench::MsSince(start) / 1e3);
  }
  ResetProcessStateForTests();
  std::filesystem::remove(modeFile);
  std::filesystem::remove(modeFile.string() + ".lock");
  if (!ok) return 1;
  bench::Metric("mode_apply_1000_ms", bench::MedianAndIqr(apply.a).median * 1e3, "ms");
  bench::Metric("mode_apply_raw_1000_ms", bench::MedianAndIqr(apply.b).median * 1e3, "ms");
  bench::RatioMetric("mode_apply_ratio", apply.RatiosAOverB());
  bench::Metric("mode_apply_update_only_1000_ms", bench::MedianAndIqr(update.a).median * 1e3, "ms");
  bench::RatioMetric("mode_apply_update_only_ratio", update.RatiosAOverB());
  return 0;
}
