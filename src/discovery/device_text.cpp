#include "discovery/device_text.h"

#include <algorithm>

#include "discovery/utf8_text.h"

namespace lumetra {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsBidiControl(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

bool IsUnsafeCodePoint(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || IsBidiControl(cp);
}

std::string DisplayText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceLength(bytes, i);
    if (n == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    if (IsUnsafeCodePoint(Utf8CodePoint(bytes, i, n))) {
      out.append(kReplacement);
    } else {
      out.append(bytes.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string TypedTextProblem(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "holds a NUL character";
  if (!IsValidUtf8(text)) return "is not valid UTF-8";
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    const char32_t cp = Utf8CodePoint(text, i, n);
    if (IsBidiControl(cp)) return "holds a bidirectional control character";
    if (IsUnsafeCodePoint(cp)) return "holds a control character";
    i += n;
  }
  return "";
}

DeviceText DeviceText::FromField(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return DeviceText(std::string(field.begin(), end));
}

bool DeviceText::IsPlain() const {
  return Display() == bytes_;
}

}  // namespace lumetra
