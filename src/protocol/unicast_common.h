// Unicast commands that both device families share (same identifiers, same value layouts).
//
// Each takes the device address first, then its arguments or outputs, and returns 0 on
// success or -1 on failure. Outputs are written only on success, except the blob get, which
// clears its output on failure. A reply value shorter than the bytes an operation reads is a
// failure. Every command is implemented once under its Tx name; the Rx name forwards to it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra {

using Param16 = std::array<uint8_t, 16>;
using Param12 = std::array<uint8_t, 12>;

// Sets: flags send 1 only for an argument of 1; numbers go big-endian.
int IptvTxSetDhcpEnable(const Ipv4& device, int enable);
int IptvTxSetIpSetup(const Ipv4& device, const IpSetup& setup);
int IptvTxSetGroup(const Ipv4& device, uint32_t group);  // low 16 bits
int IptvTxSetBaudrate(const Ipv4& device, uint32_t baudrate);
int IptvTxSetMacAddress(const Ipv4& device, const MacAddress& mac);
int IptvTxSetParam11(const Ipv4& device, const Param16& bytes);
// At most 32 bytes, zero-padded to 32; a longer name is refused (-1, nothing sent).
int IptvTxSetName(const Ipv4& device, std::span<const uint8_t> name);
int IptvTxSetFactoryReset(const Ipv4& device);
int IptvTxSetParam43(const Ipv4& device, const Param16& bytes);
int IptvTxSetStreamingMode(const Ipv4& device, int multicast);
int IptvTxSetParam51(const Ipv4& device, uint16_t number);  // low byte
int IptvTxSetReboot(const Ipv4& device);
// Sends the 4-byte length and the bytes; an empty blob sends nothing and returns 0.
int IptvTxSetBlob(const Ipv4& device, std::span<const uint8_t> blob);

// Gets.
int IptvTxGetLanStatus(const Ipv4& device, int& linkUp);
int IptvTxGetVideoHdcpMode(const Ipv4& device, int& hdcp);
int IptvTxGetVideoLockMode(const Ipv4& device, int& locked);
int IptvTxGetGroup(const Ipv4& device, uint16_t& group);
int IptvTxGetDhcpEnable(const Ipv4& device, int& enable);
int IptvTxGetBaudrate(const Ipv4& device, uint32_t& baudrate);
// Fails when the reply's status byte is not 0.
int IptvTxGetIpSetup(const Ipv4& device, IpSetup& setup);
int IptvTxGetMacAddress(const Ipv4& device, MacAddress& mac);
// All 32 bytes; a full name has no terminator.
int IptvTxGetName(const Ipv4& device, DeviceName& name);
int IptvTxGetParam41(const Ipv4& device, Param12& bytes);
int IptvTxGetParam45(const Ipv4& device, Param16& bytes);
// 1 when the device reports any nonzero mode (multicast), else 0.
int IptvTxGetStreamingMode(const Ipv4& device, int& multicast);
int IptvTxGetParam53(const Ipv4& device, uint16_t& number);
// The device's blob (empty when its length field is 0); cleared on failure.
int IptvTxGetBlob(const Ipv4& device, std::vector<uint8_t>& blob);
// The reading of a blob reply value, as IptvTxGetBlob does it (same results).
int ReadBlobReply(std::span<const uint8_t> value, std::vector<uint8_t>& blob);

// The Rx family: the same requests.
inline int IptvRxSetDhcpEnable(const Ipv4& d, int enable) {
  return IptvTxSetDhcpEnable(d, enable);
}
inline int IptvRxSetIpSetup(const Ipv4& d, const IpSetup& s) {
  return IptvTxSetIpSetup(d, s);
}
inline int IptvRxSetGroup(const Ipv4& d, uint32_t group) {
  return IptvTxSetGroup(d, group);
}
inline int IptvRxSetBaudrate(const Ipv4& d, uint32_t baud) {
  return IptvTxSetBaudrate(d, baud);
}
inline int IptvRxSetMacAddress(const Ipv4& d, const MacAddress& m) {
  return IptvTxSetMacAddress(d, m);
}
inline int IptvRxSetParam11(const Ipv4& d, const Param16& b) {
  return IptvTxSetParam11(d, b);
}
inline int IptvRxSetName(const Ipv4& d, std::span<const uint8_t> n) {
  return IptvTxSetName(d, n);
}
inline int IptvRxSetFactoryReset(const Ipv4& d) {
  return IptvTxSetFactoryReset(d);
}
inline int IptvRxSetParam43(const Ipv4& d, const Param16& b) {
  return IptvTxSetParam43(d, b);
}
inline int IptvRxSetStreamingMode(const Ipv4& d, int multicast) {
  return IptvTxSetStreamingMode(d, multicast);
}
inline int IptvRxSetParam51(const Ipv4& d, uint16_t number) {
  return IptvTxSetParam51(d, number);
}
inline int IptvRxSetReboot(const Ipv4& d) {
  return IptvTxSetReboot(d);
}
inline int IptvRxSetBlob(const Ipv4& d, std::span<const uint8_t> b) {
  return IptvTxSetBlob(d, b);
}
inline int IptvRxGetLanStatus(const Ipv4& d, int& up) {
  return IptvTxGetLanStatus(d, up);
}
inline int IptvRxGetVideoHdcpMode(const Ipv4& d, int& h) {
  return IptvTxGetVideoHdcpMode(d, h);
}
inline int IptvRxGetVideoLockMode(const Ipv4& d, int& l) {
  return IptvTxGetVideoLockMode(d, l);
}
inline int IptvRxGetGroup(const Ipv4& d, uint16_t& group) {
  return IptvTxGetGroup(d, group);
}
inline int IptvRxGetDhcpEnable(const Ipv4& d, int& enable) {
  return IptvTxGetDhcpEnable(d, enable);
}
inline int IptvRxGetBaudrate(const Ipv4& d, uint32_t& baud) {
  return IptvTxGetBaudrate(d, baud);
}
inline int IptvRxGetIpSetup(const Ipv4& d, IpSetup& s) {
  return IptvTxGetIpSetup(d, s);
}
inline int IptvRxGetMacAddress(const Ipv4& d, MacAddress& m) {
  return IptvTxGetMacAddress(d, m);
}
inline int IptvRxGetName(const Ipv4& d, DeviceName& n) {
  return IptvTxGetName(d, n);
}
inline int IptvRxGetParam41(const Ipv4& d, Param12& b) {
  return IptvTxGetParam41(d, b);
}
inline int IptvRxGetParam45(const Ipv4& d, Param16& b) {
  return IptvTxGetParam45(d, b);
}
inline int IptvRxGetStreamingMode(const Ipv4& d, int& multicast) {
  return IptvTxGetStreamingMode(d, multicast);
}
inline int IptvRxGetParam53(const Ipv4& d, uint16_t& number) {
  return IptvTxGetParam53(d, number);
}
inline int IptvRxGetBlob(const Ipv4& d, std::vector<uint8_t>& b) {
  return IptvTxGetBlob(d, b);
}

}  // namespace lumetra
