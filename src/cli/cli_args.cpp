#include "cli/cli_args.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "args/option_scanner.h"
#include "lumetra_version.h"

#include "cli/text_values.h"
#include "cli/utf8.h"
#include "discovery/device_text.h"
#include "protocol/command_types.h"

namespace lumetra::cli {

namespace {

using args::Option;

// Global options may stand before or after the command.
constexpr Option kGlobalOptions[] = {
    {"--local", "IP", "the console's own address: no interface search", ""},
    {"--mask", "MASK", "its subnet mask", ""},
    {"--subnet", "CIDR", "also search this routed range (at most a /16; repeatable)", "", true},
    {"--subnet-rate", "N", "unicast queries a second to the ranges (default 10000)", ""},
    {"--json", "", "results as JSON", ""},
    {"--verbose", "", "log lines on standard error", ""},
    {"--help", "", "this text", "-h"},
    {"--version", "", "the release of this program", ""}};

// One way to call a command, with what it does.
struct Form {
  std::string_view text;
  std::string_view help;
};

// A command: its forms and options drive both the reading of the arguments and the help text.
struct CommandDef {
  std::string_view name;
  std::vector<Form> forms;
  std::vector<Option> options;
  size_t minPositional, maxPositional;
};

constexpr Option kScanTime = {"--time", "SECONDS", "how long the scan runs (default 3)", ""};
// The address policy refuses an address another device of a scan holds, unless told otherwise.
constexpr Option kForce = {"--force", "",
                           "take an address another device of the scan holds all the same", ""};
constexpr Option kAddressScanTime = {
    "--time", "S", "how long the scan for the other devices' addresses runs (default 3)", ""};

const std::vector<CommandDef>& Commands() {
  static const std::vector<CommandDef> commands = {
      {"scan", {{"scan [--time SECONDS]", "devices found, Tx then Rx"}}, {kScanTime}, 0, 0},
      {"name", {{"name MAC TEXT", "set a device's name by hardware address"}}, {}, 2, 2},
      {"group", {{"group MAC N", "set its group identifier (channel)"}}, {}, 2, 2},
      {"id", {{"id MAC N", "set its device identifier (0 to 255)"}}, {}, 2, 2},
      {"ip",
       {{"ip MAC", "address settings and DHCP of one device"},
        {"ip MAC [--ip A] [--netmask M] [--gateway G] [--dhcp on|off] [--force] [--time S]",
         "set them; reboot when the address changed"}},
       {{"--ip", "A", "the new address", ""},
        {"--netmask", "M", "the new subnet mask", ""},
        {"--gateway", "G", "the new gateway", ""},
        {"--dhcp", "on|off", "address by DHCP or not", ""},
        kForce,
        kAddressScanTime},
       1,
       1},
      {"reboot", {{"reboot MAC", "restart a device"}}, {}, 1, 1},
      {"factory-reset", {{"factory-reset MAC", "a device back to its factory settings"}}, {}, 1, 1},
      {"show",
       {{"show IP --tx|--rx", "every setting of a setup page"}},
       {{"--tx", "", "a transmitter's page", ""}, {"--rx", "", "a receiver's page", ""}},
       1,
       1},
      {"set",
       {{"set IP --tx|--rx KEY=VALUE... [--force] [--time S]", "change settings by field name"}},
       {{"--tx", "", "a transmitter's page", ""},
        {"--rx", "", "a receiver's page", ""},
        kForce,
        kAddressScanTime},
       2,
       SIZE_MAX},
      {"upgrade",
       {{"upgrade IP (--tx FILE | --encoder FILE | --rx FILE)", "firmware upgrade with progress"},
        {"upgrade TARGET... | --all-tx | --all-rx (--tx FILE | --encoder FILE | --rx FILE)",
         "several devices, one after another, then a summary"}},
       {{"--tx", "FILE", "Tx firmware image", ""},
        {"--encoder", "FILE", "encoder firmware image (transmitters)", ""},
        {"--rx", "FILE", "Rx firmware image", ""},
        {"--all-tx", "", "every transmitter a scan finds", ""},
        {"--all-rx", "", "every receiver a scan finds", ""},
        {"--keep-going", "", "go on past a failed device (else stop at the first)", ""},
        kScanTime},
       0,
       SIZE_MAX},
      {"modes",
       {{"modes", "names of the stored routing presets"},
        {"modes show NAME", "the Tx and Rx rows of one"},
        {"modes save NAME [--replace] [--time S]", "store what a scan finds now"},
        {"modes delete NAME", "remove one"},
        {"modes apply NAME [--dry-run] [--time S]", "scan, send what differs, report per device"}},
       {{"--time", "S", "how long the scan runs (default 3)", ""},
        {"--dry-run", "", "compare and report, send nothing", ""},
        {"--replace", "", "store over a mode of the same name", ""}},
       0,
       2},
      {"route",
       {{"route RX TX [--time SECONDS]",
         "receiver RX follows transmitter TX (MAC, name or channel)"}},
       {kScanTime},
       2,
       2},
      {"export",
       {{"export [--with-setup] [--time SECONDS]", "every device found, as a site file (JSON)"}},
       {{"--with-setup", "", "the setup pages' fields too", ""}, kScanTime},
       0,
       0},
      {"import",
       {{"import FILE [--dry-run] [--force] [--time SECONDS]",
         "send what differs from a site file (addresses last)"}},
       {{"--dry-run", "", "show the differences, send nothing", ""}, kForce, kScanTime},
       1,
       1},
      {"help", {{"help", "this text"}}, {}, 0, 0},
  };
  return commands;
}

// The forms of a command in an error message: "a | b".
std::string FormsOf(const CommandDef& def) {
  std::string out;
  for (const Form& f : def.forms) out += (out.empty() ? "" : " | ") + std::string(f.text);
  return out;
}

// A text from the command line, quoted as a message may show it.
std::string Quoted(std::string_view text) {
  return "\"" + DisplayText(text) + "\"";
}

// Collects the error of the first failing check.
class Checker {
 public:
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

std::optional<MacAddress> CheckMac(std::string_view text, Checker& c) {
  auto mac = ParseMac(text);
  if (!mac) {
    c.Fail("MAC: not a hardware address: " + Quoted(text) +
           " (12 hexadecimal digits, separators ':' or '-' allowed)");
  }
  return mac;
}

std::optional<Ipv4> CheckIpv4(std::string_view what, std::string_view text, Checker& c) {
  auto ip = ParseIpv4(text);
  if (!ip) c.Fail(std::string(what) + ": not an IPv4 address: " + Quoted(text));
  return ip;
}

std::optional<uint32_t> CheckNumber(std::string_view what, std::string_view text, uint32_t max,
                                    Checker& c) {
  auto n = ParseDecimal(text, max);
  if (!n)
    c.Fail(std::string(what) + " must be a number from 0 to " + std::to_string(max) + ": " +
           Quoted(text));
  return n;
}

std::optional<DeviceFamily> CheckFamily(std::string_view command,
                                        const std::map<std::string, std::string>& given,
                                        Checker& c) {
  const bool tx = given.count("--tx") != 0;
  const bool rx = given.count("--rx") != 0;
  if (tx == rx) {
    c.Fail(std::string(command) + ": give exactly one of --tx and --rx");
    return std::nullopt;
  }
  return tx ? DeviceFamily::kTx : DeviceFamily::kRx;
}

template <typename ScanTime>
std::optional<Command> BuildModes(const std::map<std::string, std::string>& given,
                                  const std::vector<std::string>& pos, Checker& c,
                                  const ScanTime& scanTime) {
  static const std::map<std::string_view, ModesAction> kActions = {{"list", ModesAction::kList},
                                                                   {"show", ModesAction::kShow},
                                                                   {"save", ModesAction::kSave},
                                                                   {"delete", ModesAction::kDelete},
                                                                   {"apply", ModesAction::kApply}};
  ModesArgs a;
  if (!pos.empty()) {
    const auto it = kActions.find(pos[0]);
    if (it == kActions.end()) {
      c.Fail("modes: unknown action " + Quoted(pos[0]) + " (list, show, save, delete or apply)");
      return std::nullopt;
    }
    a.action = it->second;
  }
  const bool named = a.action != ModesAction::kList;
  if (named && pos.size() != 2) {
    c.Fail("modes " + pos[0] + ": give the mode's NAME (one argument)");
    return std::nullopt;
  }
  if (!named && pos.size() > 1) {
    c.Fail("modes list: takes no NAME");
    return std::nullopt;
  }
  if (named) a.name = pos[1];
  const bool scans = a.action == ModesAction::kSave || a.action == ModesAction::kApply;
  for (const auto& [opt, allowed] :
       {std::pair{"--time", scans}, std::pair{"--dry-run", a.action == ModesAction::kApply},
        std::pair{"--replace", a.action == ModesAction::kSave}}) {
    if (given.count(opt) && !allowed) {
      c.Fail(std::string(opt) + " does not go with modes " +
             (pos.empty() ? std::string("list") : pos[0]));
      return std::nullopt;
    }
  }
  if (!scanTime(a.seconds)) return std::nullopt;
  a.dryRun = given.count("--dry-run") != 0;
  a.replace = given.count("--replace") != 0;
  if (a.action == ModesAction::kSave) {
    // What the console's Save Mode dialog accepts: 1 to 32 characters.
    if (a.name.empty() || !IsValidUtf8(a.name) || CodePointCount(a.name) > 32) {
      c.Fail("NAME: a mode name has 1 to 32 characters of UTF-8: " + Quoted(a.name));
      return std::nullopt;
    }
    if (std::any_of(a.name.begin(), a.name.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x20; })) {
      c.Fail("NAME: control characters cannot be stored in the mode file");
      return std::nullopt;
    }
  }
  return a;
}

template <typename ScanTime>
std::optional<Command> BuildUpgrade(const std::map<std::string, std::string>& given,
                                    const std::vector<std::string>& pos, Checker& c,
                                    const ScanTime& scanTime) {
  UpgradeArgs a;
  for (const std::string& p : pos) {
    if (auto ip = ParseIpv4(p)) {
      a.targets.emplace_back(*ip);
    } else if (auto mac = ParseMac(p)) {
      a.targets.emplace_back(*mac);
    } else {
      c.Fail("TARGET: neither an IPv4 address nor a hardware address: " + Quoted(p));
      return std::nullopt;
    }
  }
  a.allTx = given.count("--all-tx") != 0;
  a.allRx = given.count("--all-rx") != 0;
  a.keepGoing = given.count("--keep-going") != 0;
  if (a.targets.empty() && !a.allTx && !a.allRx) {
    c.Fail("upgrade: give the devices (IP or MAC addresses, --all-tx or --all-rx)");
    return std::nullopt;
  }
  if (!scanTime(a.seconds)) return std::nullopt;
  int kinds = 0;
  for (const auto& [opt, kind] :
       {std::pair{"--tx", FirmwareKind::kTx}, std::pair{"--encoder", FirmwareKind::kEncoder},
        std::pair{"--rx", FirmwareKind::kRx}}) {
    if (auto it = given.find(opt); it != given.end()) {
      ++kinds;
      a.kind = kind;
      a.file = it->second;
    }
  }
  if (kinds != 1) {
    c.Fail("upgrade: give exactly one of --tx FILE, --encoder FILE and --rx FILE");
    return std::nullopt;
  }
  if (a.file.empty()) {
    c.Fail("upgrade: the file name is empty");
    return std::nullopt;
  }
  return a;
}

std::optional<Command> BuildCommand(const CommandDef& def,
                                    const std::map<std::string, std::string>& given,
                                    const std::vector<std::string>& pos, Checker& c) {
  const auto option = [&](const char* name) -> const std::string* {
    auto it = given.find(name);
    return it == given.end() ? nullptr : &it->second;
  };
  const std::string_view name = def.name;

  // --time SECONDS of a scan; false when it is given and wrong.
  const auto scanTime = [&](int& seconds) {
    if (const std::string* t = option("--time")) {
      const auto s = ParseDecimal(*t, 86400);
      if (!s) return c.Fail("--time must be whole seconds from 0 to 86400: " + Quoted(*t));
      seconds = static_cast<int>(*s);
    }
    return true;
  };

  if (name == "help") return HelpArgs{};
  if (name == "scan") {
    ScanArgs a;
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }
  if (name == "modes") return BuildModes(given, pos, c, scanTime);
  if (name == "route") {
    RouteArgs a;
    if (!CheckMac(pos[0], c) || !scanTime(a.seconds)) return std::nullopt;
    if (pos[1].empty()) {
      c.Fail("TX: give a transmitter's hardware address, name or channel number");
      return std::nullopt;
    }
    a.rx = pos[0];
    a.tx = pos[1];
    return a;
  }
  if (name == "upgrade") return BuildUpgrade(given, pos, c, scanTime);
  if (name == "export") {
    ExportArgs a;
    a.withSetup = given.count("--with-setup") != 0;
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }
  if (name == "import") {
    ImportArgs a;
    a.file = pos[0];
    a.dryRun = given.count("--dry-run") != 0;
    a.force = given.count("--force") != 0;
    if (!scanTime(a.seconds)) return std::nullopt;
    if (a.file.empty()) {
      c.Fail("import: the file name is empty");
      return std::nullopt;
    }
    return a;
  }
  if (name == "show" || name == "set") {
    const auto device = CheckIpv4("IP", pos[0], c);
    if (!device) return std::nullopt;
    const auto family = CheckFamily(name, given, c);
    if (!family) return std::nullopt;
    if (name == "show") return ShowArgs{*device, *family};
    std::string error;
    auto change = ParseSetupAssignments(
        *family, std::vector<std::string>(pos.begin() + 1, pos.end()), &error);
    if (!change) {
      c.Fail("set: " + error);
      return std::nullopt;
    }
    SetArgs a{*device, *family, std::move(*change)};
    a.force = given.count("--force") != 0;
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }

  // The rest name their device by hardware address.
  const auto mac = CheckMac(pos[0], c);
  if (!mac) return std::nullopt;
  if (name == "name") {
    const std::string& text = pos[1];
    if (text.size() > kDeviceNameSize) {
      c.Fail("TEXT: a name has at most 32 bytes of UTF-8: " + Quoted(text));
      return std::nullopt;
    }
    if (const std::string refusal = TypedNameRefusal(text); !refusal.empty()) {
      c.Fail("TEXT: " + refusal);
      return std::nullopt;
    }
    return NameArgs{*mac, text};
  }
  if (name == "group") {
    const auto n = CheckNumber("N: the group identifier", pos[1], 65535, c);
    if (!n) return std::nullopt;
    return GroupArgs{*mac, static_cast<uint16_t>(*n)};
  }
  if (name == "id") {
    const auto n = CheckNumber("N: the device identifier", pos[1], 255, c);
    if (!n) return std::nullopt;
    return IdArgs{*mac, static_cast<uint16_t>(*n)};
  }
  if (name == "reboot") return RebootArgs{*mac};
  if (name == "factory-reset") return FactoryResetArgs{*mac};

  // ip
  IpArgs a;
  a.mac = *mac;
  a.force = given.count("--force") != 0;
  if (!scanTime(a.seconds)) return std::nullopt;
  for (const auto& [opt, slot] : {std::pair{"--ip", &a.ip}, std::pair{"--netmask", &a.netmask},
                                  std::pair{"--gateway", &a.gateway}}) {
    if (const std::string* t = option(opt)) {
      *slot = CheckIpv4(opt, *t, c);
      if (!*slot) return std::nullopt;
    }
  }
  if (const std::string* t = option("--dhcp")) {
    if (*t == "on" || *t == "1") {
      a.dhcp = true;
    } else if (*t == "off" || *t == "0") {
      a.dhcp = false;
    } else {
      c.Fail("--dhcp must be on or off: " + Quoted(*t));
      return std::nullopt;
    }
  }
  return a;
}

}  // namespace

std::string Usage() {
  std::string out = "usage: lumetractl " + args::Synopsis(kGlobalOptions) +
                    " COMMAND [ARGS]\n"
                    "\nCommands:\n";
  constexpr size_t kHelpColumn = 46;
  for (const CommandDef& def : Commands()) {
    for (const Form& f : def.forms) {
      std::string line = "  " + std::string(f.text);
      if (line.size() + 1 > kHelpColumn) {
        out += line + "\n";
        line.clear();
      }
      line.resize(kHelpColumn, ' ');
      out += line + std::string(f.help) + "\n";
    }
    std::string options = args::OptionHelp(def.options);
    for (size_t at = 0; at < options.size(); at = options.find('\n', at) + 1) {
      out += "    " + options.substr(at, options.find('\n', at) + 1 - at);
    }
  }
  out += "\nGlobal options (before or after the command):\n" + args::OptionHelp(kGlobalOptions) +
         "\nMAC: 12 hexadecimal digits, bare or separated by ':' or '-'.\n"
         "TARGET: a device's IPv4 address, or its MAC (found by a scan).\n"
         "Addresses (ip, set, import): a new address record or MAC is checked before anything\n"
         "is sent: a host address outside 224.0.0.0/3 and not its subnet's network or broadcast\n"
         "address, a contiguous netmask of /1 to /30, a gateway of 0.0.0.0 or in the subnet, a\n"
         "unicast MAC, and neither held by another device of a scan (--force: the address all\n"
         "the same).\n"
         "\nSettings (environment variables, all optional):\n"
         "  LUMETRA_AES_KEY      the protocol key, exactly 32 bytes (default: the protocol's)\n"
         "  LUMETRA_AES_IV       the protocol IV, exactly 16 bytes (default: the protocol's)\n"
         "  LUMETRA_MODE_FILE    the mode file (default "
         "$XDG_DATA_HOME/lumetra/XMLTEST.XML,\n"
         "                       else ~/.local/share/lumetra/XMLTEST.XML)\n"
         "  LUMETRA_QUIET_DUMPS  1: leave the per-byte packet dumps out of --verbose\n"
         "  LUMETRA_SUBNETS      routed ranges to search, comma-separated (when no --subnet)\n"
         "  LUMETRA_SUBNET_RATE  unicast queries a second (when no --subnet-rate)\n"
         "\nExit codes:\n"
         "  0  done\n"
         "  1  a device did not answer, refused or failed\n"
         "  2  bad arguments or input, a bad setting, an address change the address policy\n"
         "     refuses (nothing is sent), or the reply ports are taken\n";
  return out;
}

std::string VersionLine() {
  return "lumetractl " + std::string(kVersion) + "\n";
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> out;
  for (const CommandDef& def : Commands()) out.emplace_back(def.name);
  return out;
}

std::vector<std::string> OptionNames() {
  std::vector<std::string> out;
  for (const Option& o : kGlobalOptions) out.emplace_back(o.name);
  for (const CommandDef& def : Commands()) {
    for (const Option& o : def.options) out.emplace_back(o.name);
  }
  return out;
}

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
  ParsedArguments result;
  Checker c;
  const CommandDef* command = nullptr;
  std::map<std::string, std::string> given;  // option name -> value ("" for flags)
  std::vector<std::string> positional;
  std::vector<std::string> subnetTexts;  // every --subnet, in order

  const auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };

  args::Scanner scanner(args);
  scanner.Add(kGlobalOptions);
  args::Item item;
  while (scanner.Next(item)) {
    if (item.option != nullptr) {
      if (item.option->name == "--subnet") subnetTexts.push_back(item.value);
      given.emplace(item.option->name, std::move(item.value));
      continue;
    }
    if (command != nullptr) {
      positional.push_back(std::move(item.value));
      continue;
    }
    const auto& commands = Commands();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&](const CommandDef& s) { return s.name == item.value; });
    if (it == commands.end()) return fail("unknown command " + Quoted(item.value));
    command = &*it;
    scanner.Add(command->options);
  }
  if (scanner.fault() == args::Fault::kUnknownOption && command != nullptr) {
    return fail(scanner.Error() + " for " + std::string(command->name));
  }
  if (scanner.fault() != args::Fault::kNone) return fail(scanner.Error());

  if (given.count("--help")) {
    result.invocation = Invocation{{}, HelpArgs{}};
    return result;
  }
  if (given.count("--version")) {
    result.invocation = Invocation{{}, VersionArgs{}};
    return result;
  }

  Invocation inv;
  if (auto it = given.find("--local"); it != given.end()) {
    inv.global.local = CheckIpv4("--local", it->second, c);
    if (!inv.global.local) return fail(c.error());
  }
  if (auto it = given.find("--mask"); it != given.end()) {
    inv.global.mask = CheckIpv4("--mask", it->second, c);
    if (!inv.global.mask) return fail(c.error());
  }
  for (const std::string& text : subnetTexts) {
    std::string why;
    const auto range = ParseSubnet(text, &why);
    if (!range) return fail("--subnet: " + why);
    inv.global.subnets.push_back(*range);
  }
  if (auto it = given.find("--subnet-rate"); it != given.end()) {
    std::string why;
    inv.global.subnetRate = ParseSubnetQueryRate(it->second, &why);
    if (!inv.global.subnetRate) return fail("--subnet-rate: " + why);
  }
  inv.global.json = given.count("--json") != 0;
  inv.global.verbose = given.count("--verbose") != 0;

  if (command == nullptr) return fail("no command given");
  if (positional.size() < command->minPositional || positional.size() > command->maxPositional) {
    return fail(std::string(command->name) +
                ": wrong number of arguments (usage: " + FormsOf(*command) + ")");
  }
  auto built = BuildCommand(*command, given, positional, c);
  if (!built) return fail(c.error());
  inv.command = std::move(*built);
  result.invocation = std::move(inv);
  return result;
}

}  // namespace lumetra::cli
