/*
 * Settles which token the server works with, whether it may start on a given address, and whether
 * a request carries the token. ReadTokenSetting picks one source and returns a token, nothing, or
 * a problem text. ListenRefusal weighs that token against the address and the TLS choice, and
 * BearerMatches then judges single requests. No state is kept between calls, and an empty refusal
 * or problem text means no objection.
 */
#include "api/access_policy.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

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
  // Equal lengths keep the loop inside kBearer and turn away a prefix such as "Bear".
  if (scheme.size() != kBearer.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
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

TokenSetting ReadTokenFile(const std::string& path, const std::string& what) {
  TokenSetting setting;
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // A token is short; a file far longer is not one (and is not read whole).
  constexpr size_t kLongest = 4096;
  if (in) {
    // Asks for one byte more than is allowed, so that a longer file shows itself: 4096 bytes pass
    // the length test below, 4097 or more do not. A trailing line break is still in place then and
    // counts.
    text.resize(kLongest + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
  }
  // A short file sets the fail bit along with the end-of-file bit, so failure alone is no error. A
  // file that cannot be opened fails without reaching an end and is caught here.
  if (!in && !in.eof()) {
    setting.problem = "cannot read the token file " + path + " (" + what + ")";
    return setting;
  }
  if (text.size() > kLongest) {
    setting.problem = "the token file " + path + " (" + what + ") is longer than " +
                      std::to_string(kLongest) + " bytes";
    return setting;
  }
  // The longer ending is tested first: the "\n" branch alone would leave a "\r" in the token, and
  // a client sending the bare token would not match.
  if (text.ends_with("\r\n")) {
    text.resize(text.size() - 2);
  } else if (text.ends_with('\n')) {
    text.pop_back();
  }
  if (text.size() < kMinTokenBytes) {
    setting.problem = "the token in " + path + " (" + what + ") is " + std::to_string(text.size()) +
                      " bytes long; it must have at least " + std::to_string(kMinTokenBytes) +
                      " (`openssl rand -hex 24` makes one)";
    return setting;
  }
  setting.token = std::move(text);
  return setting;
}

TokenSetting ReadTokenSetting() {
  const char* file = std::getenv(kTokenFileVariable);
  // A source that is present settles the matter: its problem is returned, with no fall back to the
  // next one. The credential is likewise tested for existence alone, so an unreadable one is
  // reported.
  if (file != nullptr && *file != '\0') return ReadTokenFile(file, kTokenFileVariable);
  const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
  if (credentials != nullptr && *credentials != '\0') {
    const std::string path = std::string(credentials) + "/" + kTokenCredential;
    if (::access(path.c_str(), F_OK) == 0) {
      return ReadTokenFile(path, std::string("systemd credential ") + kTokenCredential);
    }
  }
  TokenSetting setting;
  setting.token = TokenFromEnvironment();
  setting.problem = TokenRefusal(setting.token);
  return setting;
}

std::string TokenRefusal(const std::optional<std::string>& token) {
  if (!token || token->size() >= kMinTokenBytes) return {};
  return std::string(kTokenVariable) + " is " + std::to_string(token->size()) +
         " bytes long; it must have at least " + std::to_string(kMinTokenBytes) +
         " (`openssl rand -hex 24` makes one)";
}

std::string ListenRefusal(const Ipv4& address, const ListenSecurity& security) {
  if (IsLoopback(address)) return {};
  const std::string where = "listening on " + FormatIpv4(address);
  // Asked before the TLS question, so --insecure-http does not waive the token.
  if (!security.token) {
    return where + " lets other machines route devices: set " + kTokenFileVariable +
           " to a file holding a token, or " + kTokenVariable +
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
  // With another scheme `given` stays empty, yet both digests are still made and compared;
  // schemeOk decides only afterwards.
  std::string_view given = schemeOk ? authorization.substr(space) : std::string_view{};
  while (!given.empty() && (given.front() == ' ' || given.front() == '\t')) given.remove_prefix(1);
  const Digest a = Sha256(given);
  const Digest b = Sha256(token);
  return (CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0) && schemeOk;
}

}  // namespace lumetra::api
