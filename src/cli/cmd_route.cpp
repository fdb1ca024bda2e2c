// route RX TX: scan, then the routing service makes receiver RX follow transmitter TX's channel.
#include "cli/commands.h"
#include "cli/device_scan.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "cli/text_values.h"
#include "routing/route.h"

namespace lumetra::cli {

// The scan has to finish before Route is called. In JSON mode a failed route is reported in the
// document rather than as a complaint.
int RunRoute(const GlobalOptions& options, const RouteArgs& a) {
  return WithLink(options, [&] {
    ScanIntoRegistry(a.seconds);
    const RouteResult r = Route(a.rx, a.tx);
    // A receiver that already follows the transmitter counts as success, so running the same route
    // twice exits with kExitOk both times.
    const bool ok = r.outcome == RouteOutcome::kDone || r.outcome == RouteOutcome::kAlreadySo;
    const std::string result(RouteOutcomeName(r.outcome));
    if (options.json) {
      // A hardware address is written back in one uniform format; text that does not parse as one
      // is echoed as given.
      const auto rx = ParseMac(a.rx);
      Json doc = {{"rx", rx ? FormatMac(*rx) : a.rx},
                  {"tx", a.tx},
                  {"channel", r.groupId >= 0 ? Json(r.groupId) : Json(nullptr)},
                  {"result", result},
                  {"detail", r.detail}};
      Print(JsonText(doc) + "\n");
    } else if (ok) {
      Print(result + ": " + r.detail + "\n");
    } else {
      Complain(result + ": " + r.detail);
    }
    return ok ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
