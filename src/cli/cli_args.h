// The command line of lumetractl, read into one checked invocation (no side effects).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/setup_fields.h"
#include "link/ipv4.h"
#include "link/subnets.h"
#include "setup/setup_record.h"

namespace lumetra::cli {

struct GlobalOptions {
  std::optional<Ipv4> local;  // the console's own address: no interface search
  std::optional<Ipv4> mask;   // its subnet mask
  // --subnet CIDR (repeatable): ranges behind routers that scans search by unicast; when none
  // is given, LUMETRA_SUBNETS is read at start-up instead.
  std::vector<Ipv4Range> subnets;
  std::optional<int> subnetRate;  // --subnet-rate N: unicast queries per second
  bool json = false;
  bool verbose = false;
};

struct HelpArgs {};
struct VersionArgs {};
struct ScanArgs {
  int seconds = 3;
};
struct NameArgs {
  MacAddress mac{};
  std::string name;  // valid UTF-8, at most 32 bytes
};
struct GroupArgs {
  MacAddress mac{};
  uint16_t groupId = 0;
};
struct IdArgs {
  MacAddress mac{};
  uint16_t deviceId = 0;  // 0 to 255: one byte on the wire
};
struct IpArgs {
  MacAddress mac{};
  std::optional<Ipv4> ip, netmask, gateway;
  std::optional<bool> dhcp;
  bool force = false;  // an address another device of the scan holds all the same
  int seconds = 3;     // the scan for the other devices' addresses
  bool Changes() const { return ip || netmask || gateway || dhcp; }
};
struct RebootArgs {
  MacAddress mac{};
};
struct FactoryResetArgs {
  MacAddress mac{};
};
struct ShowArgs {
  Ipv4 device{};
  DeviceFamily family = DeviceFamily::kTx;
};
struct SetArgs {
  Ipv4 device{};
  DeviceFamily family = DeviceFamily::kTx;
  SetupChange change;
  bool force = false;  // an address another device of the scan holds all the same
  int seconds = 3;     // the scan for the other devices' addresses
};
enum class FirmwareKind { kTx, kEncoder, kRx };
// A device to upgrade: by its address, or by its hardware address (found by a scan).
using UpgradeTarget = std::variant<Ipv4, MacAddress>;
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
  std::string rx;  // a hardware address (checked)
  std::string tx;  // hardware address, name or channel number, as given
  int seconds = 3;
};

using Command = std::variant<HelpArgs, VersionArgs, ScanArgs, NameArgs, GroupArgs, IdArgs, IpArgs,
                             RebootArgs, FactoryResetArgs, ShowArgs, SetArgs, UpgradeArgs,
                             ModesArgs, RouteArgs, ExportArgs, ImportArgs>;

struct Invocation {
  GlobalOptions global;
  Command command;
};

struct ParsedArguments {
  std::optional<Invocation> invocation;
  std::string error;  // names the argument at fault; empty on success
};

// Reads the arguments after the program name. Global options may stand before or after
// the command; `--opt=value` and `--opt value` are both accepted; `--` ends the options.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

// The help text: usage, every command and option, the settings read and the exit codes, made
// from the same table the arguments are read against.
std::string Usage();
// "lumetractl VERSION"
std::string VersionLine();

// The names of the commands and of every option the table knows (for checks of the help).
std::vector<std::string> CommandNames();
std::vector<std::string> OptionNames();

}  // namespace lumetra::cli
