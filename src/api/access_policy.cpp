/*
 * Decides whether the server may listen on an address and whether a request carries the token.
 * TokenRefusal and ListenRefusal both answer with a message, where an empty one means go ahead.
 * They judge different things, length and necessity, so a start needs both. BearerMatches judges
 * one header by itself, and nothing here keeps state between calls.
 */
#include "api/access_policy.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cctype>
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

bool SchemeIsBearer(std::string_view scheme) {
  constexpr std::string_view kBearer = "bearer";
  if (scheme.size() != kBearer.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    // The cast matters: tolower is undefined for negative char values. kBearer has to stay in
    // lower case.
    if (std::tolower(static_cast<unsigned char>(scheme[i])) != kBearer[i]) return false;
  }
  return true;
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

std::string TokenRefusal(const std::optional<std::string>& token) {
  // A missing token passes here, because only ListenRefusal knows whether one is needed. 15 bytes
  // are refused, 16 pass.
  if (!token || token->size() >= kMinTokenBytes) return {};
  return std::string(kTokenVariable) + " is " + std::to_string(token->size()) +
         " bytes long; it must have at least " + std::to_string(kMinTokenBytes) +
         " (`openssl rand -hex 24` makes one)";
}

std::string ListenRefusal(const Ipv4& address, const ListenSecurity& security) {
  if (IsLoopback(address)) return {};
  const std::string where = "listening on " + FormatIpv4(address);
  // Asked before the transport, so TLS without a token is refused as well.
  if (!security.token) {
    return where + " lets other machines route devices: set " + kTokenVariable +
           " (clients send \"Authorization: Bearer TOKEN\"), or listen on 127.0.0.1";
  }
  if (!security.tls && !security.insecureHttp) {
    return where + " over plain HTTP would send the token and every request across the " +
           "network in clear: give --tls-cert FILE --tls-key FILE to serve HTTPS, or " +
           "--insecure-http to accept that";
  }
  return {};
}

bool BearerMatches(std::string_view authorization, std::string_view token) {
  const size_t space = authorization.find_first_of(" \t");
  const bool schemeOk =
      space != std::string_view::npos && SchemeIsBearer(authorization.substr(0, space));
  // The view still starts with the separator, which the loop strips: "bearer  abc" leaves "abc".
  // Blanks after the token are kept and count as part of it.
  std::string_view given = schemeOk ? authorization.substr(space) : std::string_view{};
  while (!given.empty() && (given.front() == ' ' || given.front() == '\t')) given.remove_prefix(1);
  const Digest a = Sha256(given);
  const Digest b = Sha256(token);
  // The scheme is tested last, so a wrong one still goes through both digests and the comparison.
  return (CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0) && schemeOk;
}

}  // namespace lumetra::api
