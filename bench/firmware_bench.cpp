// Firmware upload of a 16 MB image to a simulated device, with the per-byte dumps on and
// off, against a raw loopback baseline that makes the same connection per 8 KB chunk.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/metrics.h"
#include "bench/raw_peer.h"
#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "upgrade/firmware_transfer.h"

namespace {

constexpr size_t kImageSize = 16 * 1024 * 1024;
std::unique_ptr<lumetra::devsim::Simulator> gSim;

double SecondsOf(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Upload(bool dumps) {
  lumetra::SetQuietDumps(!dumps);
  std::vector<uint8_t> image(kImageSize);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13);
  lumetra::UpgradeProgress progress;
  const lumetra::Ipv4 device = gSim->Device(0).address;
  const double s = SecondsOf([&] { lumetra::IptvTxUpgradeFirmware(device, 1, image, progress); });
  if (progress.upgradeStatus.load() != 2) {
    std::fprintf(stderr, "upload ended with status %d\n", progress.upgradeStatus.load());
  }
  return static_cast<double>(kImageSize) / s;
}

double RawUpload() {
  lumetra::bench::RawPeer peer(true, {127, 0, 3, 1}, 48);
  const size_t chunks = (kImageSize + 8191) / 8192;
  const double s = SecondsOf([&] {
    for (size_t i = 0; i < chunks; ++i) peer.RoundTrip(8192 + 13 + 7 + 14 + 10);
  });
  return static_cast<double>(kImageSize) / s;
}

}  // namespace

int main() {
  // The dumps go where the log goes; here that is /dev/null, so that the cost measured is
  // the console's own formatting and writing.
  std::FILE* devnull = std::fopen("/dev/null", "w");
  lumetra::SetLogSink(
      [devnull](std::string_view t) { std::fwrite(t.data(), 1, t.size(), devnull); });
  lumetra::devsim::SimulatorConfig config;
  config.txCount = 1;
  config.rxCount = 0;
  config.upgradeBusyMs = 0;
  config.log = [](std::string_view) {};
  config.requestLogLimit = 1;  // the benchmarks read no request log
  std::string error;
  gSim = lumetra::devsim::Simulator::Start(config, &error);
  if (!gSim) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    return 1;
  }
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  const double quiet = Upload(false);
  const double dumps = Upload(true);
  const double raw = RawUpload();
  using lumetra::bench::Metric;
  Metric("firmware_upload_dumps_off", quiet, "bytes/s");
  Metric("firmware_upload_dumps_on", dumps, "bytes/s");
  Metric("firmware_upload_raw", raw, "bytes/s");
  Metric("firmware_upload_ratio_dumps_off", quiet / raw, "ratio");
  Metric("firmware_upload_ratio_dumps_on", dumps / raw, "ratio");
  lumetra::IptvLinkShutdown();
  gSim.reset();
  lumetra::SetLogSink(nullptr);
  std::fclose(devnull);
  return 0;
}
