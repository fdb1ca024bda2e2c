#include "link/ipv4.h"

#include <charconv>
#include <cstdio>

namespace lumetra {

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
