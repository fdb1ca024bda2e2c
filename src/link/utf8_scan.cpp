/*
 * Decides, one sequence at a time, which parts of a text may be shown as they stand. TextUnitAt
 * measures a sequence first and decodes it only when it is well-formed, because the decoder does
 * no checks of its own. No state is kept between calls.
 */
#include "link/utf8_scan.h"

#include <cstdint>

namespace lumetra {

size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) return 1;
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // no overlong forms
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must precede the reads below, which would otherwise run past the end of a cut-off sequence.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

char32_t Utf8CodePoint(std::string_view text, size_t i, size_t length) {
  static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // For E2 82 AC the lead byte gives 0x02, then the loop makes 0x82 and 0x20AC.
  char32_t cp = static_cast<uint8_t>(text[i]) & kLeadMask[length];
  for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
  return cp;
}

bool IsBidiControl(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool IsUnsafeCodePoint(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || IsBidiControl(cp);
}

TextUnit TextUnitAt(std::string_view text, size_t i) {
  const size_t n = Utf8SequenceLength(text, i);
  // Length 1, not 0, so that a walk over the text moves on and tries again at the next byte.
  if (n == 0) return {1, false};
  return {n, !IsUnsafeCodePoint(Utf8CodePoint(text, i, n))};
}

size_t PrintableAsciiRun(std::string_view text, size_t i) {
  size_t k = i;
  while (k < text.size() && text[k] >= 0x20 && text[k] < 0x7F) ++k;
  return k - i;
}

}  // namespace lumetra
