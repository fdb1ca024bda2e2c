// route RX TX: scan, then the routing service makes receiver RX follow transmitter TX's channel.
// A device named by its address is the one of the scan that answered from it.
#include "cli/commands.h"
#include "cli/device_lookup.h"
#include "cli/device_scan.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "cli/text_values.h"
#include "routing/route.h"

namespace lumetra::cli {

int RunRoute(const GlobalOptions& options, const RouteArgs& a) {
  return WithLink(options, [&] {
    ScanIntoRegistry(a.seconds);
    // The routing service names devices by hardware address.
    std::string rx = RefText(a.rx);
    std::string tx = a.tx;
    for (auto [text, given] :
         {std::pair{&rx, std::optional<DeviceRef>(a.rx)},
          std::pair{&tx,
                    ParseIpv4(a.tx) ? std::optional<DeviceRef>(*ParseIpv4(a.tx)) : std::nullopt}}) {
      if (!given || !std::holds_alternative<Ipv4>(*given)) continue;
      const auto found = FindInRegistry(*given);
      if (!found) {
        Complain("no device with the address " + RefText(*given) +
                     " answered the scan; nothing was sent",
                 error_code::kNotFound);
        return kExitDevice;
      }
      *text = FormatMac(found->mac);
    }
    const RouteResult r = Route(rx, tx);
    const bool ok = r.outcome == RouteOutcome::kDone || r.outcome == RouteOutcome::kAlreadySo;
    const std::string result(RouteOutcomeName(r.outcome));
    if (options.json) {
      Json doc = {{"rx", rx},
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
