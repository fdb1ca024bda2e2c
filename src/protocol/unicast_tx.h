// Unicast commands of transmitters only (identifiers 257 to 272 mean other things on a
// receiver). Same conventions as the shared commands: 0 / -1, outputs written only on success,
// a reply value shorter than the bytes read is a failure.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/ipv4.h"

namespace lumetra {

inline constexpr size_t kTxBlockSize = 128;
inline constexpr int kTxMaxExtraBlocks = 4;

// The block list a transmitter reports: a head, the first block and up to four more.
struct TxBlockList {
  std::array<uint8_t, 4> head{};
  std::array<uint8_t, kTxBlockSize> firstBlock{};
  int32_t extraCount = 0;  // 0 to 4: how many of extraBlocks are filled
  std::array<std::array<uint8_t, kTxBlockSize>, kTxMaxExtraBlocks> extraBlocks{};
};

// Stream index: 0 = Full HD, 1 = HD, 2 = SD (low byte of the argument); bitrate in kbps.
int IptvTxSetVideoBitrate(const Ipv4& device, int index, uint16_t kbps);
int IptvTxGetVideoBitrate(const Ipv4& device, int index, uint16_t& kbps);
// Fails on a nonzero status byte or a block count of 0 (in that case `head` is already
// written, as the device reported it). A reply too short for the blocks read changes nothing.
int IptvTxGetBlockList(const Ipv4& device, TxBlockList& list);
// The reading of a block list reply value, as IptvTxGetBlockList does it (same results).
int ReadTxBlockList(std::span<const uint8_t> value, TxBlockList& list);
// 0 = loopthrough and network output, 1 = no network output, 2 = no loopthrough output,
// 3 = no video output (low byte of the argument).
int IptvTxSetOutputPath(const Ipv4& device, int path);
int IptvTxGetOutputPath(const Ipv4& device, int& path);
// index 0 = the Full HD downscale setting, 1 = the HD one (low bytes of both arguments).
int IptvTxSetDownscale(const Ipv4& device, int index, int mode);
int IptvTxGetDownscale(const Ipv4& device, int& fullHdMode, int& hdMode);
// Tx firmware version text (bytes 0-31), then encoder firmware version text (32-63).
int IptvTxGetFirmwareVersion(const Ipv4& device, std::array<uint8_t, 64>& versions);

}  // namespace lumetra
