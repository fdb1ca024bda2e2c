// The settings of the setup pages by name (the device record's names and the setup record's),
// and the check of KEY=VALUE assignments: what `lumetractl set` and the site file read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "link/ipv4.h"
#include "setup/setting_limits.h"
#include "setup/setup_record.h"

namespace lumetra {

enum class SetupField {
  kDhcpEnable,
  kStreamingMode,
  kIp,
  kNetmask,
  kGateway,
  kBaudrate,
  kGroupId,
  kFHdKBitrate,
  kHdKBitrate,
  kSdKBitrate,
  kOutputPath,
  kDownscaleFullHd,
  kDownscaleHd,
  kMacAddress,
  kDeviceName,
  kScreenMode,
  kOsdMode,
};

// Numbers, addresses, hardware addresses, names (UTF-8, at most 32 bytes).
using FieldValue = std::variant<uint32_t, Ipv4, MacAddress, std::string>;

// Decimal digits only (no sign, no blanks), at most `max`; nullopt otherwise.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max);

// Checked assignments, in the order they were given.
struct SetupChange {
  std::vector<std::pair<SetupField, FieldValue>> items;

  const FieldValue* Find(SetupField field) const;
  bool Has(SetupField field) const { return Find(field) != nullptr; }
  uint32_t Number(SetupField field) const { return std::get<uint32_t>(*Find(field)); }
};

// The name a field is reported by (the key of the setup record; ip, netmask, gateway for the
// parts of the address record).
const char* FieldKey(SetupField field);

// Whether a field is one the setup pages show but cannot change (firmware versions, the
// transmitter a receiver follows).
bool ReadOnlySetupKey(std::string_view key);

// The range the setup pages offer for a number typed in (channel, bitrates, the coded
// settings), or nullopt for a key that is no such number.
std::optional<NumberLimit> OfferedNumberRange(std::string_view key);

// Which values a number setting may take.
enum class ValueRange {
  kOffered,  // what the setup pages offer (their lists and ranges): what an operator types
  kDevice,   // any value a device can report for it (as many bits as its get reads): what a
             // site file holds, written back as it was read; a flag reported as nonzero is on
};

// Checks KEY=VALUE assignments for one family: known keys of that family, each at most
// once, values in range. nullopt with a message naming the assignment otherwise. Flags given
// in the device range are 1 when nonzero (their set requests carry 0 or 1).
std::optional<SetupChange> ParseSetupAssignments(DeviceFamily family,
                                                 const std::vector<std::string>& assignments,
                                                 std::string* error,
                                                 ValueRange range = ValueRange::kOffered);

// A number setting as a device reported it, in the form an import compares and sends: a flag
// as 0 or 1 (nonzero is on), any other number as it is.
int64_t ComparedSetupValue(std::string_view key, int64_t reported);

}  // namespace lumetra
