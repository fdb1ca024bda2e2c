#include "api/device_endpoints.h"

#include <functional>
#include <string>

#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "api/echo_text.h"
#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "modes/device_row.h"
#include "modes/list_update.h"
#include "protocol/broadcast_commands.h"
#include "protocol/engine.h"
#include "setup/setting_limits.h"

namespace lumetra::api {
namespace {

using nlohmann::json;

constexpr Ipv4 kEveryone = {255, 255, 255, 255};

// A whole number field within `limit`, or the refusal.
std::optional<uint16_t> LimitedField(const json& body, const char* name, NumberLimit limit,
                                     ApiReply& error) {
  const json& value = body[name];
  if (!value.is_number_integer() || value.get<int64_t>() < limit.min ||
      value.get<int64_t>() > limit.max) {
    error = ErrorReply(kHttpBadRequest, "bad_field",
                       "\"" + std::string(name) + "\" must be a whole number from " +
                           std::to_string(limit.min) + " to " + std::to_string(limit.max));
    return std::nullopt;
  }
  return static_cast<uint16_t>(value.get<int64_t>());
}

// The listed device with the hardware address `mac`, or the error to answer.
struct Lookup {
  std::optional<MacAddress> mac;
  ApiReply error;
};
Lookup Listed(const DeviceSnapshot& snapshot, std::string_view text) {
  const auto mac = ParseMac(text);
  if (!mac) {
    return {std::nullopt,
            ErrorReply(kHttpBadRequest, "bad_mac", "not a hardware address: " + QuotedEcho(text))};
  }
  if (!snapshot.Find(*mac)) {
    return {std::nullopt, ErrorReply(kHttpNotFound, "no_such_device",
                                     "no listed device has address " + FormatMac(*mac))};
  }
  return {mac, {}};
}

// One by-address request on the worker: 200 {"mac", "request"} when the device took it; 504
// when it did not answer, 502 when it refused.
ApiReply SendByMac(DeviceService& service, std::string_view text, const char* request,
                   const std::function<int(const MacAddress&)>& send) {
  const Lookup found = Listed(*service.Snapshot(), text);
  if (!found.mac) return found.error;
  const MacAddress mac = *found.mac;
  return service.RunDeviceJob(
      [mac, request, send]() -> ApiReply {
        ClearLastRequestResult();
        if (send(mac) != 0) {
          return DeviceRequestFailure(request, FormatMac(mac));
        }
        return {kHttpOk, {{"mac", FormatMac(mac)}, {"request", request}}};
      },
      DeviceQueue::Fit::kAlone);
}

}  // namespace

ApiReply DeviceRecordReply(const DeviceService& service, std::string_view text) {
  const auto snapshot = service.Snapshot();
  const Lookup found = Listed(*snapshot, text);
  if (!found.mac) return found.error;
  return {kHttpOk,
          {{"generation", snapshot->generation()},
           {"takenAt", snapshot->takenAt() ? json(UtcTimeText(*snapshot->takenAt())) : json()},
           {"device", DeviceJson(*snapshot->Find(*found.mac))}}};
}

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
  if (!change.name && !change.channel && !change.deviceId) {
    error =
        ErrorReply(kHttpBadRequest, "bad_field", "nothing to change: name, channel or deviceId");
    return std::nullopt;
  }
  return change;
}

ApiReply PatchDevice(DeviceService& service, std::string_view text, const DeviceChange& change) {
  const Lookup found = Listed(*service.Snapshot(), text);
  if (!found.mac) return found.error;
  const MacAddress mac = *found.mac;
  return service.RunDeviceJob(
      [&service, mac, change]() -> ApiReply {
        const auto snapshot = service.Snapshot();
        const bool isTx = [&] {
          for (const DeviceInfo& d : snapshot->tx()) {
            if (d.Mac() == mac) return true;
          }
          return false;
        }();
        const std::vector<DeviceInfo>& list = isTx ? snapshot->tx() : snapshot->rx();
        const DeviceInfo* device = snapshot->Find(mac);
        if (!device) {
          return ErrorReply(kHttpNotFound, "no_such_device",
                            "no listed device has address " + FormatMac(mac));
        }
        DeviceRow row = DeviceRowOf(*device);
        if (change.name) row.name = *change.name;
        if (change.channel) row.group = std::to_string(*change.channel);
        if (change.deviceId) row.deviceId = std::to_string(*change.deviceId);
        // The list update against a copy of the listed list: the registry entry of the same
        // index is the same device, as the lists come from the registry and no scan runs now.
        DeviceArray copy{list, static_cast<int>(list.size())};
        json fields = json::object();
        for (const char* f : {"name", "channel", "deviceId"}) fields[f] = "unchanged";
        bool silent = false, refused = false;
        ListUpdateOptions options;
        options.observer.field = [&](int, int, int, UpdateField field, FieldOutcome outcome) {
          static constexpr const char* kNames[] = {"name", "channel", "deviceId"};
          const bool failed = outcome == FieldOutcome::kFailed;
          if (failed) (LastRequestResult() == kResultNoReply ? silent : refused) = true;
          fields[kNames[static_cast<int>(field)]] = failed ? "failed" : "sent";
        };
        ClearLastRequestResult();
        UpdateDeviceList(isTx ? 1 : 0, {row}, copy, options);
        std::vector<DeviceInfo> tx = snapshot->tx(), rx = snapshot->rx();
        (isTx ? tx : rx) = copy.items;
        auto next = std::make_shared<const DeviceSnapshot>(
            snapshot->generation() + 1, snapshot->takenAt(), std::move(tx), std::move(rx));
        json record = DeviceJson(*next->Find(mac));
        if (record != DeviceJson(*device)) service.PublishChange(std::move(next));
        json body = {{"mac", FormatMac(mac)},
                     {"kind", isTx ? "tx" : "rx"},
                     {"fields", std::move(fields)},
                     {"device", std::move(record)}};
        if (!silent && !refused) return {kHttpOk, std::move(body)};
        body["error"] = std::string("the device ") + (silent ? "did not answer" : "refused") +
                        " some of the changes (see \"fields\")";
        body["code"] = silent ? "device_silent" : "device_refused";
        return {silent ? kHttpGatewayTimeout : kHttpBadGateway, std::move(body)};
      },
      DeviceQueue::Fit::kAlone);
}

ApiReply RebootDevice(DeviceService& service, std::string_view mac) {
  return SendByMac(service, mac, "reboot",
                   [](const MacAddress& m) { return IptvRxSetDeviceReboot(kEveryone, m); });
}

ApiReply FactoryResetDevice(DeviceService& service, std::string_view mac) {
  return SendByMac(service, mac, "factory reset",
                   [](const MacAddress& m) { return IptvRxSetDeviceFactoryReset(kEveryone, m); });
}

}  // namespace lumetra::api
