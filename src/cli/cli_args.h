// The command line of lumetractl, read into one checked invocation (no side effects).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/setup_fields.h"
#include "link/ipv4.h"
#include "setup/setup_record.h"

namespace lumetra::cli {

struct GlobalOptions {
  std::optional<Ipv4> local;  // the console's own address: no interface search
  std::optional<Ipv4> mask;   // its subnet mask
  bool json = false;
  bool verbose = false;
};

struct HelpArgs {};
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
};
enum class FirmwareKind { kTx, kEncoder, kRx };
struct UpgradeArgs {
  Ipv4 device{};
  FirmwareKind kind = FirmwareKind::kTx;
  std::string file;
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

using Command =
    std::variant<HelpArgs, ScanArgs, NameArgs, GroupArgs, IdArgs, IpArgs, RebootArgs,
                 FactoryResetArgs, ShowArgs, SetArgs, UpgradeArgs, ModesArgs, RouteArgs>;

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

// The help text.
std::string Usage();

}  // namespace lumetra::cli
