// The devices' side of the packet format: deciphering and checking a request, coding and
// enciphering a reply.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/ipv4.h"

namespace lumetra::devsim {

inline constexpr size_t kEnvelopeLength = 14;
inline constexpr size_t kBlockLength = 16;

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

// Deciphers one packet (AES-256-CBC, padding off, the configured key and IV). nullopt when
// the length is not a whole number of blocks or the cipher refuses.
std::optional<std::vector<uint8_t>> DecipherPacket(std::span<const uint8_t> packet);

// Enciphers a plaintext of whole blocks with padding off. Empty on failure.
std::vector<uint8_t> EncipherPacket(std::span<const uint8_t> plaintext);

// Checks the envelope magic and the item behind it (start byte, header checksum, length,
// value checksum). nullopt with the reason in `why` when anything is wrong.
std::optional<Request> ParseRequest(std::span<const uint8_t> plaintext, std::string* why);

// Codes one item: 0x74, identifier, value length + 1, header checksum, value, value checksum.
// `headerChecksumDelta` is added to the header checksum (a fault; 0 normally).
std::vector<uint8_t> EncodeItem(uint16_t commandId, std::span<const uint8_t> value,
                                uint8_t headerChecksumDelta = 0);

// The reply envelope: magic, the device's address, its command port for the transport
// (9001 for TCP, 9002 for UDP).
std::vector<uint8_t> ReplyEnvelope(const Ipv4& deviceAddress, bool tcp);

// Appends zero bytes up to a whole number of 16-byte blocks.
void PadWithZeros(std::vector<uint8_t>& plaintext);

}  // namespace lumetra::devsim
