// Who may use the API: on loopback anyone on this machine; on any other address only clients
// that send the token (LUMETRA_API_TOKEN) as "Authorization: Bearer TOKEN".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/ipv4.h"

namespace lumetra::api {

inline constexpr char kTokenVariable[] = "LUMETRA_API_TOKEN";

// 127.0.0.0/8.
bool IsLoopback(const Ipv4& address);

// The token from the environment; nullopt when it is unset or empty.
std::optional<std::string> TokenFromEnvironment();

// Why the server must not start on `address` with this token, or "" when it may.
std::string ListenRefusal(const Ipv4& address, const std::optional<std::string>& token);

// True when the Authorization header value carries exactly `token`. The comparison takes the
// same time wherever the texts differ (digests compared with CRYPTO_memcmp).
bool BearerMatches(std::string_view authorization, std::string_view token);

}  // namespace lumetra::api
