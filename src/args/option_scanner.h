// A command line read against tables of options: `--name`, `--name VALUE`, `--name=VALUE`.
// One scanner for every program, so each accepts and refuses options the same way; what the
// values mean is left to the program.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::args {

// One option. The same table drives the scan and the usage text.
struct Option {
  std::string_view name;    // with its dashes: "--time"
  std::string_view value;   // the value's name in the usage text ("SECONDS"); empty for a flag
  std::string_view help;    // one line for the usage text; empty: left out of it
  std::string_view alias;   // a short form standing for `name` ("-h"), or empty
  bool repeatable = false;  // may be given more than once (each is handed back)
  bool TakesValue() const { return !value.empty(); }
};

using OptionTable = std::span<const Option>;

struct Rules {
  bool endOfOptions = true;  // "--" makes every later argument a word
  bool passUnknown = false;  // an unknown option is handed back as a word instead of refused
  bool repeatable = false;   // an option may be given again (each is handed back)
};

enum class Fault { kNone, kUnknownOption, kMissingValue, kUnwantedValue, kRepeated };

// What the scanner found: an option with its value, or a word (an argument that is no option).
struct Item {
  const Option* option = nullptr;  // nullptr for a word
  std::string value;               // the option's value ("" for a flag), or the word as written
};

// Arguments beginning with "--" are options; so are the aliases. Anything else (also "-1" or
// "-platform") is a word. An option's value is the next argument whatever it looks like.
class Scanner {
 public:
  explicit Scanner(std::vector<std::string> args, Rules rules = {});

  // Options known from now on (a command's own options once its name has been read).
  void Add(OptionTable table);
  // The next option or word into `item`; false at the end and on a fault.
  bool Next(Item& item);

  Fault fault() const { return fault_; }
  // The option at fault, as written without its value ("--bogus").
  const std::string& faultName() const { return faultName_; }
  // A message naming the option at fault, "" when there is none.
  std::string Error() const;

 private:
  bool Fail(Fault fault, std::string name);
  const Option* Find(std::string_view name) const;

  std::vector<std::string> args_;
  Rules rules_;
  std::vector<OptionTable> tables_;
  std::set<std::string_view> given_;
  size_t next_ = 0;
  bool optionsEnded_ = false;
  Fault fault_ = Fault::kNone;
  std::string faultName_;
};

// The options of a table in a usage line: "[--tx N] [--json]".
std::string Synopsis(OptionTable table);
// One line per option, help text aligned: "  --time SECONDS  how long the scan runs\n".
std::string OptionHelp(OptionTable table);

}  // namespace lumetra::args
