// name, group, id: one broadcast request to the device named by its
// hardware address (found by a scan when the device is named by its address).
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/commands.h"
#include "cli/device_lookup.h"
#include "cli/json_text.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/text_table.h"
#include "link/ipv4.h"
#include "protocol/broadcast_commands.h"

namespace lumetra::cli {
namespace {

using Shown = std::pair<const char*, std::variant<int64_t, std::string>>;

int SendByMac(const GlobalOptions& options, const DeviceRef& device, int seconds,
              const char* request, const std::function<int(const MacAddress&)>& send,
              const std::vector<Shown>& shown) {
  return WithLink(options, [&] {
    const auto found = MacOf(device, seconds);
    if (!found) return kExitDevice;
    const MacAddress& mac = *found;
    FindDeviceByMac(mac);
    BeginRequest();
    if (send(mac) != 0) {
      ComplainRequest(request, FormatMac(mac));
      return kExitDevice;
    }
    if (options.json) {
      Json doc = {{"mac", FormatMac(mac)}, {"request", request}};
      for (const auto& [key, value] : shown) {
        if (auto n = std::get_if<int64_t>(&value)) {
          doc[key] = *n;
        } else {
          doc[key] = std::get<std::string>(value);
        }
      }
      Print(JsonText(doc) + "\n");
    } else {
      TextTable t;
      t.AddRow({"mac", FormatMac(mac)});
      t.AddRow({"request", request});
      for (const auto& [key, value] : shown) {
        auto n = std::get_if<int64_t>(&value);
        t.AddRow({key, n ? std::to_string(*n) : std::get<std::string>(value)});
      }
      Print(t.Render());
    }
    return kExitOk;
  });
}

}  // namespace

int RunName(const GlobalOptions& options, const NameArgs& a) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(a.name.data()),
                                       a.name.size());
  return SendByMac(
      options, a.device, a.seconds, "IptvRxSetDeviceName",
      [&](const MacAddress& mac) { return IptvRxSetDeviceName(kEveryone, bytes, mac); },
      {{"name", a.name}});
}

int RunGroup(const GlobalOptions& options, const GroupArgs& a) {
  return SendByMac(
      options, a.device, a.seconds, "IptvRxSetGroupId",
      [&](const MacAddress& mac) { return IptvRxSetGroupId(kEveryone, a.groupId, mac); },
      {{"channel", a.groupId}});
}

int RunId(const GlobalOptions& options, const IdArgs& a) {
  return SendByMac(
      options, a.device, a.seconds, "IptvRxSetDeviceId",
      [&](const MacAddress& mac) { return IptvRxSetDeviceId(kEveryone, a.deviceId, mac); },
      {{"deviceId", a.deviceId}});
}

}  // namespace lumetra::cli
