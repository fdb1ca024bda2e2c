/*
 * Turns typed arguments into request bytes and reply bytes into typed results for commands sent
 * through BroadcastExchange. Setters go through Send and getters through Get, whose ReplyForm
 * tells how the byte ahead of the data is treated. The numeric and IP getters decode from a local
 * array after Get has succeeded, which keeps the caller's variable unchanged on failure.
 */
#include "protocol/broadcast_commands.h"

#include <array>
#include <vector>

#include "protocol/command_request.h"

namespace lumetra {
namespace {

int Send(const Ipv4& target, const MacAddress& mac, int32_t id,
         std::span<const uint8_t> args = {}) {
  return BroadcastExchange(target, mac, id, args);
}

// Reads out.size() bytes of the reply into `out`, only when the whole layout is there.
int Get(const Ipv4& target, const MacAddress& mac, int32_t id, ReplyForm form,
        std::span<uint8_t> out) {
  // The reply is collected in a vector because its length is not known beforehand; ReadReplyData
  // then takes exactly out.size() bytes from it.
  std::vector<uint8_t> value;
  if (BroadcastExchange(target, mac, id, {}, &value) != 0) return -1;
  return ReadReplyData(value, form, out);
}

// High byte first: 0x1234 becomes 0x12, 0x34.
std::array<uint8_t, 2> U16Bytes(uint16_t v) {
  return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

}  // namespace

int IptvRxSetGroupId(const Ipv4& target, uint16_t groupId, const MacAddress& mac) {
  return Send(target, mac, kCmdBroadcastSetGroupId, U16Bytes(groupId));
}

int IptvRxGetGroupId(const Ipv4& target, uint16_t& groupId, const MacAddress& mac) {
  std::array<uint8_t, 2> b;
  if (Get(target, mac, kCmdBroadcastGetGroupId, ReplyForm::kStatusSkipped, b) != 0) return -1;
  // A reply of 00 01 05 leaves 01 05 in `b`, which gives 0x0105, or 261.
  groupId = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return 0;
}

int IptvRxSetDeviceName(const Ipv4& target, std::span<const uint8_t> name, const MacAddress& mac) {
  DeviceName field;
  // A refused name returns before Send, so no request goes out.
  if (!MakeNameField(name, field)) return -1;
  return Send(target, mac, kCmdBroadcastSetDeviceName, field);
}

// The caller's field is passed straight to Get, without a local copy; it stays unchanged on
// failure because ReadReplyData writes only when the whole name is there.
int IptvRxGetDeviceName(const Ipv4& target, DeviceName& name, const MacAddress& mac) {
  return Get(target, mac, kCmdBroadcastGetDeviceName, ReplyForm::kPlain, name);
}

int IptvRxSetDeviceId(const Ipv4& target, uint16_t deviceId, const MacAddress& mac) {
  // Values above 255 lose their high byte: 300 (0x012C) is sent as 0x2C, or 44.
  const std::array<uint8_t, 1> b{static_cast<uint8_t>(deviceId)};
  return Send(target, mac, kCmdBroadcastSetDeviceId, b);
}

int IptvRxGetDeviceId(const Ipv4& target, uint16_t& deviceId, const MacAddress& mac) {
  std::array<uint8_t, 1> b;
  if (Get(target, mac, kCmdBroadcastGetDeviceId, ReplyForm::kStatusSkipped, b) != 0) return -1;
  deviceId = b[0];
  return 0;
}

int IptvRxSetIpAddress(const Ipv4& target, const IpSetup& setup, const MacAddress& mac) {
  return Send(target, mac, kCmdBroadcastSetIpAddress, IpSetupBytes(setup));
}

int IptvRxGetIpAddress(const Ipv4& target, IpSetup& setup, const MacAddress& mac) {
  std::array<uint8_t, kIpSetupSize> b;
  // This is the one getter here that checks the status byte, so a device reporting a nonzero
  // status makes the call fail even when address bytes follow.
  if (Get(target, mac, kCmdBroadcastGetIpAddress, ReplyForm::kStatusChecked, b) != 0) return -1;
  setup = IpSetupFromBytes(b.data());
  return 0;
}

int IptvRxGetDhcpMode(const Ipv4& target, int& mode, const MacAddress& mac) {
  std::array<uint8_t, 1> b;
  if (Get(target, mac, kCmdBroadcastGetDhcpMode, ReplyForm::kStatusSkipped, b) != 0) return -1;
  mode = b[0];
  return 0;
}

int IptvRxSetDhcpMode(const Ipv4& target, int enable, const MacAddress& mac) {
  // Nonzero is not enough to switch DHCP on: 2 or -1 is sent as 0.
  const std::array<uint8_t, 1> b{static_cast<uint8_t>(enable == 1 ? 1 : 0)};
  return Send(target, mac, kCmdBroadcastSetDhcpMode, b);
}

// This command and the next two carry no argument, so Send uses its empty default span.
int IptvRxSetDeviceReboot(const Ipv4& target, const MacAddress& mac) {
  return Send(target, mac, kCmdBroadcastReboot);
}

int IptvRxSetDeviceFactoryReset(const Ipv4& target, const MacAddress& mac) {
  return Send(target, mac, kCmdBroadcastFactoryReset);
}

int IptvRxSetParam104(const Ipv4& target, const MacAddress& mac) {
  return Send(target, mac, kCmdBroadcastParam104);
}

int IptvRxSetParam108(const Ipv4& target, uint16_t number, const MacAddress& mac) {
  return Send(target, mac, kCmdBroadcastParam108, U16Bytes(number));
}

}  // namespace lumetra
