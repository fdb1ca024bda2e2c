/*
 * Checks the text helpers for hardware addresses, decimal numbers, UTF-8, device name fields and
 * tables. Each test calls its helper directly with literal input and compares the result, so no
 * fixture or device is needed. The two parsers must return an empty optional for bad input, never
 * a partly read value.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/text_table.h"
#include "cli/utf8.h"
#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "setup/setup_fields.h"

namespace lumetra::cli {
namespace {

TEST(MacText, AcceptsTheThreeFormsInEitherCase) {
  const MacAddress expected = {0x02, 0x11, 0xAA, 0xBB, 0xCC, 0xDD};
  for (const char* text : {"0211aabbccdd", "0211AABBCCDD", "0211AabBccDd", "02:11:AA:BB:CC:DD",
                           "02:11:aa:bb:cc:dd", "02-11-aa-bb-cc-dd", "02-11-AA-BB-CC-DD"}) {
    EXPECT_EQ(ParseMac(text), expected) << text;
  }
  EXPECT_EQ(FormatMac(expected), "0211AABBCCDD");
  EXPECT_EQ(FormatMac({0, 0, 0, 0, 0, 0x0F}), "00000000000F");
}

TEST(MacText, RefusesEverythingElse) {
  // One separator must be used throughout, and each group must have two digits.
  // "2:11:aa:bb:cc:ddd" has the right length of 17 and " 0211aabbccd" the right length of 12, so
  // checking the length alone would let both through.
  for (const char* text :
       {"", "0211aabbccd", "0211aabbccddee", "0211aabbccdg", "02:11:aa:bb:cc", "02:11-aa:bb:cc:dd",
        "02.11.aa.bb.cc.dd", "2:11:aa:bb:cc:ddd", "02:11:aa:bb:cc:d:", " 0211aabbccd",
        "02 11 aa bb cc dd", "0x11aabbccdd", "02::11aabbccdd"}) {
    EXPECT_FALSE(ParseMac(text).has_value()) << text;
  }
}

TEST(DecimalText, DigitsWithinTheLimitOnly) {
  EXPECT_EQ(ParseDecimal("0", 10), 0u);
  // Leading zeros do not change the value, and the limit itself is accepted: "0010" gives 10 with
  // a limit of 10, while "11" below is refused.
  EXPECT_EQ(ParseDecimal("0010", 10), 10u);
  EXPECT_EQ(ParseDecimal("4294967295", 0xFFFFFFFFu), 4294967295u);
  for (const char* text : {"", "11", "-1", "+1", " 1", "1 ", "1e1", "0x1", "99999999999"}) {
    EXPECT_FALSE(ParseDecimal(text, 10).has_value()) << text;
  }
  // One above the largest 32-bit value. Arithmetic that wrapped would give 0 and pass the limit
  // check.
  EXPECT_FALSE(ParseDecimal("4294967296", 0xFFFFFFFFu).has_value());
}

TEST(Utf8, ValidityAndRepair) {
  const struct {
    std::string text;
    bool valid;
    std::string repaired;
  } cases[] = {
      {"plain", true, "plain"},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true,
       "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xC3", false, "a\xEF\xBF\xBD"},                                // cut sequence
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"x\xFFy", false, "x\xEF\xBF\xBDy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    // Valid text comes back unchanged. Otherwise each bad byte gets its own U+FFFD: three for the
    // surrogate, one for the cut "a\xC3".
    EXPECT_EQ(RepairUtf8(c.text), c.repaired) << c.text;
  }
}

TEST(Utf8, NameFieldStopsAtTheFirstZeroOrAfter32Bytes) {
  const auto shown = [](std::span<const uint8_t> field) {
    return DeviceText::FromField(field).Display();
  };
  std::array<uint8_t, 32> field{};
  // 26 letters and 6 digits fill the field exactly. With no zero byte in it, only the field's size
  // ends the name.
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  std::copy(full.begin(), full.end(), field.begin());
  EXPECT_EQ(shown(field), full);

  field.fill(0);
  const std::string shortName = "Lobby\0junk";
  std::copy(shortName.begin(), shortName.begin() + 10, field.begin());
  field[5] = 0;
  EXPECT_EQ(shown(field), "Lobby");

  field.fill(0);
  field[0] = 'a';
  field[1] = 0xC3;  // a character cut by the field's end or a zero byte
  EXPECT_EQ(shown(field), "a\xEF\xBF\xBD");
}

TEST(TextTable, PadsColumnsByCharactersNotBytes) {
  TextTable t;
  t.AddRow({"name", "ip"});
  t.AddRow({"Caf\xC3\xA9", "127.0.1.1"});
  t.AddRow({"x", ""});
  // "Caf\xC3\xA9" is 5 bytes but 4 characters, as wide as "name", so both get the same two-space
  // gap. The argument 2 is the left indent, and an empty last cell leaves no trailing blanks.
  EXPECT_EQ(t.Render(2),
            "  name  ip\n"
            "  Caf\xC3\xA9  127.0.1.1\n"
            "  x\n");
}

}  // namespace
}  // namespace lumetra::cli
