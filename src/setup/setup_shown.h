// A device's setup record as a list of named fields: the device record's members (kind, name,
// channel, mac, address members with `dhcp` as a flag) and the setup record's other fields, in
// the order the page reads them, each with the page's text for its value. What `show` prints
// and what the site file's setup object holds.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "setup/setup_record.h"

namespace lumetra {

struct ShownField {
  std::string key;  // the device record's member name, or the setup record's field name
  std::variant<int64_t, std::string, bool> value;
  std::string meaning;  // the page's text for the value, when it has one
};

std::vector<ShownField> ShownFields(const TxSetupInfo& info);
std::vector<ShownField> ShownFields(const RxSetupInfo& info);
std::vector<ShownField> ShownFields(const std::variant<TxSetupInfo, RxSetupInfo>& info);

// One JSON object with a member per field, in order.
nlohmann::ordered_json ShowJsonObject(const std::vector<ShownField>& fields);

}  // namespace lumetra
