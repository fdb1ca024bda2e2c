// The setup page's reads of one device, stopping at the first failing get: a record half
// filled from a device that stopped answering would mislead.
#pragma once

#include <variant>

#include "link/ipv4.h"
#include "setup/setup_record.h"

namespace lumetra::operations {

struct SetupRead {
  std::variant<TxSetupInfo, RxSetupInfo> record;  // of the family asked for
  ReadOutcome outcome;                            // firstFailed names the get that failed
  bool Ok() const { return outcome.Ok(); }
};

// Reads the setup record of the device at `device` as a device of `family`. Each get starts
// with the engine's last result cleared, so a failure names its own outcome.
SetupRead ReadSetup(DeviceFamily family, const Ipv4& device);

}  // namespace lumetra::operations
