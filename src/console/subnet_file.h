// The console's searched address ranges, kept between runs in
// $XDG_CONFIG_HOME/lumetra/subnets.conf (else ~/.config/lumetra/subnets.conf): one
// "subnet A.B.C.D/N" line per range and a "rate N" line, as the Subnets... dialog leaves them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "link/subnets.h"

namespace lumetra {

using SubnetEnvLookup = std::function<const char*(const char*)>;

std::filesystem::path SubnetFilePathFrom(const SubnetEnvLookup& lookup);
std::filesystem::path SubnetFilePath();

// The file's text, and the file read back. Blank lines and lines starting with '#' are skipped;
// anything else that is not a range of at most /16 or a rate is refused with its line number.
std::string SubnetFileText(const SubnetSettings& settings);
std::optional<SubnetSettings> ParseSubnetFile(const std::string& text, std::string* error);

// The file's settings; the defaults (no range) when there is no file. nullopt with a message
// naming the file when it cannot be read or parsed.
std::optional<SubnetSettings> ReadSubnetFile(const std::filesystem::path& path, std::string* error);
// Writes the file whole (a temporary file renamed over the old one; the folder is made when
// needed). false with a message naming the file.
bool WriteSubnetFile(const std::filesystem::path& path, const SubnetSettings& settings,
                     std::string* error);

// At start-up: the file's ranges, or LUMETRA_SUBNETS and LUMETRA_SUBNET_RATE where set, put in
// force. A bad setting in the environment yields false and a message (the console exits with 2);
// a file that cannot be read is logged and leaves the defaults.
bool LoadConsoleSubnets(std::string* error);

}  // namespace lumetra
