// The four texts a device list shows for one device, and the way back from text to values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_info.h"
#include "protocol/command_types.h"

namespace lumetra {

// One list row: column 0 device identifier, 1 name, 2 group identifier (channel), 3 hardware
// address, as UTF-8 texts, except that a name taken from a device (or kept by a mode file) is
// the device's own bytes, which need not be UTF-8. A mode file NODE holds these four texts.
struct DeviceRow {
  std::string deviceId;
  std::string name;
  std::string group;
  std::string mac;
  bool operator==(const DeviceRow&) const = default;
};

// Twelve upper-case hexadecimal digits without separators.
std::string MacHex(const DeviceInfo& device);
// The name's display text (DeviceInfo::Name): what every list shows and what a row that
// leaves the name alone holds.
std::string DeviceNameText(const DeviceInfo& device);
// The row of a device: decimal identifiers, the name's own bytes, hardware address.
DeviceRow DeviceRowOf(const DeviceInfo& device);
// The rows of a whole list, in list order.
std::vector<DeviceRow> DeviceRowsOf(const DeviceArray& list);

// UTF-8 bytes of a name as sent; logs "---n : %d, len:%d ---\n" (UTF-16 units, bytes).
std::string LoggedNameBytes(std::string_view utf8);

// The 32-byte name field for UTF-8 text: at most 32 bytes, zero-padded. A longer text is cut
// after the last whole character that fits, so the field never ends in a broken character.
DeviceName NameFieldFromUtf8(std::string_view utf8);

// A cell text read as a decimal integer: leading blanks and a sign allowed, reading stops at
// the first non-digit, 0 when there is no number; saturates at the int range.
int DecimalValue(std::string_view text);

}  // namespace lumetra
