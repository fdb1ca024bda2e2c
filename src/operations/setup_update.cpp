/*
 * Sends a partial setup change to one device. UpdateSetup reads the address record when the change
 * needs it, has CheckAddressChange judge the planned result, and only then hands the change and
 * the record to ApplySetupChange. That builds a whole Tx or Rx record, while a predicate based on
 * StepFields picks just the steps whose fields the change names. The same table afterwards turns
 * the sent and failed steps back into field keys for the caller.
 */
#include "operations/setup_update.h"

#include <algorithm>

#include "protocol/engine.h"
#include "protocol/unicast_common.h"
#include "setup/setup_apply.h"

namespace lumetra::operations {
namespace {

using F = SetupField;
using S = SetupSetting;

// The setup field keys each Update step carries.
std::vector<SetupField> StepFields(SetupSetting s) {
  switch (s) {
    case S::kDhcpEnable:
      return {F::kDhcpEnable};
    case S::kOutputPath:
      return {F::kOutputPath};
    case S::kScreenMode:
      return {F::kScreenMode};
    case S::kBaudrate:
      return {F::kBaudrate};
    case S::kGroupId:
      return {F::kGroupId};
    case S::kDownscaleFullHd:
      return {F::kDownscaleFullHd};
    case S::kDownscaleHd:
      return {F::kDownscaleHd};
    case S::kFHdKBitrate:
      return {F::kFHdKBitrate};
    case S::kHdKBitrate:
      return {F::kHdKBitrate};
    case S::kSdKBitrate:
      return {F::kSdKBitrate};
    case S::kIpSetup:
      // These three fields share one step, so a change of the gateway alone still sends an address
      // and a mask; that is why they are completed from a full record first.
      return {F::kIp, F::kNetmask, F::kGateway};
    case S::kMacAddress:
      return {F::kMacAddress};
    case S::kDeviceName:
      return {F::kDeviceName};
    case S::kOsdMode:
      return {F::kOsdMode};
    case S::kStreamingMode:
      return {F::kStreamingMode};
  }
  // A setting without a case above has no fields; any_of over an empty list is false, so
  // ApplySetupChange would not select it for sending.
  return {};
}

bool TouchesAddress(const SetupChange& change) {
  return change.Has(F::kIp) || change.Has(F::kNetmask) || change.Has(F::kGateway);
}

IpSetup MergeAddress(IpSetup current, const SetupChange& change) {
  if (auto v = change.Find(F::kIp)) current.address = std::get<Ipv4>(*v);
  if (auto v = change.Find(F::kNetmask)) current.mask = std::get<Ipv4>(*v);
  if (auto v = change.Find(F::kGateway)) current.gateway = std::get<Ipv4>(*v);
  return current;
}

// The values a change gives, in a record of the family (fields it does not name stay 0; they
// are not sent).
template <class Info>
Info TargetRecord(const SetupChange& c, const IpSetup& address) {
  Info t{};
  const auto number = [&](F f, auto& field) {
    // The value is cast to whatever type the record's field has, with no range check here, so the
    // change must already hold numbers that fit.
    if (c.Has(f)) field = static_cast<std::remove_reference_t<decltype(field)>>(c.Number(f));
  };
  number(F::kDhcpEnable, t.dhcpEnable);
  number(F::kBaudrate, t.baudrate);
  number(F::kGroupId, t.groupId);
  number(F::kStreamingMode, t.streamingMode);
  // The branch for the other family is discarded at compile time, so each record type needs only
  // the members named in its own branch.
  if constexpr (std::is_same_v<Info, TxSetupInfo>) {
    number(F::kOutputPath, t.outputPath);
    number(F::kDownscaleFullHd, t.downscaleFullHd);
    number(F::kDownscaleHd, t.downscaleHd);
    number(F::kFHdKBitrate, t.fHdKBitrate);
    number(F::kHdKBitrate, t.hdKBitrate);
    number(F::kSdKBitrate, t.sdKBitrate);
  } else {
    number(F::kScreenMode, t.screenMode);
    number(F::kOsdMode, t.osdMode);
  }
  t.ipSetup = address;
  if (auto v = c.Find(F::kMacAddress)) t.macAddress = std::get<MacAddress>(*v);
  if (auto v = c.Find(F::kDeviceName)) {
    const std::string& name = std::get<std::string>(*v);  // checked: at most 32 bytes
    std::copy(name.begin(), name.end(), t.deviceName.begin());
  }
  return t;
}

// dhcpEnable=0: the device's own address record comes into use.
bool SwitchesDhcpOff(const SetupChange& change) {
  return change.Has(F::kDhcpEnable) && change.Number(F::kDhcpEnable) == 0;
}

// The device's address record, read before a change is checked and sent when the change gives
// part of it (ip, netmask, gateway) or switches DHCP off (the record comes into use).
struct AddressBefore {
  std::optional<IpSetup> record;             // nullopt: not read (not needed, or failed)
  std::optional<std::string> failedRequest;  // the read that failed
};

AddressBefore ReadAddressBefore(DeviceFamily family, const Ipv4& device,
                                const SetupChange& change) {
  AddressBefore out;
  // A change of the baud rate alone returns here with both members empty: no request is made, and
  // callers must not take the missing record for a failure.
  if (!TouchesAddress(change) && !SwitchesDhcpOff(change)) return out;
  const bool tx = family == DeviceFamily::kTx;
  IpSetup record{};
  // Cleared first so that a result looked up after a failed get is not left over from an earlier
  // request.
  ClearLastRequestResult();
  if ((tx ? IptvTxGetIpSetup(device, record) : IptvRxGetIpSetup(device, record)) != 0) {
    out.failedRequest = tx ? "IptvTxGetIpSetup" : "IptvRxGetIpSetup";
  } else {
    out.record = record;
  }
  return out;
}

// The change as the address policy checks it: the device named by its address, its record
// before (when read) and after, the DHCP mode and hardware address the change gives.
AddressChange PlannedAddressChange(const Ipv4& device, const SetupChange& change,
                                   const std::optional<IpSetup>& before) {
  AddressChange planned;
  planned.foundAt = device;
  if (before) {
    planned.recordNow = *before;
    // When the change only switches DHCP off, the merge alters nothing and record equals
    // recordNow.
    planned.record = MergeAddress(*before, change);
  }
  // Set only when the change names the mode, so that an unnamed mode is not mistaken for a request
  // to switch DHCP off.
  if (change.Has(F::kDhcpEnable)) planned.dhcp = change.Number(F::kDhcpEnable) != 0;
  if (auto v = change.Find(F::kMacAddress)) planned.newMac = std::get<MacAddress>(*v);
  return planned;
}

}  // namespace

ApplyResult ApplySetupChange(DeviceFamily family, const Ipv4& device, const SetupChange& change,
                             const std::optional<IpSetup>& recordBefore) {
  ApplyResult result;
  const bool tx = family == DeviceFamily::kTx;

  IpSetup address{};
  if (TouchesAddress(change)) {
    // UpdateSetup passes the record it has already read, which saves a second read. Without one it
    // is read here, and a failure returns before anything is sent, with applied empty.
    if (recordBefore) {
      address = *recordBefore;
    } else {
      const AddressBefore read = ReadAddressBefore(family, device, change);
      if (read.failedRequest) {
        result.failedRequest = read.failedRequest;
        return result;
      }
      address = *read.record;
    }
    address = MergeAddress(address, change);
  }

  // Decides step by step: for a change naming kNetmask and kGroupId, only kIpSetup and kGroupId
  // answer true. This keeps the zeros that TargetRecord leaves in unnamed fields from being taken
  // for wanted values.
  const SendWhen given = [&](SetupSetting s) {
    const std::vector<SetupField> fields = StepFields(s);
    return std::any_of(fields.begin(), fields.end(), [&](F f) { return change.Has(f); });
  };
  const BeforeRequest before = [](std::string_view) { ClearLastRequestResult(); };
  const ApplyOutcome outcome =
      tx ? ApplyTxSetup(device, TargetRecord<TxSetupInfo>(change, address), given, before)
         : ApplyRxSetup(device, TargetRecord<RxSetupInfo>(change, address), given, before);

  for (SetupSetting s : outcome.sent) {
    AppliedRequest applied{SetRequestName(family, s), {}};
    for (SetupField f : StepFields(s)) {
      // Only the keys the change named are reported: a gateway change lists the gateway, not the
      // address and mask sent along with it.
      if (change.Has(f)) applied.fields.emplace_back(FieldKey(f));
    }
    result.applied.push_back(std::move(applied));
  }
  if (outcome.failed) {
    result.failedRequest = SetRequestName(family, *outcome.failed);
    for (SetupField f : StepFields(*outcome.failed)) {
      if (change.Has(f)) result.failedFields.emplace_back(FieldKey(f));
    }
  }
  return result;
}

SetupUpdateOutcome UpdateSetup(DeviceFamily family, const Ipv4& device, const SetupChange& change,
                               bool force,
                               const std::function<std::vector<ScannedDevice>()>& scan) {
  SetupUpdateOutcome out;
  const AddressBefore before = ReadAddressBefore(family, device, change);
  if (before.failedRequest) {
    out.readFailed = true;
    out.result.failedRequest = before.failedRequest;
    return out;
  }
  out.refused =
      CheckAddressChange(PlannedAddressChange(device, change, before.record), force, scan);
  if (out.refused) return out;
  // Handing over before.record means the address sent is merged from the same record the policy
  // checked, not from a newer read.
  out.result = ApplySetupChange(family, device, change, before.record);
  return out;
}

}  // namespace lumetra::operations
