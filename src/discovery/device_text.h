// Text that a device reports (its name and other labels): the device's own bytes, kept so that
// they can be written back unchanged, and a display form that is safe in every output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/utf8_scan.h"

namespace lumetra {

// `bytes` as text to show: valid UTF-8 in which every ill-formed sequence, C0 and C1 control
// character, DEL and bidirectional embedding, override or isolate character (U+202A..U+202E,
// U+2066..U+2069) is replaced by U+FFFD. The result never moves a terminal's cursor, changes
// its state or reverses the text around it.
// (IsUnsafeCodePoint says which code points are replaced.)
std::string DisplayText(std::string_view bytes);

// DisplayText of each line of a text of several lines: the line breaks ("\n") stay, everything
// else DisplayText replaces is replaced. For whole messages and tables bound for a terminal.
std::string DisplayLines(std::string_view text);

// What is wrong with a name that an operator typed, or "" when nothing is: a NUL or another
// control character, a bidirectional override, or bytes that are not UTF-8. Such names are
// refused, never cut or changed.
std::string TypedTextProblem(std::string_view text);

// The refusal of a typed name, or "" when TypedTextProblem finds nothing wrong with it:
// Name "<the name's display text>" <problem>. Every front presents this message as it stands.
std::string TypedNameRefusal(std::string_view typed);

class DeviceText {
 public:
  DeviceText() = default;
  explicit DeviceText(std::string bytes) : bytes_(std::move(bytes)) {}

  // The bytes of a fixed-size field up to its first zero byte (all of them when none is zero).
  static DeviceText FromField(std::span<const uint8_t> field);
  template <size_t N>
  static DeviceText FromField(const char (&field)[N]) {
    return FromField({reinterpret_cast<const uint8_t*>(field), N});
  }

  // The device's own bytes, for writing back and comparing.
  const std::string& Bytes() const { return bytes_; }
  // The text to show (see DisplayText).
  std::string Display() const { return DisplayText(bytes_); }
  // True when the bytes show as they are (Display() == Bytes()).
  bool IsPlain() const;

  // True when `text` is these bytes, or these bytes as a display, a UTF-8 repair or a file that
  // cannot carry some characters holds them: with U+FFFD in place of one to three ill-formed
  // bytes or of a character that such a form replaces (a C0 or C1 control, DEL, a
  // bidirectional control, U+FFFE, U+FFFF, or U+FFFD itself). A list, a mode file or a site
  // file that holds such a form means these bytes, unchanged. Takes time in proportion to the
  // product of the two lengths (names are short).
  bool ShownAs(std::string_view text) const;

  // The bytes as upper-case hexadecimal digits, two a byte ("" for no bytes).
  std::string Hex() const;
  // The bytes that `hex` spells (an even number of hexadecimal digits, either case), or
  // nullopt.
  static std::optional<DeviceText> FromHex(std::string_view hex);

  bool operator==(const DeviceText&) const = default;

 private:
  std::string bytes_;
};

}  // namespace lumetra
