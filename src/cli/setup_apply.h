// The set operations of a setup page's Update, for the settings a `set` names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/setup_fields.h"
#include "link/ipv4.h"
#include "setup/setup_record.h"

namespace lumetra::cli {

struct AppliedRequest {
  std::string request;              // e.g. IptvTxSetGroup
  std::vector<std::string> fields;  // the keys it carried
};

struct ApplyResult {
  std::vector<AppliedRequest> applied;       // in the order they were sent
  std::optional<std::string> failedRequest;  // the request that failed; nothing after it was sent
};

// Sends one set operation per setting given, in the setup page's Update order (Tx: DHCP,
// output path, baud rate, group, downscale Full HD then HD, bitrates Full HD, HD, SD, address
// record, MAC address, name, streaming mode; Rx: DHCP, screen mode, baud rate, group,
// address record, MAC address, name, information display, streaming mode), and stops at the
// first failure. A partial address record is completed from the device's current one, read
// first.
ApplyResult ApplySetupChange(DeviceFamily family, const Ipv4& device, const SetupChange& change);

}  // namespace lumetra::cli
