// Request round trips through the engine to a simulated device, against a raw loopback
// baseline that makes the same connections without codec and cipher. Each ratio is the
// median of many short interleaved pairs (one request through the engine, one raw), with the
// interquartile range of the per-pair ratios beside it. A pair is a single request each way:
// the machine's occasional stalls of a millisecond or more then spoil a few pairs rather than
// most batches.
//   unicast_roundtrip_ratio, broadcast_roundtrip_ratio (goal: at most 1.2 each)
#include <cstdio>
#include <memory>

#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "bench/raw_peer.h"
#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "protocol/broadcast_commands.h"
#include "protocol/unicast_common.h"
#include "startup/link_startup.h"

namespace {

using lumetra::bench::Metric;

constexpr int kPairs = 5000;

bool Measure(const char* name, const std::function<bool()>& engine,
             const std::function<bool()>& raw) {
  lumetra::bench::PairTimes times;
  // A few pairs first, so connections, caches and the simulator's threads are warm.
  if (!lumetra::bench::RunPairs(10, engine, raw, &times) ||
      !lumetra::bench::RunPairs(kPairs, engine, raw, &times)) {
    std::fprintf(stderr, "%s: a request got no reply\n", name);
    return false;
  }
  const std::string n(name);
  Metric(n.c_str(), lumetra::bench::MedianAndIqr(times.a).median * 1e6, "us");
  Metric((n + "_raw").c_str(), lumetra::bench::MedianAndIqr(times.b).median * 1e6, "us");
  lumetra::bench::RatioMetric(n + "_ratio", times.RatiosAOverB());
  return true;
}

}  // namespace

int main() {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  auto sim = lumetra::bench::StartQuietSimulator(lumetra::bench::QuietConfig(1, 0));
  if (!sim) return 1;
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  const lumetra::Ipv4 device = sim->Device(0).address;
  const lumetra::MacAddress mac = sim->Device(0).mac;

  bool ok;
  {
    lumetra::bench::RawPeer peer(true, {127, 0, 3, 1}, 64);
    lumetra::DeviceName name{};
    ok = Measure(
        "unicast_roundtrip", [&] { return lumetra::IptvTxGetName(device, name) == 0; },
        [&] { return peer.RoundTrip(32); });
  }
  if (ok) {
    lumetra::bench::RawPeer peer(false, {127, 0, 3, 1}, 32);
    uint16_t id = 0;
    ok = Measure(
        "broadcast_roundtrip",
        [&] {
          return lumetra::IptvRxGetDeviceId({255, 255, 255, 255}, id, mac) == 0;
        },
        [&] { return peer.RoundTrip(32); });
  }
  lumetra::IptvLinkShutdown();
  sim.reset();
  return ok ? 0 : 1;
}
