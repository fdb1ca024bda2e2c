/*
 * Runs the scanner over argument lists and compares what comes back with expected text. Most of
 * the work is in one table, where a helper turns a whole scan into a single string; further tests
 * cover tables added in mid-scan and the usage text made from a table. A scan ends when Next
 * returns false, and fault() then tells the end of the input from an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args/option_scanner.h"

namespace lumetra::args {
namespace {

using Args = std::vector<std::string>;

// An empty second field makes a flag that takes no value, and an empty third one keeps the option
// out of the usage text.
constexpr Option kTable[] = {
    {"--time", "SECONDS", "how long the scan runs", ""},
    {"--json", "", "results as JSON", ""},
    {"--help", "", "", "-h"},
};

// Everything the scanner hands back, as "name=value" for options and the bare word otherwise;
// the fault's message last.
std::string Scan(const Args& args, Rules rules = {}) {
  Scanner scanner(args, rules);
  scanner.Add(kTable);
  std::string seen;
  Item item;
  while (scanner.Next(item)) {
    if (!seen.empty()) seen += ' ';
    // A flag shows as "--json=" with nothing after it, which tells it from a plain word "--json"
    // that came after "--".
    seen += item.option ? std::string(item.option->name) + "=" + item.value : item.value;
  }
  // Words read before the fault stay in the text: "scan --time" gives "scan ! --time needs a
  // value".
  if (scanner.fault() != Fault::kNone) seen += " ! " + scanner.Error();
  return seen;
}

TEST(OptionScanner, ReadsOptionsWordsAndFaults) {
  const struct {
    Args args;
    Rules rules;
    std::string seen;
  } cases[] = {
      {{}, {}, ""},
      {{"--time", "3", "scan", "--json"}, {}, "--time=3 scan --json="},
      {{"--time=", "-1", "-platform"}, {}, "--time= -1 -platform"},
      // A value is the next argument whatever it looks like.
      {{"--time", "--json"}, {}, "--time=--json"},
      {{"-h"}, {}, "--help="},
      {{"a", "--", "--json", "-h", "--"}, {}, "a --json -h --"},
      {{"--", "--json"}, {.endOfOptions = false}, "-- --json="},
      {{"--bogus", "x"}, {}, " ! unknown option --bogus"},
      {{"--bogus=1"}, {}, " ! unknown option --bogus"},
      {{"--bogus=1", "x", "--json"}, {.passUnknown = true}, "--bogus=1 x --json="},
      {{"scan", "--time"}, {}, "scan ! --time needs a value"},
      {{"--json=yes"}, {}, " ! --json takes no value"},
      {{"--json", "-h", "--json"}, {}, "--json= --help= ! --json is given more than once"},
      {{"--time=1", "--time", "2"}, {.repeatable = true}, "--time=1 --time=2"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(Scan(c.args, c.rules), c.seen) << line;
  }
}

TEST(OptionScanner, OptionsAddedLaterCountFromThenOn) {
  // The test compares item.option with this array's address, so the scanner has to point into the
  // caller's table, not into a copy.
  static constexpr Option kCommand[] = {{"--dry-run", "", "", ""}};
  Scanner scanner({"--json", "apply", "--dry-run"});
  scanner.Add(std::span(kTable).first(2));
  Item item;
  ASSERT_TRUE(scanner.Next(item));
  ASSERT_TRUE(scanner.Next(item));
  EXPECT_EQ(item.value, "apply");
  scanner.Add(kCommand);
  ASSERT_TRUE(scanner.Next(item));
  EXPECT_EQ(item.option, &kCommand[0]);
  EXPECT_FALSE(scanner.Next(item));
  EXPECT_EQ(scanner.fault(), Fault::kNone);

  // The same option fails when its table has not been added by the time Next reaches it.
  Scanner early({"--dry-run", "apply"});
  early.Add(kTable);
  EXPECT_FALSE(early.Next(item));
  EXPECT_EQ(early.faultName(), "--dry-run");
}

TEST(OptionScanner, UsageTextFromTheTableLeavesOutOptionsWithoutHelp) {
  EXPECT_EQ(Synopsis(kTable), "[--time SECONDS] [--json]");
  EXPECT_EQ(OptionHelp(kTable),
            "  --time SECONDS  how long the scan runs\n"
            "  --json          results as JSON\n");
}

}  // namespace
}  // namespace lumetra::args
