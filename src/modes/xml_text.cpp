/*
 * Copies text one UTF-8 sequence at a time, putting U+FFFD in place of what XML cannot carry and
 * noting each replacement for the caller. For example, "A", byte 0x01, "B" gives "A", U+FFFD, "B"
 * and the note "U+0001".
 */
#include "modes/xml_text.h"

#include <cstdio>

#include "discovery/utf8_text.h"

namespace lumetra {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void Note(std::string& replaced, const char* what) {
  if (!replaced.empty()) replaced += ' ';
  replaced += what;
}

}  // namespace

XmlSafeText MakeXmlSafe(std::string_view text) {
  XmlSafeText out;
  // Only a starting size: a single bad byte grows to the three bytes of U+FFFD.
  out.text.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      char what[24];
      std::snprintf(what, sizeof what, "byte 0x%02X",
                    static_cast<unsigned>(static_cast<uint8_t>(text[i])));
      Note(out.replaced, what);
      out.text += kReplacement;
      // Just one byte is skipped, so a valid character right after a bad byte is still kept.
      ++i;
      continue;
    }
    const char32_t c = Utf8CodePoint(text, i, n);
    if (IsXmlChar(c)) {
      out.text.append(text.substr(i, n));
    } else {
      char what[16];
      std::snprintf(what, sizeof what, "U+%04X", static_cast<unsigned>(c));
      Note(out.replaced, what);
      out.text += kReplacement;
    }
    i += n;
  }
  return out;
}

}  // namespace lumetra
