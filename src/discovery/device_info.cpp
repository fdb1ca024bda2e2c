/*
 * Translates between device records and the bytes of the discovery query and its reply, whose
 * fields sit at fixed offsets.
 */
#include "discovery/device_info.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

MacAddress DeviceInfo::Mac() const {
  MacAddress m{};
  std::copy_n(macAddress, 6, m.begin());
  return m;
}

// Kind 1 (Tx) gives 1, 1 and eight zeros; a kind other than 0 or 1 leaves all ten bytes zero.
std::vector<uint8_t> QueryValue(const tQueryRule& rule) {
  std::vector<uint8_t> v(10, 0);
  if (rule.queryKind == 0 || rule.queryKind == 1) {
    v[0] = 1;
    v[1] = static_cast<uint8_t>(rule.queryKind);
  }
  return v;
}

bool DecodeQueryReply(const std::vector<uint8_t>& value, int valueLength, DeviceInfo& out) {
  if (valueLength < kQueryReplyBytesRead || value.size() < kQueryReplyBytesRead) return false;
  const uint8_t* p = value.data();
  out = DeviceInfo{};
  std::memcpy(out.name, p, 32);
  std::memcpy(out.ipAddress, p + 32, 4);
  out.port = ReadU16(p + 36);
  out.groupId = ReadU16(p + 38);
  out.kind = p[40];
  out.info1 = p[41];
  out.info2 = p[42];
  out.info3 = p[43];
  // For other kinds the MAC address stays zero from the reset above.
  if (out.kind == kKindRx || out.kind == kKindTx) std::memcpy(out.macAddress, p + 44, 6);
  out.deviceId = p[50];
  return true;
}

}  // namespace lumetra
