#include "devsim/cli.h"

#include <charconv>

#include "args/help_text.h"
#include "args/option_scanner.h"
#include "devsim/device_factory.h"

namespace lumetra::devsim {
namespace {

// An option added here also needs its own branch in ParseCommandLine, whose last else takes
// whatever is left for --demo-modes.
constexpr args::Option kOptions[] = {
    {"--tx", "N", "transmitters", ""},
    {"--rx", "M", "receivers", ""},
    {"--first-ip", "A.B.C.D", "address of the first device", ""},
    {"--seed", "S", "seed of names, channels and hardware addresses", ""},
    {"--demo-modes", "FILE", "mode file to store two example presets in", ""},
    {"--help", "", "this text", "-h"},
    {"--version", "", "the version", ""},
};

constexpr args::Setting kSettings[] = {args::kAesKeySetting, args::kAesIvSetting};

constexpr args::ExitStatus kExits[] = {
    {0, "stopped by SIGINT or SIGTERM; --help, --version"},
    {1, "the devices could not start (an address or port is taken)"},
    {2, "bad arguments, or a bad LUMETRA_AES_KEY or LUMETRA_AES_IV"},
};

constexpr args::HelpPage kHelp = {
    .program = "lumetra-devsim",
    .summary =
        "Simulated transmitters and receivers on loopback, for demos and tests: N transmitters\n"
        "and M receivers (default 4 and 8, 1 to 10000 devices in all) on consecutive loopback\n"
        "addresses from A.B.C.D on (default 127.0.1.1), across as many /24s as needed; last\n"
        "octets 0 and 255 are skipped. A.B.C.D may also lie in a private range (10.0.0.0/8,\n"
        "172.16.0.0/12, 192.168.0.0/16) that this machine (a test's network namespace) holds as\n"
        "its own: devices behind a router. S seeds names, channels and hardware addresses\n"
        "(default 1). Each device holds one open file; the limit of open files is raised to\n"
        "its hard limit. Prints \"ready\" once the devices serve, and serves until SIGINT or\n"
        "SIGTERM.",
    .options = kOptions,
    .optionNotes =
        "--demo-modes FILE stores two example routing presets for these devices\n"
        "in the mode file FILE.",
    .settings = kSettings,
    .exits = kExits,
};

// Accepts the text only if from_chars consumes all of it, so "12x", " 5" and "+5" fail, as does
// "-1" with the unsigned types used here. `out` keeps its old value on failure.
template <typename T>
bool ParseNumber(const std::string& text, T max, T& out) {
  T v{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Overflow of T arrives through ec; the comparison with max catches values that fit T but not
  // the option, such as 70000 against a limit of 10000.
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || v > max)
    return false;
  out = v;
  return true;
}

}  // namespace

std::string Usage() {
  return args::UsageLine(kHelp);
}

std::string HelpText() {
  return args::HelpText(kHelp);
}

std::string VersionText() {
  return args::VersionLine(kHelp.program);
}

std::optional<DevsimOptions> ParseCommandLine(const std::vector<std::string>& args,
                                              std::string* error) {
  // `error` may be null; the caller then learns only that parsing failed.
  auto fail = [error](const std::string& message) -> std::optional<DevsimOptions> {
    if (error) *error = message;
    return std::nullopt;
  };
  DevsimOptions options;
  SimulatorConfig& config = options.config;
  // Since each branch below assigns, a repeated option ends with its last value: --tx 2 --tx 5
  // gives 5 transmitters.
  args::Scanner scanner(args, {.endOfOptions = false, .repeatable = true});
  scanner.Add(kOptions);
  args::Item item;
  while (scanner.Next(item)) {
    if (item.option == nullptr) return fail("unknown argument \"" + item.value + "\"");
    const std::string_view name = item.option->name;
    const std::string& value = item.value;
    if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--tx" || name == "--rx") {
      unsigned n = 0;
      if (!ParseNumber(value, static_cast<unsigned>(kMaxDevices), n)) {
        return fail(std::string(name) + " must be a number from 0 to " +
                    std::to_string(kMaxDevices) + " (got \"" + value + "\")");
      }
      (name == "--tx" ? config.txCount : config.rxCount) = static_cast<int>(n);
    } else if (name == "--first-ip") {
      const auto ip = ParseIpv4(value);
      if (!ip) return fail("--first-ip must be an address A.B.C.D (got \"" + value + "\")");
      config.firstIp = *ip;
    } else if (name == "--seed") {
      uint32_t seed = 0;
      if (!ParseNumber(value, UINT32_MAX, seed)) {
        return fail("--seed must be a number from 0 to 4294967295 (got \"" + value + "\")");
      }
      config.seed = seed;
    } else {
      options.demoModes = value;
    }
  }
  // The end of the loop does not by itself mean success, so the scanner's fault has to be looked
  // at before the options are used.
  if (scanner.fault() != args::Fault::kNone) return fail(scanner.Error());
  // Leaves before the total is checked, so --help --tx 0 --rx 0 succeeds, while --help --tx abc
  // has already failed in the loop.
  if (options.help || options.version) return options;
  // Each count passed its own limit, but the sum may still exceed it: 6000 and 6000 fail here. One
  // kind may be 0 as long as the other is not.
  const int total = config.txCount + config.rxCount;
  if (total < 1 || total > kMaxDevices) {
    return fail("--tx and --rx must make 1 to " + std::to_string(kMaxDevices) +
                " devices in all (got " + std::to_string(total) + ")");
  }
  std::string why;
  // Called for its verdict alone; the address list is dropped. A range that cannot be formed is
  // thus reported during parsing.
  if (!DeviceAddresses(config.firstIp, static_cast<size_t>(total), &why)) return fail(why);
  return options;
}

std::optional<SimulatorConfig> ParseArguments(const std::vector<std::string>& args,
                                              std::string* error) {
  auto options = ParseCommandLine(args, error);
  if (!options) return std::nullopt;
  return options->config;
}

}  // namespace lumetra::devsim
