/*
 * Converts address settings and names between their records and fixed-size wire fields.
 */
#include "protocol/command_types.h"

#include <algorithm>

namespace lumetra {

std::array<uint8_t, kIpSetupSize> IpSetupBytes(const IpSetup& setup) {
  std::array<uint8_t, kIpSetupSize> b{};
  std::copy(setup.address.begin(), setup.address.end(), b.begin());
  std::copy(setup.mask.begin(), setup.mask.end(), b.begin() + 4);
  std::copy(setup.gateway.begin(), setup.gateway.end(), b.begin() + 8);
  return b;
}

// Reads 12 bytes with no length check, so the caller must supply that many.
IpSetup IpSetupFromBytes(const uint8_t* bytes) {
  IpSetup s;
  std::copy(bytes, bytes + 4, s.address.begin());
  std::copy(bytes + 4, bytes + 8, s.mask.begin());
  std::copy(bytes + 8, bytes + 12, s.gateway.begin());
  return s;
}

bool MakeNameField(std::span<const uint8_t> name, DeviceName& field) {
  if (name.size() > kDeviceNameSize) return false;
  // Clearing first gives the padding: a 5-byte name leaves 27 zero bytes behind it.
  field.fill(0);
  std::copy(name.begin(), name.end(), field.begin());
  return true;
}

}  // namespace lumetra
