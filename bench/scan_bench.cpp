// Scan completeness: devices found / devices simulated, for growing installations. Up to
// 2000 the scan runs in this process; the largest network is scanned by `lumetractl scan` as
// a whole process, as an operator would:
//   scan_completeness_N  (goal: 1)
// and the cost of entering an answer that is already listed, in a list of 10,000 devices over
// one of 10 (interleaved pairs; goal: about 1, the check does not grow with the list):
//   registry_duplicate_ratio_10000_vs_10
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "bench/paired.h"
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

// A query reply carrying `d` as the registry reads it.
lumetra::CommandSet Answer(const lumetra::DeviceInfo& d) {
  lumetra::CommandSet r;
  r.commandId = lumetra::kDeviceQueryReplyId;
  r.value.assign(lumetra::kQueryReplyLength, 0);
  std::copy_n(reinterpret_cast<const uint8_t*>(d.name), 32, r.value.begin());
  std::copy_n(d.ipAddress, 4, r.value.begin() + 32);
  r.value[40] = d.kind;
  std::copy_n(d.macAddress, 6, r.value.begin() + 44);
  r.valueLength = lumetra::kQueryReplyLength;
  r.hasValue = true;
  return r;
}

// Answers of `count` distinct devices of one kind.
std::vector<lumetra::CommandSet> Answers(uint8_t kind, int count) {
  std::vector<lumetra::CommandSet> out;
  for (int i = 0; i < count; ++i) {
    lumetra::DeviceInfo d;
    d.kind = kind;
    d.ipAddress[0] = 10;
    d.ipAddress[2] = static_cast<uint8_t>(i >> 8);
    d.ipAddress[3] = static_cast<uint8_t>(i);
    d.macAddress[4] = static_cast<uint8_t>(i >> 8);
    d.macAddress[5] = static_cast<uint8_t>(i);
    out.push_back(Answer(d));
  }
  return out;
}

// The Tx list holds 10,000 devices and the Rx list 10; each side enters 1,000 answers that its
// list already holds.
void DuplicateCheckRatio() {
  lumetra::ResetProcessStateForTests();
  const auto large = Answers(lumetra::kKindTx, 10000);
  const auto small = Answers(lumetra::kKindRx, 10);
  for (const auto& a : large) lumetra::IptvAddDeviceInfo(a);
  for (const auto& a : small) lumetra::IptvAddDeviceInfo(a);
  const auto again = [](const std::vector<lumetra::CommandSet>& answers) {
    for (size_t i = 0; i < 1000; ++i)
      lumetra::IptvAddDeviceInfo(answers[(i * 7919) % answers.size()]);
    return true;
  };
  lumetra::bench::PairTimes times;
  if (!lumetra::bench::RunPairs(
          200, [&] { return again(large); }, [&] { return again(small); }, &times)) {
    return;
  }
  lumetra::bench::RatioMetric("registry_duplicate_ratio_10000_vs_10", times.RatiosAOverB());
  lumetra::ResetProcessStateForTests();
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  DuplicateCheckRatio();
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
