/*
 * Turns lumetractl's arguments into one checked command, and makes the help, the usage texts and
 * the bash completion from the same tables. ParseArguments scans with the global options, adds a
 * command's own options once its name has been read, checks the number of words and passes
 * everything to BuildCommand, which fills the command's argument struct. The checks report through
 * a Checker that keeps the first message. NeedsConfirmation then works on the finished command and
 * words the question to ask before it runs.
 */
#include "cli/cli_args.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "args/option_scanner.h"
#include "lumetra_version.h"

#include "cli/device_lookup.h"
#include "cli/utf8.h"
#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "operations/session_start.h"
#include "protocol/command_types.h"
#include "setup/setting_limits.h"
#include "setup/setup_fields.h"

namespace lumetra::cli {

namespace {

using args::Option;

// Global options may stand before or after the command.
constexpr Option kGlobalOptions[] = {
    {"--local", "IP", "the console's own address: no interface search", ""},
    {"--mask", "MASK", "its subnet mask (give both or neither)", ""},
    {"--subnet", "CIDR", "also search this routed range (at most a /16; repeatable)", "", true},
    {"--subnet-rate", "N", "unicast queries a second to the ranges (default 10000)", ""},
    {"--json", "", "results as JSON", ""},
    {"--verbose", "", "log lines on standard error", ""},
    {"--quiet", "", "results and errors only: no progress, no notes (-q)", "-q"},
    {"--yes", "", "yes to the question before a device goes off the air (-y)", "-y"},
    {"--help", "", "this text (after a command: that command's) (-h)", "-h"},
    {"--version", "", "the release of this program", ""},
    {"--completion", "SHELL", "the completion script for SHELL (bash)", ""}};

// One way to call a command, with what it does.
struct Form {
  // The synopsis as printed in the help and in the error for a wrong number of arguments. The
  // arguments are not read from it, so it has to be kept in step with the options and the
  // positional bounds by hand.
  std::string_view text;
  // Also a switch: AsksFirst looks for the words "asks first" in it, and a match adds kConfirmNote
  // to the command's usage. Whether a question is really asked is decided in NeedsConfirmation.
  std::string_view help;
};

// A command: its forms and options drive both the reading of the arguments and the help text.
struct CommandDef {
  // BuildCommand branches on this name. Once the names it compares are used up it reads the
  // arguments as those of ip, so a new command needs its branch before that point.
  std::string_view name;
  std::vector<Form> forms;
  std::vector<Option> options;
  // Bounds on the words after the command's name, checked in ParseArguments. BuildCommand indexes
  // pos[0] and pos[1] on the strength of them, so a lower minimum needs a size check in the
  // command's branch, as in BuildModes.
  size_t minPositional, maxPositional;
};

constexpr Option kScanTime = {"--time", "SECONDS", "how long the scan runs (default 3)", ""};
// The address policy refuses an address another device of a scan holds, unless told otherwise.
constexpr Option kForce = {"--force", "",
                           "take an address another device of the scan holds all the same", ""};
constexpr Option kAddressScanTime = {
    "--time", "S", "how long the scans for the device and the address run (default 3)", ""};
// A device named by the address the request does not use is found by a scan first.
constexpr Option kFindTime = {"--time", "S", "how long the scan that finds DEVICE runs (default 3)",
                              ""};

// After a reboot or factory reset, wait for the device to answer again at its address.
constexpr Option kRestartWait = {
    "--wait", "", "then wait until it answers again at its address (at most about 2 min)", ""};

// Built on the first call and unchanged afterwards. ParseArguments keeps a pointer to an entry and
// gives the scanner a span over its options, and both stay valid because the list is static.
const std::vector<CommandDef>& Commands() {
  static const std::vector<CommandDef> commands = {
      {"scan", {{"scan [--time SECONDS]", "devices found, Tx then Rx"}}, {kScanTime}, 0, 0},
      {"name", {{"name DEVICE TEXT", "set a device's name"}}, {kFindTime}, 2, 2},
      {"group", {{"group DEVICE N", "set its channel (group identifier)"}}, {kFindTime}, 2, 2},
      {"id", {{"id DEVICE N", "set its device identifier (0 to 255)"}}, {kFindTime}, 2, 2},
      {"ip",
       {{"ip DEVICE", "address settings and DHCP of one device"},
        {"ip DEVICE [--ip A] [--netmask M] [--gateway G] [--dhcp on|off] [--force] [--time S]",
         "set them; reboot when the address changed (asks first)"}},
       {{"--ip", "A", "the new address", ""},
        {"--netmask", "M", "the new subnet mask (the record's mask)", ""},
        {"--gateway", "G", "the new gateway", ""},
        {"--dhcp", "on|off", "address by DHCP or not", ""},
        kForce,
        kAddressScanTime},
       1,
       1},
      {"reboot",
       {{"reboot DEVICE [--wait]", "restart a device (asks first)"}},
       {kRestartWait, kFindTime},
       1,
       1},
      {"factory-reset",
       {{"factory-reset DEVICE [--wait]", "a device back to its factory settings (asks first)"}},
       {kRestartWait, kFindTime},
       1,
       1},
      {"show",
       {{"show DEVICE [--tx|--rx]", "every setting of a setup page"}},
       {{"--tx", "", "a transmitter's page (default: the device's own)", ""},
        {"--rx", "", "a receiver's page (default: the device's own)", ""},
        kFindTime},
       1,
       1},
      {"set",
       {{"set DEVICE [--tx|--rx] KEY=VALUE... [--force] [--time S]",
         "change settings by name (asks first for an address)"}},
       {{"--tx", "", "a transmitter's page (default: the device's own)", ""},
        {"--rx", "", "a receiver's page (default: the device's own)", ""},
        kForce,
        kAddressScanTime},
       2,
       SIZE_MAX},
      {"upgrade",
       {{"upgrade IP (--tx FILE | --encoder FILE | --rx FILE)", "firmware upgrade with progress"},
        {"upgrade TARGET... | --all-tx | --all-rx (--tx FILE | --encoder FILE | --rx FILE)",
         "several, one after another, then a summary (asks first)"}},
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
       {{"route RX TX [--time SECONDS]", "receiver RX follows TX (a DEVICE, name or channel)"}},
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
         "send what differs from a site file (asks first)"}},
       {{"--dry-run", "", "show the differences, send nothing", ""}, kForce, kScanTime},
       1,
       1},
      {"help", {{"help [COMMAND]", "this text, or one command's"}}, {}, 0, 1},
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
  // Returns false so that a bool check can end with return c.Fail(...). Later messages are
  // dropped, so the user reads about the first check that failed.
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

// The IPv4 reading is tried first and the MAC second. The text in `what` names the argument in the
// message, such as DEVICE, RX or TARGET.
std::optional<DeviceRef> CheckDevice(std::string_view what, std::string_view text, Checker& c) {
  if (auto ip = ParseIpv4(text)) return DeviceRef{*ip};
  if (auto mac = ParseMac(text)) return DeviceRef{*mac};
  c.Fail(std::string(what) + ": neither an IPv4 address nor a MAC: " + Quoted(text) +
         " (a.b.c.d, or 12 hexadecimal digits, separators ':' or '-' allowed)");
  return std::nullopt;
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

// --tx or --rx, or neither (the device's own family, found by a scan); false when both.
bool CheckFamily(std::string_view command, const std::map<std::string, std::string>& given,
                 std::optional<DeviceFamily>& family, Checker& c) {
  const bool tx = given.count("--tx") != 0;
  const bool rx = given.count("--rx") != 0;
  if (tx && rx) return c.Fail(std::string(command) + ": give one of --tx and --rx, or neither");
  // With neither option family stays empty, which makes the set command read its assignments as Tx
  // and, if that fails, as Rx.
  if (tx || rx) family = tx ? DeviceFamily::kTx : DeviceFamily::kRx;
  return true;
}

// ScanTime is a template parameter because the check is a lambda in BuildCommand, whose type has
// no name. It fills the seconds from --time and returns false after reporting a wrong value.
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
  // Each action but kList works on one named mode: "modes show" alone has one word instead of two
  // and is refused, and so is "modes list X" with one too many.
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
  // The option table belongs to modes as a whole, so the scanner lets "modes show X --replace"
  // through. Here each option is paired with the actions it fits, and a mismatch is refused
  // instead of ignored.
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
  // The name is measured for a save, which stores it; the other actions pass it on as typed. The
  // limit counts code points and not bytes, so 32 letters of two bytes each, 64 bytes, still fit.
  // UTF-8 is checked first, as the count has a meaning for valid text.
  if (a.action == ModesAction::kSave) {
    // What the console's Save Mode dialog accepts: 1 to 32 characters.
    if (a.name.empty() || !IsValidUtf8(a.name) || CodePointCount(a.name) > 32) {
      c.Fail("NAME: a mode name has 1 to 32 characters of UTF-8: " + Quoted(a.name));
      return std::nullopt;
    }
    // The cast matters where char is signed: the byte 0xC3 of a UTF-8 letter would be -61, below
    // 0x20, and be taken for a control character.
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
    auto target = CheckDevice("TARGET", p, c);
    if (!target) return std::nullopt;
    a.targets.push_back(*target);
  }
  a.allTx = given.count("--all-tx") != 0;
  a.allRx = given.count("--all-rx") != 0;
  a.keepGoing = given.count("--keep-going") != 0;
  // The table's minimum is 0 words because --all-tx or --all-rx can stand in for targets; having
  // none of them is caught here. Targets and the --all options may be given together.
  if (a.targets.empty() && !a.allTx && !a.allRx) {
    c.Fail("upgrade: give the devices (IP or MAC addresses, --all-tx or --all-rx)");
    return std::nullopt;
  }
  if (!scanTime(a.seconds)) return std::nullopt;
  // Counts which of the three image options were given; the scanner has refused the same one
  // twice. --tx A with --rx B makes 2 and no image option makes 0, both refused below. With
  // exactly 1, kind and file come from the same option.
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

// Turns the scanned options and words into the command's argument struct. The number of words must
// already lie within def's bounds. Where it returns nullopt a message is in c, and ParseArguments
// hands that on as the error.
std::optional<Command> BuildCommand(const CommandDef& def,
                                    const std::map<std::string, std::string>& given,
                                    const std::vector<std::string>& pos, Checker& c) {
  // nullptr means the option was not given. A flag that was given has an empty string, and an
  // option with a value may have one too.
  const auto option = [&](const char* name) -> const std::string* {
    auto it = given.find(name);
    return it == given.end() ? nullptr : &it->second;
  };
  const std::string_view name = def.name;

  // --time SECONDS of a scan; false when it is given and wrong.
  const auto scanTime = [&](int& seconds) {
    if (const std::string* t = option("--time")) {
      // The upper bound keeps the cast to int in range. Without --time, seconds keeps the default
      // of the struct it belongs to, and an explicit 0 is accepted.
      const auto s = ParseDecimal(*t, 86400);
      if (!s) return c.Fail("--time must be whole seconds from 0 to 86400: " + Quoted(*t));
      seconds = static_cast<int>(*s);
    }
    return true;
  };

  if (name == "help") {
    if (pos.empty()) return HelpArgs{};
    // CommandUsage gives an empty text for a name outside the table, which serves as the test for
    // an unknown command.
    if (CommandUsage(pos[0]).empty()) {
      c.Fail("help: unknown command " + Quoted(pos[0]));
      return std::nullopt;
    }
    return HelpArgs{pos[0]};
  }
  if (name == "scan") {
    ScanArgs a;
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }
  if (name == "modes") return BuildModes(given, pos, c, scanTime);
  if (name == "route") {
    RouteArgs a;
    // RX must be an address, but TX may also be a name or a channel number, so it is kept as typed
    // and just an empty one is refused.
    const auto rx = CheckDevice("RX", pos[0], c);
    if (!rx || !scanTime(a.seconds)) return std::nullopt;
    if (pos[1].empty()) {
      c.Fail("TX: give a transmitter's address, hardware address, name or channel number");
      return std::nullopt;
    }
    a.rx = *rx;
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
  // The commands left from here on take DEVICE as their first word, and the table gives them a
  // minimum of at least one, so pos[0] exists.
  const auto device = CheckDevice("DEVICE", pos[0], c);
  if (!device) return std::nullopt;
  if (name == "show" || name == "set") {
    std::optional<DeviceFamily> family;
    if (!CheckFamily(name, given, family, c)) return std::nullopt;
    if (name == "show") {
      ShowArgs a{*device, family};
      if (!scanTime(a.seconds)) return std::nullopt;
      return a;
    }
    SetArgs a{*device, family, std::vector<std::string>(pos.begin() + 1, pos.end()), {}};
    std::string error;
    // Without a family: assignments that fit neither family are refused now; the rest are
    // read again once the device's family is known.
    auto change = ParseSetupAssignments(family.value_or(DeviceFamily::kTx), a.assignments, &error);
    // The Tx reading comes first; this second try is for assignments that a receiver accepts. If
    // it succeeds, change is filled and the Tx error no longer matters.
    if (!change && !family) {
      std::string rxError;
      change = ParseSetupAssignments(DeviceFamily::kRx, a.assignments, &rxError);
      // When both readings fail, the wording of the errors decides what is shown. For a receiver's
      // key with a bad value, the Tx error says it is not a Tx setting, so the Rx error, which is
      // about the value, replaces it. One Tx-only and one Rx-only key together produce both
      // phrases and the joined message. The search relies on ParseSetupAssignments using exactly
      // these phrases.
      const bool txOnlyRx = error.find("is not a Tx setting") != std::string::npos;
      const bool rxOnlyTx = rxError.find("is not a Rx setting") != std::string::npos;
      if (txOnlyRx && rxOnlyTx) {
        error = "no device has all these settings (" + error + "; " + rxError + ")";
      } else if (txOnlyRx) {
        error = rxError;
      }
    }
    if (!change) {
      c.Fail("set: " + error);
      return std::nullopt;
    }
    a.change = std::move(*change);
    a.force = given.count("--force") != 0;
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }
  if (name == "name") {
    const std::string& text = pos[1];
    // size() counts bytes, so 17 letters of two bytes make 34 and are refused, while 32 ASCII
    // letters fit.
    if (text.size() > kDeviceNameSize) {
      c.Fail("TEXT: a name has at most 32 bytes of UTF-8: " + Quoted(text));
      return std::nullopt;
    }
    if (const std::string refusal = TypedNameRefusal(text); !refusal.empty()) {
      c.Fail("TEXT: " + refusal);
      return std::nullopt;
    }
    NameArgs a{*device, text};
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }
  if (name == "group") {
    const auto n = CheckNumber("N: the group identifier", pos[1], kChannelLimit.max, c);
    if (!n) return std::nullopt;
    // The cast loses nothing as long as kChannelLimit.max fits 16 bits, since CheckNumber has
    // refused anything above it. The same holds for kDeviceIdLimit.max under id.
    GroupArgs a{*device, static_cast<uint16_t>(*n)};
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }
  if (name == "id") {
    const auto n = CheckNumber("N: the device identifier", pos[1], kDeviceIdLimit.max, c);
    if (!n) return std::nullopt;
    IdArgs a{*device, static_cast<uint16_t>(*n)};
    if (!scanTime(a.seconds)) return std::nullopt;
    return a;
  }
  if (name == "reboot" || name == "factory-reset") {
    RebootArgs a{*device};
    if (!scanTime(a.seconds)) return std::nullopt;
    a.wait = given.count("--wait") != 0;
    if (name == "reboot") return a;
    return FactoryResetArgs{a.device, a.seconds, a.wait};
  }

  // ip
  IpArgs a;
  a.device = *device;
  a.force = given.count("--force") != 0;
  if (!scanTime(a.seconds)) return std::nullopt;
  // Each option is paired with a pointer to its field in a, so one loop checks and fills the
  // three. A field whose option is missing stays empty; with --dhcp missing too, the command is
  // the form that shows the settings.
  for (const auto& [opt, slot] : {std::pair{"--ip", &a.ip}, std::pair{"--netmask", &a.netmask},
                                  std::pair{"--gateway", &a.gateway}}) {
    if (const std::string* t = option(opt)) {
      *slot = CheckIpv4(opt, *t, c);
      if (!*slot) return std::nullopt;
    }
  }
  if (const std::string* t = option("--dhcp")) {
    if (*t == "on" || *t == "1" || *t == "true") {
      a.dhcp = true;
    } else if (*t == "off" || *t == "0" || *t == "false") {
      a.dhcp = false;
    } else {
      c.Fail("--dhcp must be on or off (or true, false): " + Quoted(*t));
      return std::nullopt;
    }
  }
  return a;
}

}  // namespace

namespace {

constexpr size_t kHelpColumn = 46;

// A command's forms with what each does, then its options, indented under them.
std::string CommandText(const CommandDef& def) {
  std::string out;
  for (const Form& f : def.forms) {
    std::string line = "  " + std::string(f.text);
    // At least one blank must stand before the help. A form of 43 characters makes 45 with its
    // indent and still fits; one of 44 gets a line of its own, and its help follows on the next
    // line after 46 blanks.
    if (line.size() + 1 > kHelpColumn) {
      out += line + "\n";
      line.clear();
    }
    line.resize(kHelpColumn, ' ');
    out += line + std::string(f.help) + "\n";
  }
  std::string options = args::OptionHelp(def.options);
  // Steps from line to line by the newlines. The last one makes `at` equal to the size and ends
  // the loop, so OptionHelp has to end its text with a newline: without it find gives npos, npos +
  // 1 wraps to 0 and the loop starts over. An empty text is skipped.
  for (size_t at = 0; at < options.size(); at = options.find('\n', at) + 1) {
    out += "    " + options.substr(at, options.find('\n', at) + 1 - at);
  }
  return out;
}

constexpr std::string_view kDeviceNote =
    "DEVICE: a device's IPv4 address or its MAC (12 hexadecimal digits, bare or separated by\n"
    "':' or '-'); the other one is found by a scan when the request needs it.\n";

constexpr std::string_view kConfirmNote =
    "Asks first: a command that takes a device off the air asks on the terminal before it\n"
    "sends anything; --yes answers yes, and without a terminal it runs only with --yes.\n";

// A list kept by hand beside the command table: a new command that takes DEVICE needs its name
// here for CommandUsage to add kDeviceNote.
bool TakesDevice(std::string_view name) {
  for (std::string_view n : {"name", "group", "id", "ip", "reboot", "factory-reset", "show", "set",
                             "upgrade", "route"}) {
    if (n == name) return true;
  }
  return false;
}

bool AsksFirst(const CommandDef& def) {
  for (const Form& f : def.forms) {
    if (f.help.find("asks first") != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string Usage() {
  // The synopsis, the commands and the global options come from the tables. The notes, settings
  // and exit codes are fixed text, to be edited by hand when the behaviour changes.
  std::string out = "usage: lumetractl " + args::Synopsis(kGlobalOptions) +
                    " COMMAND [ARGS]\n"
                    "\nCommands (lumetractl help COMMAND: one command's forms and options):\n";
  for (const CommandDef& def : Commands()) out += CommandText(def);
  out += "\nGlobal options (before or after the command):\n" + args::OptionHelp(kGlobalOptions) +
         "\n" + std::string(kDeviceNote) +
         "TARGET: a DEVICE to upgrade.\n"
         "Addresses (ip, set, import): a new address record or MAC is checked before anything\n"
         "is sent: a host address outside 224.0.0.0/3 and not its subnet's network or broadcast\n"
         "address, a contiguous netmask of /1 to /30, a gateway of 0.0.0.0 or in the subnet, a\n"
         "unicast MAC, and neither held by another device of a scan (--force: the address all\n"
         "the same).\n" +
         std::string(kConfirmNote) +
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
         "  1  a device did not answer, refused or failed, or the question was answered no\n"
         "  2  bad arguments or input, a bad setting, an address change the address policy\n"
         "     refuses (nothing is sent), no --yes without a terminal, or the reply ports are\n"
         "     taken\n";
  return out;
}

std::string CommandUsage(std::string_view command) {
  const auto& commands = Commands();
  const auto it = std::find_if(commands.begin(), commands.end(),
                               [&](const CommandDef& d) { return d.name == command; });
  if (it == commands.end()) return "";
  std::string out =
      "usage: lumetractl [global options] " + FormsOf(*it) + "\n\n" + CommandText(*it);
  if (TakesDevice(it->name)) out += "\n" + std::string(kDeviceNote);
  if (AsksFirst(*it)) out += "\n" + std::string(kConfirmNote);
  out += "\nGlobal options: lumetractl help\n";
  return out;
}

namespace {

// Words joined by blanks, for the completion script.
std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

}  // namespace

// The script works in three steps: it walks the words before the cursor to find the command, deals
// with the value of an option standing just before the cursor, and otherwise offers what the
// command's arm has put into options, positional and files. Option and command names come from the
// tables, so adding one there is enough.
std::string BashCompletion() {
  std::vector<std::string> globals, globalsWithValue, commandNames;
  for (const Option& o : kGlobalOptions) {
    globals.emplace_back(o.name);
    if (!o.alias.empty()) globals.emplace_back(o.alias);
    if (o.TakesValue()) globalsWithValue.emplace_back(o.name);
  }
  for (const CommandDef& def : Commands()) commandNames.emplace_back(def.name);

  std::string out =
      "# bash completion for lumetractl; made from its command table by\n"
      "# `lumetractl --completion bash`.\n"
      "_lumetractl() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local globals=\"" +
      Words(globals) +
      "\"\n"
      "  local command=\"\" i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      " +
      [&] {
        // Joins the names into a case pattern, "--local|--mask|" and so on. On a match the script
        // steps over one more word: in "--subnet-rate 500 scan" the 500 is skipped and scan is
        // found as the command.
        std::string alternatives;
        for (const std::string& g : globalsWithValue)
          alternatives += (alternatives.empty() ? "" : "|") + g;
        return alternatives;
      }() +
      ") ((i++)) ;;\n"
      "      -*) ;;\n"
      "      *) command=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  case $prev in\n"
      "    --completion) COMPREPLY=($(compgen -W \"bash\" -- \"$cur\")); return ;;\n";
  // An arm that returns without a reply leaves the value to the user. --completion is left out
  // because its own arm above offers bash.
  for (const std::string& g : globalsWithValue) {
    if (g != "--completion") out += "    " + g + ") return ;;\n";
  }
  out +=
      "  esac\n"
      "  local options=\"\" positional=\"\" files=\"\"\n"
      "  case $command in\n"
      "    \"\") COMPREPLY=($(compgen -W \"" +
      Words(commandNames) + " $globals\" -- \"$cur\")); return ;;\n";
  for (const CommandDef& def : Commands()) {
    std::vector<std::string> options, fileOptions, valueOptions;
    for (const Option& o : def.options) {
      if (std::find(options.begin(), options.end(), std::string(o.name)) != options.end()) continue;
      options.emplace_back(o.name);
      // The value's name in the table decides: "FILE" completes file names, another value gets no
      // suggestion, and a flag lands in neither list. So --tx completes files after upgrade, where
      // it takes a FILE, but not after show, where it is a flag.
      if (o.value == "FILE") {
        fileOptions.emplace_back(o.name);
      } else if (o.TakesValue()) {
        valueOptions.emplace_back(o.name);
      }
    }
    std::string positional;
    bool files = false;
    if (def.name == "help") positional = Words(commandNames);
    // Written out by hand; it must name the same actions as kActions in BuildModes.
    if (def.name == "modes") positional = "list show save delete apply";
    if (def.name == "import") files = true;
    out += "    " + std::string(def.name) + ")\n";
    out += "      options=\"" + Words(options) + "\"\n";
    if (!positional.empty()) out += "      positional=\"" + positional + "\"\n";
    if (files) out += "      files=1\n";
    if (!fileOptions.empty() || !valueOptions.empty()) {
      out += "      case $prev in\n";
      for (const std::string& o : fileOptions) {
        out += "        " + o + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
      }
      for (const std::string& o : valueOptions) out += "        " + o + ") return ;;\n";
      out += "      esac\n";
    }
    out += "      ;;\n";
  }
  // The shared end for a command: a word beginning with a dash gets options, otherwise files=1
  // gives file names, and without it the positional words are offered, which may be none.
  out +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options $globals\" -- \"$cur\"))\n"
      "  elif [[ -n $files ]]; then\n"
      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "  else\n"
      "    COMPREPLY=($(compgen -W \"$positional\" -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -F _lumetractl lumetractl\n";
  return out;
}

bool NeedsConfirmation(const Command& command, std::string* what) {
  // A branch that needs a question fills text, and an empty text at the end means none. An ip
  // without changes, an import with --dry-run and an upgrade of one named target leave it empty.
  std::string text;
  if (const auto* a = std::get_if<RebootArgs>(&command)) {
    text = "reboot " + RefText(a->device);
  } else if (const auto* f = std::get_if<FactoryResetArgs>(&command)) {
    text = "reset " + RefText(f->device) + " to its factory settings";
  } else if (const auto* ip = std::get_if<IpArgs>(&command); ip && ip->Changes()) {
    text = "change the address settings of " + RefText(ip->device) +
           " (it restarts when its address changes)";
  } else if (const auto* set = std::get_if<SetArgs>(&command)) {
    // A set asks just when one of these address fields is among its changes; one hit is enough for
    // the question, whatever else is set.
    for (const SetupField field : {SetupField::kIp, SetupField::kNetmask, SetupField::kGateway,
                                   SetupField::kDhcpEnable, SetupField::kMacAddress}) {
      if (set->change.Has(field)) {
        text = "change the address settings of " + RefText(set->device);
        break;
      }
    }
  } else if (const auto* in = std::get_if<ImportArgs>(&command); in && !in->dryRun) {
    text = "send what differs from " + in->file + " to the devices found (addresses last)";
  } else if (const auto* up = std::get_if<UpgradeArgs>(&command);
             up && (up->allTx || up->allRx || up->targets.size() > 1)) {
    // One device, by its IP or its MAC, is an upgrade like any other; several are a bulk run.
    text = "upgrade the firmware of " +
           std::string(up->allTx && up->allRx ? "every device"
                       : up->allTx            ? "every transmitter"
                       : up->allRx            ? "every receiver"
                                              : std::to_string(up->targets.size()) + " devices") +
           (up->allTx || up->allRx ? " a scan finds" : "") + ", one after another";
  }
  if (text.empty()) return false;
  if (what) *what = text;
  return true;
}

std::string VersionLine() {
  return "lumetractl " + std::string(kVersion) + "\n";
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> out;
  for (const CommandDef& def : Commands()) out.emplace_back(def.name);
  return out;
}

// Names may repeat, as "--time" stands in several commands' tables, and the short aliases are left
// out.
std::vector<std::string> OptionNames() {
  std::vector<std::string> out;
  for (const Option& o : kGlobalOptions) out.emplace_back(o.name);
  for (const CommandDef& def : Commands()) {
    for (const Option& o : def.options) out.emplace_back(o.name);
  }
  return out;
}

// Runs in a fixed order: scan the arguments, answer help, completion and version, check the global
// options, then the number of words, then the command's own values. The first failure ends it with
// the message in result.error.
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
  // Until the command's name is read these are the options known, so "--time 5 scan" fails with an
  // unknown option while "scan --time 5" is read.
  scanner.Add(kGlobalOptions);
  args::Item item;
  while (scanner.Next(item)) {
    if (item.option != nullptr) {
      // Collected apart because given keeps one value per name. The copy has to come before the
      // next line, which moves the value away. given is keyed by the full name, so -q is found
      // later as --quiet.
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
    result.command = command->name;
    // The scanner looks at the global table first, so a command option with the name of a global
    // one would not be reached.
    scanner.Add(command->options);
  }
  if (scanner.fault() == args::Fault::kUnknownOption && command != nullptr) {
    return fail(scanner.Error() + " for " + std::string(command->name));
  }
  if (scanner.fault() != args::Fault::kNone) return fail(scanner.Error());

  // These three are answered before the global values and the number of words are checked, so "ip
  // --help" works without a DEVICE. When several are given, --help comes before --completion, and
  // that before --version. A fault of the scan has already ended the call above, even with --help
  // among the arguments.
  if (given.count("--help")) {
    HelpArgs help;
    if (command != nullptr) help.command = command->name;
    result.invocation = Invocation{{}, help};
    return result;
  }
  if (auto it = given.find("--completion"); it != given.end()) {
    if (it->second != "bash") return fail("--completion: the shells are: bash");
    result.invocation = Invocation{{}, CompletionArgs{}};
    return result;
  }
  if (given.count("--version")) {
    result.invocation = Invocation{{}, VersionArgs{}};
    return result;
  }

  Invocation inv;
  {
    // nullopt tells an option that was not given from one given with an empty value.
    const auto text = [&given](const char* name) -> std::optional<std::string> {
      const auto it = given.find(name);
      if (it == given.end()) return std::nullopt;
      return std::string(it->second);
    };
    const LinkAddressChoice link = ReadLinkAddress(text("--local"), text("--mask"));
    if (!link.error.empty()) return fail(link.error);
    inv.global.link = link.address;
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
  inv.global.quiet = given.count("--quiet") != 0;
  inv.global.yes = given.count("--yes") != 0;
  if (inv.global.quiet && inv.global.verbose) return fail("--quiet and --verbose: give one");

  // Comes after the global options, so a bad --subnet is reported even when there is no command.
  if (command == nullptr) return fail("no command given");
  // This must come before BuildCommand, which indexes the words on the strength of these bounds.
  // "name X" has one word where two are needed and gets the command's forms in the message.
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
