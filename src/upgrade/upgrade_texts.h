// Texts of a firmware upgrade, shared by the upgrade dialogs and the command-line tool: the
// progress label, the result text of a final status, and the message that says what went wrong.
#pragma once

#include <cstdint>
#include <string>

#include "link/ipv4.h"

namespace lumetra {

// The status label, one call per monitor tick: "Uploading - (%d Byte)" while chunks go,
// "Upgrading" with a row of dots that grows by one per tick (0 to maxDots, then from 0 again)
// while the device upgrades, "" for any other status.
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

// The message for a final status as the "Upgrade Result" box shows it; for a code without a
// message, "Unknown Upgrade Result (code N)".
std::string UpgradeResultText(int32_t status);

// What failed, naming the request: for every final status but success.
std::string UpgradeFailure(int32_t status, int32_t uploadPosition, const Ipv4& device,
                           const char* statusRequest);

}  // namespace lumetra
