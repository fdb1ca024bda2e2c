// The tool's JSON documents: nlohmann's ordered_json (members stay in the order they are
// added), printed compactly.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace lumetra::cli {

using Json = nlohmann::ordered_json;

// The document as one line without blanks. Ill-formed UTF-8 in strings and member names is
// shown as U+FFFD first (as the tool's text output shows it), so the result is always valid.
// With `indent` 0 or more: one member per line, indented by that many blanks per level.
std::string JsonText(const Json& document, int indent = -1);

}  // namespace lumetra::cli
