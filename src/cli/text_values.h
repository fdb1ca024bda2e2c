// Parsing and formatting of the values the command line carries: hardware addresses and
// plain decimal numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/ipv4.h"
#include "setup/setup_fields.h"

namespace lumetra::cli {

// Hardware addresses as text (the link's forms, shared with the routing service).
using lumetra::FormatMac;
using lumetra::ParseMac;

// Decimal digits only (the setup fields' reading of numbers).
using lumetra::ParseDecimal;

}  // namespace lumetra::cli
