// The settings a setup page reads from one device, as records of the page's field names,
// read with the unicast operations in the page's order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra::cli {

enum class Family { kTx, kRx };

using VersionText = std::array<uint8_t, kVersionTextSize>;

// One transmitter's settings.
struct TxSetupInfo {
  DeviceName deviceName{};
  int32_t dhcpEnable = 0;
  int32_t streamingMode = 0;
  IpSetup ipSetup{};
  uint32_t baudrate = 0;
  uint16_t fHdKBitrate = 0;
  uint16_t hdKBitrate = 0;
  uint16_t sdKBitrate = 0;
  int32_t outputPath = 0;
  int32_t downscaleFullHd = 0;
  int32_t downscaleHd = 0;
  uint16_t groupId = 0;
  MacAddress macAddress{};
  VersionText txFirmwareVersion{};
  VersionText encoderFirmwareVersion{};
};

// One receiver's settings.
struct RxSetupInfo {
  DeviceName deviceName{};
  int32_t dhcpEnable = 0;
  int32_t streamingMode = 0;
  IpSetup ipSetup{};
  uint32_t baudrate = 0;
  Ipv4 txIp{};
  int32_t screenMode = 0;
  uint16_t groupId = 0;
  int32_t osdMode = 0;
  MacAddress macAddress{};
  VersionText rxFirmwareVersion{};
};

// Read every setting in the Tx (Rx) setup page's order. A record half filled from a device
// that stopped answering would mislead, so the reading stops at the first failing get:
// false, with the name of that get in `failedRequest`.
bool ReadTxSetup(const Ipv4& device, TxSetupInfo& info, std::string* failedRequest);
bool ReadRxSetup(const Ipv4& device, RxSetupInfo& info, std::string* failedRequest);

}  // namespace lumetra::cli
