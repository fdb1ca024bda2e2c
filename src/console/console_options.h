// The console's command line: optionally `--local IP --mask MASK`, which starts the link on that
// address instead of searching the adapters (for the simulated devices on loopback).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/ipv4.h"

namespace lumetra {

struct LocalAddress {
  Ipv4 ip{};
  Ipv4 mask{};
};

struct ConsoleOptions {
  std::optional<LocalAddress> local;
};

struct ParsedConsoleArgs {
  ConsoleOptions options;
  std::vector<std::string> rest;  // arguments that are not ours, in order (left to the toolkit)
  std::string error;              // empty when the arguments are good
};

// Reads `--local IP` and `--mask MASK` (also as `--local=IP`, `--mask=MASK`); both or neither
// must be given, each once, as dotted IPv4 addresses.
ParsedConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args);

inline constexpr char kConsoleUsage[] = "usage: lumetra [--local IP --mask MASK]";

}  // namespace lumetra
