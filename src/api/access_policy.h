// Who may use the API: on loopback anyone on this machine; on any other address only clients
// that send the token (LUMETRA_API_TOKEN) as "Authorization: Bearer TOKEN", over TLS unless
// plain HTTP is asked for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "link/ipv4.h"

namespace lumetra::api {

inline constexpr char kTokenVariable[] = "LUMETRA_API_TOKEN";
inline constexpr size_t kMinTokenBytes = 16;

// 127.0.0.0/8.
bool IsLoopback(const Ipv4& address);

// The token from the environment; nullopt when it is unset or empty.
std::optional<std::string> TokenFromEnvironment();

// Why this token cannot be used (too short to withstand guessing), or "" when it can.
std::string TokenRefusal(const std::optional<std::string>& token);

struct ListenSecurity {
  std::optional<std::string> token{};
  bool tls = false;           // --tls-cert and --tls-key given
  bool insecureHttp = false;  // --insecure-http: plain HTTP off loopback on purpose
};

// Why the server must not start on `address` this way, or "" when it may.
std::string ListenRefusal(const Ipv4& address, const ListenSecurity& security);

// True when the Authorization header value carries exactly `token` after the scheme name
// "Bearer" (in any case). The comparison takes the same time wherever the texts differ
// (digests compared with CRYPTO_memcmp).
bool BearerMatches(std::string_view authorization, std::string_view token);

}  // namespace lumetra::api
