// Value records carried by the device commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/ipv4.h"

namespace lumetra {

// Static address settings of a device: address, subnet mask, gateway (12 bytes on the wire,
// first octet of each first).
struct IpSetup {
  Ipv4 address{};
  Ipv4 mask{};
  Ipv4 gateway{};
  bool operator==(const IpSetup&) const = default;
};
inline constexpr size_t kIpSetupSize = 12;

// The 12 wire bytes of an IpSetup, and back.
std::array<uint8_t, kIpSetupSize> IpSetupBytes(const IpSetup& setup);
IpSetup IpSetupFromBytes(const uint8_t* bytes);

// A device name field: UTF-8 text padded with zero bytes; a name of 32 bytes has no terminator.
inline constexpr size_t kDeviceNameSize = 32;
using DeviceName = std::array<uint8_t, kDeviceNameSize>;

// The name field for up to 32 bytes of name, zero-padded. A longer name does not fit: false,
// `field` untouched (it is refused rather than cut, which could split a UTF-8 character).
bool MakeNameField(std::span<const uint8_t> name, DeviceName& field);

// A version text field (zero-padded).
inline constexpr size_t kVersionTextSize = 32;

}  // namespace lumetra
