// The command line of lumetractl, read into one checked invocation (no side effects).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "link/ipv4.h"
#include "link/subnets.h"
#include "operations/session_start.h"
#include "operations/upgrade_run.h"
#include "setup/setup_fields.h"
#include "setup/setup_record.h"

namespace lumetra::cli {

struct GlobalOptions {
  // --local and --mask (both or neither, ReadLinkAddress): the console's own address and its
  // subnet mask, and no interface search.
  std::optional<LinkAddress> link;
  // --subnet CIDR (repeatable): ranges behind routers that scans search by unicast; when none
  // is given, LUMETRA_SUBNETS is read at start-up instead.
  std::vector<Ipv4Range> subnets;
  std::optional<int> subnetRate;  // --subnet-rate N: unicast queries per second
  bool json = false;
  bool verbose = false;
  bool quiet = false;  // results and errors only: no progress, no notes
  bool yes = false;    // the answer to every confirmation a command asks for
};

// help [COMMAND] and COMMAND --help: the whole text, or one command's forms and options.
struct HelpArgs {
  std::string command;  // empty: every command
};
struct VersionArgs {};
// --completion bash: the shell's completion script, made from the command table.
struct CompletionArgs {};

// A device as the command line names it: by its IPv4 address or its hardware address (the
// other one is found by a scan when the command needs it).
using DeviceRef = std::variant<Ipv4, MacAddress>;
struct ScanArgs {
  int seconds = 3;
};
// The scan that finds a device named by its address (`seconds`) runs only when it is needed.
struct NameArgs {
  DeviceRef device;
  std::string name;  // valid UTF-8, at most 32 bytes
  int seconds = 3;
};
struct GroupArgs {
  DeviceRef device;
  uint16_t groupId = 0;
  int seconds = 3;
};
struct IdArgs {
  DeviceRef device;
  uint16_t deviceId = 0;  // 0 to 255: one byte on the wire
  int seconds = 3;
};
struct IpArgs {
  DeviceRef device;
  std::optional<Ipv4> ip, netmask, gateway;
  std::optional<bool> dhcp;
  bool force = false;  // an address another device of the scan holds all the same
  int seconds = 3;     // the scan for the device or the other devices' addresses
  bool Changes() const { return ip || netmask || gateway || dhcp; }
};
struct RebootArgs {
  DeviceRef device;
  int seconds = 3;
  bool wait = false;  // then wait until it answers again
};
struct FactoryResetArgs {
  DeviceRef device;
  int seconds = 3;
  bool wait = false;
};
struct ShowArgs {
  DeviceRef device;
  std::optional<DeviceFamily> family;  // nullopt: found by a scan
  int seconds = 3;
};
struct SetArgs {
  DeviceRef device;
  std::optional<DeviceFamily> family;  // nullopt: found by a scan
  // Read against the family given, or else against each family's fields (checked again once
  // the family is known).
  std::vector<std::string> assignments;
  SetupChange change;
  bool force = false;  // an address another device of the scan holds all the same
  int seconds = 3;     // the scan for the other devices' addresses
};
using FirmwareKind = operations::FirmwareKind;
// A device to upgrade: by its address, or by its hardware address (found by a scan).
using UpgradeTarget = DeviceRef;
struct UpgradeArgs {
  std::vector<UpgradeTarget> targets;  // in the order given
  bool allTx = false;                  // every transmitter a scan finds
  bool allRx = false;                  // every receiver a scan finds
  bool keepGoing = false;              // go on past a failed device
  int seconds = 3;                     // the scan, when a target needs one
  FirmwareKind kind = FirmwareKind::kTx;
  std::string file;

  // One device by its address and nothing else: the single upgrade with its own output.
  bool Single() const {
    return targets.size() == 1 && std::holds_alternative<Ipv4>(targets[0]) && !allTx && !allRx;
  }
};

// export: every device a scan finds, as a site file on standard output.
struct ExportArgs {
  bool withSetup = false;  // the setup pages' fields too
  int seconds = 3;
};
// import FILE: the differences between a site file and the devices found, then their sending.
struct ImportArgs {
  std::string file;
  bool dryRun = false;  // compare and report, send nothing
  bool force = false;   // addresses other devices of the scan hold all the same
  int seconds = 3;
};

// modes [list] | modes show NAME | modes save NAME | modes delete NAME | modes apply NAME
enum class ModesAction { kList, kShow, kSave, kDelete, kApply };
struct ModesArgs {
  ModesAction action = ModesAction::kList;
  std::string name;
  int seconds = 3;       // save, apply: how long the scan runs
  bool dryRun = false;   // apply: compare and report, send nothing
  bool replace = false;  // save: store over a mode of the same name
};

// route RX TX: scan, then the receiver follows the transmitter's channel.
struct RouteArgs {
  DeviceRef rx;
  std::string tx;  // hardware address, IPv4 address, name or channel number, as given
  int seconds = 3;
};

using Command = std::variant<HelpArgs, VersionArgs, CompletionArgs, ScanArgs, NameArgs, GroupArgs,
                             IdArgs, IpArgs, RebootArgs, FactoryResetArgs, ShowArgs, SetArgs,
                             UpgradeArgs, ModesArgs, RouteArgs, ExportArgs, ImportArgs>;

struct Invocation {
  GlobalOptions global;
  Command command;
};

struct ParsedArguments {
  std::optional<Invocation> invocation;
  std::string error;    // names the argument at fault; empty on success
  std::string command;  // the command named, when one was (its help is pointed to on error)
};

// Reads the arguments after the program name. Global options may stand before or after
// the command; `--opt=value` and `--opt value` are both accepted; `--` ends the options.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

// The help text: usage, every command and option, the settings read and the exit codes, made
// from the same table the arguments are read against.
std::string Usage();
// One command's forms and options ("scan --help"); "" for a name the table does not know.
std::string CommandUsage(std::string_view command);
// "lumetractl VERSION"
std::string VersionLine();
// A bash completion script for lumetractl: commands, their options and the global options,
// all from the command table.
std::string BashCompletion();
// True for a command that takes a device off the air when given these arguments: it asks for
// confirmation first (`what` says what it is about to do).
bool NeedsConfirmation(const Command& command, std::string* what);

// The names of the commands and of every option the table knows (for checks of the help).
std::vector<std::string> CommandNames();
std::vector<std::string> OptionNames();

}  // namespace lumetra::cli
