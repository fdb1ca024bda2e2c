// Changes lumetrad made that the devices took, written into what it lists before the next
// scan: the snapshot (told as device.changed events) and the registry the operations read.
// On the device service's worker only.
#pragma once

#include <functional>

#include "discovery/device_info.h"
#include "operations/address_update.h"

namespace lumetra::api {

class DeviceService;

// Applies `edit` to the listed device with hardware address `mac` (both lists), in the
// snapshot and in the registry; nothing when the listing shows no difference.
void PublishDeviceEdit(DeviceService& service, const MacAddress& mac,
                       const std::function<void(DeviceInfo&)>& edit);

// After an address update: the device listed at the address it restarts with, when it took a
// fixed address record and was rebooted (under DHCP its next address is unknown until a scan).
void PublishNewAddress(DeviceService& service, const MacAddress& mac,
                       const operations::AddressRecord& wanted,
                       const operations::AddressUpdateOutcome& outcome);

}  // namespace lumetra::api
