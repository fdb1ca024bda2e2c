// lumetra-devsim: simulated devices on loopback until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devsim/cli.h"
#include "devsim/demo_modes.h"
#include "devsim/device_key.h"
#include "devsim/net.h"
#include "devsim/simulator.h"

// Settles options and key before any device starts, then waits for a stop signal. It returns 2 for
// a bad command line, 1 when the simulator cannot start, and 0 after help, version or a normal
// stop.
int main(int argc, char** argv) {
  using namespace lumetra::devsim;
  std::string error;
  const auto options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::fprintf(stderr, "lumetra-devsim: %s\n%s(lumetra-devsim --help tells more)\n",
                 error.c_str(), Usage().c_str());
    return 2;
  }
  if (options->help || options->version) {
    std::fputs((options->help ? HelpText() : VersionText()).c_str(), stdout);
    return 0;
  }
  (void)ActiveDeviceKey();  // a bad key or IV ends the program with exit code 2
  // Only a warning: the run goes on with the limit it has.
  if (!RaiseDescriptorLimit()) {
    std::fprintf(stderr, "lumetra-devsim: the limit of open files could not be raised\n");
  }
  const SimulatorConfig* config = &options->config;
  const std::string& demoModes = options->demoModes;

  // The serving threads inherit the blocked signals; only this thread takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before the simulator starts its threads. sigwait also needs the signals blocked, or
  // their default action would end the process before the simulator is taken down.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto simulator = Simulator::Start(*config, &error);
  if (!simulator) {
    std::fprintf(stderr, "lumetra-devsim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "lumetra-devsim: %zu devices (%d Tx, %d Rx) from %s\n",
               simulator->DeviceCount(), config->txCount, config->rxCount,
               lumetra::FormatIpv4(config->firstIp).c_str());
  // A failure here is reported but does not stop the devices.
  if (!demoModes.empty() && !WriteDemoModes(*simulator, demoModes)) {
    std::fprintf(stderr, "lumetra-devsim: the demo modes could not be stored in %s\n",
                 demoModes.c_str());
  }
  // Printed once the simulator has started, for a program that waits on standard output. The flush
  // matters when that is a pipe, where the line would otherwise stay in the buffer.
  std::fputs("ready\n", stdout);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  simulator.reset();
  return 0;
}
