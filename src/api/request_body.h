// The JSON body of a request and its fields. The body is read through cpp-httplib's content
// reader, so a body of any framing (chunked too) stops at the limit instead of being held
// whole; field errors name the field and repeat at most a short prefix of what was sent.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumetra::api {

// Longest transmitter text taken: a 32-byte name with every byte shown as U+FFFD.
inline constexpr size_t kMaxDeviceTextBytes = 96;

// The body as a JSON object; an empty body is an empty object. nullopt, with the error answer
// set, when it is longer than `limit` (413; the connection then closes), cannot be read in
// time (408), or is not a JSON object (400).
std::optional<nlohmann::json> ReadJsonObject(const httplib::ContentReader& reader, size_t limit,
                                             httplib::Response& res);

// `text` as a whole number of decimal digits only (a job id, an event id); nullopt otherwise.
std::optional<uint64_t> WholeNumber(std::string_view text);

// The optional whole number `name` of `body` in [min, max]; `fallback` when it is absent.
std::optional<int> NumberField(const nlohmann::json& body, const char* name, int min, int max,
                               int fallback, httplib::Response& res);

// The optional true or false `name` of `body`; `fallback` when it is absent.
std::optional<bool> BoolField(const nlohmann::json& body, const char* name, bool fallback,
                              httplib::Response& res);

// A receiver's hardware address (400 bad_mac when it is text in no such form).
std::optional<std::string> MacField(const nlohmann::json& body, const char* name,
                                    httplib::Response& res);

// A transmitter: its hardware address, its name, or a channel number (text or number).
std::optional<std::string> TransmitterField(const nlohmann::json& body, const char* name,
                                            httplib::Response& res);

}  // namespace lumetra::api
