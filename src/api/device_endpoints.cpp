#include "api/device_endpoints.h"

#include <functional>
#include <string>

#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "api/echo_text.h"
#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "protocol/broadcast_commands.h"
#include "protocol/engine.h"

namespace lumetra::api {
namespace {

using nlohmann::json;

constexpr Ipv4 kEveryone = {255, 255, 255, 255};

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
          const bool silent = LastRequestResult() == kResultNoReply;
          return ErrorReply(silent ? kHttpGatewayTimeout : kHttpBadGateway,
                            std::string(silent ? "no answer to " : "refused or bad answer to ") +
                                request + " from " + FormatMac(mac));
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

ApiReply RebootDevice(DeviceService& service, std::string_view mac) {
  return SendByMac(service, mac, "reboot",
                   [](const MacAddress& m) { return IptvRxSetDeviceReboot(kEveryone, m); });
}

ApiReply FactoryResetDevice(DeviceService& service, std::string_view mac) {
  return SendByMac(service, mac, "factory reset",
                   [](const MacAddress& m) { return IptvRxSetDeviceFactoryReset(kEveryone, m); });
}

}  // namespace lumetra::api
