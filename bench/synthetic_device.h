// A device query reply as a device sends it, made up from a number and entered straight into
// the registry: large registries for the UI benchmarks without a scan.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/registry.h"
#include "protocol/codec.h"

namespace lumetra::bench {

// "Studio Tx N" or "Desk Rx N" on channel `channel`, with a hardware address made from N.
inline void AddSyntheticDevice(bool tx, int number, uint16_t channel) {
  std::vector<uint8_t> v(kQueryReplyLength, 0);
  const std::string name = (tx ? "Studio Tx " : "Desk Rx ") + std::to_string(number);
  std::memcpy(v.data(), name.data(), std::min<size_t>(name.size(), 32));
  v[32] = 10;
  v[33] = static_cast<uint8_t>(tx ? 1 : 2);
  v[34] = static_cast<uint8_t>(number >> 8);
  v[35] = static_cast<uint8_t>(number);
  WriteU16(v.data() + 38, channel);
  v[40] = tx ? kKindTx : kKindRx;
  const uint8_t mac[6] = {
      0x02, static_cast<uint8_t>(tx ? 0x10 : 0x20), 0,
      0,    static_cast<uint8_t>(number >> 8),      static_cast<uint8_t>(number)};
  std::memcpy(v.data() + 44, mac, 6);
  v[50] = static_cast<uint8_t>(number);
  CommandSet reply;
  reply.commandId = kDeviceQueryReplyId;
  reply.value = v;
  reply.valueLength = static_cast<int32_t>(v.size());
  IptvAddDeviceInfo(reply);
}

}  // namespace lumetra::bench
