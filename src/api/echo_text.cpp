#include "api/echo_text.h"

namespace lumetra::api {

std::string Clipped(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  size_t end = bytes;
  // Back to the first byte of a UTF-8 sequence, so the cut splits no character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

std::string QuotedEcho(std::string_view text) {
  return "\"" + Clipped(text, kMaxEchoBytes) + "\"";
}

}  // namespace lumetra::api
