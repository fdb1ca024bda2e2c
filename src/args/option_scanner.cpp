/*
 * Walks the arguments once from front to back and hands out one option or word per call of Next.
 * Names are looked up in the tables in the order Add received them, so the first match wins. A
 * fault is kept: Next returns false from then on, and Error puts it into words.
 */
#include "args/option_scanner.h"

#include <utility>

namespace lumetra::args {

Scanner::Scanner(std::vector<std::string> args, Rules rules)
    : args_(std::move(args)), rules_(rules) {}

void Scanner::Add(OptionTable table) {
  tables_.push_back(table);
}

const Option* Scanner::Find(std::string_view name) const {
  for (const OptionTable& table : tables_) {
    for (const Option& o : table) {
      if (o.name == name || (!o.alias.empty() && o.alias == name)) return &o;
    }
  }
  return nullptr;
}

bool Scanner::Fail(Fault fault, std::string name) {
  fault_ = fault;
  faultName_ = std::move(name);
  return false;
}

bool Scanner::Next(Item& item) {
  item = Item{};
  while (fault_ == Fault::kNone && next_ < args_.size()) {
    const std::string& arg = args_[next_++];
    if (!optionsEnded_ && rules_.endOfOptions && arg == "--") {
      optionsEnded_ = true;
      continue;
    }
    // For "--time=5" eq is 6, name is "--time" and the value "5". An argument without the two
    // dashes is still looked up whole, which is how "-q" finds its option.
    const bool dashed = !optionsEnded_ && arg.size() > 2 && arg.starts_with("--");
    const size_t eq = dashed ? arg.find('=') : std::string::npos;
    const std::string_view name = std::string_view(arg).substr(0, eq);
    const Option* option = optionsEnded_ ? nullptr : Find(name);
    if (option == nullptr) {
      if (dashed && !rules_.passUnknown) return Fail(Fault::kUnknownOption, std::string(name));
      item.value = arg;  // a word, or an option left to someone else
      return true;
    }
    if (option->TakesValue()) {
      if (eq != std::string::npos) {
        item.value = arg.substr(eq + 1);
      } else if (next_ < args_.size()) {
        item.value = args_[next_++];
      } else {
        return Fail(Fault::kMissingValue, std::string(option->name));
      }
    } else if (eq != std::string::npos) {
      return Fail(Fault::kUnwantedValue, std::string(option->name));
    }
    // The full name is recorded, so an alias and its long form count as the same option. The set
    // holds views into the tables, whose text must outlive the scanner.
    if (!given_.insert(option->name).second && !rules_.repeatable && !option->repeatable) {
      return Fail(Fault::kRepeated, std::string(option->name));
    }
    item.option = option;
    return true;
  }
  return false;
}

std::string Scanner::Error() const {
  switch (fault_) {
    case Fault::kNone:
      return {};
    case Fault::kUnknownOption:
      return "unknown option " + faultName_;
    case Fault::kMissingValue:
      return faultName_ + " needs a value";
    case Fault::kUnwantedValue:
      return faultName_ + " takes no value";
    case Fault::kRepeated:
      return faultName_ + " is given more than once";
  }
  return {};
}

}  // namespace lumetra::args
