/*
 * Turns bytes reported by a device or typed by an operator into text that can be shown, and checks
 * typed names. Display output goes through AppendDisplay, while DeviceText keeps the original
 * bytes beside it. ShownAs goes the other way and decides whether a displayed form can stand for
 * given bytes.
 */
#include "discovery/device_text.h"

#include <algorithm>
#include <vector>

#include "discovery/utf8_text.h"

namespace lumetra {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The output can outgrow its reserved size, since a control character of one byte becomes the
// three bytes of U+FFFD.
void AppendDisplay(std::string_view bytes, bool keepLineBreaks, std::string& out) {
  ForEachTextPiece(
      bytes, [&](std::string_view piece) { out.append(piece); },
      [&](std::string_view unit) {
        out.append(keepLineBreaks && unit == "\n" ? unit : kReplacement);
      });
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
  // Must come before the loop, which relies on valid text for a sequence length above zero; with a
  // length of 0 it would not advance.
  if (!IsValidUtf8(text)) return "is not valid UTF-8";
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    const char32_t cp = Utf8CodePoint(text, i, n);
    // Tested before the general check, which covers these characters too and would give the less
    // exact message.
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

// One U+FFFD may stand for one, two or three bad bytes, so a single left-to-right match could
// guess wrong; the table follows every possibility. For the bytes 41 FF and the text "A" plus
// U+FFFD, (0, 0) leads to (1, 1) and then to (2, 4), the end of both. Every step raises i, so a
// cell is final before it is read.
bool DeviceText::ShownAs(std::string_view text) const {
  const std::string_view bytes = bytes_;
  const size_t n = bytes.size(), m = text.size();
  // No byte is shown as more than three (one U+FFFD).
  if (m > 3 * n) return false;
  // reached[i * (m + 1) + j]: bytes[0, i) can be shown as text[0, j).
  std::vector<bool> reached((n + 1) * (m + 1), false);
  const auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
  reached[at(0, 0)] = true;
  for (size_t i = 0; i <= n; ++i) {
    for (size_t j = 0; j <= m; ++j) {
      if (!reached[at(i, j)] || i == n || j == m) continue;
      // The same byte.
      if (bytes[i] == text[j]) reached[at(i + 1, j + 1)] = true;
      if (text.substr(j, kReplacement.size()) != kReplacement) continue;
      const size_t next = j + kReplacement.size();
      const size_t length = Utf8SequenceLength(bytes, i);
      if (length == 0) {
        // One to three ill-formed bytes.
        for (size_t k = i; k < n && k < i + 3 && Utf8SequenceLength(bytes, k) == 0; ++k) {
          reached[at(k + 1, next)] = true;
        }
      } else {
        const char32_t cp = Utf8CodePoint(bytes, i, length);
        if (IsUnsafeCodePoint(cp) || cp == 0xFFFD || cp == 0xFFFE || cp == 0xFFFF) {
          reached[at(i + length, next)] = true;
        }
      }
    }
  }
  return reached[at(n, m)];
}

std::string DeviceText::Hex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes_.size() * 2);
  for (const char c : bytes_) {
    // Without the cast, a byte from 0x80 up could be negative as a char and index outside kDigits.
    const auto b = static_cast<uint8_t>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

// "C3" becomes 12 * 16 + 3 = 195. An empty string is valid and gives an empty text, not nullopt.
std::optional<DeviceText> DeviceText::FromHex(std::string_view hex) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return DeviceText(std::move(bytes));
}

}  // namespace lumetra
