// A small JSON reader for checking the tool's output: strict enough that malformed output
// fails to parse (throws JsonError).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumetra::cli::testing {

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;  // in document order

struct JsonValue {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>,
               std::shared_ptr<JsonObject>>
      v;

  bool IsObject() const { return std::holds_alternative<std::shared_ptr<JsonObject>>(v); }
  bool IsArray() const { return std::holds_alternative<std::shared_ptr<JsonArray>>(v); }
  const JsonObject& Object() const;
  const JsonArray& Array() const;
  const std::string& Str() const;
  int64_t Int() const;
  bool Bool() const;
  // The member `key` of an object (throws when absent).
  const JsonValue& operator[](std::string_view key) const;
  bool Has(std::string_view key) const;
  // Member names in document order.
  std::vector<std::string> Keys() const;
};

// The one JSON document in `text` (blanks around it allowed).
JsonValue ParseJson(std::string_view text);

}  // namespace lumetra::cli::testing
