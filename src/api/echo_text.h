// What an error message may repeat of what a client sent: a short prefix, never the whole
// text, so a large value cannot come back several times over in one answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumetra::api {

inline constexpr size_t kMaxEchoBytes = 48;
inline constexpr size_t kMaxErrorTextBytes = 240;

// `text` cut to at most `bytes` bytes at a character boundary, with "…" after a cut.
std::string Clipped(std::string_view text, size_t bytes);

// `text` in double quotes, clipped to kMaxEchoBytes.
std::string QuotedEcho(std::string_view text);

}  // namespace lumetra::api
