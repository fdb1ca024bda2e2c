/*
 * Answers requests about one listed device: its record, changes to its name, channel or deviceId,
 * restarts, address settings and setup. The hardware address in the request is looked up with
 * Listed, and its error reply goes back before any job is asked for. Whatever needs the device
 * itself is handed to RunDeviceJob with Fit::kAlone, while the record comes straight from the
 * snapshot. DeviceChangeOf and AddressChangeOf check a JSON body and produce the change that
 * PatchDevice and PutDeviceAddress take. Those two also publish what changed, so later listings
 * show it.
 */
#include "api/device_endpoints.h"

#include <string>
#include <string_view>

#include "api/address_refusal_reply.h"
#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "api/echo_text.h"
#include "api/listed_changes.h"
#include "api/setup_endpoint.h"
#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "modes/device_row.h"
#include "modes/list_update.h"
#include "operations/address_update.h"
#include "operations/device_restart.h"
#include "operations/setup_read.h"
#include "protocol/engine.h"
#include "setup/setting_limits.h"
#include "setup/setup_shown.h"

namespace lumetra::api {
namespace {

using nlohmann::json;

// A whole number field within `limit`, or the refusal.
std::optional<uint16_t> LimitedField(const json& body, const char* name, NumberLimit limit,
                                     ApiReply& error) {
  // The field must be present, since operator[] on a const json may not be given a missing key;
  // DeviceChangeOf passes a key it has just met.
  const json& value = body[name];
  // The type is tested first because get throws on text, and 5.0 is refused as it is not stored as
  // an integer. The range is tested on 64 bits, before the cast could turn 65537 into 1.
  if (!value.is_number_integer() || value.get<int64_t>() < limit.min ||
      value.get<int64_t>() > limit.max) {
    error = ErrorReply(kHttpBadRequest, "bad_field",
                       "\"" + std::string(name) + "\" must be a whole number from " +
                           std::to_string(limit.min) + " to " + std::to_string(limit.max));
    return std::nullopt;
  }
  return static_cast<uint16_t>(value.get<int64_t>());
}

// A reboot or factory reset by hardware address on the worker: 200 {"mac", "request"} when the
// device took it; 504 when it did not answer, 502 when it refused.
ApiReply SendRestart(DeviceService& service, std::string_view text, operations::Restart what) {
  // The snapshot is not kept past this statement, so found.device must not be used below; the job
  // gets its own copy of the hardware address.
  const ListedLookup found = Listed(*service.Snapshot(), text);
  if (!found.mac) return found.error;
  const MacAddress mac = *found.mac;
  return service.RunDeviceJob(
      [mac, what]() -> ApiReply {
        const char* request = operations::RestartText(what);
        if (!operations::SendRestart(what, mac)) {
          return DeviceRequestFailure(request, FormatMac(mac));
        }
        return {kHttpOk, {{"mac", FormatMac(mac)}, {"request", request}}};
      },
      DeviceQueue::Fit::kAlone);
}

// Used for the settings read from the device and for those requested, so "before" and "requested"
// in a PUT reply have the same members and can be compared one by one.
json AddressJson(const operations::AddressRecord& record) {
  return {{"ip", FormatIpv4(record.ipSetup.address)},
          {"mask", FormatIpv4(record.ipSetup.mask)},
          {"gateway", FormatIpv4(record.ipSetup.gateway)},
          {"dhcp", record.dhcpEnable != 0}};
}

// `body` (the results of each step) with the device's failure added: 504 device_silent when it
// stopped answering, 502 device_refused when it refused; `what` names the steps, `list` the
// member that lists their results.
ApiReply DeviceFailed(json body, bool silent, std::string_view what, std::string_view list) {
  // One status has to cover several steps, so silence wins: if one step was refused and another
  // got no answer, the reply is 504. The results already in `body` stay, and tell the client which
  // steps were sent.
  const int status = silent ? kHttpGatewayTimeout : kHttpBadGateway;
  body["error"] = std::string("the device ") + (silent ? "did not answer" : "refused") +
                  " some of the " + std::string(what) + " (see \"" + std::string(list) + "\")";
  body["code"] = DefaultErrorCode(status);
  return {status, std::move(body)};
}

}  // namespace

// Success shows in `mac` being set; otherwise `error` holds a 400 for text that is no hardware
// address, or a 404 for one the snapshot does not list. `device` belongs to the snapshot, so a
// caller that uses it must keep the snapshot alive.
ListedLookup Listed(const DeviceSnapshot& snapshot, std::string_view text) {
  const auto mac = ParseMac(text);
  if (!mac) {
    return {std::nullopt, nullptr,
            ErrorReply(kHttpBadRequest, "bad_mac", "not a hardware address: " + QuotedEcho(text))};
  }
  const DeviceInfo* device = snapshot.Find(*mac);
  if (!device) {
    return {std::nullopt, nullptr,
            ErrorReply(kHttpNotFound, "no_such_device",
                       "no listed device has address " + FormatMac(*mac))};
  }
  return {mac, device, {}};
}

ApiReply DeviceRecordReply(const DeviceService& service, std::string_view text) {
  // Held in a local so that the device stays valid and the listing head describes the same
  // snapshot as the record.
  const auto snapshot = service.Snapshot();
  const ListedLookup found = Listed(*snapshot, text);
  if (!found.mac) return found.error;
  json body = ListingHead(*snapshot);
  body["device"] = DeviceJson(*found.device);
  return {kHttpOk, std::move(body)};
}

// Checks each member and stops at the first bad one, with the refusal in `error`. Unknown names
// are refused too, so a misspelt field is reported and not silently dropped. A null value is
// refused like any other wrong type; leaving a field alone means leaving it out.
std::optional<DeviceChange> DeviceChangeOf(const json& body, ApiReply& error) {
  DeviceChange change;
  for (const auto& [key, value] : body.items()) {
    if (key == "name") {
      if (!value.is_string()) {
        error = ErrorReply(kHttpBadRequest, "bad_field", "\"name\" must be text");
        return std::nullopt;
      }
      const std::string name = value.get<std::string>();
      std::string refusal = TypedNameRefusal(name);
      // The length is checked only when the first check has no objection, so the reply carries a
      // single reason.
      if (refusal.empty()) refusal = NameLengthProblem(name);
      if (!refusal.empty()) {
        error = ErrorReply(kHttpBadRequest, "bad_name", refusal);
        return std::nullopt;
      }
      change.name = name;
    } else if (key == "channel") {
      change.channel = LimitedField(body, "channel", kChannelLimit, error);
      if (!change.channel) return std::nullopt;
    } else if (key == "deviceId") {
      change.deviceId = LimitedField(body, "deviceId", kDeviceIdLimit, error);
      if (!change.deviceId) return std::nullopt;
    } else {
      error = ErrorReply(kHttpBadRequest, "bad_field",
                         "unknown field " + QuotedEcho(key) + ": name, channel or deviceId");
      return std::nullopt;
    }
  }
  // This asks whether a field was given, not whether it differs from the listing: a channel of 0
  // counts as given, as the test is on the optional and not on the number.
  if (!change.name && !change.channel && !change.deviceId) {
    error =
        ErrorReply(kHttpBadRequest, "bad_field", "nothing to change: name, channel or deviceId");
    return std::nullopt;
  }
  return change;
}

// Runs a one-row list update on a copy of the device's list, then builds a new snapshot from that
// copy. The reply names the outcome of each field as "unchanged", "sent" or "failed", and shows
// the record as it stands afterwards, also when some fields failed.
ApiReply PatchDevice(DeviceService& service, std::string_view text, const DeviceChange& change) {
  const ListedLookup found = Listed(*service.Snapshot(), text);
  if (!found.mac) return found.error;
  const MacAddress mac = *found.mac;
  return service.RunDeviceJob(
      [&service, mac, change]() -> ApiReply {
        // Looked up again because the list may have been replaced between the request and the
        // start of the job. This local also keeps `device` and `list` valid until the job ends.
        const auto snapshot = service.Snapshot();
        const DeviceInfo* device = snapshot->Find(mac);
        if (!device) {
          return ErrorReply(kHttpNotFound, "no_such_device",
                            "no listed device has address " + FormatMac(mac));
        }
        const bool isTx = device->kind == kKindTx;
        const std::vector<DeviceInfo>& list = isTx ? snapshot->tx() : snapshot->rx();
        // The row starts with the device's listed values, so a field the request leaves out goes
        // into the update as it already is. Numbers go in as text: channel 5 becomes "5" in
        // row.group.
        DeviceRow row = DeviceRowOf(*device);
        if (change.name) row.name = *change.name;
        if (change.channel) row.group = std::to_string(*change.channel);
        if (change.deviceId) row.deviceId = std::to_string(*change.deviceId);
        // The list update against a copy of the listed list: the registry entry of the same
        // index is the same device, as the lists come from the registry and no scan runs now.
        DeviceArray copy{list, static_cast<int>(list.size())};
        json fields = json::object();
        // Each field starts as "unchanged" and is overwritten only when the update reports an
        // outcome for it, so all three are in the reply whatever was asked.
        for (const char* f : {"name", "channel", "deviceId"}) fields[f] = "unchanged";
        bool silent = false, refused = false;
        ListUpdateOptions options;
        options.observer.field = [&](int, int, int, UpdateField field, FieldOutcome outcome) {
          // Indexed by the UpdateField value, so the order here must match that enumeration.
          static constexpr const char* kNames[] = {"name", "channel", "deviceId"};
          const bool failed = outcome == FieldOutcome::kFailed;
          // The result of the last request is read inside the callback, before a later field's
          // request can replace it. The conditional picks which of the two flags is set.
          if (failed) (LastRequestResult() == kResultNoReply ? silent : refused) = true;
          fields[kNames[static_cast<int>(field)]] = failed ? "failed" : "sent";
        };
        // Without this, a result left by earlier work could be read as the reason for a failure in
        // this update.
        ClearLastRequestResult();
        UpdateDeviceList(isTx ? 1 : 0, {row}, copy, options);
        // The list that was not touched is carried over as it is. The generation goes up by one
        // while takenAt stays, since this is an edit of the last scan and not a new one.
        std::vector<DeviceInfo> tx = snapshot->tx(), rx = snapshot->rx();
        (isTx ? tx : rx) = copy.items;
        auto next = std::make_shared<const DeviceSnapshot>(
            snapshot->generation() + 1, snapshot->takenAt(), std::move(tx), std::move(rx));
        json record = DeviceJson(*next->Find(mac));
        // Published only when the record a client sees has changed, and before failures are looked
        // at: if the name was taken and the channel refused, the listing still gets the new name.
        // The record is built first because `next` is moved away here.
        if (record != DeviceJson(*device)) service.PublishChange(std::move(next));
        json body = {{"mac", FormatMac(mac)},
                     {"kind", isTx ? "tx" : "rx"},
                     {"fields", std::move(fields)},
                     {"device", std::move(record)}};
        if (!silent && !refused) return {kHttpOk, std::move(body)};
        return DeviceFailed(std::move(body), silent, "changes", "fields");
      },
      DeviceQueue::Fit::kAlone);
}

ApiReply RebootDevice(DeviceService& service, std::string_view mac) {
  return SendRestart(service, mac, operations::Restart::kReboot);
}

ApiReply FactoryResetDevice(DeviceService& service, std::string_view mac) {
  return SendRestart(service, mac, operations::Restart::kFactoryReset);
}

// The settings are read from the device itself, not taken from the listing. `failed` receives the
// name of the request that went wrong, for the error reply.
ApiReply DeviceAddressReply(DeviceService& service, std::string_view text) {
  const ListedLookup found = Listed(*service.Snapshot(), text);
  if (!found.mac) return found.error;
  const MacAddress mac = *found.mac;
  return service.RunDeviceJob(
      [mac]() -> ApiReply {
        operations::AddressRecord record;
        std::string failed;
        if (!operations::ReadAddressRecord(mac, record, &failed)) {
          return DeviceRequestFailure(failed, FormatMac(mac));
        }
        json body = AddressJson(record);
        body["mac"] = FormatMac(mac);
        return {kHttpOk, std::move(body)};
      },
      DeviceQueue::Fit::kAlone);
}

std::optional<AddressChangeRequest> AddressChangeOf(const json& body, ApiReply& error) {
  AddressChangeRequest change;
  bool any = false;
  for (const auto& [key, value] : body.items()) {
    // Points at the member that this key fills, or is null for dhcp, force and unknown names, so
    // the three quads share one check.
    std::optional<Ipv4>* quad = key == "ip"        ? &change.ip
                                : key == "mask"    ? &change.mask
                                : key == "gateway" ? &change.gateway
                                                   : nullptr;
    if (quad) {
      *quad = value.is_string() ? ParseIpv4(value.get<std::string>()) : std::nullopt;
      // Tests the optional that was just assigned, so a value that is not text and text that does
      // not parse get the same refusal.
      if (!*quad) {
        error = ErrorReply(kHttpBadRequest, "bad_field",
                           QuotedEcho(key) + " must be a dotted quad such as 192.168.1.20");
        return std::nullopt;
      }
      any = true;
    } else if (key == "dhcp" || key == "force") {
      if (!value.is_boolean()) {
        error = ErrorReply(kHttpBadRequest, "bad_field", QuotedEcho(key) + " must be a boolean");
        return std::nullopt;
      }
      if (key == "dhcp") {
        change.dhcp = value.get<bool>();
        any = true;
      } else {
        // Does not set `any`: force only affects how a change is carried out, so {"force": true}
        // alone is refused as nothing to change.
        change.force = value.get<bool>();
      }
    } else {
      error = ErrorReply(kHttpBadRequest, "bad_field",
                         "unknown field " + QuotedEcho(key) + ": ip, mask, gateway, dhcp or force");
      return std::nullopt;
    }
  }
  if (!any) {
    error =
        ErrorReply(kHttpBadRequest, "bad_field", "nothing to change: ip, mask, gateway or dhcp");
    return std::nullopt;
  }
  return change;
}

ApiReply PutDeviceAddress(DeviceService& service, std::string_view text,
                          const AddressChangeRequest& change) {
  const ListedLookup found = Listed(*service.Snapshot(), text);
  if (!found.mac) return found.error;
  const MacAddress mac = *found.mac;
  return service.RunDeviceJob(
      [&service, mac, change]() -> ApiReply {
        operations::AddressUpdate update;
        update.mac = mac;
        std::string failed;
        // The current settings must be read before anything is sent, since fields missing from the
        // request are filled from them. If the read fails, the job ends with nothing changed.
        if (!operations::ReadAddressRecord(mac, update.current, &failed)) {
          return DeviceRequestFailure(failed, FormatMac(mac));
        }
        // Starts as a copy of the current settings: a request with only a gateway leaves address,
        // mask and DHCP as the device has them.
        update.wanted = update.current;
        if (change.ip) update.wanted.ipSetup.address = *change.ip;
        if (change.mask) update.wanted.ipSetup.mask = *change.mask;
        if (change.gateway) update.wanted.ipSetup.gateway = *change.gateway;
        if (change.dhcp) update.wanted.dhcpEnable = *change.dhcp ? 1 : 0;
        update.force = change.force;
        // The clash checks look at the devices of the last scan; no scan runs in a kAlone job.
        update.scan = [] { return ScannedDevices(); };
        const operations::AddressUpdateOutcome outcome = operations::UpdateAddress(update);
        // A refusal returns here, ahead of the publishing, so the listing keeps the old address.
        if (outcome.refused) return AddressRefusalReply(*outcome.refused);
        PublishNewAddress(service, mac, update.wanted, outcome);
        json results = json::array();
        bool silent = false;
        for (const operations::AddressStepResult& step : outcome.steps) {
          results.push_back({{"request", operations::AddressRequestName(step.step)},
                             {"status", step.ok ? "sent" : "failed"}});
          // One failed step without an answer is enough for a 504; if all the failed steps have
          // another result, the reply is a 502.
          if (!step.ok && step.result == kResultNoReply) silent = true;
        }
        json body = {{"mac", FormatMac(mac)},
                     {"before", AddressJson(update.current)},
                     {"requested", AddressJson(update.wanted)},
                     {"results", std::move(results)},
                     {"rebooted", outcome.Rebooted()}};
        // 202: the device takes the new settings as it restarts; 200: nothing differed.
        if (!outcome.AnyFailed()) {
          return {outcome.steps.empty() ? kHttpOk : kHttpAccepted, std::move(body)};
        }
        return DeviceFailed(std::move(body), silent, "requests", "results");
      },
      DeviceQueue::Fit::kAlone);
}

// What the job needs is copied out of the snapshot first, because `device` refers into it and the
// lambda does not hold it. The setup is read by the device's listed IP address, unlike the address
// settings, which go by hardware address.
ApiReply DeviceSetupReply(DeviceService& service, std::string_view text) {
  const auto snapshot = service.Snapshot();
  const ListedLookup found = Listed(*snapshot, text);
  if (!found.mac) return found.error;
  const DeviceInfo& device = *found.device;
  const bool isTx = device.kind == kKindTx;
  const DeviceFamily family = isTx ? DeviceFamily::kTx : DeviceFamily::kRx;
  const Ipv4 ip = device.Ip();
  const std::string where = DevicePlace(*found.mac, ip);
  return service.RunDeviceJob(
      [family, ip, where, isTx, mac = FormatMac(*found.mac)]() -> ApiReply {
        const operations::SetupRead read = operations::ReadSetup(family, ip);
        if (!read.Ok()) return DeviceRequestFailure(read.outcome.firstFailed, where);
        // An ordered_json keeps members in the order they are added, while the plain json in
        // ApiReply sorts them by name; hence OrderedReply and not a plain reply.
        nlohmann::ordered_json body = {{"mac", mac}, {"kind", isTx ? "tx" : "rx"}};
        body["setup"] = ShowJsonObject(ShownFields(read.record));
        body["fields"] = SetupFieldsJson(family);
        return OrderedReply(kHttpOk, body);
      },
      DeviceQueue::Fit::kAlone);
}

}  // namespace lumetra::api
