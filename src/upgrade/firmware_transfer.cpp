#include "upgrade/firmware_transfer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "link/link.h"
#include "link/log.h"
#include "protocol/codec.h"
#include "protocol/command_request.h"
#include "protocol/engine.h"
#include "upgrade/upgrade_status.h"

namespace lumetra {
namespace {

constexpr int kAttemptBudget = 5;
constexpr int kTxStatusBudget = 5;
constexpr int kRxStatusBudget = 10;
constexpr int kStatusPollMs = 200;
constexpr uint8_t kRxFirmwareType = 0;

// Chunk header offsets.
constexpr size_t kTypeOffset = 0;
// Size, position and length take four bytes each, at 1 to 4, 5 to 8 and 9 to 12, so the data
// starts at 13, which is kFirmwareChunkHeader.
constexpr size_t kImageSizeOffset = 1;
constexpr size_t kPositionOffset = 5;
constexpr size_t kLengthOffset = 9;

// Marks the transfer as stopped when a stop was requested; true then.
bool Stopped(const std::stop_token& stop, UpgradeProgress& progress) {
  if (!stop.stop_requested()) return false;
  LogLine("Firmware upgrade stopped on request\n");
  progress.upgradeStatus = kUpgradeStopped;
  return true;
}

// Waits between status queries; a stop request ends the wait at once.
void PauseUnlessStopped(const std::stop_token& stop, int milliseconds) {
  // A default-constructed token can never be stopped, so a plain pause is enough.
  if (!stop.stop_possible()) {
    PauseMs(milliseconds);
    return;
  }
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock lock(mutex);
  cv.wait_for(lock, stop, std::chrono::milliseconds(milliseconds), [] { return false; });
}

int GetUpgradeStatus(const Ipv4& device, int& state) {
  const std::array<uint8_t, 1> request{0};
  std::vector<uint8_t> reply;
  if (UnicastExchange(device, kCmdUpgradeStatus, request, &reply) != 0) return -1;
  // An empty reply still counts as answered and leaves state as the caller set it; FollowUpgrade
  // presets 0 for this.
  if (!reply.empty()) state = reply[0];
  return 0;
}

// Sends every chunk; false when the transfer ended here (unanswered or refused chunk).
// `result` receives the result of the last chunk request.
bool SendChunks(const Ipv4& device, uint8_t firmwareType, std::span<const uint8_t> image,
                UpgradeProgress& progress, const std::stop_token& stop,
                const std::function<void()>& between, int& result) {
  // The chunk is built in place in the request's value: one working buffer per transfer.
  CommandSet request;
  request.commandId = kCmdFirmwareChunk;
  try {
    request.value.resize(kFirmwareBufferSize);
  } catch (const std::bad_alloc&) {
    LogLine("Firmware upload buffer of %d bytes could not be allocated\n",
            static_cast<int>(kFirmwareBufferSize));
    progress.upgradeStatus = kUploadFailed;
    return false;
  }
  uint8_t* buffer = request.value.data();
  buffer[kTypeOffset] = firmwareType;
  WriteU32(buffer + kImageSizeOffset, static_cast<uint32_t>(image.size()));

  int budget = kAttemptBudget;
  size_t position = 0;
  while (image.size() - position > 0) {
    if (between) between();
    if (Stopped(stop, progress)) {
      result = -1;
      return false;
    }
    const size_t length = std::min(image.size() - position, kFirmwareChunkSize);
    WriteU32(buffer + kPositionOffset, static_cast<uint32_t>(position));
    WriteU32(buffer + kLengthOffset, static_cast<uint32_t>(length));
    progress.upgradeStatus = kUpgradeUploading;
    progress.uploadPosition = static_cast<int32_t>(position);
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(position), length,
                buffer + kFirmwareChunkHeader);
    request.valueLength = static_cast<int32_t>(kFirmwareChunkHeader + length);
    position += length;

    for (bool retry = false;; retry = true) {
      if (retry && Stopped(stop, progress)) {
        result = -1;
        return false;
      }
      CommandSet reply;
      result = SendCommand(device, request, reply, kCmdFirmwareChunk + 1);
      if (result != 0) {
        if (--budget < 1) {
          progress.upgradeStatus = kUploadFailed;
          return false;
        }
        continue;
      }
      budget = kAttemptBudget;
      if (reply.hasValue && reply.valueLength > 0 && reply.value[0] != 0) {
        progress.upgradeStatus = reply.value[0];
        return false;
      }
      break;
    }
  }
  return true;
}

// Queries the upgrade state every 200 ms until the device reports success or failure, stops
// answering within the attempt budget, or the watch limit has passed.
void FollowUpgrade(const Ipv4& device, UpgradeProgress& progress, int statusBudget,
                   const std::stop_token& stop, std::chrono::milliseconds watchLimit,
                   const std::function<void()>& between) {
  const auto deadline = std::chrono::steady_clock::now() + watchLimit;
  int budget = kAttemptBudget;
  for (;;) {
    int state = 0;
    for (;;) {
      if (between) between();
      if (Stopped(stop, progress)) return;
      if (GetUpgradeStatus(device, state) == 0) break;
      if (--budget < 1) {
        progress.upgradeStatus = kNoResponse;
        return;
      }
    }
    progress.upgradeStatus = state;
    budget = statusBudget;
    if (state == kUpgradeSucceeded || state == kUpgradeFailed) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      LogLine("Firmware upgrade: state %d after %lld ms of status queries, no longer followed\n",
              state, static_cast<long long>(watchLimit.count()));
      progress.upgradeStatus = kUpgradeNotFinished;
      return;
    }
    PauseUnlessStopped(stop, kStatusPollMs);
  }
}

int UpgradeFirmware(const Ipv4& device, uint8_t firmwareType, std::span<const uint8_t> image,
                    UpgradeProgress& progress, int statusBudget, const std::stop_token& stop,
                    std::chrono::milliseconds watchLimit, const std::function<void()>& between) {
  int result = -1;
  if (!SendChunks(device, firmwareType, image, progress, stop, between, result)) return result;
  FollowUpgrade(device, progress, statusBudget, stop, watchLimit, between);
  return progress.upgradeStatus == kUpgradeStopped ? -1 : result;
}

}  // namespace

int IptvTxUpgradeFirmware(const Ipv4& device, int firmwareType, std::span<const uint8_t> image,
                          UpgradeProgress& progress, std::stop_token stop,
                          std::chrono::milliseconds watchLimit,
                          const std::function<void()>& between) {
  return UpgradeFirmware(device, static_cast<uint8_t>(firmwareType), image, progress,
                         kTxStatusBudget, stop, watchLimit, between);
}

int IptvRxUpgradeFirmware(const Ipv4& device, std::span<const uint8_t> image,
                          UpgradeProgress& progress, std::stop_token stop,
                          std::chrono::milliseconds watchLimit,
                          const std::function<void()>& between) {
  return UpgradeFirmware(device, kRxFirmwareType, image, progress, kRxStatusBudget, stop,
                         watchLimit, between);
}

int IptvTxUpgradeFirmware(const Ipv4& device, int firmwareType, std::span<const uint8_t> image,
                          UpgradeProgress& progress) {
  return IptvTxUpgradeFirmware(device, firmwareType, image, progress, std::stop_token{});
}

int IptvRxUpgradeFirmware(const Ipv4& device, std::span<const uint8_t> image,
                          UpgradeProgress& progress) {
  return IptvRxUpgradeFirmware(device, image, progress, std::stop_token{});
}

int IptvTxGetUpgradeStatus(const Ipv4& device, int& state) {
  return GetUpgradeStatus(device, state);
}

int IptvRxGetUpgradeStatus(const Ipv4& device, int& state) {
  return GetUpgradeStatus(device, state);
}

}  // namespace lumetra
