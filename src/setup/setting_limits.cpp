/*
 * Checks typed numbers and names against what a device can store and words the reason when they do
 * not fit.
 */
#include "setup/setting_limits.h"

#include "protocol/command_types.h"

namespace lumetra {

// `why` is written only on failure.
std::optional<uint32_t> ReadLimitedNumber(std::string_view text, NumberLimit limit,
                                          std::string* why) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const std::string range =
      "must be a number from " + std::to_string(limit.min) + " to " + std::to_string(limit.max);
  if (text.empty()) {
    *why = range;
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      *why = range;
      return std::nullopt;
    }
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Stopping at the first excess keeps `value` within 64 bits: with a maximum of 65535, "655360"
    // stops at 65536. The unread rest cannot matter, since the range test below refuses the number
    // anyway.
    if (value > limit.max) break;  // no overflow however long the text
  }
  if (value < limit.min || value > limit.max) {
    *why = range;
    return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::string NameLengthProblem(std::string_view utf8) {
  // Counts bytes, not characters: a name of 20 two-byte letters is 40 bytes and does not fit.
  if (utf8.size() <= kDeviceNameSize) return "";
  return "is " + std::to_string(utf8.size()) + " bytes long in UTF-8; a device holds at most " +
         std::to_string(kDeviceNameSize);
}

}  // namespace lumetra
