// Text an XML 1.0 file can carry.
#pragma once

#include <string>
#include <string_view>

namespace lumetra {

struct XmlSafeText {
  std::string text;
  std::string replaced;  // the replaced characters as "U+0001 U+001F ...", empty when none
};

// `text` with every character XML 1.0 cannot carry (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, ill-formed UTF-8) replaced by U+FFFD. Such a
// character, even written as a character reference, makes the file unreadable to a strict
// parser.
XmlSafeText MakeXmlSafe(std::string_view text);

}  // namespace lumetra
