// Commands that name their device by hardware address and travel by UDP broadcast.
//
// Every command takes the target address (callers pass 255.255.255.255, which the link turns
// into the directed broadcast address), its argument or out-parameter, and the hardware
// address of the device meant. It returns 0 on success and -1 on failure; out-parameters are
// written only on success. A reply value shorter than the bytes a command reads is a failure.
//
// The Tx-family and Rx-family commands with the same identifier build the same request, so
// each is implemented once (under its Rx name) and the Tx name forwards to it.
//
// Names are passed as bytes: at most 32 (the name field), padded with zero bytes to 32 on the
// wire; a name of exactly 32 bytes goes without terminator. A longer name is refused (-1,
// nothing sent) rather than cut, since cutting could split a UTF-8 character.
#pragma once

#include <cstdint>
#include <span>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra {

// The target address of these commands: every device (the link turns it into the directed
// broadcast address); the hardware address names the device meant.
inline constexpr Ipv4 kEveryone = {255, 255, 255, 255};

// Command identifiers (the reply identifier is one more).
inline constexpr int32_t kCmdBroadcastSetGroupId = 80;
inline constexpr int32_t kCmdBroadcastGetGroupId = 82;
inline constexpr int32_t kCmdBroadcastSetDeviceName = 84;
inline constexpr int32_t kCmdBroadcastGetDeviceName = 86;
inline constexpr int32_t kCmdBroadcastSetDeviceId = 88;
inline constexpr int32_t kCmdBroadcastGetDeviceId = 90;
inline constexpr int32_t kCmdBroadcastSetIpAddress = 92;
inline constexpr int32_t kCmdBroadcastGetIpAddress = 94;
inline constexpr int32_t kCmdBroadcastGetDhcpMode = 96;
inline constexpr int32_t kCmdBroadcastSetDhcpMode = 98;
inline constexpr int32_t kCmdBroadcastReboot = 100;
inline constexpr int32_t kCmdBroadcastFactoryReset = 102;
inline constexpr int32_t kCmdBroadcastParam104 = 104;
inline constexpr int32_t kCmdBroadcastParam108 = 108;

// Group identifier, 2 bytes big-endian.
int IptvRxSetGroupId(const Ipv4& target, uint16_t groupId, const MacAddress& mac);
// Reply: byte 0 skipped, bytes 1-2 the group identifier.
int IptvRxGetGroupId(const Ipv4& target, uint16_t& groupId, const MacAddress& mac);
// Name, 32 bytes zero-padded (see above).
int IptvRxSetDeviceName(const Ipv4& target, std::span<const uint8_t> name, const MacAddress& mac);
// Reply: bytes 0-31 the name.
int IptvRxGetDeviceName(const Ipv4& target, DeviceName& name, const MacAddress& mac);
// Device identifier: one byte, the low byte of the argument.
int IptvRxSetDeviceId(const Ipv4& target, uint16_t deviceId, const MacAddress& mac);
// Reply: byte 0 skipped, byte 1 the device identifier.
int IptvRxGetDeviceId(const Ipv4& target, uint16_t& deviceId, const MacAddress& mac);
// IpSetup, 12 bytes.
int IptvRxSetIpAddress(const Ipv4& target, const IpSetup& setup, const MacAddress& mac);
// Reply: byte 0 must be 0 (else -1), bytes 1-12 the IpSetup.
int IptvRxGetIpAddress(const Ipv4& target, IpSetup& setup, const MacAddress& mac);
// Reply: byte 0 skipped, byte 1 the mode (1 = DHCP on).
int IptvRxGetDhcpMode(const Ipv4& target, int& mode, const MacAddress& mac);
// One byte: 1 when the argument is 1, otherwise 0.
int IptvRxSetDhcpMode(const Ipv4& target, int enable, const MacAddress& mac);
int IptvRxSetDeviceReboot(const Ipv4& target, const MacAddress& mac);
int IptvRxSetDeviceFactoryReset(const Ipv4& target, const MacAddress& mac);
int IptvRxSetParam104(const Ipv4& target, const MacAddress& mac);
// A 16-bit number, 2 bytes big-endian.
int IptvRxSetParam108(const Ipv4& target, uint16_t number, const MacAddress& mac);

inline int IptvTxSetGroupId(const Ipv4& target, uint16_t groupId, const MacAddress& mac) {
  return IptvRxSetGroupId(target, groupId, mac);
}
inline int IptvTxGetGroupId(const Ipv4& target, uint16_t& groupId, const MacAddress& mac) {
  return IptvRxGetGroupId(target, groupId, mac);
}
inline int IptvTxSetDeviceName(const Ipv4& target, std::span<const uint8_t> name,
                               const MacAddress& mac) {
  return IptvRxSetDeviceName(target, name, mac);
}
inline int IptvTxGetDeviceName(const Ipv4& target, DeviceName& name, const MacAddress& mac) {
  return IptvRxGetDeviceName(target, name, mac);
}
inline int IptvTxSetDeviceId(const Ipv4& target, uint16_t deviceId, const MacAddress& mac) {
  return IptvRxSetDeviceId(target, deviceId, mac);
}
inline int IptvTxGetDeviceId(const Ipv4& target, uint16_t& deviceId, const MacAddress& mac) {
  return IptvRxGetDeviceId(target, deviceId, mac);
}

}  // namespace lumetra
