// lumetra-devsim: simulated devices on loopback until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devsim/cli.h"
#include "devsim/net.h"
#include "devsim/simulator.h"
#include "link/cipher_settings.h"

int main(int argc, char** argv) {
  using namespace lumetra::devsim;
  lumetra::RequireCipherSettings();  // a bad key or IV ends the program with exit code 2
  if (!RaiseDescriptorLimit()) {
    std::fprintf(stderr, "lumetra-devsim: the limit of open files could not be raised\n");
  }

  std::string error;
  const auto config = ParseArguments(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!config) {
    std::fprintf(stderr, "lumetra-devsim: %s\n%s", error.c_str(), kUsage);
    return 2;
  }

  // The serving threads inherit the blocked signals; only this thread takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto simulator = Simulator::Start(*config, &error);
  if (!simulator) {
    std::fprintf(stderr, "lumetra-devsim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "lumetra-devsim: %zu devices (%d Tx, %d Rx) from %s\n",
               simulator->DeviceCount(), config->txCount, config->rxCount,
               lumetra::FormatIpv4(config->firstIp).c_str());
  std::fputs("ready\n", stdout);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  simulator.reset();
  return 0;
}
