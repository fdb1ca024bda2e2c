#include "operations/address_update.h"

#include <algorithm>

#include "link/log.h"
#include "operations/device_restart.h"
#include "protocol/broadcast_commands.h"
#include "protocol/engine.h"

namespace lumetra::operations {
bool ReadAddressRecord(const MacAddress& mac, AddressRecord& record, std::string* failedRequest) {
  AddressRecord read;
  ClearLastRequestResult();
  if (IptvRxGetIpAddress(kEveryone, read.ipSetup, mac) != 0) {
    if (failedRequest != nullptr) *failedRequest = "IptvRxGetIpAddress";
    return false;
  }
  ClearLastRequestResult();
  if (IptvRxGetDhcpMode(kEveryone, read.dhcpEnable, mac) != 0) {
    if (failedRequest != nullptr) *failedRequest = "IptvRxGetDhcpMode";
    return false;
  }
  record = read;
  return true;
}

const char* AddressRequestName(AddressStep step) {
  switch (step) {
    case AddressStep::kRecord:
      return "IptvRxSetIpAddress";
    case AddressStep::kDhcp:
      return "IptvRxSetDhcpMode";
    case AddressStep::kReboot:
      return "IptvRxSetDeviceReboot";
  }
  return "";
}

bool AddressUpdateOutcome::Sent(AddressStep step) const {
  return std::any_of(steps.begin(), steps.end(),
                     [&](const AddressStepResult& s) { return s.step == step && s.ok; });
}

bool AddressUpdateOutcome::Failed(AddressStep step) const {
  return std::any_of(steps.begin(), steps.end(),
                     [&](const AddressStepResult& s) { return s.step == step && !s.ok; });
}

bool AddressUpdateOutcome::AnyFailed() const {
  return std::any_of(steps.begin(), steps.end(), [](const AddressStepResult& s) { return !s.ok; });
}

std::vector<std::string> AddressUpdateOutcome::SentNames() const {
  std::vector<std::string> out;
  for (const AddressStepResult& s : steps) {
    if (s.ok) out.emplace_back(AddressRequestName(s.step));
  }
  return out;
}

std::vector<std::string> AddressUpdateOutcome::FailedNames() const {
  std::vector<std::string> out;
  for (const AddressStepResult& s : steps) {
    if (!s.ok) out.emplace_back(AddressRequestName(s.step));
  }
  return out;
}

AddressChange PlannedChange(const AddressUpdate& update) {
  return RecordChange(update.mac, update.current.ipSetup, update.current.dhcpEnable,
                      update.wanted.ipSetup, update.wanted.dhcpEnable);
}

std::optional<AddressRefusal> CheckAddressUpdate(const AddressUpdate& update) {
  return CheckAddressChange(PlannedChange(update), update.force, update.scan);
}

AddressUpdateOutcome UpdateAddress(const AddressUpdate& update) {
  AddressUpdateOutcome out;
  out.refused = CheckAddressUpdate(update);
  if (out.refused) return out;
  if (update.proceed && !update.proceed()) {
    out.cancelled = true;
    return out;
  }

  const MacAddress& mac = update.mac;
  const auto send = [&](AddressStep step, auto&& request) {
    ClearLastRequestResult();
    const bool ok = request() == 0;
    const AddressStepResult result{step, ok, LastRequestResult()};
    out.steps.push_back(result);
    if (update.onStep) update.onStep(result);
    return ok;
  };
  bool addressChanged = false;
  if (update.wanted.ipSetup != update.current.ipSetup) {
    LogLine("ip change!!!\n");
    addressChanged = send(AddressStep::kRecord, [&] {
      return IptvRxSetIpAddress(kEveryone, update.wanted.ipSetup, mac);
    });
    if (!addressChanged) LogLine("IptvRxSetIpAddress error\n");
  }
  if (update.wanted.dhcpEnable != update.current.dhcpEnable) {
    // A DHCP change alone does not restart the device.
    if (!send(AddressStep::kDhcp,
              [&] { return IptvRxSetDhcpMode(kEveryone, update.wanted.dhcpEnable, mac); })) {
      LogLine("IptvRxSetDhcpMode error\n");
    }
  }
  if (addressChanged) {
    LogLine("ready to reboot !!!!!!\n");
    if (!send(AddressStep::kReboot, [&] { return SendRestart(Restart::kReboot, mac) ? 0 : -1; })) {
      LogLine("reboot is failed\n");
    }
  }
  return out;
}

}  // namespace lumetra::operations
