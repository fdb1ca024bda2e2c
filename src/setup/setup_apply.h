// The set operations of a setup page's Update: one step per setting, in the page's order, each
// sending its value from a target record, stopping at the first failure.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "link/ipv4.h"
#include "setup/setup_record.h"

namespace lumetra {

enum class SetupSetting {
  kDhcpEnable,
  kOutputPath,  // Tx
  kScreenMode,  // Rx
  kBaudrate,
  kGroupId,
  kDownscaleFullHd,  // Tx, index 0
  kDownscaleHd,      // Tx, index 1
  kFHdKBitrate,      // Tx, index 0
  kHdKBitrate,       // Tx, index 1
  kSdKBitrate,       // Tx, index 2
  kIpSetup,
  kMacAddress,
  kDeviceName,
  kOsdMode,  // Rx
  kStreamingMode,
};

// The setup record key of a step's value ("channel" for kGroupId); "" for kIpSetup, whose
// record has three (ip, mask, gateway).
const char* SettingKey(SetupSetting setting);

// Whether a step is sent.
using SendWhen = std::function<bool(SetupSetting)>;

struct ApplyOutcome {
  std::vector<SetupSetting> sent;      // in the order they were sent
  std::optional<SetupSetting> failed;  // the step that failed; nothing after it was sent
};

// The Update order. Tx: DHCP, output path, baud rate, group, downscale Full HD then HD,
// bitrates Full HD, HD, SD, address record, MAC address, name, streaming mode. Rx: DHCP,
// screen mode, baud rate, group, address record, MAC address, name, information display,
// streaming mode.
const std::vector<SetupSetting>& UpdateOrder(DeviceFamily family);

// The name of a step's set operation (IptvTxSetGroup, IptvRxSetOsdMode, ...).
const char* SetRequestName(DeviceFamily family, SetupSetting setting);

// Sends, in the Update order, each step that `when` names with its value from `target`.
ApplyOutcome ApplyTxSetup(const Ipv4& device, const TxSetupInfo& target, const SendWhen& when,
                          const BeforeRequest& before = {});
ApplyOutcome ApplyRxSetup(const Ipv4& device, const RxSetupInfo& target, const SendWhen& when,
                          const BeforeRequest& before = {});

// True when the setting's value differs between the two records (the Update's compare).
bool SettingDiffers(SetupSetting setting, const TxSetupInfo& a, const TxSetupInfo& b);
bool SettingDiffers(SetupSetting setting, const RxSetupInfo& a, const RxSetupInfo& b);

}  // namespace lumetra
