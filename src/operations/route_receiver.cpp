/*
 * Both overloads forward to Route with readChannel set and differ only in who supplies the lists;
 * RouteSucceeded counts kAlreadySo as success just like kDone.
 */
#include "operations/route_receiver.h"

namespace lumetra {

RouteResult RouteReceiver(std::string_view rx, std::string_view tx, bool force) {
  return Route(rx, tx, {.readChannel = true, .force = force});
}

RouteResult RouteReceiver(std::string_view rx, std::string_view tx, const RouteLists& lists,
                          bool force) {
  return Route(rx, tx, lists, {.readChannel = true, .force = force});
}

bool RouteSucceeded(const RouteResult& result) {
  return result.outcome == RouteOutcome::kDone || result.outcome == RouteOutcome::kAlreadySo;
}

}  // namespace lumetra
