/*
 * Reads a device's setup by running a table of named gets through one shared loop. ReadTxSetup and
 * ReadRxSetup each build their table in page order, with lambdas that fill the caller's record,
 * and RunGets calls them one by one, counting a nonzero return as a failure. A new setting needs
 * one row, placed where its request belongs.
 */
#include "setup/setup_record.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "protocol/unicast_common.h"
#include "protocol/unicast_rx.h"
#include "protocol/unicast_tx.h"

namespace lumetra {
namespace {

using Get = std::pair<const char*, std::function<int()>>;

// The policy matters only after a failure: if the third and fifth gets fail, kCarryOn ends with
// failed at 2 and firstFailed naming the third, while kStopAtFirstFailure ends with 1 and does not
// ask for the fourth.
ReadOutcome RunGets(const std::vector<Get>& gets, ReadPolicy policy, const BeforeRequest& before) {
  ReadOutcome outcome;
  for (const auto& [name, get] : gets) {
    if (before) before(name);
    if (get() == 0) continue;
    // The count before this failure is tested, so later failures do not replace the name.
    if (outcome.failed++ == 0) outcome.firstFailed = name;
    if (policy == ReadPolicy::kStopAtFirstFailure) break;
  }
  return outcome;
}

}  // namespace

ReadOutcome ReadTxSetup(const Ipv4& d, TxSetupInfo& info, ReadPolicy policy,
                        const BeforeRequest& before) {
  // One get returns both version texts, so they land here first; the copies below read 2 *
  // kVersionTextSize bytes, which must fit in the 64.
  std::array<uint8_t, 64> versions{};
  // The lambdas capture by reference, so the table must not outlive this call.
  const std::vector<Get> gets = {
      {"IptvTxGetName", [&] { return IptvTxGetName(d, info.deviceName); }},
      {"IptvTxGetDhcpEnable", [&] { return IptvTxGetDhcpEnable(d, info.dhcpEnable); }},
      {"IptvTxGetIpSetup", [&] { return IptvTxGetIpSetup(d, info.ipSetup); }},
      {"IptvTxGetGroup", [&] { return IptvTxGetGroup(d, info.groupId); }},
      {"IptvTxGetBaudrate", [&] { return IptvTxGetBaudrate(d, info.baudrate); }},
      {"IptvTxGetVideoBitrate", [&] { return IptvTxGetVideoBitrate(d, 0, info.fHdKBitrate); }},
      {"IptvTxGetVideoBitrate", [&] { return IptvTxGetVideoBitrate(d, 1, info.hdKBitrate); }},
      {"IptvTxGetVideoBitrate", [&] { return IptvTxGetVideoBitrate(d, 2, info.sdKBitrate); }},
      {"IptvTxGetOutputPath", [&] { return IptvTxGetOutputPath(d, info.outputPath); }},
      {"IptvTxGetDownscale",
       [&] { return IptvTxGetDownscale(d, info.downscaleFullHd, info.downscaleHd); }},
      {"IptvTxGetMacAddress", [&] { return IptvTxGetMacAddress(d, info.macAddress); }},
      {"IptvTxGetFirmwareVersion",
       [&] {
         const int r = IptvTxGetFirmwareVersion(d, versions);
         // Copying only on success keeps both version fields unchanged when the get fails, even if
         // the buffer was partly filled.
         if (r == 0) {
           std::copy_n(versions.begin(), kVersionTextSize, info.txFirmwareVersion.begin());
           std::copy_n(versions.begin() + kVersionTextSize, kVersionTextSize,
                       info.encoderFirmwareVersion.begin());
         }
         return r;
       }},
      {"IptvTxGetStreamingMode", [&] { return IptvTxGetStreamingMode(d, info.streamingMode); }},
  };
  return RunGets(gets, policy, before);
}

ReadOutcome ReadRxSetup(const Ipv4& d, RxSetupInfo& info, ReadPolicy policy,
                        const BeforeRequest& before) {
  const std::vector<Get> gets = {
      {"IptvRxGetDhcpEnable", [&] { return IptvRxGetDhcpEnable(d, info.dhcpEnable); }},
      {"IptvRxGetIpSetup", [&] { return IptvRxGetIpSetup(d, info.ipSetup); }},
      {"IptvRxGetGroup", [&] { return IptvRxGetGroup(d, info.groupId); }},
      {"IptvRxGetBaudrate", [&] { return IptvRxGetBaudrate(d, info.baudrate); }},
      {"IptvRxGetScreenMode", [&] { return IptvRxGetScreenMode(d, info.screenMode); }},
      {"IptvRxGetMacAddress", [&] { return IptvRxGetMacAddress(d, info.macAddress); }},
      {"IptvRxGetName", [&] { return IptvRxGetName(d, info.deviceName); }},
      {"IptvRxGetTxIp", [&] { return IptvRxGetTxIp(d, info.txIp); }},
      {"IptvRxGetOsdMode", [&] { return IptvRxGetOsdMode(d, info.osdMode); }},
      {"IptvRxGetFirmwareVersion",
       [&] { return IptvRxGetFirmwareVersion(d, info.rxFirmwareVersion); }},
      {"IptvRxGetStreamingMode", [&] { return IptvRxGetStreamingMode(d, info.streamingMode); }},
  };
  return RunGets(gets, policy, before);
}

}  // namespace lumetra
