/*
 * Walks text one UTF-8 sequence at a time for checking and repair, and counts lengths from the
 * byte values alone, without decoding.
 */
#include "discovery/utf8_text.h"

#include <algorithm>

namespace lumetra {

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      // Steps over one byte only, so a valid sequence starting right after the bad byte is kept;
      // each skipped byte yields its own U+FFFD.
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

size_t CodePointCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if ((b & 0xC0) != 0x80) ++units;  // one per code point
    if (b >= 0xF0) ++units;           // and a second for those above U+FFFF
  }
  return units;
}

}  // namespace lumetra
