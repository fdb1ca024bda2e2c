// Firmware upgrade runs: the transfer of one image and the watch of the device's upgrade to its
// end (bounded by the watch limit), for one device or several one after another, stoppable at
// the next chunk or status query. lumetractl's upgrade and the console's Upgrade dialogs use it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "link/ipv4.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra::operations {

// Which firmware an image is: a transmitter's, a transmitter's encoder's, a receiver's.
enum class FirmwareKind { kTx, kEncoder, kRx };

// The kind of a transmitter's upload request firmware type (1 Tx firmware, 2 encoder firmware).
FirmwareKind TxFirmwareKind(int firmwareType);

// Whether a device of this family takes images of `kind`: a transmitter its own and its
// encoder's firmware, a receiver only receiver firmware.
constexpr bool FirmwareKindFits(FirmwareKind kind, bool transmitter) {
  return transmitter ? kind != FirmwareKind::kRx : kind == FirmwareKind::kRx;
}

// The status query a failure message names for a kind.
constexpr const char* StatusRequestOf(FirmwareKind kind) {
  return kind == FirmwareKind::kRx ? "IptvRxGetUpgradeStatus" : "IptvTxGetUpgradeStatus";
}

struct DeviceUpgrade {
  int32_t status = 0;          // the final code of upgrade_status.h
  int32_t uploadPosition = 0;  // the chunk being sent when it ended
  bool stopped = false;        // a stop request ended it
};

// One device, on the calling thread: the chunks, then the status queries until a final code or
// `watchLimit`. `progress` is written as it goes (another thread may watch it); `stop` is looked
// at before every chunk and every status query, and `between` (when set) called there.
DeviceUpgrade UpgradeDevice(const Ipv4& device, FirmwareKind kind, std::span<const uint8_t> image,
                            UpgradeProgress& progress, std::stop_token stop,
                            std::chrono::milliseconds watchLimit = kUpgradeWatchLimit,
                            const std::function<void()>& between = {});

struct UpgradeRunOptions {
  FirmwareKind kind = FirmwareKind::kTx;
  // Without it the first device that does not succeed ends the run.
  bool keepGoing = false;
  std::chrono::milliseconds watchLimit = kUpgradeWatchLimit;
  // How often the calling thread looks at the transfer while it runs.
  std::chrono::milliseconds tick{50};
  // Called on the calling thread before each device (its index).
  std::function<void(size_t device)> starting;
  // Called on the calling thread after `starting`, before anything is sent to the device: false
  // skips it (it is not attempted, and counts as a device that did not succeed).
  std::function<bool(size_t device)> confirm;
  // Called on the calling thread every tick while a device's transfer runs.
  std::function<void(size_t device, const UpgradeProgress& progress)> onTick;
  // Called on the calling thread when a device's upgrade ended.
  std::function<void(size_t device, const DeviceUpgrade& result)> finished;
  // Called on the transfer's thread before every chunk and status query (see UpgradeDevice).
  std::function<void()> between;
};

struct UpgradeRunResult {
  std::vector<DeviceUpgrade> devices;  // the devices attempted, in order; the rest were not
  bool stopped = false;                // a stop request ended the run
};

// The devices one after another, each transfer on a worker thread of the run while the calling
// thread calls `onTick`. A stop request stops the device in progress at its next chunk or status
// query, and no device after it is attempted.
UpgradeRunResult RunUpgrades(std::span<const Ipv4> devices, std::span<const uint8_t> image,
                             const UpgradeRunOptions& options, std::stop_token stop);

}  // namespace lumetra::operations
