// Scan completeness: devices found / devices simulated, for growing installations. Up to
// 2000 the scan runs in this process; the largest network is scanned by `lumetractl scan` as
// a whole process, as an operator would:
//   scan_completeness_N  (goal: 1)
#include <cctype>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "bench/metrics.h"
#include "bench/quiet_simulator.h"
#include "devsim/device_factory.h"
#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/process_reset.h"

namespace {

std::unique_ptr<lumetra::devsim::Simulator> StartDevices(int count) {
  return lumetra::bench::StartQuietSimulator(
      lumetra::bench::QuietConfig(count / 4, count - count / 4));
}

// A hardware address as twelve upper-case hex digits.
std::string HexDigits(const std::string& mac) {
  std::string out;
  for (const char c : mac) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return out;
}

// Devices of `sim` that `lumetractl --json scan` lists, by hardware address; -1 on failure.
int FoundByTool(const lumetra::devsim::Simulator& sim) {
  const auto run = lumetra::cli::testing::RunProgram(
      LUMETRACTL_PATH,
      {"--local", "127.0.0.1", "--mask", "255.0.0.0", "--json", "scan", "--time", "2"});
  if (run.exitCode != 0) {
    std::fprintf(stderr, "lumetractl scan: exit %d\n", run.exitCode);
    return -1;
  }
  const auto json = nlohmann::json::parse(run.out, nullptr, false);
  if (json.is_discarded()) return -1;
  std::set<std::string> listed;
  for (const char* family : {"tx", "rx"}) {
    for (const auto& d : json.value(family, nlohmann::json::array())) {
      listed.insert(HexDigits(d.value("mac", "")));
    }
  }
  int found = 0;
  for (size_t i = 0; i < sim.DeviceCount(); ++i) {
    found += listed.count(HexDigits(lumetra::FormatMac(sim.Device(i).mac))) != 0;
  }
  return found;
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  for (int count : {250, 1000, 2000}) {
    lumetra::ResetProcessStateForTests();
    auto sim = StartDevices(count);
    if (!sim) return 1;
    lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
    lumetra::IptvScanDevices(2, 0);
    lumetra::DeviceArray tx, rx;
    lumetra::IptvGetDeviceArray(1, &tx);
    lumetra::IptvGetDeviceArray(0, &rx);
    const std::string name = "scan_completeness_" + std::to_string(count);
    lumetra::bench::Metric(name.c_str(), double(tx.entryCount + rx.entryCount) / count, "ratio");
  }
  lumetra::ResetProcessStateForTests();  // the reply ports go to lumetractl

  const int count = lumetra::devsim::kMaxDevices;
  auto sim = StartDevices(count);
  if (!sim) return 1;
  const int found = FoundByTool(*sim);
  if (found < 0) return 1;
  const std::string name = "scan_completeness_" + std::to_string(count);
  lumetra::bench::Metric(name.c_str(), double(found) / count, "ratio");
  return 0;
}
