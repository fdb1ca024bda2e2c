// Firmware upgrade runs from the command line: the core's run, watched every 50 ms for an
// interrupt (Ctrl-C), which stops it at the next chunk or status query.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "cli/cli_args.h"
#include "link/ipv4.h"
#include "operations/upgrade_run.h"

namespace lumetra::cli {

// Blocks SIGINT in this thread and in the threads started while it lives, so that an
// interrupt is taken by TakeInterrupt instead of ending the process. Restores the mask at the
// end.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // Waits up to `wait` for an interrupt; true when one came.
  bool TakeInterrupt(std::chrono::milliseconds wait);

 private:
  sigset_t set_{};
  sigset_t previous_{};
};

struct TransferWatch {
  // The progress label every 500 ms when it changed ("" skipped); not called when empty.
  std::function<void(const std::string& label)> progress;
  // Called once when an interrupt came, with the index of the device in progress, before the
  // run is told to stop.
  std::function<void(size_t device)> interrupted;
};

// The upgrade run of `options` with the link started, an interrupt as its stop.
operations::UpgradeRunResult TransferFirmware(std::span<const Ipv4> devices,
                                              std::span<const uint8_t> image,
                                              operations::UpgradeRunOptions options,
                                              InterruptCatcher& interrupts,
                                              const TransferWatch& watch);

// The name of the image option of a kind ("--tx").
const char* OptionOf(FirmwareKind kind);
// The status query named in failure messages.
using operations::StatusRequestOf;

}  // namespace lumetra::cli
