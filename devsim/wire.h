// The devices' side of the packet format: deciphering and checking a request, coding and
// enciphering a reply. Written apart from the console's link and codec (its own constants,
// byte order helpers and cipher calls), so that a fault in those cannot hide behind the
// simulator sharing it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/ipv4.h"

namespace lumetra::devsim {

// Envelope: magic (8 bytes), address (4), port (2, big-endian), then one item.
inline constexpr char kMagic[] = "IPTV_CMD";
inline constexpr size_t kMagicLength = 8;
inline constexpr size_t kEnvelopeLength = 14;
inline constexpr size_t kBlockLength = 16;

// The devices' command ports; replies carry them in their envelope.
inline constexpr uint16_t kCommandPortTcp = 9001;
inline constexpr uint16_t kCommandPortUdp = 9002;

// Item: start byte, identifier (2), length = value length + 1 (2), header checksum, value,
// value checksum.
inline constexpr uint8_t kItemStartByte = 0x74;
inline constexpr size_t kItemHeaderLength = 6;
// The longest value the 16-bit length field can carry (it counts the checksum byte too).
inline constexpr int kMaxItemValue = 65534;

// The identifier a device answers an unknown command with.
inline constexpr uint16_t kUnknownCommandReply = 0xFFFE;

// Big-endian numbers inside values and headers.
inline uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, static_cast<uint16_t>(v >> 16));
  PutBe16(p + 2, static_cast<uint16_t>(v));
}

struct RequestItem {
  int32_t commandId = 0;
  std::vector<uint8_t> value;
};

// A checked request: the console's address and reply port from the envelope, and its item.
struct Request {
  Ipv4 consoleIp{};
  uint16_t consolePort = 0;
  RequestItem item;
};

// Deciphers one packet (AES-256-CBC from the IV, every block, no padding check: the
// console's padding stays behind the item). nullopt when the length is not a whole number
// of blocks or the cipher refuses.
std::optional<std::vector<uint8_t>> DecipherPacket(std::span<const uint8_t> packet);

// Enciphers a plaintext already zero-padded to whole blocks, adding no padding of its own
// (as the devices do). Empty on failure.
std::vector<uint8_t> EncipherPacket(std::span<const uint8_t> plaintext);

// Checks the envelope magic and the item behind it (start byte, header checksum, length,
// value checksum). nullopt with the reason in `why` when anything is wrong.
std::optional<Request> ParseRequest(std::span<const uint8_t> plaintext, std::string* why);

// Codes one item: 0x74, identifier, value length + 1, header checksum, value, value checksum.
// The deltas are added to the header and value checksums (faults; 0 normally).
std::vector<uint8_t> EncodeItem(uint16_t commandId, std::span<const uint8_t> value,
                                uint8_t headerChecksumDelta = 0, uint8_t valueChecksumDelta = 0);

// The reply envelope: magic, the device's address, its command port for the transport
// (9001 for TCP, 9002 for UDP).
std::vector<uint8_t> ReplyEnvelope(const Ipv4& deviceAddress, bool tcp);

// Appends zero bytes up to a whole number of 16-byte blocks.
void PadWithZeros(std::vector<uint8_t>& plaintext);

}  // namespace lumetra::devsim
