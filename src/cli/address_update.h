// A device's address record and DHCP mode, read and changed by hardware address the way the
// Setup IP dialog does it (`ip` and `import` both use this).
#pragma once

#include <string>
#include <vector>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra::cli {

struct AddressRecord {
  IpSetup ipSetup{};
  int dhcpEnable = 0;
};

// Both gets; false with the name of the failed request in `failedRequest`.
bool ReadAddressRecord(const MacAddress& mac, AddressRecord& record, std::string* failedRequest);

struct AddressUpdateOutcome {
  std::vector<std::string> sent;    // requests, in the order sent
  std::vector<std::string> failed;  // requests that failed (each also on standard error)
  bool Rebooted() const { return !sent.empty() && sent.back() == "IptvRxSetDeviceReboot"; }
};

// The Update of the Setup IP dialog: the address record when it differs, the DHCP mode when
// it differs, and a reboot when the new address record was taken. A failed request is
// logged as the dialog logs it and the remaining steps still run.
AddressUpdateOutcome UpdateAddressRecord(const MacAddress& mac, const AddressRecord& current,
                                         const AddressRecord& wanted);

}  // namespace lumetra::cli
