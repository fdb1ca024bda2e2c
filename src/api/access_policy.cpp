#include "api/access_policy.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdlib>

namespace lumetra::api {
namespace {

using Digest = std::array<unsigned char, 32>;

// SHA-256 of the text, so texts of any length compare in the same time.
Digest Sha256(std::string_view text) {
  Digest d{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), d.data(), &length, EVP_sha256(), nullptr);
  return d;
}

}  // namespace

bool IsLoopback(const Ipv4& address) {
  return address[0] == 127;
}

std::optional<std::string> TokenFromEnvironment() {
  const char* value = std::getenv(kTokenVariable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string ListenRefusal(const Ipv4& address, const std::optional<std::string>& token) {
  if (IsLoopback(address) || token) return {};
  return "listening on " + FormatIpv4(address) + " lets other machines route devices: set " +
         kTokenVariable + " (clients send \"Authorization: Bearer TOKEN\"), or listen on 127.0.0.1";
}

bool BearerMatches(std::string_view authorization, std::string_view token) {
  constexpr std::string_view kScheme = "Bearer ";
  const bool schemeOk = authorization.substr(0, kScheme.size()) == kScheme;
  const std::string_view given =
      schemeOk ? authorization.substr(kScheme.size()) : std::string_view{};
  const Digest a = Sha256(given);
  const Digest b = Sha256(token);
  return (CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0) && schemeOk;
}

}  // namespace lumetra::api
