// Where a request by hardware address goes. Devices on the console's own subnet get it by the
// directed broadcast; a device a scan found behind a router (in a searched range outside the
// console's subnet) gets the same bytes by unicast UDP at its own address, since routers do not
// forward broadcasts.
#pragma once

#include <optional>

#include "link/ipv4.h"

namespace lumetra {

// Records where the device with `mac` answered from: a routed device is reached at `address`
// from now on, any other device by the broadcast again.
void NoteDeviceAddress(const MacAddress& mac, const Ipv4& address, bool routed);
// The unicast address of a routed device, nullopt for a device reached by the broadcast.
std::optional<Ipv4> RoutedDeviceAddress(const MacAddress& mac);
// The destination of a request by hardware address to `target`: a broadcast target (first
// octet 255) to a routed device becomes its address; anything else stays as it is.
Ipv4 ByMacDestination(const Ipv4& target, const MacAddress& mac);
// Forgets every routed device (tests, and a new list of searched ranges).
void ForgetDeviceRoutes();

}  // namespace lumetra
