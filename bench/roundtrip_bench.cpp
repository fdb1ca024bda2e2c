// Request round trips through the engine to a simulated device, against a raw loopback
// baseline that makes the same connections without codec and cipher.
#include <memory>

#include "bench/metrics.h"
#include "bench/raw_peer.h"
#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "protocol/broadcast_commands.h"
#include "protocol/unicast_common.h"
#include "startup/link_startup.h"

namespace {

std::unique_ptr<lumetra::devsim::Simulator> gSim;

void EngineUnicast(benchmark::State& state) {
  const lumetra::Ipv4 device = gSim->Device(0).address;
  lumetra::DeviceName name{};
  for (auto _ : state) {
    if (lumetra::IptvTxGetName(device, name) != 0) state.SkipWithError("no reply");
  }
}

void RawUnicast(benchmark::State& state) {
  lumetra::bench::RawPeer peer(true, {127, 0, 3, 1}, 64);
  for (auto _ : state) {
    if (!peer.RoundTrip(32)) state.SkipWithError("no reply");
  }
}

void EngineBroadcast(benchmark::State& state) {
  const lumetra::MacAddress mac = gSim->Device(0).mac;
  uint16_t id = 0;
  for (auto _ : state) {
    if (lumetra::IptvRxGetDeviceId({255, 255, 255, 255}, id, mac) != 0) {
      state.SkipWithError("no reply");
    }
  }
}

void RawBroadcast(benchmark::State& state) {
  lumetra::bench::RawPeer peer(false, {127, 0, 3, 1}, 32);
  for (auto _ : state) {
    if (!peer.RoundTrip(32)) state.SkipWithError("no reply");
  }
}

BENCHMARK(EngineUnicast)->UseRealTime()->MinTime(2.0);
BENCHMARK(RawUnicast)->UseRealTime()->MinTime(2.0);
BENCHMARK(EngineBroadcast)->UseRealTime()->MinTime(2.0);
BENCHMARK(RawBroadcast)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  lumetra::devsim::SimulatorConfig config;
  config.txCount = 1;
  config.rxCount = 0;
  config.log = [](std::string_view) {};
  config.requestLogLimit = 1;  // the benchmarks read no request log
  std::string error;
  gSim = lumetra::devsim::Simulator::Start(config, &error);
  if (!gSim) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  benchmark::Initialize(&argc, argv);
  lumetra::bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  auto& t = collector.nsPerIteration;
  using lumetra::bench::Metric;
  Metric("unicast_roundtrip", t["EngineUnicast/min_time:2.000/real_time"] / 1e3, "us");
  Metric("unicast_roundtrip_raw", t["RawUnicast/min_time:2.000/real_time"] / 1e3, "us");
  Metric("unicast_roundtrip_ratio",
         t["EngineUnicast/min_time:2.000/real_time"] / t["RawUnicast/min_time:2.000/real_time"],
         "ratio");
  Metric("broadcast_roundtrip", t["EngineBroadcast/min_time:2.000/real_time"] / 1e3, "us");
  Metric("broadcast_roundtrip_raw", t["RawBroadcast/min_time:2.000/real_time"] / 1e3, "us");
  Metric("broadcast_roundtrip_ratio",
         t["EngineBroadcast/min_time:2.000/real_time"] / t["RawBroadcast/min_time:2.000/real_time"],
         "ratio");
  lumetra::IptvLinkShutdown();
  gSim.reset();
  return 0;
}
