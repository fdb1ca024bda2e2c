// The device record: one set of member names and types for a device in every output of the
// tool (scan, show, ip, modes show, the site file, the results of the sets):
//   mac       "0211AABBCCDD"                 hardware address, twelve upper-case digits
//   kind      "tx" or "rx"
//   name      text (the device's bytes shown safely)
//   channel   number                         the group identifier
//   deviceId  number
//   ip, mask, gateway   "a.b.c.d"            the address settings
//   dhcp      true or false
#pragma once

#include "cli/json_text.h"
#include "discovery/device_info.h"
#include "protocol/command_types.h"
#include "setup/setup_record.h"

namespace lumetra::cli {

// "ip", "mask", "gateway" and "dhcp" added to `doc`.
void AddAddressMembers(Json& doc, const IpSetup& setup, bool dhcp);

// A device of a scan's Tx or Rx list (`family`): mac, kind, name, channel, deviceId, ip (where
// it answered from), and what else the query reply carries (port, info).
Json ScannedDeviceJson(const DeviceInfo& device, DeviceFamily family);

}  // namespace lumetra::cli
