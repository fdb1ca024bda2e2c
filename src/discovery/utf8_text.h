// UTF-8 checks and repairs for text that comes from devices, files or the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumetra {

// Length of the well-formed sequence starting at text[i], or 0 when it is ill-formed.
size_t Utf8SequenceLength(std::string_view text, size_t i);

// The code point of the well-formed sequence of `length` bytes at text[i].
char32_t Utf8CodePoint(std::string_view text, size_t i, size_t length);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` with every ill-formed byte sequence replaced by U+FFFD, so it can be printed and
// put into JSON or XML as it stands.
std::string RepairUtf8(std::string_view text);

// A name field as text: the bytes up to the first zero byte (all of them when none is
// zero), repaired.
std::string DecodeNameField(std::span<const uint8_t> field);

// Number of code points (the width of well-formed text in a plain terminal).
size_t CodePointCount(std::string_view text);

// Number of UTF-16 code units the text takes (what a wide-text control counts as its length).
size_t Utf16Length(std::string_view text);

}  // namespace lumetra
