// --help, help COMMAND, --completion and --version of the built tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "lumetra_version.h"
#include "tool_runner.h"

namespace lumetra::cli::testing {
namespace {

// The expected names come from the tool's own tables through CommandNames() and OptionNames(), so
// a command or option added there without a help text fails here.
TEST(ToolHelp, NamesEveryCommandAndOptionAndTheVersion) {
  for (const char* form : {"--help", "help", "-h"}) {
    const ToolRun help = RunProgram(LUMETRACTL_PATH, {form});
    EXPECT_EQ(help.exitCode, 0) << form;
    EXPECT_EQ(help.err, "") << form;
    for (const std::string& name : CommandNames()) {
      // The line break and the two spaces tie the match to the start of a listing line; a command
      // name inside a sentence does not count.
      EXPECT_NE(help.out.find("\n  " + name), std::string::npos) << form << ": " << name;
    }
    for (const std::string& option : OptionNames()) {
      // The space behind the option keeps a longer option that starts with the same letters from
      // counting as a match.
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

// Each command's own help: its forms and its options, nothing of the others.
TEST(ToolHelp, EachCommandHasItsOwnHelp) {
  // The options each command takes, as an operator reads them in the manual page.
  const std::map<std::string, std::vector<std::string>> options = {
      {"scan", {"--time"}},
      {"name", {"--time"}},
      {"group", {"--time"}},
      {"id", {"--time"}},
      {"ip", {"--ip", "--netmask", "--gateway", "--dhcp", "--force", "--time"}},
      {"reboot", {"--time"}},
      {"factory-reset", {"--time"}},
      {"show", {"--tx", "--rx", "--time"}},
      {"set", {"--tx", "--rx", "--force", "--time"}},
      {"upgrade", {"--tx", "--encoder", "--rx", "--all-tx", "--all-rx", "--keep-going", "--time"}},
      {"modes", {"--time", "--dry-run", "--replace"}},
      {"route", {"--time"}},
      {"export", {"--with-setup", "--time"}},
      {"import", {"--dry-run", "--force", "--time"}},
      {"help", {}},
  };
  // With equal sizes, and options.at() throwing for a name without a row, the table and the
  // command list must hold the same names. The table is kept by hand on purpose of comparison, so
  // a new command needs a row.
  ASSERT_EQ(options.size(), CommandNames().size()) << "a command without a row here";
  const ToolRun whole = RunProgram(LUMETRACTL_PATH, {"help"});
  for (const std::string& name : CommandNames()) {
    SCOPED_TRACE(name);
    const ToolRun help = RunProgram(LUMETRACTL_PATH, {"help", name});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: lumetractl [global options] " + name, 0), 0u) << help.out;
    // Both ways of asking must give the same text, byte for byte, also with a global option in
    // front.
    const ToolRun dashed = RunProgram(LUMETRACTL_PATH, {name, "--help"});
    EXPECT_EQ(dashed.exitCode, 0);
    EXPECT_EQ(dashed.out, help.out) << "COMMAND --help and help COMMAND";
    // Options given before --help do not matter either.
    EXPECT_EQ(RunProgram(LUMETRACTL_PATH, {"--json", name, "-h"}).out, help.out);
    // A command's help has to stay below a third of the whole: if the full help has 6000 bytes,
    // 1999 pass and 2000 do not.
    EXPECT_LT(help.out.size() * 3, whole.out.size()) << help.out;
    for (const std::string& option : options.at(name)) {
      EXPECT_NE(help.out.find("      " + option + " "), std::string::npos) << option << help.out;
    }
    // No other command may have a listing line in this help. The line break in front limits the
    // search to line starts, so a mention within a sentence is allowed.
    for (const std::string& other : CommandNames()) {
      if (other == name) continue;
      EXPECT_EQ(help.out.find("\n  " + other + " "), std::string::npos) << other << help.out;
    }
    // The commands that take no device are listed by name and the rest must explain DEVICE. The
    // comparison works both ways, so a new command without a device argument has to be added to
    // this list.
    const bool device =
        name != "scan" && name != "modes" && name != "export" && name != "import" && name != "help";
    EXPECT_EQ(help.out.find("DEVICE: ") != std::string::npos, device) << help.out;
  }
  const ToolRun unknown = RunProgram(LUMETRACTL_PATH, {"help", "frobnicate"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
}

// A mistake in the arguments points to the help that fits it: the command's own when a command
// was named, the whole help otherwise; with --json the error alone, as JSON.
TEST(ToolHelp, AUsageErrorPointsToTheHelpThatFits) {
  // In the third row the unknown word follows a global option and is still no command, so the hint
  // is the general one. In the second a command was recognised, and the hint names it although its
  // arguments are incomplete.
  const struct {
    std::vector<std::string> args;
    std::string hint;  // "" for none
  } cases[] = {
      {{"scan", "--bogus"}, "Try 'lumetractl help scan'."},
      {{"upgrade", "--tx"}, "Try 'lumetractl help upgrade'."},
      {{"-q", "frobnicate"}, "Try 'lumetractl help'."},
      {{"--bogus"}, "Try 'lumetractl help'."},
      {{"--json", "scan", "--bogus"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ToolRun run = RunProgram(LUMETRACTL_PATH, c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // An empty hint stands for the JSON case: no hint at all, and standard error begins with the
    // error object, so that it can be parsed.
    if (c.hint.empty()) {
      EXPECT_EQ(run.err.find("Try "), std::string::npos) << run.err;
      EXPECT_EQ(run.err.rfind("{\"error\":{\"code\":\"usage\"", 0), 0u) << run.err;
    } else {
      // The line breaks on both sides require the hint to stand on a line of its own after the
      // error message.
      EXPECT_NE(run.err.find("\n" + c.hint + "\n"), std::string::npos) << run.err;
    }
  }
}

// The completion script bash loads: every command, each command's options, the globals.
TEST(ToolHelp, TheCompletionScriptCompletesFromTheCommandTable) {
  const ToolRun script = RunProgram(LUMETRACTL_PATH, {"--completion", "bash"});
  ASSERT_EQ(script.exitCode, 0) << script.err;
  EXPECT_EQ(script.err, "");
  // COMPREPLY for the words typed so far, the last one being completed.
  const auto complete = [&](const std::string& typed) {
    // Loads the script, splits the typed text into words and calls the completion function as bash
    // would. A trailing space adds an empty word, the one about to be typed. The program name
    // takes index 0, so the word count is also the index of the last word: "--json mo" gives two
    // words and COMP_CWORD 2, which is "mo".
    const std::string run = ". /dev/stdin <<'END_OF_SCRIPT'\n" + script.out +
                            "END_OF_SCRIPT\n"
                            "read -ra words <<<\"$1\"; [[ $1 == *' ' ]] && words+=('');"
                            "COMP_WORDS=(lumetractl \"${words[@]}\"); COMP_CWORD=${#words[@]};"
                            "_lumetractl; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // After the script text, "bash" becomes $0 and the typed text $1. Passing it as an argument
    // avoids quoting it inside the script.
    const ToolRun r = RunProgram("/bin/bash", {"-c", run, "bash", typed});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> words;
    // Splits the output at line breaks. It relies on the last line ending with one, as printf
    // ensures here; otherwise npos + 1 would wrap to 0 and start over. With no completions, printf
    // still prints a blank line, which gives one empty word.
    for (size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1) {
      words.push_back(r.out.substr(at, r.out.find('\n', at) - at));
    }
    return words;
  };
  const auto has = [](const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  // A single space stands for the moment after the program name, when no command has been typed
  // and all of them are offered.
  const std::vector<std::string> commands = complete(" ");
  for (const std::string& name : CommandNames()) EXPECT_TRUE(has(commands, name)) << name;
  EXPECT_EQ(complete("fa"), std::vector<std::string>{"factory-reset"});
  EXPECT_EQ(complete("--json mo"), std::vector<std::string>{"modes"});
  // The value behind --local must be skipped and not taken for the command. After help, the word
  // being completed is a command name.
  EXPECT_EQ(complete("--local 127.0.0.1 help sc"), std::vector<std::string>{"scan"});
  EXPECT_EQ(complete("modes a"), std::vector<std::string>{"apply"});
  const std::vector<std::string> show = complete("show 127.0.1.1 --");
  // Behind the device, show offers its own options and the global ones together.
  for (const char* option : {"--tx", "--rx", "--time", "--json", "--quiet", "--yes"}) {
    EXPECT_TRUE(has(show, option)) << option;
  }
  // --encoder belongs to upgrade, where the next check does find it; offering it here would mean
  // that the options were not filtered by command.
  EXPECT_FALSE(has(show, "--encoder"));
  EXPECT_EQ(complete("upgrade 127.0.1.1 --e"), std::vector<std::string>{"--encoder"});
  EXPECT_EQ(complete("--completion "), std::vector<std::string>{"bash"});
}

}  // namespace
}  // namespace lumetra::cli::testing
