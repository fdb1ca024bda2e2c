// UTF-8 checks and repairs for text that comes from devices or the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumetra::cli {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` with every ill-formed byte sequence replaced by U+FFFD, so it can be printed and
// put into JSON as it stands.
std::string RepairUtf8(std::string_view text);

// A name field as text: the bytes up to the first zero byte (all of them when none is
// zero), repaired.
std::string DecodeNameField(std::span<const uint8_t> field);

// Number of code points (the width of well-formed text in a plain terminal).
size_t CodePointCount(std::string_view text);

}  // namespace lumetra::cli
