// A text with its ASCII letters in lower case, for names HTTP and the lists compare without
// regard to case (header names, media types, origins, a search text). Other bytes stay.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace lumetra::api {

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace lumetra::api
