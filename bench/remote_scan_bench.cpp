// A scan of devices behind a router: 1,000 simulated devices in 10.78.0.0/20 of a device
// namespace, reached from a console namespace through a router namespace (all made here), found
// by the paced unicast queries to the range at the default rate:
//   remote_scan_completeness_1000  devices found / devices simulated (goal: 1)
//   remote_scan_ratio              that scan's time over a broadcast scan of 1,000 devices on the
//                                  console's own subnet (interleaved pairs; goal: <= 1.5)
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/link.h"
#include "link/log.h"
#include "link/subnets.h"
#include "startup/link_startup.h"
#include "tests/support/process_reset.h"
#include "tests/support/routed_network.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevices = 1000;
constexpr int kPairs = 5;

struct ScanResult {
  double seconds = 0;
  int found = 0;
};

// One scan of one round from a link on `local`/`mask`, searching `ranges`.
ScanResult Scan(const lumetra::Ipv4& local, const lumetra::Ipv4& mask,
                const std::vector<lumetra::Ipv4Range>& ranges) {
  lumetra::ResetProcessStateForTests();
  lumetra::SetSubnetSettings({ranges, lumetra::kDefaultSubnetQueryRate});
  lumetra::StartLinkWithAddress(local, mask);
  const auto start = Clock::now();
  lumetra::IptvScanDevices(2, 0);
  ScanResult r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  lumetra::DeviceArray tx, rx;
  lumetra::IptvGetDeviceArray(1, &tx);
  lumetra::IptvGetDeviceArray(0, &rx);
  r.found = tx.entryCount + rx.entryCount;
  lumetra::ResetProcessStateForTests();
  return r;
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  const auto range = lumetra::ParseSubnet("10.78.0.0/20", nullptr);
  std::string why;
  const auto net = lumetra::testing::RoutedNetwork::Create(*range, &why);
  if (!net) {
    std::fprintf(stderr, "remote_scan_bench: no routed network namespaces: %s\n", why.c_str());
    return 1;
  }
  auto remoteConfig = lumetra::bench::QuietConfig(kDevices / 4, kDevices - kDevices / 4);
  remoteConfig.firstIp = {10, 78, 0, 1};
  std::unique_ptr<lumetra::devsim::Simulator> remote;
  net->InDevices([&] { remote = lumetra::bench::StartQuietSimulator(remoteConfig); });
  // The same devices on the console's own subnet (loopback of this process's namespace).
  auto local = lumetra::bench::StartQuietSimulator(
      lumetra::bench::QuietConfig(kDevices / 4, kDevices - kDevices / 4));
  if (!remote || !local) return 1;

  std::vector<double> ratios;
  int leastFound = kDevices;
  for (int pair = 0; pair < kPairs; ++pair) {
    ScanResult far;
    net->InConsoleThread([&] {
      far =
          Scan(lumetra::testing::kRoutedConsoleIp, lumetra::testing::kRoutedConsoleMask, {*range});
    });
    const ScanResult near = Scan({127, 0, 0, 1}, {255, 0, 0, 0}, {});
    if (near.found != kDevices) {
      std::fprintf(stderr, "remote_scan_bench: the local scan found %d of %d\n", near.found,
                   kDevices);
    }
    leastFound = std::min(leastFound, far.found);
    ratios.push_back(far.seconds / near.seconds);
  }
  lumetra::bench::Metric("remote_scan_completeness_1000", double(leastFound) / kDevices, "ratio");
  lumetra::bench::RatioMetric("remote_scan_ratio", ratios);
  return 0;
}
