// Scan completeness: devices found / devices simulated, for growing installations.
#include <cstdio>
#include <memory>

#include "bench/metrics.h"
#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "tests/support/process_reset.h"

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  for (int count : {250, 1000, 2000}) {
    lumetra::ResetProcessStateForTests();
    lumetra::devsim::SimulatorConfig config;
    config.txCount = count / 4;
    config.rxCount = count - count / 4;
    config.log = [](std::string_view) {};
    config.requestLogLimit = 1;
    std::string error;
    auto sim = lumetra::devsim::Simulator::Start(config, &error);
    if (!sim) {
      std::fprintf(stderr, "simulator: %s\n", error.c_str());
      return 1;
    }
    lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
    lumetra::IptvScanDevices(2, 0);
    lumetra::DeviceArray tx, rx;
    lumetra::IptvGetDeviceArray(1, &tx);
    lumetra::IptvGetDeviceArray(0, &rx);
    const std::string name = "scan_completeness_" + std::to_string(count);
    lumetra::bench::Metric(name.c_str(), double(tx.entryCount + rx.entryCount) / count, "ratio");
  }
  lumetra::ResetProcessStateForTests();
  return 0;
}
