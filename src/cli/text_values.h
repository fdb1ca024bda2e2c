// Parsing and formatting of the values the command line carries: hardware addresses and
// plain decimal numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/ipv4.h"

namespace lumetra::cli {

// Hardware addresses as text (the link's forms, shared with the routing service).
using lumetra::FormatMac;
using lumetra::ParseMac;

// Decimal digits only (no sign, no blanks), at most `max`; nullopt otherwise.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max);

}  // namespace lumetra::cli
