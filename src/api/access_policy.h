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
inline constexpr char kTokenFileVariable[] = "LUMETRA_API_TOKEN_FILE";
// The systemd credential (LoadCredential=) lumetrad reads from $CREDENTIALS_DIRECTORY.
inline constexpr char kTokenCredential[] = "lumetrad-token";
inline constexpr size_t kMinTokenBytes = 16;

// 127.0.0.0/8.
bool IsLoopback(const Ipv4& address);

// The token from the environment; nullopt when it is unset or empty.
std::optional<std::string> TokenFromEnvironment();

struct TokenSetting {
  std::optional<std::string> token;
  std::string problem;  // set: the token cannot be used and the server must not start
};
// The token from the file LUMETRA_API_TOKEN_FILE names, else from the systemd credential
// kTokenCredential when $CREDENTIALS_DIRECTORY holds it, else from LUMETRA_API_TOKEN. A file
// loses one trailing line break; an unreadable file or a token shorter than kMinTokenBytes is
// a problem.
TokenSetting ReadTokenSetting();
// The token in the file at `path` (as above); `what` names it in a problem.
TokenSetting ReadTokenFile(const std::string& path, const std::string& what);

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
