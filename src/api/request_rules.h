// The rules every request passes before its handler runs, in this order: the host it was sent
// to, the site of the page that sent it, the framing and size of its body, then (for /api)
// the token, the method, and that a state change comes as JSON. Only the request head is
// looked at: a refused request's body is never read.
#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "api/failure_limiter.h"
#include "api/origin_policy.h"

namespace lumetra::api {

// An answer given before the handler: a refusal ({"error","code"} body, and the connection
// closes after it, since the request's body is left unread) or the answer to a preflight
// (204, no body).
struct EarlyAnswer {
  int status = 0;
  std::string code;     // empty for a 204
  std::string message;  // for people
  std::vector<std::pair<std::string, std::string>> headers;
};

// The methods a path takes ("GET", "POST"); empty for a path the server does not serve.
using MethodsOfPath = std::function<std::vector<std::string>(const std::string& path)>;

// A route that takes a large body of another type than JSON (a firmware image): only with a
// Content-Length (no chunks) of at most `maxBytes`, sent as `mediaType`.
struct UploadRoute {
  std::string method;
  std::regex path;
  std::string mediaType;
  size_t maxBytes = 0;
};

// A route whose bodies may be longer than the others' (a site file to import).
struct LargerBody {
  std::string method;
  std::string path;
  size_t maxBytes = 0;
};

class RequestRules {
 public:
  RequestRules(OriginPolicy origins, std::optional<std::string> token, size_t maxBodyBytes,
               MethodsOfPath methods, std::vector<LargerBody> largerBodies = {});

  // The longest body `req`'s route takes.
  size_t BodyLimit(const httplib::Request& req) const;

  // Before the server serves: `route` takes its bodies by its own rules.
  void AddUploadRoute(UploadRoute route) { uploads_.push_back(std::move(route)); }

  // nullopt: the request goes on to its handler.
  std::optional<EarlyAnswer> Check(const httplib::Request& req);
  // The headers an answer to `req` carries beside the security headers: no-store for /api,
  // and the cross-origin headers for a listed origin.
  std::vector<std::pair<std::string, std::string>> AnswerHeaders(const httplib::Request& req) const;

 private:
  std::optional<EarlyAnswer> CheckSite(const httplib::Request& req) const;
  std::optional<EarlyAnswer> CheckFraming(const httplib::Request& req,
                                          const UploadRoute* upload) const;
  std::optional<EarlyAnswer> CheckBodyType(const httplib::Request& req,
                                           const UploadRoute* upload) const;
  const UploadRoute* UploadOf(const httplib::Request& req) const;
  std::optional<EarlyAnswer> CheckToken(const httplib::Request& req);
  std::optional<EarlyAnswer> CheckMethod(const httplib::Request& req,
                                         const std::vector<std::string>& methods) const;
  EarlyAnswer Preflight(const httplib::Request& req, const std::vector<std::string>& methods) const;

  OriginPolicy origins_;
  std::optional<std::string> token_;
  size_t maxBodyBytes_;
  MethodsOfPath methods_;
  std::vector<UploadRoute> uploads_;
  std::vector<LargerBody> largerBodies_;
  FailureLimiter failures_;
};

// The Allow header's value for a path that takes `methods`: HEAD beside GET, and OPTIONS.
std::string AllowValue(const std::vector<std::string>& methods);

}  // namespace lumetra::api
