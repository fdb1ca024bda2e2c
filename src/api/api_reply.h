// What an API operation answers: an HTTP status and a JSON body. The operations know nothing
// of HTTP beyond the status number, so they can be called and tested without a server.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumetra::api {

inline constexpr int kHttpOk = 200;
inline constexpr int kHttpBadRequest = 400;
inline constexpr int kHttpUnauthorized = 401;
inline constexpr int kHttpNotFound = 404;
inline constexpr int kHttpPayloadTooLarge = 413;
inline constexpr int kHttpInternalError = 500;
inline constexpr int kHttpBadGateway = 502;      // a device refused or answered wrongly
inline constexpr int kHttpGatewayTimeout = 504;  // a device did not answer

struct ApiReply {
  int status = kHttpOk;
  nlohmann::json body = nlohmann::json::object();
};

inline ApiReply ErrorReply(int status, std::string message) {
  return {status, {{"error", std::move(message)}}};
}

}  // namespace lumetra::api
