// route RX TX: scan, then the routing service makes receiver RX follow transmitter TX's channel.
// A device named by its address is the one of the scan that answered from it.
#include "cli/commands.h"
#include "cli/device_lookup.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "link/ipv4.h"
#include "operations/route_receiver.h"
#include "operations/scan_run.h"

namespace lumetra::cli {

int RunRoute(const GlobalOptions& options, const RouteArgs& a) {
  return WithLink(options, [&] {
    ClearAndScan(a.seconds * 1000);
    // The routing service names devices by hardware address: one named by its address is
    // the device of the scan that answered from it.
    const auto byAddress = [](const Ipv4& ip) -> std::optional<std::string> {
      const auto found = FindInRegistry(DeviceRef{ip});
      if (!found) {
        Complain(
            "no device with the address " + FormatIpv4(ip) + " answered the scan; nothing was sent",
            error_code::kNotFound);
        return std::nullopt;
      }
      return FormatMac(found->mac);
    };
    std::optional<std::string> rx = RefText(a.rx);
    if (const auto* ip = std::get_if<Ipv4>(&a.rx)) rx = byAddress(*ip);
    std::optional<std::string> tx = a.tx;
    if (const auto ip = ParseIpv4(a.tx)) tx = byAddress(*ip);
    if (!rx || !tx) return kExitDevice;
    const RouteResult r = RouteReceiver(*rx, *tx);
    const bool ok = RouteSucceeded(r);
    const std::string result(RouteOutcomeName(r.outcome));
    if (options.json) {
      Json doc = {{"rx", *rx},
                  {"tx", a.tx},
                  {"channel", r.groupId >= 0 ? Json(r.groupId) : Json(nullptr)},
                  {"result", result},
                  {"detail", r.detail}};
      Print(JsonText(doc) + "\n");
    } else if (ok) {
      Print(result + ": " + r.detail + "\n");
    } else {
      Complain(result + ": " + r.detail,
               r.outcome == RouteOutcome::kNoSuchDevice   ? error_code::kNotFound
               : r.outcome == RouteOutcome::kDeviceSilent ? error_code::kNoAnswer
                                                          : error_code::kRefused);
    }
    return ok ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
