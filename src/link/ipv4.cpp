/*
 * Converts IPv4 and hardware addresses between text and bytes, and derives a subnet's broadcast
 * address. The parsers must match the whole text and return nullopt otherwise, never a partly
 * filled address.
 */
#include "link/ipv4.h"

#include <charconv>
#include <cstdio>

namespace lumetra {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<MacAddress> ParseMac(std::string_view text) {
  std::string digits;
  if (text.size() == 12) {
    digits = text;
  } else if (text.size() == 17) {
    const char separator = text[2];
    if (separator != ':' && separator != '-') return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
      // Separators sit at positions 2, 5, 8, 11 and 14, and must all equal the first one; the
      // other twelve characters are collected as digits.
      if (i % 3 == 2) {
        if (text[i] != separator) return std::nullopt;
      } else {
        digits.push_back(text[i]);
      }
    }
  } else {
    return std::nullopt;
  }
  MacAddress mac{};
  // Both accepted forms leave exactly twelve characters, so index 2 * k + 1 ends at 11.
  for (size_t k = 0; k < mac.size(); ++k) {
    const int high = HexValue(digits[2 * k]);
    const int low = HexValue(digits[2 * k + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    mac[k] = static_cast<uint8_t>(high * 16 + low);
  }
  return mac;
}

std::string FormatMac(const MacAddress& mac) {
  // Twelve digits and the terminating zero.
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

std::string FormatIpv4(const Ipv4& a) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
  return text;
}

std::optional<Ipv4> ParseIpv4(std::string_view text) {
  Ipv4 out{};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) ++pos;
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + pos, v);
    // At most three digits were taken, so v cannot exceed 999 or overflow. In "1921.0.0.1" the
    // fourth digit is left over and fails the next check for a dot; after the last octet, the end
    // check catches it.
    if (ec != std::errc() || ptr != text.data() + pos || pos == start || v > 255) {
      return std::nullopt;
    }
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
  }
  if (pos != text.size()) return std::nullopt;
  return out;
}

Ipv4 DirectedBroadcast(const Ipv4& address, const Ipv4& mask) {
  Ipv4 b{};
  for (size_t i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(address[i] | ~mask[i]);
  return b;
}

}  // namespace lumetra
