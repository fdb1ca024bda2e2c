// The output of `show`: the setup record's fields (setup/setup_shown.h) as JSON or a table.
#pragma once

#include <string>
#include <vector>

#include "cli/json_text.h"
#include "setup/setup_shown.h"

namespace lumetra::cli {

// The fields as one line of JSON text.
std::string ShowJson(const std::vector<ShownField>& fields);
// One row per field (flags as on and off).
std::string ShowTable(const std::vector<ShownField>& fields);

}  // namespace lumetra::cli
