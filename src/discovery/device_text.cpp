#include "discovery/device_text.h"

#include <algorithm>

#include "discovery/utf8_text.h"

namespace lumetra {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void AppendDisplay(std::string_view bytes, bool keepLineBreaks, std::string& out) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t plain = PrintableAsciiRun(bytes, i);
    if (plain > 0) {
      out.append(bytes.substr(i, plain));
      i += plain;
      continue;
    }
    const TextUnit unit = TextUnitAt(bytes, i);
    if (unit.safe || (keepLineBreaks && bytes[i] == '\n')) {
      out.append(bytes.substr(i, unit.length));
    } else {
      out.append(kReplacement);
    }
    i += unit.length;
  }
}

}  // namespace

std::string DisplayText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendDisplay(bytes, false, out);
  return out;
}

std::string DisplayLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendDisplay(text, true, out);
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

std::string TypedNameRefusal(std::string_view typed) {
  const std::string problem = TypedTextProblem(typed);
  if (problem.empty()) return "";
  return "Name \"" + DisplayText(typed) + "\" " + problem;
}

DeviceText DeviceText::FromField(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return DeviceText(std::string(field.begin(), end));
}

bool DeviceText::IsPlain() const {
  return Display() == bytes_;
}

}  // namespace lumetra
