// The output of `show`: the device's record (kind, name, channel, mac, address members with
// `dhcp` as a flag; cli/device_record.h) and the setup record's other fields, in the order the
// page reads them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cli/json_text.h"
#include "protocol/command_types.h"
#include "setup/setup_record.h"

namespace lumetra::cli {

struct ShownField {
  std::string key;  // the device record's member name, or the setup record's field name
  std::variant<int64_t, std::string, bool> value;
  std::string meaning;  // the page's text for the value, when it has one
};

std::vector<ShownField> ShownFields(const TxSetupInfo& info);
std::vector<ShownField> ShownFields(const RxSetupInfo& info);
std::vector<ShownField> ShownFields(const std::variant<TxSetupInfo, RxSetupInfo>& info);

// One JSON object with a member per field, in order.
Json ShowJsonObject(const std::vector<ShownField>& fields);
// The same as one line of text.
std::string ShowJson(const std::vector<ShownField>& fields);
// One row per field (flags as on and off).
std::string ShowTable(const std::vector<ShownField>& fields);

}  // namespace lumetra::cli
