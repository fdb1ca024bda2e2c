// Device records and by-address requests of the API: one device from the lists, reboot and
// factory reset. Each request is a job of the device service's queue, sent by hardware
// address as the console sends it, to a device the lists have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/api_reply.h"
#include "discovery/device_info.h"
#include "link/ipv4.h"

namespace lumetra::api {

class DeviceService;
class DeviceSnapshot;

// The listed device with the hardware address `text` (found in `snapshot`), or the error to
// answer: 400 bad_mac, 404 no_such_device.
struct ListedLookup {
  std::optional<MacAddress> mac;
  const DeviceInfo* device = nullptr;  // within `snapshot`: valid while it is held
  ApiReply error;
};
ListedLookup Listed(const DeviceSnapshot& snapshot, std::string_view text);

// The listed device with this hardware address, as GET /devices lists it, with the lists'
// generation: {"generation", "takenAt", "device"}.
ApiReply DeviceRecordReply(const DeviceService& service, std::string_view mac);
// What PATCH /devices/{mac} changes; unset fields stay as they are.
struct DeviceChange {
  std::optional<std::string> name;  // UTF-8, checked as a typed name
  std::optional<uint16_t> channel;
  std::optional<uint16_t> deviceId;
};
// The change from a request body ({"name", "channel", "deviceId"}, at least one), or the
// refusal (400) in `error`: a name with control characters or too long for the device, a
// channel outside 0-65535, a device id outside 0-255, a field of another name.
std::optional<DeviceChange> DeviceChangeOf(const nlohmann::json& body, ApiReply& error);
// Sends what differs from the listed device, by hardware address, through the list update the
// console's Update runs (name, channel, device id, in that order), and lists what the device
// took: {"mac", "kind", "fields": {FIELD: "sent"|"unchanged"|"failed"}, "device"}. 504 when a
// field went unanswered, 502 when one was refused (the other fields are still sent).
ApiReply PatchDevice(DeviceService& service, std::string_view mac, const DeviceChange& change);
// Restarts the device; it is off the air until it has started again.
ApiReply RebootDevice(DeviceService& service, std::string_view mac);
// Sets the device back to its factory state (name, channel, address...); the lists do not
// show that until the next scan.
ApiReply FactoryResetDevice(DeviceService& service, std::string_view mac);

// The device's address record, read from the device: {"mac", "ip", "mask", "gateway",
// "dhcp"}. 504 when it did not answer, 502 when it refused.
ApiReply DeviceAddressReply(DeviceService& service, std::string_view mac);
// What PUT /devices/{mac}/address changes; unset fields stay as the device holds them.
struct AddressChangeRequest {
  std::optional<Ipv4> ip, mask, gateway;
  std::optional<bool> dhcp;
  bool force = false;  // a clash with another scanned device passes (never a rule)
};
// The change from a request body ({"ip", "mask", "gateway": dotted quads, "dhcp": boolean, at
// least one; "force": boolean}), or the refusal (400 bad_field) in `error`.
std::optional<AddressChangeRequest> AddressChangeOf(const nlohmann::json& body, ApiReply& error);
// The address update every front end runs: the address policy's check first (400
// address_refused naming field, value and rule; nothing sent), then the record, the DHCP mode
// and the reboot. 202 when all were taken (the device restarts), with each request's result;
// 504 when one went unanswered, 502 when one was refused.
ApiReply PutDeviceAddress(DeviceService& service, std::string_view mac,
                          const AddressChangeRequest& change);

// The device's setup record by field name, as lumetractl show --json prints it:
// {"mac", "kind", "setup": {FIELD: value, ...}}, fields in the setup page's order.
ApiReply DeviceSetupReply(DeviceService& service, std::string_view mac);

}  // namespace lumetra::api
