// A device's address record and DHCP mode, read and changed by hardware address: the one
// address update of every front end (lumetractl ip and import, the Setup IP dialog).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/ipv4.h"
#include "protocol/command_types.h"
#include "setup/address_policy.h"

namespace lumetra::operations {

struct AddressRecord {
  IpSetup ipSetup{};
  int dhcpEnable = 0;  // 1 on, 0 off
};

// Both gets, the address record then the DHCP mode; false with the name of the failed request
// in `failedRequest` (the engine's LastRequestResult still tells how it failed).
bool ReadAddressRecord(const MacAddress& mac, AddressRecord& record,
                       std::string* failedRequest = nullptr);

// The steps of an update, in the order they are sent.
enum class AddressStep { kRecord, kDhcp, kReboot };

// "IptvRxSetIpAddress", "IptvRxSetDhcpMode", "IptvRxSetDeviceReboot".
const char* AddressRequestName(AddressStep step);

struct AddressStepResult {
  AddressStep step = AddressStep::kRecord;
  bool ok = false;
  int result = 0;  // the engine's LastRequestResult of the request
};

struct AddressUpdate {
  MacAddress mac{};
  AddressRecord current{};  // what the device holds (ReadAddressRecord)
  AddressRecord wanted{};
  bool force = false;  // a clash with another device of the scan passes (never a rule)
  // The devices of the last scan; called only when the check looks at them (NeedsScan), so a
  // front end may run its scan here. Empty: the clash checks see no other device.
  std::function<std::vector<ScannedDevice>()> scan;
  // Asked after the check passed and before anything is sent; false cancels (nothing sent).
  std::function<bool()> proceed;
  // Told of each request right after it ended, on the calling thread.
  std::function<void(const AddressStepResult&)> onStep;
};

struct AddressUpdateOutcome {
  std::optional<AddressRefusal> refused;  // the address policy refused: nothing was sent
  bool cancelled = false;                 // `proceed` said no: nothing was sent
  std::vector<AddressStepResult> steps;   // in the order sent

  bool Sent(AddressStep step) const;
  bool Failed(AddressStep step) const;
  bool AnyFailed() const;
  bool Rebooted() const { return Sent(AddressStep::kReboot); }
  // The names of the requests that succeeded, and of those that failed, in order.
  std::vector<std::string> SentNames() const;
  std::vector<std::string> FailedNames() const;
};

// The planned change of `update` as the address policy sees it.
AddressChange PlannedChange(const AddressUpdate& update);

// The check of `update` with the address policy: the values' own rules first (a value no
// device could use needs no scan to refuse), then, when it needs them, against the devices of
// `update.scan`. nullopt: it may be sent.
std::optional<AddressRefusal> CheckAddressUpdate(const AddressUpdate& update);

// The address update: the wanted settings checked (CheckAddressUpdate), then the address
// record when it differs, the DHCP mode when it differs, and a reboot only when the new address
// record was taken. A failed request is logged and the remaining steps still run.
AddressUpdateOutcome UpdateAddress(const AddressUpdate& update);

}  // namespace lumetra::operations
