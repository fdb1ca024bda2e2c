// The headers every answer of lumetrad carries: no type sniffing, a content policy that lets
// the panel load only its own files and be framed by no page, and no Referer to other sites.
#pragma once

#include <string_view>

namespace lumetra::api {

struct HeaderLine {
  std::string_view name;
  std::string_view value;
};

inline constexpr HeaderLine kSecurityHeaders[] = {
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
     "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
};

// Answers under /api are never stored by a browser or a proxy.
inline constexpr HeaderLine kApiCacheHeader = {"Cache-Control", "no-store"};

}  // namespace lumetra::api
