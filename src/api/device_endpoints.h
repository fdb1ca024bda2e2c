// Device records and by-address requests of the API: one device from the lists, reboot and
// factory reset. Each request is a job of the device service's queue, sent by hardware
// address as the console sends it, to a device the lists have.
#pragma once

#include <string_view>

#include "api/api_reply.h"

namespace lumetra::api {

class DeviceService;

// The listed device with this hardware address, as GET /devices lists it, with the lists'
// generation: {"generation", "takenAt", "device"}.
ApiReply DeviceRecordReply(const DeviceService& service, std::string_view mac);
// Restarts the device; it is off the air until it has started again.
ApiReply RebootDevice(DeviceService& service, std::string_view mac);
// Sets the device back to its factory state (name, channel, address...); the lists do not
// show that until the next scan.
ApiReply FactoryResetDevice(DeviceService& service, std::string_view mac);

}  // namespace lumetra::api
