/*
 * Maps the receiver-only commands to identifiers, value shapes and reply forms, using the shared
 * unicast helpers for the exchange.
 */
#include "protocol/unicast_rx.h"

#include "protocol/command_request.h"
#include "protocol/unicast_request.h"

namespace lumetra {
namespace {

// The device family matters: 261 asks a receiver for its screen mode but sets the output path on a
// transmitter.
enum : int32_t {
  kSetScreenMode = 257,
  kGetParam259 = 259,
  kGetScreenMode = 261,
  kGetTxIp = 263,
  kSetOsdMode = 265,
  kGetOsdMode = 267,
  kGetFirmwareVersion = 269,
};

}  // namespace

int IptvRxSetScreenMode(const Ipv4& d, int on) {
  return unicast::SetFlag(d, kSetScreenMode, on);
}
int IptvRxGetScreenMode(const Ipv4& d, int& on) {
  return unicast::GetByte(d, kGetScreenMode, ReplyForm::kStatusSkipped, on);
}
int IptvRxGetParam259(const Ipv4& d, int& value) {
  return unicast::GetByte(d, kGetParam259, ReplyForm::kStatusSkipped, value);
}
int IptvRxGetTxIp(const Ipv4& d, Ipv4& txIp) {
  return unicast::GetBytes(d, kGetTxIp, ReplyForm::kPlain, txIp);
}
// A negative mode wraps to its low byte, so -1 is sent as 255.
int IptvRxSetOsdMode(const Ipv4& d, int mode) {
  return unicast::SetByte(d, kSetOsdMode, static_cast<uint32_t>(mode));
}
int IptvRxGetOsdMode(const Ipv4& d, int& mode) {
  return unicast::GetByte(d, kGetOsdMode, ReplyForm::kPlain, mode);
}
// The reply must fill the whole array; a shorter text without padding fails.
int IptvRxGetFirmwareVersion(const Ipv4& d, std::array<uint8_t, kVersionTextSize>& version) {
  return unicast::GetBytes(d, kGetFirmwareVersion, ReplyForm::kPlain, version);
}

}  // namespace lumetra
