// --help and --version of the built tool.
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_args.h"
#include "lumetra_version.h"
#include "tool_runner.h"

namespace lumetra::cli::testing {
namespace {

// Runs the program directly, without the simulated network: these forms need no link.
TEST(ToolHelp, NamesEveryCommandAndOptionAndTheVersion) {
  for (const char* form : {"--help", "help", "-h"}) {
    const ToolRun help = RunProgram(LUMETRACTL_PATH, {form});
    EXPECT_EQ(help.exitCode, 0) << form;
    EXPECT_EQ(help.err, "") << form;
    for (const std::string& name : CommandNames()) {
      // The line break and two spaces tie the name to the start of a line in the command list, so
      // a mention inside a sentence does not count.
      EXPECT_NE(help.out.find("\n  " + name), std::string::npos) << form << ": " << name;
    }
    for (const std::string& option : OptionNames()) {
      // The space after the option keeps a longer one from matching: "--time " is not found in
      // "--timeout 5".
      EXPECT_NE(help.out.find(option + " "), std::string::npos) << form << ": " << option;
    }
    for (const char* part : {"LUMETRA_AES_KEY", "LUMETRA_AES_IV", "LUMETRA_MODE_FILE",
                             "LUMETRA_QUIET_DUMPS", "Exit codes:"}) {
      EXPECT_NE(help.out.find(part), std::string::npos) << form << ": " << part;
    }
  }
  const ToolRun version = RunProgram(LUMETRACTL_PATH, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "lumetractl " + std::string(kVersion) + "\n");
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace lumetra::cli::testing
