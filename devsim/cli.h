// Command line of lumetra-devsim.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devsim/simulator.h"

namespace lumetra::devsim {

struct DevsimOptions {
  SimulatorConfig config;
  std::string demoModes;  // --demo-modes FILE: where to store the example presets, or empty
  bool help = false;      // --help: print the help page, start nothing
  bool version = false;   // --version: print the version line, start nothing
};

// --tx N, --rx M, --first-ip A.B.C.D, --seed S, --demo-modes FILE (each may also be written
// --name=value; a later one replaces an earlier one), --help, --version. nullopt with a message in
// `error` for anything it does not accept.
std::optional<DevsimOptions> ParseCommandLine(const std::vector<std::string>& args,
                                              std::string* error);
// The simulator's part of the above.
std::optional<SimulatorConfig> ParseArguments(const std::vector<std::string>& args,
                                              std::string* error);

// The usage line, the --help page and the --version line.
std::string Usage();
std::string HelpText();
std::string VersionText();

}  // namespace lumetra::devsim
