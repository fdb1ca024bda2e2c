// How soon a second client learns of a route over GET /api/v1/events, against simulated devices
// over loopback:
//   api_event_latency_ms       the 99th percentile of the time from the route's answer at the
//                              client that asked for it to the "route" event at another client
//                              that reads the stream (0 when the event came first)
//   api_event_latency_ms_p50   the median of the same
//   api_event_from_request_ms  the 99th percentile from sending the route to its event (the
//                              event is pushed before the route's answer is written, so the
//                              first figure is mostly 0)
// Each of 400 routes is a real change (a receiver moved to the other transmitter's channel).
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/device_events.h"
#include "api/device_service.h"
#include "api/event_log.h"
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

using lumetra::bench::Clock;

constexpr int kTx = 2;
constexpr int kRx = 8;
constexpr int kRoutes = 400;
constexpr char kJson[] = "application/json";

// The stream's "route" events as they arrive: when each receiver's latest one came.
class RouteEvents {
 public:
  void Take(const std::string& chunk) {
    pending_ += chunk;
    for (size_t end; (end = pending_.find("\n\n")) != std::string::npos;) {
      const std::string block = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      if (block.find("event: route\n") == std::string::npos) continue;
      const size_t data = block.find("data: ");
      if (data == std::string::npos) continue;
      const auto body = nlohmann::json::parse(block.substr(data + 6), nullptr, false);
      if (!body.is_object()) continue;
      std::lock_guard lock(mutex_);
      seen_[body.value("rx", "")] = {Clock::now(), body.value("channel", -1)};
      changed_.notify_all();
    }
  }
  // When the event that put `rx` on `channel` came; nullopt when none did within 2 s.
  std::optional<Clock::time_point> Await(const std::string& rx, int channel) {
    std::unique_lock lock(mutex_);
    const bool came = changed_.wait_for(lock, std::chrono::seconds(2), [&] {
      const auto it = seen_.find(rx);
      return it != seen_.end() && it->second.channel == channel;
    });
    if (!came) return std::nullopt;
    return seen_[rx].at;
  }

 private:
  struct Seen {
    Clock::time_point at;
    int channel = -1;
  };
  std::string pending_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Seen> seen_;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

bool Run(const lumetra::devsim::Simulator& sim, const lumetra::api::ApiServer& server) {
  RouteEvents events;
  std::atomic<bool> stop{false};
  std::atomic<bool> connected{false};
  httplib::Client reader("127.0.0.1", server.port());
  reader.set_read_timeout(60, 0);
  std::thread readerThread([&] {
    reader.Get("/api/v1/events", [&](const char* data, size_t length) {
      connected = true;
      events.Take(std::string(data, length));
      return !stop;
    });
  });
  while (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::vector<double> ms, fromRequest;
  int errors = 0;
  for (int i = 0; i < kRoutes; ++i) {
    const size_t rx = kTx + static_cast<size_t>(i % kRx);
    const auto rxState = sim.Device(rx);
    const size_t tx = sim.Device(0).groupId == rxState.groupId ? 1 : 0;
    const int channel = sim.Device(tx).groupId;
    const std::string rxMac = lumetra::FormatMac(rxState.mac);
    const auto sent = Clock::now();
    const auto r = client.Post(
        "/api/v1/routes",
        nlohmann::json({{"rx", rxMac}, {"tx", lumetra::FormatMac(sim.Device(tx).mac)}}).dump(),
        kJson);
    const auto answered = Clock::now();
    if (!r || r->status != 200) {
      if (errors++ < 3) std::fprintf(stderr, "route: %s\n", r ? r->body.c_str() : "no answer");
      continue;
    }
    const auto told = events.Await(rxMac, channel);
    if (!told) {
      if (errors++ < 3) std::fprintf(stderr, "no route event for %s\n", rxMac.c_str());
      continue;
    }
    ms.push_back(
        std::max(0.0, std::chrono::duration<double, std::milli>(*told - answered).count()));
    fromRequest.push_back(std::chrono::duration<double, std::milli>(*told - sent).count());
  }
  stop = true;
  reader.stop();
  readerThread.join();
  const double p50 = Percentile(ms, 0.5), p99 = Percentile(ms, 0.99);
  std::fprintf(stderr, "%zu routes told, p50 %.3f ms, p99 %.3f ms, max %.3f ms, %d errors\n",
               ms.size(), p50, p99, ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()),
               errors);
  lumetra::bench::Metric("api_event_latency_ms", p99, "ms");
  lumetra::bench::Metric("api_event_latency_ms_p50", p50, "ms");
  lumetra::bench::Metric("api_event_from_request_ms", Percentile(fromRequest, 0.99), "ms");
  lumetra::bench::Metric("api_event_errors", errors, "count");
  return errors == 0;
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  lumetra::ResetProcessStateForTests();
  auto sim = lumetra::bench::StartQuietSimulator(lumetra::bench::QuietConfig(kTx, kRx));
  if (!sim) return 1;
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  bool ok = false;
  {
    auto log = std::make_shared<lumetra::api::EventLog>();
    lumetra::api::DeviceService service(
        {.events = std::make_shared<lumetra::api::DeviceEvents>(log)});
    const auto scanned = service.Scan(1);
    if (scanned.body["tx"] != kTx || scanned.body["rx"] != kRx) {
      std::fprintf(stderr, "scan: %s\n", scanned.body.dump().c_str());
    } else {
      lumetra::api::ServerConfig config;
      config.events = log;
      lumetra::api::ApiServer server(service, config);
      std::string error;
      if (!server.Bind("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
      } else {
        server.Start();
        ok = Run(*sim, server);
        server.Stop();
      }
    }
    service.Stop();
  }
  lumetra::ResetProcessStateForTests();
  return ok ? 0 : 1;
}
