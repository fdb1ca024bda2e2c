#include "setup/setup_apply.h"

#include "protocol/unicast_common.h"
#include "protocol/unicast_rx.h"
#include "protocol/unicast_tx.h"

namespace lumetra {
namespace {

using S = SetupSetting;

// DHCP mode is a setting of its own and takes no part in this comparison.
bool SameIpSetup(const IpSetup& a, const IpSetup& b) {
  return a.address == b.address && a.mask == b.mask && a.gateway == b.gateway;
}

// Reads only the field of `t` that belongs to `s` and hands back the request's own result. A
// setting without a case here, such as kScreenMode, gives -1, which Apply records as a failed
// request.
int SendTx(const Ipv4& d, const TxSetupInfo& t, S s) {
  switch (s) {
    case S::kDhcpEnable:
      return IptvTxSetDhcpEnable(d, t.dhcpEnable);
    case S::kOutputPath:
      return IptvTxSetOutputPath(d, t.outputPath);
    case S::kBaudrate:
      return IptvTxSetBaudrate(d, t.baudrate);
    case S::kGroupId:
      return IptvTxSetGroup(d, t.groupId);
    // Both downscale settings share one request; the index tells them apart, as it does for the
    // three bitrates below.
    case S::kDownscaleFullHd:
      return IptvTxSetDownscale(d, 0, t.downscaleFullHd);
    case S::kDownscaleHd:
      return IptvTxSetDownscale(d, 1, t.downscaleHd);
    case S::kFHdKBitrate:
      return IptvTxSetVideoBitrate(d, 0, t.fHdKBitrate);
    case S::kHdKBitrate:
      return IptvTxSetVideoBitrate(d, 1, t.hdKBitrate);
    case S::kSdKBitrate:
      return IptvTxSetVideoBitrate(d, 2, t.sdKBitrate);
    case S::kIpSetup:
      return IptvTxSetIpSetup(d, t.ipSetup);
    case S::kMacAddress:
      return IptvTxSetMacAddress(d, t.macAddress);
    case S::kDeviceName:
      return IptvTxSetName(d, t.deviceName);
    case S::kStreamingMode:
      return IptvTxSetStreamingMode(d, t.streamingMode);
    default:
      return -1;
  }
}

// The receiver's counterpart of SendTx: output path, downscale and bitrate settings have no case
// here and give -1 without a request.
int SendRx(const Ipv4& d, const RxSetupInfo& t, S s) {
  switch (s) {
    case S::kDhcpEnable:
      return IptvRxSetDhcpEnable(d, t.dhcpEnable);
    case S::kScreenMode:
      return IptvRxSetScreenMode(d, t.screenMode);
    case S::kBaudrate:
      return IptvRxSetBaudrate(d, t.baudrate);
    case S::kGroupId:
      return IptvRxSetGroup(d, t.groupId);
    case S::kIpSetup:
      return IptvRxSetIpSetup(d, t.ipSetup);
    case S::kMacAddress:
      return IptvRxSetMacAddress(d, t.macAddress);
    case S::kDeviceName:
      return IptvRxSetName(d, t.deviceName);
    case S::kOsdMode:
      return IptvRxSetOsdMode(d, t.osdMode);
    case S::kStreamingMode:
      return IptvRxSetStreamingMode(d, t.streamingMode);
    default:
      return -1;
  }
}

// On return, `sent` holds the accepted settings in sending order and `failed` the one that stopped
// the run, if any. If a transmitter is to get everything and kGroupId fails, `sent` is DHCP,
// output path and baud rate, and the settings after kGroupId are not tried.
template <class Send>
ApplyOutcome Apply(DeviceFamily family, const SendWhen& when, const BeforeRequest& before,
                   Send send) {
  ApplyOutcome outcome;
  for (SetupSetting s : UpdateOrder(family)) {
    // Asked when the setting's turn comes, not for all settings up front. A skipped setting
    // appears in neither `sent` nor `failed`.
    if (!when(s)) continue;
    // `before` may be empty, whereas `when` is called without a test and must be set. The name is
    // announced ahead of sending, so a request that then fails has been announced too.
    if (before) before(SetRequestName(family, s));
    if (send(s) != 0) {
      // Requests already accepted are not undone, so the device may be left with part of the new
      // setup.
      outcome.failed = s;
      break;
    }
    outcome.sent.push_back(s);
  }
  return outcome;
}

}  // namespace

const char* SettingKey(SetupSetting setting) {
  switch (setting) {
    case S::kDhcpEnable:
      return "dhcp";
    case S::kOutputPath:
      return "outputPath";
    case S::kScreenMode:
      return "screenMode";
    case S::kBaudrate:
      return "baudrate";
    case S::kGroupId:
      return "channel";
    case S::kDownscaleFullHd:
      return "downscaleFullHd";
    case S::kDownscaleHd:
      return "downscaleHd";
    case S::kFHdKBitrate:
      return "fHdKBitrate";
    case S::kHdKBitrate:
      return "hdKBitrate";
    case S::kSdKBitrate:
      return "sdKBitrate";
    case S::kIpSetup:
      return "";
    case S::kMacAddress:
      return "mac";
    case S::kDeviceName:
      return "name";
    case S::kOsdMode:
      return "osdMode";
    case S::kStreamingMode:
      return "streamingMode";
  }
  return "";
}

// The position in these lists is the sending order, and a setting missing from its family's list
// is not sent whatever `when` says. The lists are built once and live until the program ends, so
// the returned reference stays valid.
const std::vector<SetupSetting>& UpdateOrder(DeviceFamily family) {
  static const std::vector<SetupSetting> tx = {
      S::kDhcpEnable,  S::kOutputPath,  S::kBaudrate,     S::kGroupId,    S::kDownscaleFullHd,
      S::kDownscaleHd, S::kFHdKBitrate, S::kHdKBitrate,   S::kSdKBitrate, S::kIpSetup,
      S::kMacAddress,  S::kDeviceName,  S::kStreamingMode};
  static const std::vector<SetupSetting> rx = {S::kDhcpEnable, S::kScreenMode, S::kBaudrate,
                                               S::kGroupId,    S::kIpSetup,    S::kMacAddress,
                                               S::kDeviceName, S::kOsdMode,    S::kStreamingMode};
  return family == DeviceFamily::kTx ? tx : rx;
}

// Returns string literals, which a caller may keep. Several settings can share a name, so a name
// does not identify one setting: all three bitrates give "IptvTxSetVideoBitrate". Where only one
// family has a setting, `family` is not consulted.
const char* SetRequestName(DeviceFamily family, SetupSetting setting) {
  const bool tx = family == DeviceFamily::kTx;
  switch (setting) {
    case S::kDhcpEnable:
      return tx ? "IptvTxSetDhcpEnable" : "IptvRxSetDhcpEnable";
    case S::kOutputPath:
      return "IptvTxSetOutputPath";
    case S::kScreenMode:
      return "IptvRxSetScreenMode";
    case S::kBaudrate:
      return tx ? "IptvTxSetBaudrate" : "IptvRxSetBaudrate";
    case S::kGroupId:
      return tx ? "IptvTxSetGroup" : "IptvRxSetGroup";
    case S::kDownscaleFullHd:
    case S::kDownscaleHd:
      return "IptvTxSetDownscale";
    case S::kFHdKBitrate:
    case S::kHdKBitrate:
    case S::kSdKBitrate:
      return "IptvTxSetVideoBitrate";
    case S::kIpSetup:
      return tx ? "IptvTxSetIpSetup" : "IptvRxSetIpSetup";
    case S::kMacAddress:
      return tx ? "IptvTxSetMacAddress" : "IptvRxSetMacAddress";
    case S::kDeviceName:
      return tx ? "IptvTxSetName" : "IptvRxSetName";
    case S::kOsdMode:
      return "IptvRxSetOsdMode";
    case S::kStreamingMode:
      return tx ? "IptvTxSetStreamingMode" : "IptvRxSetStreamingMode";
  }
  // Reached only by a value outside the enumerators above. Leaving out a default case lets a
  // compiler that warns about unhandled enumerators point to a new setting.
  return "?";
}

ApplyOutcome ApplyTxSetup(const Ipv4& device, const TxSetupInfo& target, const SendWhen& when,
                          const BeforeRequest& before) {
  // The lambda holds references to `device` and `target`, which is enough because Apply calls it
  // only before returning.
  return Apply(DeviceFamily::kTx, when, before,
               [&](SetupSetting s) { return SendTx(device, target, s); });
}

ApplyOutcome ApplyRxSetup(const Ipv4& device, const RxSetupInfo& target, const SendWhen& when,
                          const BeforeRequest& before) {
  return Apply(DeviceFamily::kRx, when, before,
               [&](SetupSetting s) { return SendRx(device, target, s); });
}

// Symmetric in `a` and `b`: it tells that a setting differs, not which side is newer. Each bitrate
// and downscale value is compared separately, so one changed bitrate does not mark the other two.
bool SettingDiffers(SetupSetting s, const TxSetupInfo& a, const TxSetupInfo& b) {
  switch (s) {
    case S::kDhcpEnable:
      return a.dhcpEnable != b.dhcpEnable;
    case S::kOutputPath:
      return a.outputPath != b.outputPath;
    case S::kBaudrate:
      return a.baudrate != b.baudrate;
    case S::kGroupId:
      return a.groupId != b.groupId;
    case S::kDownscaleFullHd:
      return a.downscaleFullHd != b.downscaleFullHd;
    case S::kDownscaleHd:
      return a.downscaleHd != b.downscaleHd;
    case S::kFHdKBitrate:
      return a.fHdKBitrate != b.fHdKBitrate;
    case S::kHdKBitrate:
      return a.hdKBitrate != b.hdKBitrate;
    case S::kSdKBitrate:
      return a.sdKBitrate != b.sdKBitrate;
    case S::kIpSetup:
      return !SameIpSetup(a.ipSetup, b.ipSetup);
    case S::kMacAddress:
      return a.macAddress != b.macAddress;
    case S::kDeviceName:
      return a.deviceName != b.deviceName;
    case S::kStreamingMode:
      return a.streamingMode != b.streamingMode;
    // Settings that only receivers have count as equal, so choosing by difference does not select
    // them for a transmitter.
    default:
      return false;
  }
}

// Same contract for receivers; here the output path, downscale and bitrate settings are the ones
// that count as equal.
bool SettingDiffers(SetupSetting s, const RxSetupInfo& a, const RxSetupInfo& b) {
  switch (s) {
    case S::kDhcpEnable:
      return a.dhcpEnable != b.dhcpEnable;
    case S::kScreenMode:
      return a.screenMode != b.screenMode;
    case S::kBaudrate:
      return a.baudrate != b.baudrate;
    case S::kGroupId:
      return a.groupId != b.groupId;
    case S::kIpSetup:
      return !SameIpSetup(a.ipSetup, b.ipSetup);
    case S::kMacAddress:
      return a.macAddress != b.macAddress;
    case S::kDeviceName:
      return a.deviceName != b.deviceName;
    case S::kOsdMode:
      return a.osdMode != b.osdMode;
    case S::kStreamingMode:
      return a.streamingMode != b.streamingMode;
    default:
      return false;
  }
}

}  // namespace lumetra
