// The --help page and the --version line of every program, from the same option table the
// scanner reads: usage, what the program does, its options, the environment variables it reads
// and its exit codes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "args/option_scanner.h"

namespace lumetra::args {

// An environment variable a program reads. A help text may span lines ('\n').
struct Setting {
  std::string_view name;
  std::string_view help;
};

struct ExitStatus {
  int code;
  std::string_view meaning;
};

struct HelpPage {
  std::string_view program;
  std::string_view summary;  // a paragraph on what the program does
  OptionTable options;
  std::string_view optionNotes;  // a paragraph after the options, or empty
  std::span<const Setting> settings;
  std::span<const ExitStatus> exits;
};

// "usage: PROGRAM [--opt VALUE] ...\n".
std::string UsageLine(const HelpPage& page);
// The whole page.
std::string HelpText(const HelpPage& page);
// "PROGRAM VERSION\n", the version of this build.
std::string VersionLine(std::string_view program);

// The settings the programs share, described once.
inline constexpr Setting kAesKeySetting = {
    "LUMETRA_AES_KEY", "the devices' AES key, exactly 32 bytes (default: the protocol's key)"};
inline constexpr Setting kAesIvSetting = {
    "LUMETRA_AES_IV", "the devices' AES IV, exactly 16 bytes (default: the protocol's IV)"};
inline constexpr Setting kModeFileSetting = {
    "LUMETRA_MODE_FILE",
    "the mode file of routing presets (default\n"
    "$XDG_DATA_HOME/lumetra/XMLTEST.XML, else ~/.local/share/lumetra/XMLTEST.XML)"};
inline constexpr Setting kQuietDumpsSetting = {
    "LUMETRA_QUIET_DUMPS", "1: the log leaves out the per-byte dump of every packet"};
inline constexpr Setting kSubnetsSetting = {
    "LUMETRA_SUBNETS",
    "ranges behind routers a scan also searches by unicast (comma-separated\n"
    "CIDR, each at most a /16); --subnet or the console's Subnets dialog otherwise"};
inline constexpr Setting kSubnetRateSetting = {
    "LUMETRA_SUBNET_RATE", "unicast queries a second to those ranges (default 10000)"};
inline constexpr Setting kApiTokenSetting = {
    "LUMETRA_API_TOKEN",
    "the token every /api request must carry\n"
    "(\"Authorization: Bearer TOKEN\"), at least 16 bytes; needed to listen on\n"
    "an address other than loopback"};

}  // namespace lumetra::args
