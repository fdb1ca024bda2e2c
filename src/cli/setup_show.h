// The output of `show`: the setup record's fields in the order the page reads them.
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
  std::string key;  // the setup record's field name
  std::variant<int64_t, std::string, IpSetup> value;
  std::string meaning;  // the page's text for the value, when it has one
};

std::vector<ShownField> ShownFields(const TxSetupInfo& info);
std::vector<ShownField> ShownFields(const RxSetupInfo& info);

// {"ip":"a.b.c.d","mask":"…","gateway":"…"}
Json IpSetupJson(const IpSetup& setup);

// One JSON object with a member per field, in order.
Json ShowJsonObject(const std::vector<ShownField>& fields);
// The same as one line of text.
std::string ShowJson(const std::vector<ShownField>& fields);
// One row per field (the address record as ipSetup.ip, ipSetup.mask, ipSetup.gateway).
std::string ShowTable(const std::vector<ShownField>& fields);

}  // namespace lumetra::cli
