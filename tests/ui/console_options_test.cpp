/*
 * Feeds ParseConsoleArgs lists of arguments, without a program name, and checks the one struct it
 * returns: an error text, the help and version flags, and the options. The first test covers lists
 * that are accepted, the second the two flags and the third lists that are refused. Each call
 * stands alone, so the tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_options.h"

namespace lumetra {
namespace {

using Args = std::vector<std::string>;

TEST(ConsoleOptionsTest, AcceptsNothingOrAnAddressWithItsMask) {
  const ParsedConsoleArgs none = ParseConsoleArgs({});
  EXPECT_TRUE(none.error.empty());
  EXPECT_FALSE(none.options.local.has_value());
  EXPECT_FALSE(none.options.scanAtStart);

  // --scan, alone or with the address.
  for (const Args& args :
       {Args{"--scan"}, Args{"--local", "127.0.0.1", "--scan", "--mask", "255.0.0.0"}}) {
    const ParsedConsoleArgs parsed = ParseConsoleArgs(args);
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_TRUE(parsed.options.scanAtStart);
    // Only the list with an address is longer than one argument, so its size tells whether `local`
    // must be set.
    EXPECT_EQ(parsed.options.local.has_value(), args.size() > 1);
  }

  for (const Args& args : {Args{"--local", "127.0.0.1", "--mask", "255.0.0.0"},
                           Args{"--mask=255.0.0.0", "--local=127.0.0.1"}}) {
    const ParsedConsoleArgs parsed = ParseConsoleArgs(args);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    // Stops here when there is no address, since reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(parsed.options.local.has_value());
    EXPECT_EQ(parsed.options.local->ip, (Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(parsed.options.local->mask, (Ipv4{255, 0, 0, 0}));
    EXPECT_FALSE(parsed.help || parsed.version);
  }
}

TEST(ConsoleOptionsTest, FindsHelpAndVersionAmongAnyArguments) {
  const struct {
    Args args;
    bool help;
    bool version;
  } cases[] = {
      {{"--help"}, true, false},
      {{"-h"}, true, false},
      {{"--version"}, false, true},
      {{"-platform", "offscreen", "--help"}, true, false},  // the toolkit's options not yet taken
      {{"--bogus", "--version"}, false, true},
      {{"--local", "127.0.0.1"}, false, false},
  };
  // The error text is not checked here, so these cases only say that an unknown or lone option
  // does not hide the flags or set them.
  for (const auto& c : cases) {
    const ParsedConsoleArgs parsed = ParseConsoleArgs(c.args);
    EXPECT_EQ(parsed.help, c.help) << c.args.front();
    EXPECT_EQ(parsed.version, c.version) << c.args.front();
  }
}

TEST(ConsoleOptionsTest, RefusesBadValues) {
  const struct {
    Args args;
    const char* error;
  } cases[] = {
      {{"--local", "127.0.0.1"}, "--local and --mask must be given together"},
      {{"--mask", "255.0.0.0"}, "--local and --mask must be given together"},
      {{"--local", "127.0.0.1", "--mask"}, "--mask needs an IPv4 address"},
      {{"--local", "300.0.0.1", "--mask", "255.0.0.0"}, "--local: not an IPv4 address"},
      {{"--local", "127.0.0.1", "--mask", "255.0.0"}, "--mask: not an IPv4 address"},
      {{"--local=", "--mask", "255.0.0.0"}, "--local: not an IPv4 address"},
      {{"--local", "127.0.0.1", "--mask", "255.0.255.0"}, "--mask: not a contiguous subnet mask"},
      {{"--local", "1.2.3.4", "--local", "1.2.3.5", "--mask", "255.0.0.0"},
       "--local given more than once"},
      {{"-platform", "offscreen"}, "platform"},  // left over once the toolkit took its own
      {{"--bogus"}, "bogus"},
      {{"stray"}, "unexpected argument \"stray\""},
  };
  for (const auto& c : cases) {
    const ParsedConsoleArgs parsed = ParseConsoleArgs(c.args);
    // Looks for a part of the message, so the words around it may differ. An empty error fails
    // too, as no expected text is empty.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    // No address is kept from a refused list, even where --local itself was good.
    EXPECT_FALSE(parsed.options.local.has_value());
  }
}

}  // namespace
}  // namespace lumetra
