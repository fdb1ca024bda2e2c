// lumetrad's HTTP server under clients that try to starve it or fill its memory, over loopback
// against simulated devices:
//   api_slow_clients_max_get_ms  the longest GET /api/v1/devices (each on a new connection,
//                                every 50 ms for 12 s) while 32 clients send request heads a
//                                byte a second from addresses of their own, each connecting
//                                again when the server cuts it off
//   api_rss_growth_kb_oversize   the growth of this process's resident memory over 100 chunked
//                                POSTs that each announce a 10 MB chunk and send until the
//                                server closes, eight at a time (after eight such POSTs and a
//                                few normal requests, so the server's workers exist already)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/device_service.h"
#include "api/http_api.h"
#include "bench/metrics.h"
#include "bench/proc_status.h"
#include "bench/quiet_simulator.h"
#include "bench/timing.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "tests/api/raw_http.h"
#include "tests/support/process_reset.h"

namespace {

using lumetra::api::ApiServer;
using lumetra::api::testing::RawConnection;
using lumetra::bench::Clock;
using lumetra::bench::MsSince;
using std::chrono::milliseconds;

constexpr int kDribblers = 32;
constexpr auto kDribbleRun = std::chrono::seconds(12);
constexpr auto kGetEvery = milliseconds(50);
constexpr int kOversizePosts = 100;
constexpr int kOversizeAtOnce = 8;
constexpr size_t kAnnounced = 10 * 1000 * 1000;

std::string Host(const ApiServer& server) {
  return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
}

// GETs on new connections while the dribblers run; the longest in ms, -1 when one failed.
double SlowClients(const ApiServer& server) {
  const std::string head = "GET /api/v1/devices HTTP/1.1\r\n" + Host(server) +
                           "X-Pad: " + std::string(64, 'x') + "\r\n\r\n";
  std::atomic<bool> done{false};
  std::vector<std::thread> dribblers;
  for (int i = 0; i < kDribblers; ++i) {
    dribblers.emplace_back([&, i] {
      const std::string from = "127.0.5." + std::to_string(10 + i);
      while (!done) {
        RawConnection c(server.port(), from.c_str());
        for (size_t at = 0; !done && c.connected() && at < head.size() - 2; ++at) {
          if (!c.Send(head.substr(at, 1))) break;
          // A second between bytes, in slices so the end of the run is noticed.
          for (int slice = 0; slice < 10 && !done; ++slice) {
            std::this_thread::sleep_for(milliseconds(100));
          }
        }
      }
    });
  }
  std::this_thread::sleep_for(milliseconds(500));  // every dribbler is connected
  double longest = 0;
  int gets = 0;
  const auto end = Clock::now() + kDribbleRun;
  while (Clock::now() < end) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(30, 0);
    const auto start = Clock::now();
    const auto res = client.Get("/api/v1/devices");
    const double ms = MsSince(start);
    if (!res || res->status != 200) {
      std::fprintf(stderr, "GET %d failed after %.0f ms\n", gets, ms);
      longest = -1;
      break;
    }
    longest = std::max(longest, ms);
    ++gets;
    std::this_thread::sleep_for(kGetEvery);
  }
  done = true;
  for (std::thread& t : dribblers) t.join();
  std::fprintf(stderr, "%d GETs beside %d dribblers, the longest %.1f ms\n", gets, kDribblers,
               longest);
  return longest;
}

// One POST announcing a 10 MB chunk, sent until the server stops taking it.
void OversizePost(const ApiServer& server) {
  RawConnection c(server.port());
  char size[32];
  std::snprintf(size, sizeof size, "%zx", kAnnounced);
  c.Send("POST /api/v1/routes HTTP/1.1\r\n" + Host(server) +
         "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n");
  const std::string block(64 * 1024, '{');
  for (size_t sent = 0; sent < kAnnounced && c.Send(block);) sent += block.size();
  c.ClosedByServer();
}

// `count` oversize POSTs, kOversizeAtOnce at a time.
void OversizePosts(const ApiServer& server, int count) {
  for (int done = 0; done < count; done += kOversizeAtOnce) {
    std::vector<std::thread> posts;
    for (int i = 0; i < std::min(kOversizeAtOnce, count - done); ++i) {
      posts.emplace_back([&] { OversizePost(server); });
    }
    for (std::thread& t : posts) t.join();
  }
}

long RssGrowthKb(const ApiServer& server) {
  OversizePosts(server, kOversizeAtOnce);
  for (int i = 0; i < 10; ++i) httplib::Client("127.0.0.1", server.port()).Get("/api/v1/devices");
  const long before = lumetra::bench::StatusField("VmRSS:");
  OversizePosts(server, kOversizePosts);
  const long after = lumetra::bench::StatusField("VmRSS:");
  std::fprintf(stderr, "resident memory %ld kB before, %ld kB after %d oversize posts\n", before,
               after, kOversizePosts);
  return after - before;
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  lumetra::ResetProcessStateForTests();
  auto sim = lumetra::bench::StartQuietSimulator(lumetra::bench::QuietConfig(2, 3));
  if (!sim) return 1;
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  lumetra::api::DeviceService service;
  service.Scan(0);
  auto server = std::make_unique<ApiServer>(service, lumetra::api::ServerConfig{});
  std::string error;
  if (!server->Bind("127.0.0.1", 0, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  server->Start();

  const double longest = SlowClients(*server);
  if (longest < 0) return 1;
  lumetra::bench::Metric("api_slow_clients_max_get_ms", longest, "ms");
  lumetra::bench::Metric("api_rss_growth_kb_oversize", static_cast<double>(RssGrowthKb(*server)),
                         "kB");
  server.reset();
  lumetra::ResetProcessStateForTests();
  return 0;
}
