// The set operations of a setup page's Update for a partial change (the settings named, the
// rest left as they are), with the address record read first when the change needs it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/ipv4.h"
#include "setup/address_policy.h"
#include "setup/setup_fields.h"
#include "setup/setup_record.h"

namespace lumetra::operations {

struct AppliedRequest {
  std::string request;              // e.g. IptvTxSetGroup
  std::vector<std::string> fields;  // the setup field keys it carried
};

struct ApplyResult {
  std::vector<AppliedRequest> applied;       // in the order they were sent
  std::optional<std::string> failedRequest;  // the request that failed; nothing after it was sent
  std::vector<std::string> failedFields;     // the setup field keys the failed request carried
};

// Sends one set operation per setting given, in the setup page's Update order (Tx: DHCP,
// output path, baud rate, group, downscale Full HD then HD, bitrates Full HD, HD, SD, address
// record, MAC address, name, streaming mode; Rx: DHCP, screen mode, baud rate, group,
// address record, MAC address, name, information display, streaming mode), and stops at the
// first failure. A partial address record is completed from the device's current one:
// `recordBefore` when given, else read first.
ApplyResult ApplySetupChange(DeviceFamily family, const Ipv4& device, const SetupChange& change,
                             const std::optional<IpSetup>& recordBefore = std::nullopt);

struct SetupUpdateOutcome {
  bool readFailed = false;  // the read of the address record failed (result.failedRequest)
  std::optional<AddressRefusal> refused;  // the address policy refused: nothing was sent
  ApplyResult result;
};

// A setup page's Update of a partial change: the address record read when the change gives part
// of it (ip, netmask, gateway) or switches DHCP off (the record comes into use), the change's
// address part checked with the address policy (CheckAddressChange, against the devices `scan`
// gives, asked only when the check looks at them; `force` lets an address held by another device
// pass), then ApplySetupChange.
SetupUpdateOutcome UpdateSetup(DeviceFamily family, const Ipv4& device, const SetupChange& change,
                               bool force, const std::function<std::vector<ScannedDevice>()>& scan);

}  // namespace lumetra::operations
