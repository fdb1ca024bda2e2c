// The settings a setup page reads from one device, as records of the page's field names,
// read with the unicast operations in the page's order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra {

enum class DeviceFamily { kTx, kRx };

// The baud rates a setup page offers, in the order of its list.
inline constexpr uint32_t kOfferedBaudrates[] = {115200, 57600, 38400, 28800,
                                                 19200,  9600,  4800,  2400};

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

// What a read does after a failing get. The pages carry on (the field keeps what it held);
// the command-line tool stops, since a half-filled record would mislead.
enum class ReadPolicy { kCarryOn, kStopAtFirstFailure };

// Called with the request's name before each request (the tool resets its outcome there).
using BeforeRequest = std::function<void(std::string_view request)>;

struct ReadOutcome {
  int failed = 0;           // gets that failed
  std::string firstFailed;  // the name of the first one, empty when all succeeded
  bool Ok() const { return failed == 0; }
};

// Reads every setting in the Tx (Rx) setup page's order. A failing get leaves its field as it
// was; the record is not cleared beforehand.
ReadOutcome ReadTxSetup(const Ipv4& device, TxSetupInfo& info, ReadPolicy policy,
                        const BeforeRequest& before = {});
ReadOutcome ReadRxSetup(const Ipv4& device, RxSetupInfo& info, ReadPolicy policy,
                        const BeforeRequest& before = {});

}  // namespace lumetra
