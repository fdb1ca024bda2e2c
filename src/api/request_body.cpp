/*
 * Reads a JSON request body under a size limit and takes typed fields out of it. Apart from
 * WholeNumber, a helper that returns nullopt has already written the error answer, so its caller
 * must return without writing another. NumberField and BoolField give the fallback for an absent
 * field, while MacField and TransmitterField treat absence as an error.
 */
#include "api/request_body.h"

#include <charconv>

#include "api/echo_text.h"
#include "api/guarded_server.h"
#include "api/json_answer.h"
#include "link/ipv4.h"

namespace lumetra::api {

using nlohmann::json;

std::optional<uint64_t> WholeNumber(std::string_view text) {
  uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character that is no digit, so the end check refuses "12x".
  // Signs are refused, and a value beyond 64 bits sets the error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::optional<json> ReadJsonObject(const httplib::ContentReader& reader, size_t limit,
                                   httplib::Response& res) {
  std::string text;
  bool tooLong = false;
  const bool read = reader([&](const char* data, size_t size) {
    // Checked before appending, so the text never grows past the limit; a body of exactly `limit`
    // bytes is accepted.
    if (text.size() + size > limit) {
      tooLong = true;
      return false;  // nothing more is read
    }
    text.append(data, size);
    return true;
  });
  // Tested before `read`, because stopping the reader also makes the read fail and would be
  // answered as bad framing.
  if (tooLong || RequestOverLimit()) {
    // The unread rest of the body would otherwise be taken for the next request on this
    // connection.
    CloseConnectionAfterAnswer(res);
    SendError(res, kHttpPayloadTooLarge, "body_too_large",
              "the body is longer than " + std::to_string(limit) + " bytes");
    return std::nullopt;
  }
  if (!read) {
    CloseConnectionAfterAnswer(res);
    if (RequestTimedOut()) {
      SendError(res, kHttpRequestTimeout, "request_timeout", "the body did not arrive in time");
    } else {
      SendError(res, kHttpBadRequest, "bad_framing", "the body could not be read");
    }
    return std::nullopt;
  }
  // No body counts as {}, so a request whose fields all have fallbacks may omit it.
  if (text.empty()) return json::object();
  json body = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) {
    SendError(res, kHttpBadRequest, "bad_json", "the body is not valid JSON");
    return std::nullopt;
  }
  if (!body.is_object()) {
    SendError(res, kHttpBadRequest, "bad_json", "the body must be a JSON object");
    return std::nullopt;
  }
  return body;
}

std::optional<int> NumberField(const json& body, const char* name, int min, int max, int fallback,
                               httplib::Response& res) {
  const auto it = body.find(name);
  if (it == body.end()) return fallback;
  // The range is checked on the JSON value, before the conversion to int: 4294967297 is refused
  // instead of possibly wrapping to 1. A number written as 5.0 is a float to the parser and is
  // refused too.
  if (!it->is_number_integer() || *it < min || *it > max) {
    SendError(res, kHttpBadRequest, "bad_field",
              std::string("\"") + name + "\" must be a whole number from " + std::to_string(min) +
                  " to " + std::to_string(max));
    return std::nullopt;
  }
  return it->get<int>();
}

std::optional<bool> BoolField(const json& body, const char* name, bool fallback,
                              httplib::Response& res) {
  const auto it = body.find(name);
  if (it == body.end()) return fallback;
  if (!it->is_boolean()) {
    SendError(res, kHttpBadRequest, "bad_field",
              std::string("\"") + name + "\" must be true or false");
    return std::nullopt;
  }
  return it->get<bool>();
}

std::optional<std::string> MacField(const json& body, const char* name, httplib::Response& res) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string()) {
    SendError(res, kHttpBadRequest, "bad_field",
              std::string("\"") + name + "\" must be a hardware address");
    return std::nullopt;
  }
  const std::string& text = it->get_ref<const std::string&>();
  if (!ParseMac(text)) {
    SendError(res, kHttpBadRequest, "bad_mac",
              std::string("\"") + name + "\" is not a hardware address: " + QuotedEcho(text));
    return std::nullopt;
  }
  // The text goes back as the client wrote it; parsing served only as the check.
  return text;
}

std::optional<std::string> TransmitterField(const json& body, const char* name,
                                            httplib::Response& res) {
  const auto it = body.find(name);
  if (it != body.end() && it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    // An empty string passes both tests by and ends at the general error below.
    if (!text.empty() && text.size() <= kMaxDeviceTextBytes) return text;
    if (!text.empty()) {
      SendError(
          res, kHttpBadRequest, "bad_field",
          std::string("\"") + name + "\" is longer than any device name: " + QuotedEcho(text));
      return std::nullopt;
    }
  }
  if (it != body.end() && it->is_number_integer() && *it >= 0 && *it <= 65535) {
    // A channel number is returned as text, 12 as "12", so the caller handles one type for all
    // three forms.
    return std::to_string(it->get<int>());
  }
  SendError(res, kHttpBadRequest, "bad_field",
            std::string("\"") + name + "\" must be a hardware address, a name or a channel number");
  return std::nullopt;
}

}  // namespace lumetra::api
