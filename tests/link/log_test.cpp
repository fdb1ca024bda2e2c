// The log line as written: what an argument brings is escaped, the line's own breaks stay.
#include "link/log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"

namespace lumetra {
namespace {

using testing::LogCapture;

TEST(LogLine, ArgumentsCannotReachTheTerminalOrSplitTheLine) {
  struct Case {
    std::string argument;
    std::string written;  // by LogLine("name:%s \n", argument)
  };
  const Case cases[] = {
      {"Lobby", "name:Lobby \n"},
      {"\x1B[2JClear", "name:\\x1B[2JClear \n"},           // clear screen
      {"\x1B]0;owned\x07", "name:\\x1B]0;owned\\x07 \n"},  // OSC title, BEL
      {"ab\b\bc", "name:ab\\x08\\x08c \n"},                // backspace
      {"forged\r\nIptvTxSetDeviceName error!!!",
       "name:forged\\x0D\\x0AIptvTxSetDeviceName error!!! \n"},  // CR/LF
      {"a\tb\x7F", "name:a\\x09b\\x7F \n"},                      // tab, DEL
      {"rtl\xE2\x80\xAE"
       "cba",
       "name:rtl\\xE2\\x80\\xAEcba \n"},  // U+202E
      {"\xE2\x81\xA6z\xE2\x81\xA9", "name:\\xE2\\x81\\xA6z\\xE2\\x81\\xA9 \n"},
      {"c1\xC2\x9B"
       "31m",
       "name:c1\\xC2\\x9B31m \n"},                                     // C1 CSI
      {"bad\xFF\xC0\xAF", "name:bad\\xFF\\xC0\\xAF \n"},               // ill-formed UTF-8
      {"Caf\xC3\xA9 <img src=x>", "name:Caf\xC3\xA9 <img src=x> \n"},  // stays
  };
  for (const Case& c : cases) {
    LogCapture log;
    LogLine("name:%s \n", c.argument.c_str());
    EXPECT_EQ(log.Text(), c.written) << ::testing::PrintToString(c.argument);
  }
}

TEST(LogLine, OnlyTheFormatsOwnLeadingBreaksAndAFinalBreakStay) {
  LogCapture log;
  LogLine("\nInitialising %s...", "Winsock");
  EXPECT_EQ(log.Text(), "\nInitialising Winsock...");
  log.Clear();
  LogLine("%s tail\n", "\nhead");
  EXPECT_EQ(log.Text(), "\\x0Ahead tail\n");
  log.Clear();
  // A final break stays, whoever brought it: it can only end the line.
  LogLine("%s", "IptvTxSetDeviceName error!!!\n");
  EXPECT_EQ(log.Text(), "IptvTxSetDeviceName error!!!\n");
}

TEST(LogLine, ALineCutShortEscapesTheBrokenCharacter) {
  // 381 bytes, then a three-byte character: the 384-byte buffer keeps 383 bytes, two of it.
  std::string argument(381, 'x');
  argument += "\xE6\x9D\xB1";
  std::string written(381, 'x');
  written += "\\xE6\\x9D";
  LogCapture log;
  LogLine("%s\n", argument.c_str());
  EXPECT_EQ(log.Text(), written);
}

TEST(LogText, EscapesAsTheLineDoesAndKeepsTheFinalBreak) {
  LogCapture log;
  LogText("a\x1B[2J\nb\n");
  EXPECT_EQ(log.Text(), "a\\x1B[2J\\x0Ab\n");
}

TEST(LogByteDump, IsWrittenAsItStands) {
  LogCapture log;
  const bool quiet = QuietDumps();
  SetQuietDumps(false);
  const uint8_t bytes[] = {0x1B, 0x0A, 0xFF};
  LogByteDump("dump:", bytes);
  SetQuietDumps(quiet);
  EXPECT_EQ(log.Text(), "dump:0x1B,0x0A,0xFF,\n");
}

}  // namespace
}  // namespace lumetra
