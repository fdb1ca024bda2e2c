#include "upgrade/upgrade_texts.h"

#include <cstdio>

#include "upgrade/upgrade_status.h"

namespace lumetra {

std::string ProgressLabel::Next(int32_t status, int32_t uploadPosition) {
  if (status == kUpgradeUploading) {
    char text[64];
    std::snprintf(text, sizeof text, kUploadingLabel, uploadPosition);
    return text;
  }
  if (status == kUpgradeInProgress) {
    std::string text = std::string(kUpgradingLabel) + std::string(static_cast<size_t>(dots_), '.');
    dots_ = dots_ >= maxDots_ ? 0 : dots_ + 1;
    return text;
  }
  return "";
}

std::string UpgradeResultText(int32_t status) {
  if (const UpgradeStatusMessage* m = FindUpgradeStatusMessage(status)) return m->text;
  if (status == kUpgradeStopped) return "Firmware Upgrade Is Stopped!";
  if (status == kUpgradeNotFinished) return "Firmware Upgrade Did Not Finish In Time!";
  return "Unknown Upgrade Result (code " + std::to_string(status) + ")";
}

std::string UpgradeFailure(int32_t status, int32_t uploadPosition, const Ipv4& device,
                           const char* statusRequest) {
  const std::string ip = FormatIpv4(device);
  const std::string chunk =
      "firmware chunk (command 37) at position " + std::to_string(uploadPosition);
  switch (status) {
    case kUpgradeSucceeded:
      return "";
    case kUpgradeFailed:
      return ip + " reported that the upgrade failed";
    case kUploadFailed:
      return "no answer to " + chunk + " from " + ip;
    case kNoResponse:
      return "no answer to " + std::string(statusRequest) + " from " + ip;
    case kUpgradeNotFinished:
      return ip +
             " still reported no end of the upgrade when the console stopped following "
             "it with " +
             std::string(statusRequest);
    case kUpgradeStopped:
      return "the upgrade of " + ip + " was stopped before it ended (last " + chunk +
             "); what the device holds now is unknown";
    default:
      return chunk + " refused by " + ip + " with code " + std::to_string(status) + ": " +
             UpgradeResultText(status);
  }
}

}  // namespace lumetra
