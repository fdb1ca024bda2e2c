// One firmware transfer run from the command line: the transfer on a worker thread, watched
// every 50 ms for its end and for an interrupt (Ctrl-C), which stops it at the next chunk or
// status query.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "cli/cli_args.h"
#include "link/ipv4.h"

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

struct TransferResult {
  int32_t status = 0;          // the final code of upgrade_status.h
  int32_t uploadPosition = 0;  // the chunk being sent when it ended
  bool interrupted = false;    // an interrupt stopped it
};

struct TransferWatch {
  // The progress label every 500 ms when it changed ("" skipped); not called when empty.
  std::function<void(const std::string& label)> progress;
  // Called once when an interrupt came, before the transfer is told to stop.
  std::function<void()> interrupted;
};

// Sends `image` to `device` as firmware of `kind` and follows the upgrade to its end, with
// the link started.
TransferResult TransferFirmware(const Ipv4& device, FirmwareKind kind,
                                std::span<const uint8_t> image, InterruptCatcher& interrupts,
                                const TransferWatch& watch);

// The name of the image option of a kind ("--tx").
const char* OptionOf(FirmwareKind kind);
// The status query named in failure messages.
const char* StatusRequestOf(FirmwareKind kind);

}  // namespace lumetra::cli
