// What a device can hold in each setting an operator types, and the check of a typed value
// against it. Every front end presents these refusals; none narrows, wraps or cuts a value to
// make it fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra {

struct NumberLimit {
  uint32_t min = 0;
  uint32_t max = 0;
};

// Video bitrates (kbps), channels (group ids): 16 bits on the wire.
inline constexpr NumberLimit kBitrateLimit{0, 65535};
inline constexpr NumberLimit kChannelLimit{0, 65535};
// Device identifiers: one byte on the wire.
inline constexpr NumberLimit kDeviceIdLimit{0, 255};

// A typed decimal number: digits only, blanks around them allowed, within `limit`. nullopt with
// the reason in `why` ("must be a number from 0 to 65535") otherwise; nothing is wrapped or
// clamped.
std::optional<uint32_t> ReadLimitedNumber(std::string_view text, NumberLimit limit,
                                          std::string* why);

// Why a name (UTF-8) does not fit the device's 32-byte name field, or "" when it does.
std::string NameLengthProblem(std::string_view utf8);

}  // namespace lumetra
