// Parsing and formatting of the values the command line carries: hardware addresses and
// plain decimal numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/ipv4.h"

namespace lumetra::cli {

// 12 hexadecimal digits in either case, bare (0211aabbccdd) or as six pairs all separated
// by ':' or all by '-' (02:11:AA:BB:CC:DD, 02-11-aa-bb-cc-dd). Anything else: nullopt.
std::optional<MacAddress> ParseMac(std::string_view text);

// Twelve upper-case hexadecimal digits without separators.
std::string FormatMac(const MacAddress& mac);

// Decimal digits only (no sign, no blanks), at most `max`; nullopt otherwise.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max);

}  // namespace lumetra::cli
