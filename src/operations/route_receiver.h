// The route of one receiver as the console's matrix, lumetractl and lumetrad make it: the
// routing service (Route) with the receiver's own channel read first, so that "already" is
// said only when the device itself is on the channel, not when lists older than a change made
// elsewhere say so. A failed read ends the route with that failure.
#pragma once

#include <string_view>

#include "routing/route.h"

namespace lumetra {

// Against the registry of the last scan.
RouteResult RouteReceiver(std::string_view rx, std::string_view tx, bool force = false);
// Against a caller's copy of a scan (lumetrad's snapshot); `force` sends the channel whatever
// the lists or the device say.
RouteResult RouteReceiver(std::string_view rx, std::string_view tx, const RouteLists& lists,
                          bool force = false);

// True for the outcomes that leave the receiver on the channel (done, already so).
bool RouteSucceeded(const RouteResult& result);

}  // namespace lumetra
