// Texts of a firmware upgrade on the command line: the progress label the upgrade dialogs
// show, the result text of a final status, and the message that says what went wrong.
#pragma once

#include <cstdint>
#include <string>

#include "link/ipv4.h"

namespace lumetra::cli {

// The dialogs' status label, one call per 500 ms tick: "Uploading - (%d Byte)" while
// chunks go, "Upgrading" with a row of dots that grows by one per tick (0 to maxDots, then
// from 0 again) while the device upgrades, "" for any other status.
class ProgressLabel {
 public:
  explicit ProgressLabel(int maxDots) : maxDots_(maxDots) {}
  std::string Next(int32_t status, int32_t uploadPosition);

 private:
  int maxDots_;
  int dots_ = 0;
};

inline constexpr int kTxDialogDots = 9;
inline constexpr int kRxDialogDots = 17;

// The upgrade dialogs' message for a final status; for a code they have no message for,
// "Unknown Upgrade Result (code N)".
std::string UpgradeResultText(int32_t status);

// What failed, naming the request: for every final status but success.
std::string UpgradeFailure(int32_t status, int32_t uploadPosition, const Ipv4& device,
                           const char* statusRequest);

}  // namespace lumetra::cli
