/*
 * Turns the daemon's command line and two environment variables into checked values, and supplies
 * its usage, help and version texts. ParseDaemonArgs walks the arguments with a scanner fed from
 * kOptions, converts most values on the spot, and leaves the address options and the rules between
 * options until the walk is over. A mistake is reported in `error`, which a caller must look at
 * before using the options. ReadSiteSettings does similar work for host names and origins, but
 * reports through its return value. The option table also feeds the help page, so parser and help
 * share one list.
 */
#include "api/api_options.h"

#include <charconv>
#include <cstdlib>

#include "api/access_policy.h"
#include "api/origin_policy.h"
#include "args/help_text.h"
#include "args/option_scanner.h"

namespace lumetra::api {
namespace {

// Each row with a value needs its own branch in ParseDaemonArgs, or a place in the last one: a
// name not matched there is taken as --listen, and its value would overwrite the listen address.
// The defaults quoted in the texts are only words; changing them here changes no behaviour.
constexpr args::Option kOptions[] = {
    {"--local", "IP", "the link's own address: no adapter search", ""},
    {"--mask", "MASK", "its subnet mask (give both or neither)", ""},
    {"--listen", "ADDR:PORT", "where the HTTP API listens (default 127.0.0.1:8080)", ""},
    {"--tls-cert", "FILE", "serve HTTPS with this certificate (PEM; with --tls-key)", ""},
    {"--tls-key", "FILE", "the certificate's private key (PEM)", ""},
    {"--insecure-http", "", "serve plain HTTP on an address other than loopback", ""},
    {"--allow-host", "NAMES", "more host names to answer for (comma-separated)", ""},
    {"--subnet", "CIDR", "also search this routed range (at most a /16; repeatable)", "", true},
    {"--subnet-rate", "N", "unicast queries a second to the ranges (default 10000)", ""},
    {"--status-every", "SECONDS",
     "read every device's link, video lock and HDCP once in this time (default 30; 0: off)", ""},
    {"--verbose", "", "the diagnostic log (every packet) on standard error", "-v"},
    {"--help", "", "this text", "-h"},
    {"--version", "", "the version", ""},
};

constexpr args::Setting kHostsSetting = {
    kHostsVariable,
    "more host names the server answers for (comma-separated), besides the\n"
    "listen address, localhost, 127.0.0.1 and [::1]"};
constexpr args::Setting kOriginsSetting = {
    kOriginsVariable,
    "origins (\"https://name:port\", comma-separated) of other sites whose\n"
    "pages may call the API; the server's own need not be listed"};

constexpr args::Setting kTokenFileSetting = {
    kTokenFileVariable,
    "a file holding the token (one trailing line break is dropped); read\n"
    "before the systemd credential lumetrad-token and LUMETRA_API_TOKEN"};

constexpr args::Setting kSettings[] = {
    kTokenFileSetting,        args::kApiTokenSetting,   kHostsSetting,
    kOriginsSetting,          args::kAesKeySetting,     args::kAesIvSetting,
    args::kModeFileSetting,   args::kQuietDumpsSetting, args::kSubnetsSetting,
    args::kSubnetRateSetting,
};

// The 16 bytes named here are kMinTokenBytes written out by hand, so the text must be changed
// along with that constant.
constexpr args::ExitStatus kExits[] = {
    {0, "stopped by SIGINT or SIGTERM; --help, --version"},
    {2,
     "bad arguments or settings, a token shorter than 16 bytes or a token file\n"
     "that cannot be read, a non-loopback --listen without a token or without TLS\n"
     "(and without --insecure-http), a certificate or key that cannot be used, the reply ports\n"
     "9011/9012 taken by another program, or the listen address cannot be bound"},
};

constexpr args::HelpPage kHelp = {
    .program = "lumetrad",
    .summary =
        "The HTTP API and browser panel over the device link: serves at once and scans in\n"
        "the background, lists the devices of its last completed scan, and sends one\n"
        "device request at a time however many clients call. Only one of the console,\n"
        "lumetractl and lumetrad can use the devices on a machine at a time.",
    .options = kOptions,
    .optionNotes =
        "Without --local and --mask the link starts on the adapter the console would "
        "choose.\nAny --listen address other than loopback needs a token, and "
        "--tls-cert with --tls-key\n(or --insecure-http).",
    .settings = kSettings,
    .exits = kExits,
};

}  // namespace

bool ParseListen(const std::string& text, Ipv4& address, uint16_t& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  const auto ip = ParseIpv4(std::string_view(text).substr(0, colon));
  if (!ip) return false;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  unsigned value = 0;
  // from_chars takes no leading space or plus sign and stops at the first character that is no
  // digit, so `end` must have reached the end of the text: "80x" is refused. Parsing into an
  // unsigned rather than a 16-bit number lets 65536 arrive as itself and fail the range test.
  const auto [end, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc{} || end != last || value == 0 || value > 65535) {
    return false;
  }
  address = *ip;
  port = static_cast<uint16_t>(value);
  return true;
}

ParsedDaemonArgs ParseDaemonArgs(const std::vector<std::string>& args) {
  ParsedDaemonArgs parsed;
  // Held as text until the loop ends, because --local and --mask are judged together and may come
  // in either order.
  std::optional<std::string> localText, maskText, listenText;
  args::Scanner scanner(args);
  scanner.Add(kOptions);
  args::Item item;
  while (scanner.Next(item)) {
    if (item.option == nullptr) {
      parsed.error = "unexpected argument \"" + item.value + "\"";
      return parsed;
    }
    const std::string_view name = item.option->name;
    if (name == "--help") {
      // The walk goes on after --help and --version, so a mistake later on the line is still
      // reported.
      parsed.options.help = true;
    } else if (name == "--version") {
      parsed.options.version = true;
    } else if (name == "--verbose") {
      parsed.options.verbose = true;
    } else if (name == "--insecure-http") {
      parsed.options.insecureHttp = true;
    } else if (name == "--tls-cert") {
      parsed.options.tlsCert = std::move(item.value);
    } else if (name == "--tls-key") {
      parsed.options.tlsKey = std::move(item.value);
    } else if (name == "--subnet") {
      std::string why;
      const auto range = ParseSubnet(item.value, &why);
      if (!range) {
        parsed.error = "--subnet: " + why;
        return parsed;
      }
      parsed.options.subnets.push_back(*range);
    } else if (name == "--status-every") {
      // Signed, so that "-5" is read as a number and then refused by the range test, while 0 is
      // accepted. "1.5" fails because the parse stops at the point.
      int seconds = -1;
      const char* first = item.value.data();
      const char* last = first + item.value.size();
      const auto [end, ec] = std::from_chars(first, last, seconds);
      if (first == last || ec != std::errc{} || end != last || seconds < 0 ||
          seconds > kMaxStatusEverySeconds) {
        parsed.error = "--status-every: not a whole number of seconds from 0 to " +
                       std::to_string(kMaxStatusEverySeconds) + ": \"" + item.value + "\"";
        return parsed;
      }
      parsed.options.statusEverySeconds = seconds;
    } else if (name == "--subnet-rate") {
      std::string why;
      // An empty result means a refused value; it is stored first and tested afterwards, with the
      // reason in `why`.
      parsed.options.subnetRate = ParseSubnetQueryRate(item.value, &why);
      if (!parsed.options.subnetRate) {
        parsed.error = "--subnet-rate: " + why;
        return parsed;
      }
    } else if (name == "--allow-host") {
      // One bad name refuses the whole option, though names before it in the list have already
      // been added.
      for (const std::string& text : SplitList(item.value)) {
        const auto host = HostName(text);
        if (!host) {
          parsed.error = "--allow-host: not a host name: \"" + text + "\"";
          return parsed;
        }
        parsed.options.allowHosts.push_back(*host);
      }
    } else {
      (name == "--local"  ? localText
       : name == "--mask" ? maskText
                          : listenText) = std::move(item.value);
    }
  }
  // The end of the loop does not by itself mean that the arguments were good. A fault the scanner
  // met is reported here, before the texts gathered so far are interpreted.
  if (scanner.fault() != args::Fault::kNone) {
    parsed.error = scanner.Error();
    return parsed;
  }
  {
    // Called whichever of the two options was given, so that one without the other is judged here
    // too.
    LinkAddressChoice link = ReadLinkAddress(localText, maskText);
    if (!link.error.empty()) {
      parsed.error = std::move(link.error);
      return parsed;
    }
    parsed.options.link = link.address;
  }
  // Without --listen the address and port keep the values the options started with.
  if (listenText &&
      !ParseListen(*listenText, parsed.options.listenAddress, parsed.options.listenPort)) {
    parsed.error = "--listen: not ADDR:PORT with an IPv4 address: \"" + *listenText + "\"";
    return parsed;
  }
  // The test is true when exactly one of the two was given. Past it they are both present or both
  // absent, so the next test need look only at the certificate. Whether the files can be used is
  // not checked here.
  if (parsed.options.tlsCert.has_value() != parsed.options.tlsKey.has_value()) {
    parsed.error = "--tls-cert and --tls-key must be given together";
  } else if (parsed.options.tlsCert && parsed.options.insecureHttp) {
    parsed.error = "--insecure-http and --tls-cert exclude each other";
  }
  return parsed;
}

// Returns "" on success, else a message naming the variable and the bad entry. Entries are
// appended to what `settings` already holds, and those read before a bad one stay in it, so a
// caller should drop the settings on an error.
std::string ReadSiteSettings(SiteSettings& settings) {
  const char* hosts = std::getenv(kHostsVariable);
  // getenv gives null for an unset variable, from which no string may be built; it is read as an
  // empty list.
  for (const std::string& text : SplitList(hosts ? hosts : "")) {
    const auto host = HostName(text);
    if (!host) return std::string(kHostsVariable) + ": not a host name: \"" + text + "\"";
    settings.hosts.push_back(*host);
  }
  const char* origins = std::getenv(kOriginsVariable);
  for (const std::string& text : SplitList(origins ? origins : "")) {
    const auto origin = NormalOrigin(text);
    if (!origin) {
      return std::string(kOriginsVariable) + ": not an origin (http[s]://NAME[:PORT]): \"" + text +
             "\"";
    }
    settings.origins.push_back(*origin);
  }
  return {};
}

// The usage line, the help and the version all draw on kHelp, so the program's name is written in
// one place.
std::string DaemonUsage() {
  return args::UsageLine(kHelp);
}

std::string DaemonHelp() {
  return args::HelpText(kHelp);
}

std::string DaemonVersion() {
  return args::VersionLine(kHelp.program);
}

}  // namespace lumetra::api
