// lumetrad under load over loopback against 1,000 simulated devices (250 Tx, 750 Rx):
//   api_p99_ms_20_clients         the 99th percentile of request times of 20 keep-alive clients,
//                                 each from an address of its own and sending without pause, in
//                                 turn: GET /api/v1/devices, a route, GET /api/v1/routes, a status
//                                 request (10 s)
//   api_p99_ms_during_scan        the same while a 21st client runs scans back to back
//                                 ({"seconds": 1, "wait": true}); the scans are not counted
//   api_errors_20_clients, api_errors_during_scan   answers other than 200, and no answers
//   api_min_requests_per_client_20_clients, ..._during_scan   the least served client's count
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "api/device_service.h"
#include "api/http_api.h"
#include "bench/metrics.h"
#include "bench/quiet_simulator.h"
#include "bench/timing.h"
#include "devsim/simulator.h"
#include "link/ipv4.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "tests/support/process_reset.h"

namespace {

using lumetra::api::ApiServer;
using lumetra::api::DeviceService;
using lumetra::bench::Clock;
using lumetra::bench::MsSince;

constexpr int kTx = 250;
constexpr int kRx = 750;
constexpr int kClients = 20;
constexpr auto kRun = std::chrono::seconds(10);
constexpr char kJson[] = "application/json";

// The order must match the switch in RunClient, because the same index selects the byKind and
// p99ByKind slots.
constexpr const char* kKinds[] = {"devices", "route", "routes", "status"};

// One client's samples. Only that client's thread writes it while the load runs, and RunLoad reads
// it after joining the thread, so it needs no lock.
struct ClientRecord {
  std::vector<double> ms;
  std::vector<double> byKind[4];
  int errors = 0;
};

// The merged result of one run. The errors include failed or incomplete scans as well as the
// clients' own, while the request counts and times leave scans out.
struct Load {
  double p50 = 0, p99 = 0, max = 0;
  int errors = 0;
  size_t requests = 0, leastServed = 0, mostServed = 0;
  int scans = 0;
  double p99ByKind[4] = {};
};

// Each client from an address of its own, as clients on other machines would be (the server
// bounds connections per address).
std::string ClientAddress(int c) {
  return "127.1.0." + std::to_string(c + 1);
}

// Reorders the caller's vector, which is why it takes a reference and not a copy. The index is p
// times the size, rounded down and capped at the last element: for 200 values and p = 0.99 it is
// 198, the second largest. An empty vector gives 0.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Client `c` of the mix: its own receivers (every kClients-th), each routed to the next
// transmitter in turn, so every route is a real change.
void RunClient(const lumetra::devsim::Simulator& sim, int port, int c,
               const std::atomic<bool>& stop, ClientRecord& record) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(30, 0);
  client.set_interface(ClientAddress(c));
  // Starting both counters at the client's number spreads the clients over different devices from
  // their first route on.
  int step = 0, nextRx = c, nextTx = c;
  while (!stop) {
    const auto start = Clock::now();
    // The step is already advanced when the switch runs, so client 0's first status request, its
    // fourth request, uses step 4 and asks for device 4 * 7 + 0 = 28.
    const int kind = step++ % 4;
    httplib::Result r = [&] {
      switch (kind) {
        case 0:
          return client.Get("/api/v1/devices");
        case 1: {
          // Receivers follow the 250 transmitters in the simulator, hence the kTx offset. Client 3
          // begins with device 253 and transmitter 3, then takes device 273 and transmitter 4.
          const std::string rx = lumetra::FormatMac(sim.Device(kTx + nextRx % kRx).mac);
          const std::string tx = lumetra::FormatMac(sim.Device(nextTx++ % kTx).mac);
          nextRx += kClients;
          return client.Post("/api/v1/routes", nlohmann::json({{"rx", rx}, {"tx", tx}}).dump(),
                             kJson);
        }
        case 2:
          return client.Get("/api/v1/routes");
        default:
          return client.Get(
              "/api/v1/devices/" +
              lumetra::FormatMac(sim.Device(static_cast<size_t>(step * 7 + c) % (kTx + kRx)).mac) +
              "/status");
      }
    }();
    // Recorded before the answer is checked, so failed requests count in the percentiles and in
    // the request totals too.
    record.ms.push_back(MsSince(start));
    record.byKind[kind].push_back(record.ms.back());
    if (!r || r->status != 200) {
      // Every failure is counted, but only the first three of each client are printed, to keep a
      // broken run readable.
      if (record.errors++ < 3) {
        // The temporary strings behind both c_str() calls live until the fprintf call has
        // finished, so the pointers stay valid while it prints.
        std::fprintf(stderr, "client %d: %s\n", c,
                     r ? (std::to_string(r->status) + " " + r->body.substr(0, 200)).c_str()
                       : httplib::to_string(r.error()).c_str());
      }
    }
  }
}

// Runs the clients, and the scanner when asked, for kRun, then merges their samples. Everything
// the threads reference lives in this function, so all of them must be joined before it returns.
Load RunLoad(const lumetra::devsim::Simulator& sim, const ApiServer& server, bool scans) {
  std::atomic<bool> stop{false};
  // Sized once up front and never resized, because each client thread holds a reference to its own
  // element.
  std::vector<ClientRecord> records(kClients);
  std::vector<std::thread> clients;
  Load load;
  std::thread scanner;
  if (scans) {
    // Until it is joined, this thread is the only one that touches load, so its counters need no
    // lock.
    scanner = std::thread([&] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_read_timeout(60, 0);
      client.set_interface(ClientAddress(kClients));
      while (!stop) {
        const auto r = client.Post("/api/v1/scan", "{\"seconds\": 1, \"wait\": true}", kJson);
        if (!r || r->status != 200) {
          std::fprintf(stderr, "scan: %s\n", r ? r->body.c_str() : "no answer");
          ++load.errors;
        } else {
          const auto body = nlohmann::json::parse(r->body);
          // A scan that answers 200 but misses devices counts as an error and still as a scan. The
          // 250 Tx and 750 Rx must all be listed while the clients compete for the link.
          if (body["tx"] != kTx || body["rx"] != kRx) {
            std::fprintf(stderr, "scan listed %s Tx and %s Rx\n", body["tx"].dump().c_str(),
                         body["rx"].dump().c_str());
            ++load.errors;
          }
          ++load.scans;
        }
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the first scan runs
  }
  for (int c = 0; c < kClients; ++c) {
    // The client number is captured by value because the loop changes c while the threads are
    // starting.
    clients.emplace_back([&, c] { RunClient(sim, server.port(), c, stop, records[c]); });
  }
  std::this_thread::sleep_for(kRun);
  // Threads look at the flag only between requests, so each finishes the one it has in flight and
  // the joins can take a little longer than kRun.
  stop = true;
  for (std::thread& t : clients) t.join();
  if (scanner.joinable()) scanner.join();

  std::vector<double> all;
  // Starts at the largest value so that the first client's count replaces it.
  load.leastServed = SIZE_MAX;
  for (const ClientRecord& r : records) {
    all.insert(all.end(), r.ms.begin(), r.ms.end());
    load.errors += r.errors;
    load.leastServed = std::min(load.leastServed, r.ms.size());
    load.mostServed = std::max(load.mostServed, r.ms.size());
  }
  // The percentile comes from all clients' samples of a kind pooled together, since percentiles of
  // single clients cannot be averaged into an overall one.
  for (int k = 0; k < 4; ++k) {
    std::vector<double> kind;
    for (const ClientRecord& r : records) {
      kind.insert(kind.end(), r.byKind[k].begin(), r.byKind[k].end());
    }
    load.p99ByKind[k] = Percentile(kind, 0.99);
  }
  load.requests = all.size();
  load.p50 = Percentile(all, 0.5);
  load.p99 = Percentile(all, 0.99);
  load.max = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  return load;
}

// The name is itself the metric name for the p99, while the suffix completes the other two:
// "20_clients" gives api_errors_20_clients. The readable summary goes to stderr, with its rate
// taken over the nominal 10 s, so 20,000 requests show as 2000/s.
void Report(const char* name, const char* suffix, const Load& load) {
  std::fprintf(stderr,
               "%s: %zu requests (%.0f/s), p50 %.2f ms, p99 %.2f ms, max %.1f ms, %d errors, "
               "per client %zu to %zu, %d scans\n",
               name, load.requests,
               static_cast<double>(load.requests) / std::chrono::duration<double>(kRun).count(),
               load.p50, load.p99, load.max, load.errors, load.leastServed, load.mostServed,
               load.scans);
  for (int k = 0; k < 4; ++k)
    std::fprintf(stderr, "  p99 %s %.2f ms\n", kKinds[k], load.p99ByKind[k]);
  lumetra::bench::Metric(name, load.p99, "ms");
  lumetra::bench::Metric((std::string("api_errors_") + suffix).c_str(), load.errors, "count");
  lumetra::bench::Metric((std::string("api_min_requests_per_client_") + suffix).c_str(),
                         static_cast<double>(load.leastServed), "count");
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  lumetra::bench::RaiseOpenFileLimit();
  lumetra::ResetProcessStateForTests();
  auto sim = lumetra::bench::StartQuietSimulator(lumetra::bench::QuietConfig(kTx, kRx));
  if (!sim) return 1;
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  bool ok = false;
  {
    DeviceService service;
    const auto scanned = service.Scan(2);  // three rounds, so every device is listed
    // The load addresses devices by their simulator index, so an incomplete listing would turn
    // into failed requests. The run is given up here instead.
    if (scanned.body["tx"] != kTx || scanned.body["rx"] != kRx) {
      std::fprintf(stderr, "scan: %s\n", scanned.body.dump().c_str());
    } else {
      // Declared inside the service's scope, so the server is gone before the service is stopped
      // and the process state reset.
      ApiServer server(service, lumetra::api::ServerConfig{});
      std::string error;
      if (!server.Bind("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
      } else {
        server.Start();
        Report("api_p99_ms_20_clients", "20_clients", RunLoad(*sim, server, false));
        // Uses the same server and devices as the first run, so it starts from the routes that run
        // left behind.
        Report("api_p99_ms_during_scan", "during_scan", RunLoad(*sim, server, true));
        // Reached once both runs are reported. Request errors appear in the metrics and do not
        // change the exit code.
        ok = true;
        server.Stop();
      }
    }
    service.Stop();
  }
  lumetra::ResetProcessStateForTests();
  return ok ? 0 : 1;
}
