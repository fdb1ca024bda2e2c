// The routing service: a receiver follows the channel (group identifier) of a transmitter.
//
// Route works on the registry of the last scan (the link must be up). It sends the receiver's
// new group identifier by hardware address with the same request the scan page's Update sends,
// writes a success back to the registry entries with that hardware address and says how it
// ended. Every caller that routes one receiver (command-line tool, HTTP API, routing matrix)
// goes through it. Safe to call while other threads scan: the registry is read and written
// only under its lock, and the request result is the calling thread's own.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_info.h"

namespace lumetra {

enum class RouteOutcome { kDone, kAlreadySo, kNoSuchDevice, kDeviceSilent, kDeviceRefused };

struct RouteResult {
  RouteOutcome outcome = RouteOutcome::kNoSuchDevice;
  std::string detail;  // one line for people: which device was not found, which request failed
  int rxEntry = -1;    // registry index of the receiver, when found
  int txEntry = -1;    // registry index of the transmitter, when one was named and found
  int groupId = -1;    // the channel routed to, when known
  // When the name given is shown by several transmitters: their hardware addresses.
  std::vector<std::string> candidates;
};

// What a route asks of the receiver before it sends.
struct RouteChecks {
  // Reads the receiver's channel by its hardware address first, and answers kAlreadySo only
  // when the device itself is on the channel (the lists may be older than a change made
  // elsewhere). A failed read ends the route with that failure.
  bool readChannel = false;
  bool force = false;  // sends the channel whatever the lists or the device say
};

// rx: a receiver's hardware address as text (AA:BB:CC:DD:EE:FF, any case, ':' or '-').
// tx: a transmitter's hardware address, its name, or a channel number (a channel number that
// no listed transmitter has: kNoSuchDevice). A text in hardware-address form is read as one;
// a text of decimal digits only is a channel number; anything else is a name, matched exactly
// against the names the lists show (several transmitters with that name: kNoSuchDevice, with
// their hardware addresses as candidates).
RouteResult Route(std::string_view rx, std::string_view tx, const RouteChecks& checks = {});

// The lists a route is resolved against (the registry, or a caller's copy of a scan).
struct RouteLists {
  std::span<const DeviceInfo> receivers;
  std::span<const DeviceInfo> transmitters;
};

// As Route above, against `lists` (rxEntry and txEntry are indices into them); a success is
// still written back to the registry entries with the receiver's hardware address, when there
// are any.
RouteResult Route(std::string_view rx, std::string_view tx, const RouteLists& lists,
                  const RouteChecks& checks);

// "done", "already", "no-such-device", "silent", "refused"
std::string_view RouteOutcomeName(RouteOutcome);

}  // namespace lumetra
