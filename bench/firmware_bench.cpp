// Firmware upload to a simulated device, with the per-byte dumps on and off, against a raw
// loopback baseline that makes the same connection per 8 KB chunk. Uploads of 2 MB and their
// raw twins run as interleaved pairs (engine, raw, engine, raw, ...):
//   firmware_upload_dumps_off, _dumps_on, _raw   bytes/s, medians over the pairs
//   firmware_upload_ratio_dumps_off, _dumps_on   engine throughput / raw throughput: the
//                                                median of the per-pair ratios, with its IQR
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "bench/raw_peer.h"
#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "upgrade/firmware_transfer.h"

namespace {

constexpr size_t kImageSize = 2 * 1024 * 1024;
constexpr int kPairs = 30;

}  // namespace

int main() {
  using lumetra::bench::Metric;
  // The dumps go where the log goes; here that is /dev/null, so that the cost measured is
  // the console's own formatting and writing.
  std::FILE* devnull = std::fopen("/dev/null", "w");
  lumetra::SetLogSink(
      [devnull](std::string_view t) { std::fwrite(t.data(), 1, t.size(), devnull); });
  lumetra::devsim::SimulatorConfig config = lumetra::bench::QuietConfig(1, 0);
  config.upgradeBusyMs = 0;
  auto sim = lumetra::bench::StartQuietSimulator(config);
  if (!sim) return 1;
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});

  std::vector<uint8_t> image(kImageSize);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13);
  const lumetra::Ipv4 device = sim->Device(0).address;
  const auto upload = [&] {
    lumetra::UpgradeProgress progress;
    lumetra::IptvTxUpgradeFirmware(device, 1, image, progress);
    if (progress.upgradeStatus.load() != 2) {
      std::fprintf(stderr, "upload ended with status %d\n", progress.upgradeStatus.load());
      return false;
    }
    return true;
  };
  lumetra::bench::RawPeer peer(true, {127, 0, 3, 1}, 48);
  const auto raw = [&] {
    const size_t chunks = (kImageSize + 8191) / 8192;
    for (size_t i = 0; i < chunks; ++i) {
      if (!peer.RoundTrip(8192 + 13 + 7 + 14 + 10)) return false;
    }
    return true;
  };

  bool ok = true;
  const auto bytesPerSecond = [](const std::vector<double>& seconds) {
    return static_cast<double>(kImageSize) / lumetra::bench::MedianAndIqr(seconds).median;
  };
  for (const bool dumps : {false, true}) {
    lumetra::SetQuietDumps(!dumps);
    lumetra::bench::PairTimes times;
    if (!lumetra::bench::RunPairs(kPairs, upload, raw, &times)) {
      ok = false;
      break;
    }
    Metric(dumps ? "firmware_upload_dumps_on" : "firmware_upload_dumps_off",
           bytesPerSecond(times.a), "bytes/s");
    if (!dumps) Metric("firmware_upload_raw", bytesPerSecond(times.b), "bytes/s");
    lumetra::bench::RatioMetric(
        dumps ? "firmware_upload_ratio_dumps_on" : "firmware_upload_ratio_dumps_off",
        times.RatiosBOverA());
  }
  lumetra::IptvLinkShutdown();
  sim.reset();
  lumetra::SetLogSink(nullptr);
  std::fclose(devnull);
  return ok ? 0 : 1;
}
