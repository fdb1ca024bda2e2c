/*
 * Binds each shared command to its identifier, value shape and reply form, and leaves the exchange
 * to the unicast helpers. A set builds its value and reports whether the matching reply arrived; a
 * get also picks where the data starts in the reply. The blob commands differ because their length
 * varies: they carry a 4-byte length in front of the data, and the get calls UnicastExchange
 * directly to receive the whole value.
 */
#include "protocol/unicast_common.h"

#include "protocol/codec.h"
#include "protocol/command_request.h"
#include "protocol/unicast_request.h"

namespace lumetra {
namespace {

constexpr ReplyForm kPlain = ReplyForm::kPlain;
constexpr ReplyForm kSkipped = ReplyForm::kStatusSkipped;
constexpr ReplyForm kChecked = ReplyForm::kStatusChecked;

// A reply is matched by id + 1, so the number after each identifier is taken by its reply; a new
// command must not reuse it.
enum : int32_t {
  kSetDhcpEnable = 1,
  kSetIpSetup = 3,
  kSetGroup = 5,
  kSetBaudrate = 7,
  kSetMacAddress = 9,
  kSetParam11 = 11,
  kGetLanStatus = 13,
  kGetVideoHdcpMode = 15,
  kGetVideoLockMode = 17,
  kGetGroup = 19,
  kGetDhcpEnable = 21,
  kGetBaudrate = 23,
  kGetIpSetup = 25,
  kGetMacAddress = 27,
  kSetName = 29,
  kGetName = 31,
  kSetFactoryReset = 35,
  kGetParam41 = 41,
  kSetParam43 = 43,
  kGetParam45 = 45,
  kSetStreamingMode = 47,
  kGetStreamingMode = 49,
  kSetParam51 = 51,
  kGetParam53 = 53,
  kSetReboot = 240,
  kSetBlob = 498,
  kGetBlob = 500,
};

constexpr size_t kBlobLengthSize = 4;

}  // namespace

int IptvTxSetDhcpEnable(const Ipv4& d, int enable) {
  return unicast::SetFlag(d, kSetDhcpEnable, enable);
}
int IptvTxSetIpSetup(const Ipv4& d, const IpSetup& s) {
  return unicast::SetBytes(d, kSetIpSetup, IpSetupBytes(s));
}
// Higher bits are dropped: 0x12345 is sent as 0x2345.
int IptvTxSetGroup(const Ipv4& d, uint32_t group) {
  return unicast::SetU16(d, kSetGroup, group);
}
int IptvTxSetBaudrate(const Ipv4& d, uint32_t baud) {
  return unicast::SetU32(d, kSetBaudrate, baud);
}
int IptvTxSetMacAddress(const Ipv4& d, const MacAddress& m) {
  return unicast::SetBytes(d, kSetMacAddress, m);
}
int IptvTxSetParam11(const Ipv4& d, const Param16& b) {
  return unicast::SetBytes(d, kSetParam11, b);
}
int IptvTxSetName(const Ipv4& d, std::span<const uint8_t> n) {
  return unicast::SetName(d, kSetName, n);
}
int IptvTxSetFactoryReset(const Ipv4& d) {
  return unicast::Action(d, kSetFactoryReset);
}
int IptvTxSetParam43(const Ipv4& d, const Param16& b) {
  return unicast::SetBytes(d, kSetParam43, b);
}
int IptvTxSetStreamingMode(const Ipv4& d, int multicast) {
  return unicast::SetFlag(d, kSetStreamingMode, multicast);
}
// Only the low byte travels, so 300 is sent as 44.
int IptvTxSetParam51(const Ipv4& d, uint16_t number) {
  return unicast::SetByte(d, kSetParam51, number);
}
int IptvTxSetReboot(const Ipv4& d) {
  return unicast::Action(d, kSetReboot);
}

int IptvTxSetBlob(const Ipv4& d, std::span<const uint8_t> blob) {
  // Nothing is sent here, so an empty blob cannot be used to clear the one on the device.
  if (blob.empty()) return 0;
  std::vector<uint8_t> value(kBlobLengthSize + blob.size());
  // A 300-byte blob gives a 304-byte value that starts 00 00 01 2C.
  WriteU32(value.data(), static_cast<uint32_t>(blob.size()));
  std::copy(blob.begin(), blob.end(), value.begin() + kBlobLengthSize);
  return unicast::SetBytes(d, kSetBlob, value);
}

int IptvTxGetLanStatus(const Ipv4& d, int& up) {
  return unicast::GetByte(d, kGetLanStatus, kSkipped, up);
}
int IptvTxGetVideoHdcpMode(const Ipv4& d, int& h) {
  return unicast::GetByte(d, kGetVideoHdcpMode, kSkipped, h);
}
int IptvTxGetVideoLockMode(const Ipv4& d, int& l) {
  return unicast::GetByte(d, kGetVideoLockMode, kSkipped, l);
}
int IptvTxGetGroup(const Ipv4& d, uint16_t& group) {
  return unicast::GetU16(d, kGetGroup, kSkipped, group);
}
int IptvTxGetDhcpEnable(const Ipv4& d, int& enable) {
  return unicast::GetByte(d, kGetDhcpEnable, kSkipped, enable);
}
int IptvTxGetBaudrate(const Ipv4& d, uint32_t& baud) {
  return unicast::GetU32(d, kGetBaudrate, kSkipped, baud);
}
int IptvTxGetIpSetup(const Ipv4& d, IpSetup& s) {
  // The local buffer keeps the caller's record unchanged on failure. The checked form needs 13
  // reply bytes: a status of 0, then the 12 setting bytes.
  std::array<uint8_t, kIpSetupSize> b;
  if (unicast::GetBytes(d, kGetIpSetup, kChecked, b) != 0) return -1;
  s = IpSetupFromBytes(b.data());
  return 0;
}
int IptvTxGetMacAddress(const Ipv4& d, MacAddress& m) {
  return unicast::GetBytes(d, kGetMacAddress, kSkipped, m);
}
// The plain form has no status byte, so the reply must hold the full 32 bytes of the field.
int IptvTxGetName(const Ipv4& d, DeviceName& n) {
  return unicast::GetBytes(d, kGetName, kPlain, n);
}
int IptvTxGetParam41(const Ipv4& d, Param12& b) {
  return unicast::GetBytes(d, kGetParam41, kPlain, b);
}
int IptvTxGetParam45(const Ipv4& d, Param16& b) {
  return unicast::GetBytes(d, kGetParam45, kPlain, b);
}
int IptvTxGetStreamingMode(const Ipv4& d, int& multicast) {
  int mode;
  if (unicast::GetByte(d, kGetStreamingMode, kPlain, mode) != 0) return -1;
  // Folds other nonzero modes into 1, so a reported 2 reads as 1.
  multicast = mode != 0 ? 1 : 0;
  return 0;
}
int IptvTxGetParam53(const Ipv4& d, uint16_t& number) {
  return unicast::GetByte(d, kGetParam53, kSkipped, number);
}

int IptvTxGetBlob(const Ipv4& d, std::vector<uint8_t>& blob) {
  // Cleared before the exchange, so a failed request does not leave an earlier blob in the output.
  blob.clear();
  const std::array<uint8_t, 1> request{0};
  std::vector<uint8_t> value;
  if (UnicastExchange(d, kGetBlob, request, &value) != 0) return -1;
  return ReadBlobReply(value, blob);
}

int ReadBlobReply(std::span<const uint8_t> value, std::vector<uint8_t>& blob) {
  blob.clear();
  // Guards the length read, and keeps the subtraction below from wrapping under zero.
  if (value.size() < kBlobLengthSize) return -1;
  const uint32_t length = ReadU32(value.data());
  // Subtracting avoids adding 4 to a length taken from the reply, a sum that could wrap where
  // size_t is 32 bits. A 10-byte value may declare up to 6 bytes; 7 fails. Bytes past the declared
  // length are ignored.
  if (value.size() - kBlobLengthSize < length) return -1;
  blob.assign(value.begin() + kBlobLengthSize,
              value.begin() + static_cast<std::ptrdiff_t>(kBlobLengthSize + length));
  return 0;
}

}  // namespace lumetra
