#include "discovery/device_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "discovery/device_info.h"

namespace lumetra {
namespace {

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

TEST(DeviceText, DisplayReplacesWhatCouldHarmAnOutput) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"Lobby 1", "Lobby 1"},
      {"Caf\xC3\xA9 \xE6\x9D\xB1", "Caf\xC3\xA9 \xE6\x9D\xB1"},  // UTF-8 stays
      {"\x1B]0;owned\x07x", kR + "]0;owned" + kR + "x"},         // OSC title, BEL
      {"\x1B[2J", kR + "[2J"},                                   // clear screen
      {"a\bb\rc\nd\te", "a" + kR + "b" + kR + "c" + kR + "d" + kR + "e"},
      {"x\x7Fy", "x" + kR + "y"},  // DEL
      {"x\xC2\x9B"
       "31m",
       "x" + kR + "31m"},  // C1 CSI
      {"abc\xE2\x80\xAE"
       "cba",
       "abc" + kR + "cba"},                          // U+202E
      {"\xE2\x81\xA6z\xE2\x81\xA9", kR + "z" + kR},  // U+2066, U+2069
      {"\xE2\x80\x8Eok", "\xE2\x80\x8Eok"},          // a plain mark stays
      {"bad\xFF\xC0\xAF", "bad" + kR + kR + kR},     // ill-formed bytes
      {std::string("n\0m", 3), "n" + kR + "m"},
  };
  for (const Case& c : cases) {
    const DeviceText text(c.bytes);
    EXPECT_EQ(text.Display(), c.shown) << testing::PrintToString(c.bytes);
    EXPECT_EQ(text.Bytes(), c.bytes);
    EXPECT_EQ(text.IsPlain(), c.bytes == c.shown) << testing::PrintToString(c.bytes);
  }
}

TEST(DeviceText, FieldEndsAtFirstZeroOrItsSize) {
  const char padded[32] = "Tx\xFF one";
  EXPECT_EQ(DeviceText::FromField(padded).Bytes(), "Tx\xFF one");
  char full[32];
  std::fill(std::begin(full), std::end(full), 'A');
  EXPECT_EQ(DeviceText::FromField(full).Bytes(), std::string(32, 'A'));
}

TEST(DeviceText, TypedNamesWithControlsAreRefusedNotCut) {
  struct Case {
    std::string typed;
    std::string problem;
  };
  const Case cases[] = {
      {"Lobby \xC3\xA9", ""},
      {"", ""},
      {std::string("ab\0cd", 5), "holds a NUL character"},
      {"a\x1B[2J", "holds a control character"},
      {"line\nbreak", "holds a control character"},
      {"x\xC2\x85", "holds a control character"},
      {"r\xE2\x80\xAEl", "holds a bidirectional control character"},
      {"\xFFname", "is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypedTextProblem(c.typed), c.problem) << testing::PrintToString(c.typed);
  }
}

TEST(DeviceText, DisplayLinesKeepOnlyTheLineBreaks) {
  EXPECT_EQ(DisplayLines("a\x1B[2J\nb\r\nc\xE2\x80\xAE\n"),
            "a" + kR + "[2J\nb" + kR + "\nc" + kR + "\n");
  EXPECT_EQ(DisplayLines("plain\n\ntext"), "plain\n\ntext");
}

TEST(DeviceText, NameFromARecordIsItsFieldAsDeviceText) {
  DeviceInfo d{};
  const std::string hostile = "\x1B]0;x\x07<img src=x>\xFF";
  std::copy(hostile.begin(), hostile.end(), d.name);
  EXPECT_EQ(d.Name().Bytes(), hostile);
  EXPECT_EQ(d.Name().Display(), kR + "]0;x" + kR + "<img src=x>" + kR);
  std::fill(std::begin(d.name), std::end(d.name), 'N');
  EXPECT_EQ(d.Name().Bytes(), std::string(32, 'N'));
}

TEST(DeviceText, RefusalNamesTheTypedTextAsShown) {
  EXPECT_EQ(TypedNameRefusal("Lobby"), "");
  EXPECT_EQ(TypedNameRefusal("a\x1B[2J"), "Name \"a" + kR + "[2J\" holds a control character");
  EXPECT_EQ(TypedNameRefusal(std::string("a\0b", 3)),
            "Name \"a" + kR + "b\" holds a NUL character");
  EXPECT_EQ(TypedNameRefusal("r\xE2\x80\xAEl"),
            "Name \"r" + kR + "l\" holds a bidirectional control character");
  EXPECT_EQ(TypedNameRefusal("x\xFF"), "Name \"x" + kR + "\" is not valid UTF-8");
}

// The forms that stand for a device's bytes unchanged: the bytes, and what a display, a UTF-8
// repair, a converter that replaces a run of ill-formed bytes at once, or a file that cannot
// carry control characters makes of them. Anything else is another name.
TEST(DeviceText, ShownAsAcceptsTheFormsOfTheSameBytesOnly) {
  struct Case {
    std::string bytes;
    std::string text;
    bool same;
  };
  const Case cases[] = {
      {"Lobby", "Lobby", true},
      {"Lobby", "Lobby ", false},
      {"", "", true},
      {"", kR, false},
      {"Cam\x01", "Cam" + kR, true},  // display or mode file
      {"Cam\x01", "Cam", false},
      {"Cam\x01", "Cam" + kR + kR, false},            // one character, one replacement
      {"a\tb", "a" + kR + "b", true},                 // display replaces tab
      {"a\tb", "a\tb", true},                         // a mode file keeps it
      {"x\xFF\xFEy", "x" + kR + kR + "y", true},      // one per byte
      {"x\xFF\xFEy", "x" + kR + "y", true},           // one per run
      {"x\xE2\x82y", "x" + kR + "y", true},           // a cut sequence
      {"x\xFF\xFE\xFD\xFCy", "x" + kR + "y", false},  // at most three bytes a replacement
      {"x\xFFy", "x?y", false},
      {"r\xE2\x80\xAEl", "r" + kR + "l", true},  // bidirectional override
      {"\xEF\xBF\xBE", kR, true},                // U+FFFE, which XML cannot carry
      {"a" + kR, "a" + kR, true},
      {"\xC3\xA9", kR, false},  // a plain character is not replaced
      {"\xC3\xA9", "\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceText(c.bytes).ShownAs(c.text), c.same)
        << testing::PrintToString(c.bytes) << " as " << testing::PrintToString(c.text);
  }
  // Every display form stands for its bytes.
  for (const std::string& bytes :
       {std::string("\x1B[2J\xFF\xC0\xAF\xC2\x9B"), std::string("\xF0\x9F\x93\xBA\x7F")}) {
    EXPECT_TRUE(DeviceText(bytes).ShownAs(DeviceText(bytes).Display()));
  }
}

TEST(DeviceText, HexSpellsEveryByteAndReadsBack) {
  const DeviceText odd(std::string("A\x01\xFF\0z", 5));
  EXPECT_EQ(odd.Hex(), "4101FF007A");
  EXPECT_EQ(DeviceText::FromHex("4101ff007A"), odd);
  EXPECT_EQ(DeviceText::FromHex(""), DeviceText(""));
  for (const char* bad : {"4", "4G", "41 01", "0x41", "-1"}) {
    EXPECT_FALSE(DeviceText::FromHex(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace lumetra
