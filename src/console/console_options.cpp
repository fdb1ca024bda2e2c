#include "console/console_options.h"

#include "args/option_scanner.h"

namespace lumetra {

namespace {

constexpr args::Option kOptions[] = {
    {"--local", "IP", "the console's own address: no adapter search", ""},
    {"--mask", "MASK", "its subnet mask (give both or neither)", ""},
};

}  // namespace

ParsedConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args) {
  ParsedConsoleArgs parsed;
  std::optional<std::string> localText;
  std::optional<std::string> maskText;
  // Whatever is not ours stays in order for the toolkit, "--" too.
  args::Scanner scanner(args, {.endOfOptions = false, .passUnknown = true});
  scanner.Add(kOptions);
  args::Item item;
  while (scanner.Next(item)) {
    if (item.option == nullptr) {
      parsed.rest.push_back(std::move(item.value));
    } else {
      (item.option->name == "--local" ? localText : maskText) = std::move(item.value);
    }
  }
  switch (scanner.fault()) {
    case args::Fault::kNone:
      break;
    case args::Fault::kMissingValue:
      parsed.error = scanner.faultName() + " needs an IPv4 address";
      return parsed;
    case args::Fault::kRepeated:
      parsed.error = scanner.faultName() + " given more than once";
      return parsed;
    default:
      parsed.error = scanner.Error();
      return parsed;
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
