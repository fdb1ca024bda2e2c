// IPv4 and hardware addresses as the protocol keeps them: first octet first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

using Ipv4 = std::array<uint8_t, 4>;
using MacAddress = std::array<uint8_t, 6>;

inline uint32_t ToHostOrder(const Ipv4& a) {
  return (uint32_t{a[0]} << 24) | (uint32_t{a[1]} << 16) | (uint32_t{a[2]} << 8) | a[3];
}
inline Ipv4 FromHostOrder(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// "a.b.c.d"
std::string FormatIpv4(const Ipv4& a);
// Strict dotted-quad parse (four decimal numbers 0-255); nullopt otherwise.
std::optional<Ipv4> ParseIpv4(std::string_view text);
// Address OR (NOT mask), byte by byte.
Ipv4 DirectedBroadcast(const Ipv4& address, const Ipv4& mask);

// 12 hexadecimal digits in either case, bare (0211aabbccdd) or as six pairs all separated
// by ':' or all by '-' (02:11:AA:BB:CC:DD, 02-11-aa-bb-cc-dd). Anything else: nullopt.
std::optional<MacAddress> ParseMac(std::string_view text);
// Twelve upper-case hexadecimal digits without separators.
std::string FormatMac(const MacAddress& mac);

}  // namespace lumetra
