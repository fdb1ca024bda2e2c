// lumetrad's status watch over 1000 simulated devices on loopback:
//   status_sweep_s_1000   one full sweep (link, video lock and HDCP of every listed device,
//                         each read a job of the device queue), the reads back to back (a
//                         period of 1 ms, so that none waits for its turn in the period): the
//                         median of several sweeps, in seconds. The default period is 30 s.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "api/device_service.h"
#include "api/event_log.h"
#include "api/status_watch.h"
#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "bench/timing.h"
#include "devsim/simulator.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "tests/support/process_reset.h"

namespace {

using lumetra::bench::Clock;

constexpr int kDevices = 1000;
constexpr int kSweeps = 5;  // timed, after the first (which also fills the watch's table)

}  // namespace

int main() {
  lumetra::bench::RaiseOpenFileLimit();
  lumetra::ResetProcessStateForTests();
  // As the API load benchmark: the log's cost stays out of the figure.
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  auto sim = lumetra::bench::StartQuietSimulator(
      lumetra::bench::QuietConfig(kDevices / 4, kDevices * 3 / 4));
  if (!sim) return 1;
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  {
    lumetra::api::DeviceService service;
    service.Scan(2);  // three rounds, so every device is listed
    const auto snapshot = service.Snapshot();
    const size_t listed = snapshot->tx().size() + snapshot->rx().size();
    std::fprintf(stderr, "devices listed: %zu of %d\n", listed, kDevices);
    if (listed != kDevices) return 1;

    auto events = std::make_shared<lumetra::api::EventLog>();
    std::vector<double> seconds;
    {
      lumetra::api::StatusWatch watch(service, events, std::chrono::milliseconds(1));
      uint64_t seen = 0;
      Clock::time_point sweepStart = Clock::now();
      const auto deadline = sweepStart + std::chrono::minutes(10);
      while (seen < kSweeps + 1 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t now = watch.Sweeps();
        if (now == seen) continue;
        const Clock::time_point end = Clock::now();
        if (seen > 0) {
          seconds.push_back(std::chrono::duration<double>(end - sweepStart).count() /
                            static_cast<double>(now - seen));
        }
        seen = now;
        sweepStart = end;
      }
      watch.Stop();
    }
    // Every device answered every read: no one was told offline.
    const uint64_t told = events->LatestId();
    std::fprintf(stderr, "sweeps timed: %zu, status events: %llu\n", seconds.size(),
                 static_cast<unsigned long long>(told));
    if (seconds.size() < 2 || told != 0) return 1;
    const auto m = lumetra::bench::MedianAndIqr(seconds);
    std::fprintf(stderr, "sweep: median %.3f s, interquartile range %.3f s\n", m.median, m.iqr);
    lumetra::bench::Metric("status_sweep_s_1000", m.median, "s");
  }
  lumetra::ResetProcessStateForTests();
  return 0;
}
