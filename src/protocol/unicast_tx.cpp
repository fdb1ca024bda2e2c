/*
 * Maps the transmitter-only commands to identifiers and value layouts. Simple values go through
 * the unicast helpers, while bitrate and downscale sets pack an index in front of their setting.
 * The block list has its own reader because its size depends on a count inside the reply:
 * IptvTxGetBlockList fetches the value and ReadTxBlockList checks and copies it.
 */
#include "protocol/unicast_tx.h"

#include <algorithm>
#include <vector>

#include "protocol/command_request.h"
#include "protocol/unicast_request.h"

namespace lumetra {
namespace {

enum : int32_t {
  kSetVideoBitrate = 257,
  kGetBlockList = 259,
  kSetOutputPath = 261,
  kSetDownscale = 263,
  kGetVideoBitrate = 265,
  kGetOutputPath = 267,
  kGetDownscale = 269,
  kGetFirmwareVersion = 271,
};

// Block list reply: status, head (4), block count, then the blocks.
constexpr size_t kBlockListHeadOffset = 1;
constexpr size_t kBlockListCountOffset = 5;
constexpr size_t kBlockListFirstBlock = 6;

}  // namespace

int IptvTxSetVideoBitrate(const Ipv4& d, int index, uint16_t kbps) {
  // Index first, then the rate big-endian: 5000 is 0x1388, sent as 13 88.
  const std::array<uint8_t, 3> v{static_cast<uint8_t>(index), static_cast<uint8_t>(kbps >> 8),
                                 static_cast<uint8_t>(kbps)};
  return unicast::SetBytes(d, kSetVideoBitrate, v);
}

int IptvTxGetVideoBitrate(const Ipv4& d, int index, uint16_t& kbps) {
  // The index travels as the request byte, which is how the device learns which rate is asked for.
  return unicast::GetU16(d, kGetVideoBitrate, ReplyForm::kStatusSkipped, kbps,
                         static_cast<uint8_t>(index));
}

int IptvTxSetOutputPath(const Ipv4& d, int path) {
  return unicast::SetByte(d, kSetOutputPath, static_cast<uint32_t>(path));
}

int IptvTxGetOutputPath(const Ipv4& d, int& path) {
  return unicast::GetByte(d, kGetOutputPath, ReplyForm::kStatusSkipped, path);
}

int IptvTxSetDownscale(const Ipv4& d, int index, int mode) {
  const std::array<uint8_t, 2> v{static_cast<uint8_t>(index), static_cast<uint8_t>(mode)};
  return unicast::SetBytes(d, kSetDownscale, v);
}

int IptvTxGetDownscale(const Ipv4& d, int& fullHdMode, int& hdMode) {
  // Both modes come from one reply, so they are written together or not at all.
  std::array<uint8_t, 2> b;
  if (unicast::GetBytes(d, kGetDownscale, ReplyForm::kStatusSkipped, b) != 0) return -1;
  fullHdMode = b[0];
  hdMode = b[1];
  return 0;
}

int IptvTxGetFirmwareVersion(const Ipv4& d, std::array<uint8_t, 64>& versions) {
  return unicast::GetBytes(d, kGetFirmwareVersion, ReplyForm::kPlain, versions);
}

int IptvTxGetBlockList(const Ipv4& d, TxBlockList& list) {
  const std::array<uint8_t, 1> request{0};
  std::vector<uint8_t> v;
  if (UnicastExchange(d, kGetBlockList, request, &v) != 0) return -1;
  return ReadTxBlockList(v, list);
}

int ReadTxBlockList(std::span<const uint8_t> v, TxBlockList& list) {
  // Six bytes cover the status, head and count, so the fixed offsets below can be read.
  if (v.size() < kBlockListFirstBlock || v[0] != 0) return -1;
  const auto at = [&v](size_t offset) { return v.begin() + static_cast<std::ptrdiff_t>(offset); };
  const int count = v[kBlockListCountOffset];
  // With no blocks the call fails, yet the head is still delivered; the block fields and
  // extraCount keep their old values.
  if (count == 0) {
    std::copy_n(at(kBlockListHeadOffset), list.head.size(), list.head.begin());
    return -1;
  }
  // The count includes the first block, so a count of 3 means 2 extras, cut to what the array can
  // hold.
  const int kept = std::min(count - 1, kTxMaxExtraBlocks);
  // The size is checked for the kept blocks only, so blocks beyond the limit may be absent.
  // Checking before the copies leaves the list unchanged when the reply is too short.
  if (v.size() < kBlockListFirstBlock + kTxBlockSize * static_cast<size_t>(1 + kept)) return -1;
  std::copy_n(at(kBlockListHeadOffset), list.head.size(), list.head.begin());
  std::copy_n(at(kBlockListFirstBlock), kTxBlockSize, list.firstBlock.begin());
  // Block 0 is firstBlock, so block k of the reply lands in extraBlocks[k - 1].
  for (int k = 1; k <= kept; ++k) {
    std::copy_n(at(kBlockListFirstBlock + kTxBlockSize * static_cast<size_t>(k)), kTxBlockSize,
                list.extraBlocks[static_cast<size_t>(k - 1)].begin());
  }
  list.extraCount = kept;
  return 0;
}

}  // namespace lumetra
