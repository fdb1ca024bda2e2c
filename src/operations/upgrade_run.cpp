#include "operations/upgrade_run.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "upgrade/upgrade_status.h"

namespace lumetra::operations {
namespace {

// The firmware type of the transmitters' upload request.
constexpr int kTxFirmware = 1;
constexpr int kEncoderFirmware = 2;

}  // namespace

FirmwareKind TxFirmwareKind(int firmwareType) {
  return firmwareType == kEncoderFirmware ? FirmwareKind::kEncoder : FirmwareKind::kTx;
}

DeviceUpgrade UpgradeDevice(const Ipv4& device, FirmwareKind kind, std::span<const uint8_t> image,
                            UpgradeProgress& progress, std::stop_token stop,
                            std::chrono::milliseconds watchLimit,
                            const std::function<void()>& between) {
  if (kind == FirmwareKind::kRx) {
    IptvRxUpgradeFirmware(device, image, progress, stop, watchLimit, between);
  } else {
    IptvTxUpgradeFirmware(device, kind == FirmwareKind::kTx ? kTxFirmware : kEncoderFirmware, image,
                          progress, stop, watchLimit, between);
  }
  DeviceUpgrade out;
  out.status = progress.upgradeStatus;
  out.uploadPosition = progress.uploadPosition;
  out.stopped = stop.stop_requested();
  return out;
}

UpgradeRunResult RunUpgrades(std::span<const Ipv4> devices, std::span<const uint8_t> image,
                             const UpgradeRunOptions& options, std::stop_token stop) {
  UpgradeRunResult run;
  for (size_t i = 0; i < devices.size() && !stop.stop_requested(); ++i) {
    if (options.starting) options.starting(i);
    if (options.confirm && !options.confirm(i)) {
      if (!options.keepGoing) break;
      continue;
    }
    UpgradeProgress progress;
    DeviceUpgrade result;
    std::mutex mutex;
    std::condition_variable_any ended;
    bool done = false;
    {
      // Joined on every way out of this block.
      std::jthread worker([&] {
        result = UpgradeDevice(devices[i], options.kind, image, progress, stop, options.watchLimit,
                               options.between);
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
      });
      std::unique_lock lock(mutex);
      while (!done) {
        if (options.onTick) {
          lock.unlock();
          options.onTick(i, progress);
          lock.lock();
          if (done) break;
        }
        // A stop request is the transfer's to act on: the watch goes on until it ended.
        ended.wait_for(lock, options.tick, [&] { return done; });
      }
    }
    run.devices.push_back(result);
    if (options.finished) options.finished(i, result);
    if (result.stopped) run.stopped = true;
    if (result.status != kUpgradeSucceeded && !options.keepGoing) break;
  }
  if (stop.stop_requested()) run.stopped = true;
  return run;
}

}  // namespace lumetra::operations
