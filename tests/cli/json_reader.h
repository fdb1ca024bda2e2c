// The tool's JSON output read back for checks: nlohmann's parser (strict, so malformed output
// fails to parse) behind the small interface the tests use. Every mismatch throws JsonError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumetra::cli::testing {

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;  // in document order

struct JsonValue {
  nlohmann::ordered_json j;  // members in document order

  bool IsObject() const { return j.is_object(); }
  bool IsArray() const { return j.is_array(); }
  JsonObject Object() const;
  JsonArray Array() const;
  const std::string& Str() const;
  int64_t Int() const;
  bool Bool() const;
  // The member `key` of an object (throws when absent).
  JsonValue operator[](std::string_view key) const;
  bool Has(std::string_view key) const;
  // Member names in document order.
  std::vector<std::string> Keys() const;
};

// The one JSON document in `text` (blanks around it allowed).
JsonValue ParseJson(std::string_view text);

}  // namespace lumetra::cli::testing
