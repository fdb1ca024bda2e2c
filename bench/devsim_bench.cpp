// The simulator at its largest, in this process:
//   devsim_start_10000_ms        Simulator::Start of 10000 devices until every device serves
//   devsim_rss_10000_kb          growth of the resident set over that start
//   devsim_rss_per_device_bytes  the same per device
//   devsim_threads_10000         threads of this process while they serve (not one per device)
//   devsim_unicast_10000_us      median unicast round trip to the last device

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/proc_status.h"
#include "bench/quiet_simulator.h"
#include "bench/timing.h"
#include "devsim/device_factory.h"
#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "protocol/unicast_common.h"
#include "startup/link_startup.h"

int main() {
  using namespace lumetra;
  using bench::Metric;
  SetQuietDumps(true);
  SetLogSink([](std::string_view) {});
  const devsim::SimulatorConfig config =
      bench::QuietConfig(devsim::kMaxDevices / 4, devsim::kMaxDevices - devsim::kMaxDevices / 4);
  const long rssBefore = bench::StatusField("VmRSS:");
  const auto start = bench::Clock::now();
  std::string error;
  auto sim = devsim::Simulator::Start(config, &error);
  const double startMs = bench::MsSince(start);
  if (!sim) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  const long rssKb = bench::StatusField("VmRSS:") - rssBefore;
  Metric("devsim_start_10000_ms", startMs, "ms");
  Metric("devsim_rss_10000_kb", static_cast<double>(rssKb), "kB");
  Metric("devsim_rss_per_device_bytes", rssKb * 1024.0 / devsim::kMaxDevices, "bytes");
  Metric("devsim_threads_10000", static_cast<double>(bench::StatusField("Threads:")), "threads");

  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  const Ipv4 last = sim->Device(sim->DeviceCount() - 1).address;
  std::vector<double> seconds;
  DeviceName name{};
  for (int i = 0; i < 200; ++i) {
    const auto t = bench::Clock::now();
    if (IptvRxGetName(last, name) != 0) {
      std::fprintf(stderr, "the last device did not answer\n");
      return 1;
    }
    seconds.push_back(bench::MsSince(t) / 1e3);
  }
  Metric("devsim_unicast_10000_us", bench::MedianAndIqr(seconds).median * 1e6, "us");
  IptvLinkShutdown();
  return 0;
}
