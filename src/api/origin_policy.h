// Which Host and Origin header values lumetrad answers for. A page of any web site the
// operator opens can send requests to a server on this machine, and DNS rebinding can give
// such a page a name of its own that leads here; the Host header (the name the request was
// sent to) and the Origin header (the site of the page that sent it) tell those requests apart.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::api {

inline constexpr char kHostsVariable[] = "LUMETRA_API_HOSTS";
inline constexpr char kOriginsVariable[] = "LUMETRA_API_ORIGINS";

// The host of a Host header value ("name", "name:port", "[v6]:port"), lower case, without a
// trailing dot; nullopt when it is not a host name or address.
std::optional<std::string> HostName(std::string_view hostHeader);

// An origin as a browser writes it ("scheme://host[:port]"), lower case, without a default
// port; nullopt for anything else ("null", paths, other schemes).
std::optional<std::string> NormalOrigin(std::string_view text);

// "a, b,,c" -> {"a", "b", "c"}.
std::vector<std::string> SplitList(std::string_view text);

class OriginPolicy {
 public:
  OriginPolicy() = default;
  // `scheme` "http" or "https". The server answers for `hosts` (host names as HostName gives
  // them) besides localhost, 127.0.0.1 and [::1]; its own origins are those names with this
  // scheme and port. `listedOrigins` (normalised) are other sites whose pages may call it.
  OriginPolicy(std::string_view scheme, int port, const std::vector<std::string>& hosts,
               const std::vector<std::string>& listedOrigins);

  bool HostAllowed(std::string_view hostHeader) const;
  // One of the server's own origins or a listed one.
  bool OriginAllowed(std::string_view origin) const;
  // A listed origin: its pages get the cross-origin (CORS) headers.
  bool OriginListed(std::string_view origin) const;

 private:
  std::set<std::string> hosts_;
  std::set<std::string> ownOrigins_;
  std::set<std::string> listedOrigins_;
};

}  // namespace lumetra::api
