// Codes of UpgradeProgress::upgradeStatus and the texts the upgrade dialogs show for them.
#pragma once

#include <cstdint>

namespace lumetra {

inline constexpr int32_t kUpgradeUploading = 0;
inline constexpr int32_t kUpgradeInProgress = 1;
inline constexpr int32_t kUpgradeSucceeded = 2;
inline constexpr int32_t kUpgradeFailed = 3;
inline constexpr int32_t kUploadFailed = 238;  // a chunk got no valid reply
inline constexpr int32_t kNoResponse = 239;    // the status query got no valid reply
inline constexpr int32_t kInvalidFirmwareType = 240;
inline constexpr int32_t kInvalidFirmwareSize = 241;
inline constexpr int32_t kWrongUploadPosition = 242;
inline constexpr int32_t kInvalidWriteSize = 243;
inline constexpr int32_t kTargetMemoryFailed = 255;
// Set by the console, never by a device: the transfer was asked to stop before it ended.
inline constexpr int32_t kUpgradeStopped = -1;
// Set by the console: the device still reported no end when the status watch's limit passed.
inline constexpr int32_t kUpgradeNotFinished = -2;

inline constexpr const char kUpgradeResultTitle[] = "Upgrade Result";
inline constexpr const char kUploadingLabel[] = "Uploading - (%d Byte)";  // with uploadPosition
inline constexpr const char kUpgradingLabel[] = "Upgrading";              // then a row of dots

enum class UpgradeStatusIcon { kInformation, kError };

// One final code with the message shown in the "Upgrade Result" box.
struct UpgradeStatusMessage {
  int32_t code;
  const char* text;
  UpgradeStatusIcon icon;
};

inline constexpr UpgradeStatusMessage kUpgradeStatusMessages[] = {
    {kUpgradeSucceeded, "Firmware Upgrade Is Success!", UpgradeStatusIcon::kInformation},
    {kUpgradeFailed, "Firmware Upgrade Is Failed!", UpgradeStatusIcon::kError},
    {kUploadFailed, "Firmware Upload Is Failed!", UpgradeStatusIcon::kError},
    {kNoResponse, "No Response From Target System!", UpgradeStatusIcon::kError},
    {kInvalidFirmwareType, "Invalid Firmware Type!", UpgradeStatusIcon::kError},
    {kInvalidFirmwareSize, "Invalid Firmware Size!", UpgradeStatusIcon::kError},
    {kWrongUploadPosition, "Wrong Upload Position!", UpgradeStatusIcon::kError},
    {kInvalidWriteSize, "Invalid Write Size!", UpgradeStatusIcon::kError},
    {kTargetMemoryFailed, "Target Device Memory Allocation Is Failed!", UpgradeStatusIcon::kError},
};

// The message of a final code of the table; nullptr for 0, 1 and codes outside it.
constexpr const UpgradeStatusMessage* FindUpgradeStatusMessage(int32_t code) {
  for (const auto& m : kUpgradeStatusMessages) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

}  // namespace lumetra
