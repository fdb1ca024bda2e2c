#include "cli/json_text.h"

#include "cli/utf8.h"

namespace lumetra::cli {
namespace {

// A copy of `value` whose strings and member names are well-formed UTF-8.
Json Repaired(const Json& value) {
  if (value.is_string()) return RepairUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& element : value) out.push_back(Repaired(element));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [name, member] : value.items()) out[RepairUtf8(name)] = Repaired(member);
    return out;
  }
  return value;
}

}  // namespace

std::string JsonText(const Json& document, int indent) {
  return Repaired(document).dump(indent);
}

}  // namespace lumetra::cli
