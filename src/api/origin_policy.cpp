/*
 * Reduces Host and Origin header values to one normal form and looks them up in sets filled by the
 * constructor. HostName and NormalOrigin share SplitHost, so a host is spelled alike in both.
 * Lookups compare exact strings, so the hosts and origins given to the constructor must already be
 * in normal form. A default-constructed policy has empty sets and allows nothing.
 */
#include "api/origin_policy.h"

#include <algorithm>
#include <cctype>

#include "api/ascii_lower.h"

namespace lumetra::api {
namespace {

constexpr size_t kMaxHostBytes = 253;
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

// One to five digits, so std::stoi in NormalOrigin can neither throw nor overflow.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool NameChar(char c) {
  // The cast is needed because std::isalnum is undefined for a negative char, which a byte above
  // 127 can be.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool Ipv6Char(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

// Splits "host[:port]" into its host (checked, lower case) and port text ("" when none).
std::optional<std::string> SplitHost(std::string_view text, std::string_view* port) {
  std::string_view host = text;
  *port = {};
  // Brackets are handled first, since the colons inside an IPv6 address would otherwise be taken
  // for the start of a port.
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    // A close at index 1 is "[]", an empty address.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    const std::string_view inside = text.substr(1, close - 1);
    if (!std::all_of(inside.begin(), inside.end(), Ipv6Char)) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':' || !AllDigits(rest.substr(1))) return std::nullopt;
      *port = rest.substr(1);
    }
    return "[" + AsciiLower(inside) + "]";
  }
  // An unbracketed "::1" is refused here: the first colon leaves ":1" as the port, which is not
  // all digits. "name:" fails too, its port being empty.
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    *port = text.substr(colon + 1);
    if (!AllDigits(*port)) return std::nullopt;
  }
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.size() > kMaxHostBytes ||
      !std::all_of(host.begin(), host.end(), NameChar)) {
    return std::nullopt;
  }
  return AsciiLower(host);
}

}  // namespace

std::optional<std::string> HostName(std::string_view hostHeader) {
  std::string_view port;
  return SplitHost(hostHeader, &port);
}

std::optional<std::string> NormalOrigin(std::string_view text) {
  // `rest` and `port` are views into this string, so it must outlive them.
  const std::string lower = AsciiLower(text);
  std::string_view rest = lower;
  int defaultPort = 0;
  std::string_view scheme;
  for (const auto& [name, number] :
       {std::pair{"http", kHttpPort}, std::pair{"https", kHttpsPort}}) {
    const std::string prefix = std::string(name) + "://";
    if (rest.substr(0, prefix.size()) == prefix) {
      scheme = name;
      defaultPort = number;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (scheme.empty()) return std::nullopt;
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view port;
  const auto host = SplitHost(rest, &port);
  if (!host) return std::nullopt;
  std::string origin = std::string(scheme) + "://" + *host;
  if (!port.empty() && std::stoi(std::string(port)) != defaultPort) {
    // Going through a number drops leading zeros: ":08080" becomes ":8080".
    origin += ":" + std::to_string(std::stoi(std::string(port)));
  }
  return origin;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) {
      item.remove_prefix(1);
    }
    while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) {
      item.remove_suffix(1);
    }
    if (!item.empty()) items.emplace_back(item);
    // Without a comma the rest becomes empty, which ends the loop.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return items;
}

OriginPolicy::OriginPolicy(std::string_view scheme, int port, const std::vector<std::string>& hosts,
                           const std::vector<std::string>& listedOrigins)
    : hosts_{"localhost", "127.0.0.1", "[::1]"},
      listedOrigins_(listedOrigins.begin(), listedOrigins.end()) {
  hosts_.insert(hosts.begin(), hosts.end());
  const bool defaultPort = port == (scheme == "https" ? kHttpsPort : kHttpPort);
  for (const std::string& host : hosts_) {
    const std::string origin = std::string(scheme) + "://" + host;
    ownOrigins_.insert(defaultPort ? origin : origin + ":" + std::to_string(port));
  }
}

bool OriginPolicy::HostAllowed(std::string_view hostHeader) const {
  const auto host = HostName(hostHeader);
  // The port in the header must be well formed but is not compared.
  return host && hosts_.count(*host) != 0;
}

bool OriginPolicy::OriginAllowed(std::string_view origin) const {
  const auto normal = NormalOrigin(origin);
  return normal && (ownOrigins_.count(*normal) != 0 || listedOrigins_.count(*normal) != 0);
}

bool OriginPolicy::OriginListed(std::string_view origin) const {
  const auto normal = NormalOrigin(origin);
  return normal && listedOrigins_.count(*normal) != 0;
}

}  // namespace lumetra::api
