/*
 * Checks what the simulator's command line turns into: a configuration for good options, with
 * defaults for those left out, or an empty result and a message for bad ones.
 */
#include <gtest/gtest.h>

#include "devsim/cli.h"

namespace lumetra::devsim {
namespace {

TEST(Cli, DefaultsAndEveryOption) {
  auto c = ParseArguments({}, nullptr);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->txCount, 4);
  EXPECT_EQ(c->rxCount, 8);
  EXPECT_EQ(c->firstIp, Ipv4({127, 0, 1, 1}));
  EXPECT_EQ(c->seed, 1u);

  // A value may follow its option or be joined to it by "=". The seed is above the largest signed
  // 32-bit number.
  c = ParseArguments({"--tx", "2", "--rx=0", "--first-ip", "127.0.3.9", "--seed=4000000000"},
                     nullptr);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->txCount, 2);
  EXPECT_EQ(c->rxCount, 0);
  EXPECT_EQ(c->firstIp, Ipv4({127, 0, 3, 9}));
  EXPECT_EQ(c->seed, 4000000000u);
  // 2000 + 8000 makes 10000 devices, which is accepted; one more is refused below.
  EXPECT_TRUE(ParseArguments({"--tx", "2000", "--rx", "8000"}, nullptr).has_value());
}

TEST(Cli, RefusesWithAMessage) {
  // The default 4 transmitters and 6 receivers need ten addresses, and 250 + 9 = 259 runs past
  // 127.255.255.255. The seed 4294967296 is 2^32, one too many for 32 bits.
  const std::vector<std::vector<std::string>> bad = {
      {"--tx"},
      {"--tx", "-1"},
      {"--tx", "10001"},
      {"--tx", "3x"},
      {"--tx", "0", "--rx", "0"},
      {"--tx", "2000", "--rx", "8001"},
      {"--first-ip", "127.255.255.250", "--rx", "6"},
      {"--first-ip", "203.0.113.1"},
      {"--first-ip", "127.0.1"},
      {"--seed", "x"},
      {"--seed", "4294967296"},
      {"--verbose"},
      {"tx"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ParseArguments(args, &error).has_value()) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

}  // namespace
}  // namespace lumetra::devsim
