// lumetrad's HTTP API over loopback against simulated devices:
//   api_route_ratio       POST /api/v1/routes / the same Route() called in this process (as
//                         lumetrad calls it: the receiver's channel read first): the
//                         median of the ratios of interleaved pairs (each a real change), and
//                         its interquartile range as api_route_ratio_iqr
//   api_devices_2000_ms   GET /api/v1/devices with 2000 devices listed, median
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/device_service.h"
#include "api/http_api.h"
#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "bench/timing.h"
#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "link/ipv4.h"
#include "link/link.h"
#include "link/log.h"
#include "routing/route.h"
#include "startup/link_startup.h"
#include "tests/support/process_reset.h"

namespace {

using lumetra::api::ApiServer;
using lumetra::api::DeviceService;
using lumetra::bench::Clock;
using lumetra::bench::MsSince;

constexpr int kRoutePairs = 300;
constexpr int kListingRuns = 30;

// Takes the samples by value, so the caller's vector keeps its order and stays usable. RouteRatio
// depends on that, because it pairs the two vectors by index after their medians are printed.
double Median(std::vector<double> v) {
  return lumetra::bench::MedianAndIqr(std::move(v)).median;
}

std::unique_ptr<lumetra::devsim::Simulator> StartNetwork(int tx, int rx) {
  lumetra::ResetProcessStateForTests();
  auto sim = lumetra::bench::StartQuietSimulator(lumetra::bench::QuietConfig(tx, rx));
  if (!sim) return nullptr;
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  return sim;
}

// Binds to port 0, so the system picks a free port that callers read back with port(). Returns
// null after printing the reason when binding fails. Callers declare the service before the
// server, so the server is destroyed first on every return path.
std::unique_ptr<ApiServer> StartServer(DeviceService& service) {
  auto server = std::make_unique<ApiServer>(service, lumetra::api::ServerConfig{});
  std::string error;
  if (!server->Bind("127.0.0.1", 0, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return nullptr;
  }
  server->Start();
  return server;
}

// Transmitters come first in the simulator's numbering: with 2 Tx and 2 Rx, indexes 0 and 1 are
// transmitters and 2 is the first receiver.
std::string MacOf(const lumetra::devsim::Simulator& sim, size_t i) {
  return lumetra::FormatMac(sim.Device(i).mac);
}

bool RouteRatio() {
  auto sim = StartNetwork(2, 2);
  if (!sim) return false;
  DeviceService service;
  service.Scan(0);
  auto server = StartServer(service);
  if (!server) return false;
  httplib::Client client("127.0.0.1", server->port());
  client.set_keep_alive(true);
  // Small requests go out at once instead of waiting for earlier data to be acknowledged, a delay
  // that would swamp times this short.
  client.set_tcp_nodelay(true);

  // The receiver goes back and forth between the two transmitters, so every call sends.
  const std::string rx = MacOf(*sim, 2);
  const std::string txA = MacOf(*sim, 0), txB = MacOf(*sim, 1);
  // Built once outside the loop, so the HTTP time does not include composing the JSON.
  const std::string body = nlohmann::json({{"rx", rx}, {"tx", txB}}).dump();
  lumetra::Route(rx, txB);  // the loop's first call is a change too
  lumetra::DeviceArray txList, rxList;
  lumetra::IptvGetDeviceArray(1, &txList);
  lumetra::IptvGetDeviceArray(0, &rxList);
  std::vector<double> direct, http;
  for (int i = 0; i < kRoutePairs; ++i) {
    // Each pass moves the receiver to A in-process, then back to B over HTTP. Running the two next
    // to each other lets a slow spell of the machine fall on both halves of a pair.
    auto start = Clock::now();
    const lumetra::RouteResult r =
        lumetra::Route(rx, txA, {rxList.items, txList.items}, {.readChannel = true});
    direct.push_back(MsSince(start));
    start = Clock::now();
    const auto res = client.Post("/api/v1/routes", body, "application/json");
    http.push_back(MsSince(start));
    // One failure ends the benchmark, since a route that did not happen would leave the next call
    // with nothing to change and distort its time.
    if (r.outcome != lumetra::RouteOutcome::kDone || !res || res->status != 200) {
      std::fprintf(stderr, "route %d failed: %s / %s\n", i, r.detail.c_str(),
                   res ? res->body.c_str() : "no HTTP answer");
      return false;
    }
  }
  std::fprintf(stderr, "route medians: in-process %.3f ms, HTTP %.3f ms\n", Median(direct),
               Median(http));
  std::vector<double> ratios;
  // Ratios are taken pair by pair: 0.30 ms over HTTP against 0.20 ms in-process gives 1.5.
  for (size_t i = 0; i < http.size(); ++i) ratios.push_back(http[i] / direct[i]);
  lumetra::bench::RatioMetric("api_route_ratio", ratios);
  server.reset();
  lumetra::ResetProcessStateForTests();
  return true;
}

bool DevicesListing() {
  constexpr int kDevices = 2000;
  // A quarter are transmitters: 500 Tx and 1500 Rx.
  auto sim = StartNetwork(kDevices / 4, kDevices - kDevices / 4);
  if (!sim) return false;
  DeviceService service;
  service.Scan(2);  // three rounds, so every device is listed
  auto server = StartServer(service);
  if (!server) return false;
  httplib::Client client("127.0.0.1", server->port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::vector<double> times;
  size_t listed = 0;
  for (int i = 0; i < kListingRuns; ++i) {
    const auto start = Clock::now();
    const auto res = client.Get("/api/v1/devices");
    // Taken before the body is parsed, so the figure covers the request and the transfer of the
    // whole listing but not the JSON parsing on this side.
    times.push_back(MsSince(start));
    if (!res || res->status != 200) return false;
    listed = nlohmann::json::parse(res->body)["devices"].size();
  }
  std::fprintf(stderr, "devices listed: %zu of %d\n", listed, kDevices);
  lumetra::bench::Metric("api_devices_2000_ms", Median(times), "ms");
  server.reset();
  lumetra::ResetProcessStateForTests();
  // The metric is printed even when the count is off, but a last listing without exactly 2000
  // devices makes the program exit with 1.
  return listed == kDevices;
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  lumetra::bench::RaiseOpenFileLimit();
  // The listing runs only if the route benchmark succeeded.
  return RouteRatio() && DevicesListing() ? 0 : 1;
}
