// Firmware upload in chunks (command 37) and the following of the device's upgrade
// (command 39), with progress in a record that another thread watches.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>

#include "link/ipv4.h"

namespace lumetra {

inline constexpr int32_t kCmdFirmwareChunk = 37;
inline constexpr int32_t kCmdUpgradeStatus = 39;
inline constexpr size_t kFirmwareChunkSize = 8192;
inline constexpr size_t kFirmwareChunkHeader = 13;
inline constexpr size_t kFirmwareBufferSize = 9000;
// How long the console follows a device that keeps reporting its upgrade in progress (or not
// started) after the last chunk: a device that never reports an end does not keep its
// operator waiting for ever. The upgrade then ends with kUpgradeNotFinished.
inline constexpr std::chrono::milliseconds kUpgradeWatchLimit = std::chrono::minutes(10);

// Written by the transfer, read lock-free by a progress monitor (whole 32-bit words).
struct UpgradeProgress {
  std::atomic<int32_t> uploadPosition{0};  // offset of the chunk being sent
  std::atomic<int32_t> upgradeStatus{0};   // a code of upgrade_status.h
};

// Sends the image and follows the upgrade until a final status code. Returns the result of
// the last chunk request: 0, or -1 when a chunk went unanswered (also -1 for an empty image,
// as no chunk request was made). The outcome is in progress.upgradeStatus.
// firmwareType: 1 = Tx firmware, 2 = encoder firmware.
int IptvTxUpgradeFirmware(const Ipv4& device, int firmwareType, std::span<const uint8_t> image,
                          UpgradeProgress& progress);
int IptvRxUpgradeFirmware(const Ipv4& device, std::span<const uint8_t> image,
                          UpgradeProgress& progress);

// The same, ending early when `stop` is requested: it is checked before every chunk request
// and every status query, and ends the pause between status queries. A stopped transfer sets
// upgradeStatus to kUpgradeStopped and returns -1. Without a stop request the transfer runs
// exactly as above. `watchLimit`: how long the status queries go on without a final state.
// `between`, when set, is called on the calling thread before every chunk and every status
// query: a caller that owns the link runs its other device requests there, one at a time with
// the transfer's.
int IptvTxUpgradeFirmware(const Ipv4& device, int firmwareType, std::span<const uint8_t> image,
                          UpgradeProgress& progress, std::stop_token stop,
                          std::chrono::milliseconds watchLimit = kUpgradeWatchLimit,
                          const std::function<void()>& between = {});
int IptvRxUpgradeFirmware(const Ipv4& device, std::span<const uint8_t> image,
                          UpgradeProgress& progress, std::stop_token stop,
                          std::chrono::milliseconds watchLimit = kUpgradeWatchLimit,
                          const std::function<void()>& between = {});

// One status query: 0 when reply 40 arrived (state = its first byte, untouched when the reply
// has no value), -1 otherwise.
int IptvTxGetUpgradeStatus(const Ipv4& device, int& state);
int IptvRxGetUpgradeStatus(const Ipv4& device, int& state);

}  // namespace lumetra
