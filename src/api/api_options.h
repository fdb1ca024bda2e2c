// lumetrad's command line: `--local IP --mask MASK` as the console takes them, `--listen
// ADDR:PORT`, TLS and the host names for the HTTP server; and the settings of the HTTP server
// in the environment (hosts and origins besides the token).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/ipv4.h"
#include "link/subnets.h"
#include "operations/session_start.h"

namespace lumetra::api {

inline constexpr Ipv4 kDefaultListenAddress = {127, 0, 0, 1};
inline constexpr uint16_t kDefaultListenPort = 8080;
inline constexpr int kDefaultStatusEverySeconds = 30;
inline constexpr int kMaxStatusEverySeconds = 86400;

struct DaemonOptions {
  // --local and --mask: the link on this address, no adapter search.
  std::optional<LinkAddress> link;
  Ipv4 listenAddress = kDefaultListenAddress;
  uint16_t listenPort = kDefaultListenPort;
  std::optional<std::string> tlsCert;  // with tlsKey: HTTPS
  std::optional<std::string> tlsKey;
  bool insecureHttp = false;            // plain HTTP off loopback, on purpose
  std::vector<std::string> allowHosts;  // --allow-host, as HostName gives them
  // --subnet CIDR (repeatable), --subnet-rate N: over LUMETRA_SUBNETS and LUMETRA_SUBNET_RATE.
  std::vector<Ipv4Range> subnets;
  std::optional<int> subnetRate;
  int statusEverySeconds = kDefaultStatusEverySeconds;  // the status watch's period; 0: no watch
  bool verbose = false;                                 // the diagnostic log on standard error
  bool help = false;
  bool version = false;
};

struct ParsedDaemonArgs {
  DaemonOptions options;
  std::string error;  // empty when the arguments are good
};

ParsedDaemonArgs ParseDaemonArgs(const std::vector<std::string>& args);

// Host names and origins from LUMETRA_API_HOSTS and LUMETRA_API_ORIGINS (comma-separated).
struct SiteSettings {
  std::vector<std::string> hosts;    // as HostName gives them
  std::vector<std::string> origins;  // as NormalOrigin gives them
};
// The settings from the environment into `settings`; what is wrong with them, or "".
std::string ReadSiteSettings(SiteSettings& settings);

// "ADDR:PORT" with a dotted IPv4 address and a port 1 to 65535.
bool ParseListen(const std::string& text, Ipv4& address, uint16_t& port);

// The usage line; the --help page (options, environment, exit codes); the --version line.
std::string DaemonUsage();
std::string DaemonHelp();
std::string DaemonVersion();

}  // namespace lumetra::api
