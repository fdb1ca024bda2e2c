// A small JSON writer: one document built in order, with the commas placed for the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::cli {

// The JSON string literal of `text`, quotes included. Quote, backslash and control
// characters are escaped; ill-formed UTF-8 becomes U+FFFD, so the result is always valid.
std::string JsonQuote(std::string_view text);

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next member of the open object.
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view text);
  JsonWriter& Number(int64_t value);
  JsonWriter& Bool(bool value);

  // Shorthands for a member with a value.
  JsonWriter& StringMember(std::string_view name, std::string_view text) {
    return Key(name).String(text);
  }
  JsonWriter& NumberMember(std::string_view name, int64_t value) { return Key(name).Number(value); }

  const std::string& Text() const { return out_; }

 private:
  void BeforeValue();

  std::string out_;
  // One entry per open container: true while it has no element yet.
  std::vector<bool> empty_;
  bool afterKey_ = false;
};

}  // namespace lumetra::cli
