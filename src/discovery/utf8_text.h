// UTF-8 checks and repairs for text that comes from devices, files or the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/utf8_scan.h"

namespace lumetra {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` with every ill-formed byte sequence replaced by U+FFFD, so it can be printed and
// put into JSON or XML as it stands.
std::string RepairUtf8(std::string_view text);

// Number of code points (the width of well-formed text in a plain terminal).
size_t CodePointCount(std::string_view text);

// Number of UTF-16 code units the text takes (what a wide-text control counts as its length).
size_t Utf16Length(std::string_view text);

}  // namespace lumetra
