#include "cli/session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "discovery/device_text.h"
#include "discovery/scan.h"
#include "link/link.h"
#include "link/log.h"
#include "link/socket.h"
#include "link/subnets.h"
#include "startup/link_startup.h"

namespace lumetra::cli {
namespace {

constexpr Ipv4 kDefaultLocalMask = {255, 255, 255, 0};

bool gJsonErrors = false;
bool gQuiet = false;

// Binds the port as the link does; errno of the failing call, or 0.
int TryBind(bool tcp, uint16_t port) {
  Socket s(::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0));
  if (!s.valid()) return errno;
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return errno;
  if (tcp && ::listen(s.fd(), kTcpListenBacklog) != 0) return errno;
  return 0;
}

// The link on the given address, or on the interface the console's start-up chooses. A
// --mask without --local replaces the mask afterwards, as the scan page does with an edited
// mask: the broadcast address follows from the link's address and the new mask.
void StartLink(const GlobalOptions& options) {
  if (options.local) {
    StartLinkWithAddress(*options.local, options.mask.value_or(kDefaultLocalMask));
    return;
  }
  StartLinkOnLocalInterface();
  if (options.mask) {
    IptvSetSubnetMask(*options.mask);
    IptvSetBroadcastIp(DirectedBroadcast(LinkLocalIp(), *options.mask));
  }
}

}  // namespace

void SetReporting(bool jsonErrors, bool quiet) {
  gJsonErrors = jsonErrors;
  gQuiet = quiet;
  SetProgressLinesShown(!quiet);
}

bool Quiet() {
  return gQuiet;
}

void Complain(std::string_view message, std::string_view code) {
  ClearProgressLine();  // a message takes a line of its own
  if (gJsonErrors) {
    const Json error = {{"error", {{"code", code}, {"message", message}}}};
    const std::string line = JsonText(error) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return;
  }
  const std::string shown = DisplayLines(message);
  std::fprintf(stderr, "lumetractl: %.*s\n", static_cast<int>(shown.size()), shown.data());
}

void Note(std::string_view line) {
  if (gQuiet) return;
  ClearProgressLine();
  const std::string shown = DisplayLines(line);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(shown.size()), shown.data());
}

int Confirm(const GlobalOptions& options, std::string_view what) {
  if (options.yes) return kExitOk;
  if (::isatty(STDIN_FILENO) != 1) {
    Complain(
        std::string(what) + ": needs --yes when standard input is not a terminal; nothing was sent",
        error_code::kNeedsYes);
    return kExitUsage;
  }
  const std::string shown = DisplayText(what);
  std::fprintf(stderr, "lumetractl: %s? [y/N] ", shown.c_str());
  std::fflush(stderr);
  std::string answer;
  for (int ch = std::fgetc(stdin); ch != EOF && ch != '\n'; ch = std::fgetc(stdin)) {
    answer += static_cast<char>(ch);
  }
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes") {
    return kExitOk;
  }
  Complain("not confirmed; nothing was sent", error_code::kDeclined);
  return kExitDevice;
}

void Print(std::string_view text) {
  const std::string shown = DisplayLines(text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void InstallLogSink(bool verbose) {
  SetLogSink([verbose](std::string_view text) {
    if (verbose) std::fwrite(text.data(), 1, text.size(), stderr);
  });
}

bool ReplyPortsFree(std::string* error) {
  for (const bool tcp : {true, false}) {
    const uint16_t port = tcp ? kConsoleTcpPort : kConsoleUdpPort;
    if (const int e = TryBind(tcp, port); e != 0) {
      if (error) *error = ReplyPortError(tcp, e);
      return false;
    }
  }
  return true;
}

bool ApplySubnetSettings(const GlobalOptions& options) {
  std::string error;
  auto settings = SubnetSettingsFromOptions(
      options.subnets, options.subnetRate, [](const char* n) { return std::getenv(n); }, &error);
  if (!settings) {
    Complain("bad setting " + error);
    return false;
  }
  SetSubnetSettings(std::move(*settings));
  return true;
}

void FindDeviceByMac(const MacAddress& mac) {
  ScanForDevice(mac, 0);
}

int WithLink(const GlobalOptions& options, const std::function<int()>& body) {
  std::string error;
  if (!ReplyPortsFree(&error)) {
    Complain(error, error_code::kPortsTaken);
    return kExitUsage;
  }
  StartLink(options);
  struct Shutdown {
    ~Shutdown() { IptvLinkShutdown(); }
  } shutdown;
  return body();
}

}  // namespace lumetra::cli
