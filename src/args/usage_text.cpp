// Usage text from the same option tables the scanner reads.
#include <algorithm>

#include "args/option_scanner.h"

namespace lumetra::args {
namespace {

// Synopsis and OptionHelp both spell options through this function, so the width OptionHelp
// measures is the width it prints.
std::string Spelled(const Option& o) {
  std::string text(o.name);
  if (o.TakesValue()) text += " " + std::string(o.value);
  return text;
}

}  // namespace

std::string Synopsis(OptionTable table) {
  std::string text;
  for (const Option& o : table) {
    if (o.help.empty()) continue;
    if (!text.empty()) text += ' ';
    text += "[" + Spelled(o) + "]";
  }
  return text;
}

std::string OptionHelp(OptionTable table) {
  // Both loops skip the same options, so the subtraction below cannot wrap. With "--time SECONDS"
  // (14) as the widest, "--json" (6) is followed by 10 spaces.
  size_t width = 0;
  for (const Option& o : table) {
    if (!o.help.empty()) width = std::max(width, Spelled(o).size());
  }
  std::string text;
  for (const Option& o : table) {
    if (o.help.empty()) continue;
    const std::string spelled = Spelled(o);
    text +=
        "  " + spelled + std::string(width - spelled.size() + 2, ' ') + std::string(o.help) + "\n";
  }
  return text;
}

}  // namespace lumetra::args
