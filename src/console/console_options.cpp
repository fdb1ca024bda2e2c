#include "console/console_options.h"

#include <string_view>

namespace lumetra {

namespace {

// Matches `--name VALUE` or `--name=VALUE` at args[i]; advances i past what it used.
// Returns 0: no match, 1: matched with a value, -1: matched without a value.
int TakeOption(const std::vector<std::string>& args, size_t& i, std::string_view name,
               std::string& value) {
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) return -1;
    value = args[i + 1];
    i += 2;
    return 1;
  }
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    i += 1;
    return 1;
  }
  return 0;
}

}  // namespace

ParsedConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args) {
  ParsedConsoleArgs parsed;
  std::optional<std::string> localText;
  std::optional<std::string> maskText;
  size_t i = 0;
  while (i < args.size()) {
    std::string value;
    bool matched = false;
    for (auto& [name, slot] :
         {std::pair<std::string_view, std::optional<std::string>*>{"--local", &localText},
          {"--mask", &maskText}}) {
      const int r = TakeOption(args, i, name, value);
      if (r == 0) continue;
      matched = true;
      if (r < 0) {
        parsed.error = std::string(name) + " needs an IPv4 address";
      } else if (slot->has_value()) {
        parsed.error = std::string(name) + " given more than once";
      } else {
        *slot = value;
      }
      break;
    }
    if (!parsed.error.empty()) return parsed;
    if (!matched) parsed.rest.push_back(args[i++]);
  }
  if (!localText && !maskText) return parsed;
  if (!localText || !maskText) {
    parsed.error = "--local and --mask must be given together";
    return parsed;
  }
  const auto ip = ParseIpv4(*localText);
  if (!ip) {
    parsed.error = "--local: not an IPv4 address: \"" + *localText + "\"";
    return parsed;
  }
  const auto mask = ParseIpv4(*maskText);
  if (!mask) {
    parsed.error = "--mask: not an IPv4 address: \"" + *maskText + "\"";
    return parsed;
  }
  parsed.options.local = LocalAddress{*ip, *mask};
  return parsed;
}

}  // namespace lumetra
