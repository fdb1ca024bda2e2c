// UTF-8 read one sequence at a time, and the code points that no output shows as they stand.
// The lowest layer keeps this rule so that the log escapes exactly what display texts replace
// (discovery/device_text.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace lumetra {

// Length of the well-formed sequence starting at text[i], or 0 when it is ill-formed.
size_t Utf8SequenceLength(std::string_view text, size_t i);

// The code point of the well-formed sequence of `length` bytes at text[i].
char32_t Utf8CodePoint(std::string_view text, size_t i, size_t length);

// Bidirectional embedding, override and isolate characters (U+202A..U+202E, U+2066..U+2069).
bool IsBidiControl(char32_t cp);

// True for a code point no output may show as it stands: C0 and C1 control characters, DEL
// and the bidirectional controls. They move a terminal's cursor, change its state or reverse
// the text around them.
bool IsUnsafeCodePoint(char32_t cp);

// One piece of text as an output meets it: a well-formed sequence, or a single byte that
// starts no well-formed sequence (then `safe` is false).
struct TextUnit {
  size_t length = 1;
  bool safe = false;
};
// The unit starting at text[i] (i < text.size()).
TextUnit TextUnitAt(std::string_view text, size_t i);

// Number of bytes from text[i] on that are printable ASCII (0x20..0x7E): safe as they stand.
size_t PrintableAsciiRun(std::string_view text, size_t i);

// Walks `text` in order: `safe` gets each run that may be shown as it stands (printable ASCII in
// runs, other well-formed safe characters one by one), `unsafe` each unit no output may show as
// it stands (an unsafe character's bytes, or one ill-formed byte).
template <class Safe, class Unsafe>
void ForEachTextPiece(std::string_view text, Safe safe, Unsafe unsafe) {
  for (size_t i = 0; i < text.size();) {
    if (const size_t plain = PrintableAsciiRun(text, i); plain > 0) {
      safe(text.substr(i, plain));
      i += plain;
      continue;
    }
    const TextUnit unit = TextUnitAt(text, i);
    if (unit.safe) {
      safe(text.substr(i, unit.length));
    } else {
      unsafe(text.substr(i, unit.length));
    }
    i += unit.length;
  }
}

}  // namespace lumetra
