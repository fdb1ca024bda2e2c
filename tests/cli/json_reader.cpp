/*
 * Wraps nlohmann values for the tests: the typed accessors check the value's kind before reading
 * it, so a mismatch never reaches nlohmann's own exceptions. Object, Array and operator[] return
 * copies, which stay valid after their parent is gone.
 */
#include "json_reader.h"

namespace lumetra::cli::testing {

JsonObject JsonValue::Object() const {
  if (!j.is_object()) throw JsonError("not an object");
  JsonObject out;
  for (const auto& [key, value] : j.items()) out.emplace_back(key, JsonValue{value});
  return out;
}

JsonArray JsonValue::Array() const {
  if (!j.is_array()) throw JsonError("not an array");
  JsonArray out;
  for (const auto& value : j) out.push_back(JsonValue{value});
  return out;
}

// The reference points into this value, so copy the string if the JsonValue is a temporary that
// ends before the text is used.
const std::string& JsonValue::Str() const {
  if (!j.is_string()) throw JsonError("not a string");
  return j.get_ref<const std::string&>();
}

int64_t JsonValue::Int() const {
  // Refuses floating-point numbers, even 1.0, which get would otherwise convert silently.
  if (!j.is_number_integer()) throw JsonError("not an integer");
  return j.get<int64_t>();
}

bool JsonValue::Bool() const {
  if (!j.is_boolean()) throw JsonError("not a boolean");
  return j.get<bool>();
}

JsonValue JsonValue::operator[](std::string_view key) const {
  if (!j.is_object()) throw JsonError("not an object");
  const auto it = j.find(key);
  if (it == j.end()) throw JsonError("no member \"" + std::string(key) + "\"");
  return JsonValue{*it};
}

bool JsonValue::Has(std::string_view key) const {
  return j.is_object() && j.contains(key);
}

std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : Object()) keys.push_back(key);
  return keys;
}

JsonValue ParseJson(std::string_view text) {
  try {
    return JsonValue{nlohmann::ordered_json::parse(text)};
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
}

}  // namespace lumetra::cli::testing
