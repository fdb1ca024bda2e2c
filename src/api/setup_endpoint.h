// PATCH /devices/{mac}/setup: a partial change of a device's setup record by the field names
// GET /devices/{mac}/setup gives (those of lumetractl show --json). Every field is checked
// before the device is asked anything; the device's values are read, only the fields that
// differ go out, through the setup page's Update (its order, stopping at the first failure),
// and the record is read again to confirm them. One job of the device service's queue.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "api/api_reply.h"
#include "setup/setup_record.h"

namespace lumetra::api {

class DeviceService;

// An answer written as it is, so that its members keep their order (a setup record's fields
// in the setup page's order).
ApiReply OrderedReply(int status, const nlohmann::ordered_json& body);

// The family's setup fields as the setup pages present them, in the record's order: GET
// .../setup's "fields" member, from which a form is built: [{"name", "label", "type" (integer,
// boolean, text), "readOnly", and when they apply "format" (ipv4, mac, name), "choices"
// [{"value", "text"}], "min", "max", "maxBytes", "unit"}].
nlohmann::ordered_json SetupFieldsJson(DeviceFamily family);

// 200 {"mac", "kind", "fields": {NAME: "sent"|"unchanged"}, "setup": {the record read again}};
// 400 with "field" and code unknown_field / bad_value (or address_refused, from the address
// policy) and nothing sent; 502 setup_failed when a field was refused or not confirmed by the
// record read again, 504 device_silent when the device stopped answering, each with "fields"
// ("failed", "not sent" beside the others) and "setup" (null when it could not be read).
// `force` lets an address clash with another listed device pass (never a rule).
ApiReply PatchDeviceSetup(DeviceService& service, std::string_view mac, const nlohmann::json& body,
                          bool force);

}  // namespace lumetra::api
