// The console's command line: optionally `--local IP --mask MASK`, which starts the link on that
// address instead of searching the adapters (for the simulated devices on loopback); --scan,
// which scans once at start; --help and --version. Read with QCommandLineParser from the same
// option table as the help page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/ipv4.h"
#include "operations/session_start.h"

namespace lumetra {

using LocalAddress = LinkAddress;

struct ConsoleOptions {
  std::optional<LocalAddress> local;
  // --scan: the scan page scans once as soon as the window is up.
  bool scanAtStart = false;
};

struct ParsedConsoleArgs {
  ConsoleOptions options;
  bool help = false;
  bool version = false;
  std::string error;  // empty when the arguments are good
};

// Reads `--local IP` and `--mask MASK` (also as `--local=IP`, `--mask=MASK`); both or neither
// must be given, each once, as dotted IPv4 addresses. Any other option or word is an error:
// the toolkit's own options are taken out before (QApplication does that). --help and
// --version are found even among arguments that are errors.
ParsedConsoleArgs ParseConsoleArgs(const std::vector<std::string>& args);

// The usage line, the --help page (options, environment, exit codes) and the --version line.
std::string ConsoleUsage();
std::string ConsoleHelp();
std::string ConsoleVersion();

}  // namespace lumetra
