// lumetrad: the HTTP API and browser panel over the device link. It owns the link as the
// console does, so only one of them runs on a machine.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "api/access_policy.h"
#include "api/api_options.h"
#include "api/device_events.h"
#include "api/device_service.h"
#include "api/http_api.h"
#include "api/status_watch.h"
#include "link/cipher_settings.h"
#include "link/link.h"
#include "link/log.h"
#include "operations/session_start.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kStartScanSeconds = 1;

void Say(const std::string& text) {
  std::fprintf(stderr, "lumetrad: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumetra;
  using namespace lumetra::api;
  const ParsedDaemonArgs parsed = ParseDaemonArgs({argv + 1, argv + argc});
  if (!parsed.error.empty()) {
    Say(parsed.error);
    std::fputs(DaemonUsage().c_str(), stderr);
    std::fputs("(lumetrad --help tells more)\n", stderr);
    return kExitUsage;
  }
  const DaemonOptions& options = parsed.options;
  if (options.help || options.version) {
    std::fputs((options.help ? DaemonHelp() : DaemonVersion()).c_str(), stdout);
    return kExitOk;
  }
  const bool verbose = options.verbose;
  SetLogSink([verbose](std::string_view text) {
    if (verbose) std::fwrite(text.data(), 1, text.size(), stderr);
  });
  RequireCipherSettings();  // a bad key or IV setting ends the program with exit code 2
  std::string subnetProblem;
  auto subnets = SubnetSettingsFromOptions(
      options.subnets, options.subnetRate, [](const char* n) { return std::getenv(n); },
      &subnetProblem);
  if (!subnets) {
    Say("bad setting " + subnetProblem);
    return kExitUsage;
  }
  SetSubnetSettings(std::move(*subnets));

  ServerConfig config;
  const TokenSetting token = ReadTokenSetting();
  config.token = token.token;
  if (options.tlsCert) config.tls = TlsFiles{*options.tlsCert, *options.tlsKey};
  const ListenSecurity security{config.token, config.tls.has_value(), options.insecureHttp};
  for (const std::string& refusal :
       {token.problem, ListenRefusal(options.listenAddress, security)}) {
    if (!refusal.empty()) {
      Say("will not start: " + refusal);
      return kExitUsage;
    }
  }
  SiteSettings site;
  if (const std::string problem = ReadSiteSettings(site); !problem.empty()) {
    Say(problem);
    return kExitUsage;
  }
  config.allowedHosts = options.allowHosts;
  config.allowedHosts.insert(config.allowedHosts.end(), site.hosts.begin(), site.hosts.end());
  config.allowedOrigins = site.origins;

  // SIGINT and SIGTERM end the server: blocked in every thread (so before the service's worker
  // starts), taken by sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Bound before the link starts: a certificate that cannot be used or a port that is taken
  // is said before anything else happens.
  auto events = std::make_shared<EventLog>();
  config.events = events;
  DeviceService service({.scanEnded =
                             [](uint64_t id, size_t tx, size_t rx) {
                               if (id == 1) {
                                 Say("first scan: " + std::to_string(tx) + " Tx and " +
                                     std::to_string(rx) + " Rx found");
                               }
                             },
                         .events = std::make_shared<DeviceEvents>(events)});
  ApiServer server(service, config);
  const std::string host = FormatIpv4(options.listenAddress);
  std::string error;
  if (!server.Bind(host, options.listenPort, &error)) {
    Say(error);
    return kExitUsage;
  }

  const Session session(options.link);
  if (const LinkCheck& problems = session.problems(); problems.Any()) {
    if (problems.Refused()) {
      Say("will not start: " + LinkProblemsText(problems));
      return kExitUsage;
    }
    Say("warning: " + LinkProblemsText(problems));
  }

  // Served from the start; the first scan runs in the background and the lists fill when it
  // ends.
  service.Scan(kStartScanSeconds, false);
  std::optional<StatusWatch> watch;
  if (options.statusEverySeconds > 0) {
    watch.emplace(service, events, std::chrono::seconds(options.statusEverySeconds));
  }
  server.Start();
  Say("link on " + FormatIpv4(LinkLocalIp()) + "; serving " + (config.tls ? "https" : "http") +
      "://" + host + ":" + std::to_string(server.port()) + "/" +
      (config.token ? " (token required)" : "") + "; first scan running");
  int signal = 0;
  sigwait(&stopSignals, &signal);
  Say("stopping");
  server.Stop();
  service.Stop();            // the worker ends before the link does; a waiting read answers now
  if (watch) watch->Stop();  // a read after the stop is turned away at once
  return kExitOk;
}
