// Command line of lumetra-devsim.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devsim/simulator.h"

namespace lumetra::devsim {

// --tx N, --rx M, --first-ip A.B.C.D, --seed S (each may also be written --name=value).
// nullopt with a message in `error` for anything it does not accept.
std::optional<SimulatorConfig> ParseArguments(const std::vector<std::string>& args,
                                              std::string* error);

inline constexpr const char* kUsage =
    "usage: lumetra-devsim [--tx N] [--rx M] [--first-ip A.B.C.D] [--seed S] [--demo-modes FILE]\n"
    "  N transmitters and M receivers (default 4 and 8, 1 to 2000 devices in all) on\n"
    "  consecutive loopback addresses from A.B.C.D on (default 127.0.1.1; last octets 0\n"
    "  and 255 are skipped); S seeds names, channels and hardware addresses (default 1).\n"
    "  --demo-modes FILE stores two example routing presets for these devices in the mode\n"
    "  file FILE.\n";

}  // namespace lumetra::devsim
