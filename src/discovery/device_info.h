// Discovered devices and the registry that holds them.
#pragma once

#include <cstdint>
#include <vector>

#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "protocol/codec.h"

namespace lumetra {

inline constexpr int kDeviceQueryId = 254;
inline constexpr int kDeviceQueryReplyId = 255;
inline constexpr int kQueryReplyLength = 52;
inline constexpr int kQueryReplyBytesRead = 51;

inline constexpr uint8_t kKindRx = 0;
inline constexpr uint8_t kKindTx = 1;

// One discovered device; 52 bytes without gaps, compared as a whole.
struct DeviceInfo {
  char name[32] = {};  // UTF-8, NUL-padded; 32 bytes have no terminator
  uint8_t ipAddress[4] = {};
  uint16_t port = 0;
  uint16_t groupId = 0;
  uint8_t kind = 0;
  uint8_t info1 = 0;
  uint8_t info2 = 0;
  uint8_t info3 = 0;
  uint8_t macAddress[6] = {};
  uint16_t deviceId = 0;

  Ipv4 Ip() const { return {ipAddress[0], ipAddress[1], ipAddress[2], ipAddress[3]}; }
  MacAddress Mac() const;
  // The name as device text: its bytes up to the first zero byte (all 32 when none is zero).
  DeviceText Name() const { return DeviceText::FromField(name); }
  bool operator==(const DeviceInfo&) const = default;
};
static_assert(sizeof(DeviceInfo) == 52, "DeviceInfo is a 52-byte record");

// A counted list of records; the copy handed out belongs to the caller.
struct DeviceArray {
  std::vector<DeviceInfo> items;
  int entryCount = 0;
};

// Which devices a query asks for: kind 0 Rx, 1 Tx, anything else all.
struct tQueryRule {
  int queryKind = 2;
};

// The 10-byte value of the device query.
std::vector<uint8_t> QueryValue(const tQueryRule& rule);

// Decodes a query reply value; false when it is shorter than the bytes read.
bool DecodeQueryReply(const std::vector<uint8_t>& value, int valueLength, DeviceInfo& out);

}  // namespace lumetra
