// What an API operation answers: an HTTP status and a JSON body. The operations know nothing
// of HTTP beyond the status number, so they can be called and tested without a server.
//
// An error body is {"error": MESSAGE, "code": CODE}: the message for people, the code (one of
// the short names below) for programs; codes never change once published.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetra::api {

inline constexpr int kHttpOk = 200;
inline constexpr int kHttpAccepted = 202;
inline constexpr int kHttpNoContent = 204;
inline constexpr int kHttpBadRequest = 400;
inline constexpr int kHttpUnauthorized = 401;
inline constexpr int kHttpForbidden = 403;
inline constexpr int kHttpNotFound = 404;
inline constexpr int kHttpMethodNotAllowed = 405;
inline constexpr int kHttpRequestTimeout = 408;
inline constexpr int kHttpConflict = 409;
inline constexpr int kHttpLengthRequired = 411;
inline constexpr int kHttpPayloadTooLarge = 413;
inline constexpr int kHttpUnsupportedMediaType = 415;
inline constexpr int kHttpMisdirected = 421;
inline constexpr int kHttpTooManyRequests = 429;
inline constexpr int kHttpInternalError = 500;
inline constexpr int kHttpBadGateway = 502;          // a device refused or answered wrongly
inline constexpr int kHttpServiceUnavailable = 503;  // too many connections or jobs
inline constexpr int kHttpGatewayTimeout = 504;      // a device did not answer, or a deadline

struct ApiReply {
  int status = kHttpOk;
  nlohmann::json body = nlohmann::json::object();
  // Set: the body as it goes out, already written (a listing made once per snapshot); `body`
  // is not used then.
  std::shared_ptr<const std::string> text{};
  // Set with `text`: gives the same body gzip-compressed (a listing makes it once, when first
  // asked), for a client that takes gzip.
  std::function<std::shared_ptr<const std::string>()> gzipText{};
  std::vector<std::pair<std::string, std::string>> headers{};  // more response headers
};

// The code an error of this status has when nothing more precise is said.
inline std::string_view DefaultErrorCode(int status) {
  switch (status) {
    case kHttpUnauthorized:
      return "unauthorized";
    case kHttpForbidden:
      return "forbidden";
    case kHttpNotFound:
      return "not_found";
    case kHttpMethodNotAllowed:
      return "method_not_allowed";
    case kHttpRequestTimeout:
      return "request_timeout";
    case kHttpConflict:
      return "conflict";
    case kHttpLengthRequired:
      return "length_required";
    case kHttpPayloadTooLarge:
      return "body_too_large";
    case kHttpUnsupportedMediaType:
      return "unsupported_media_type";
    case kHttpMisdirected:
      return "unknown_host";
    case kHttpTooManyRequests:
      return "too_many_tries";
    case kHttpInternalError:
      return "internal_error";
    case kHttpBadGateway:
      return "device_refused";
    case kHttpServiceUnavailable:
      return "too_many_connections";
    case kHttpGatewayTimeout:
      return "device_silent";
    default:
      return "bad_request";
  }
}

inline ApiReply ErrorReply(int status, std::string message) {
  return {status, {{"error", std::move(message)}, {"code", DefaultErrorCode(status)}}};
}

inline ApiReply ErrorReply(int status, std::string_view code, std::string message) {
  return {status, {{"error", std::move(message)}, {"code", code}}};
}

}  // namespace lumetra::api
