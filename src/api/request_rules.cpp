/*
 * Turns a request's head into either an answer that ends it early or nothing, which lets it go on.
 * Check runs the steps and the first refusal wins, so a later step may count on what an earlier
 * one settled, as CheckBodyType does on the framing. The upload route is looked up once and handed
 * to the steps that need it, while the path's methods come from a callback. AnswerHeaders stands
 * apart and gives the cache and cross-origin headers. Among the members, the failure limiter is
 * what Check updates; the rest is settled before serving starts.
 */
#include "api/request_rules.h"

#include <algorithm>
#include <cctype>

#include "api/access_policy.h"
#include "api/api_reply.h"
#include "api/ascii_lower.h"
#include "api/echo_text.h"

namespace lumetra::api {
namespace {

// Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so std::stoull in
// CheckFraming cannot go out of range. Leading zeros count as digits too.
constexpr size_t kMaxLengthDigits = 18;
constexpr char kPreflightMaxAge[] = "600";

bool IsApi(const std::string& path) {
  // Searching backwards from position 0 tests the prefix alone. The closing slash belongs to it:
  // "/api/jobs" counts, "/api" and "/apix" do not.
  return path.rfind("/api/", 0) == 0;
}

// Methods that carry a body (and change state).
bool TakesBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

std::string Trimmed(std::string_view text) {
  // std::isspace is undefined for a negative char, so bytes from 0x80 up go through unsigned char
  // first.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// "application/json; charset=utf-8" -> "application/json".
std::string MediaType(const std::string& contentType) {
  // Without a ";" find gives npos and substr keeps the whole text. The result is in lower case, so
  // what it is compared with must be too, UploadRoute::mediaType included.
  return AsciiLower(Trimmed(std::string_view(contentType).substr(0, contentType.find(';'))));
}

EarlyAnswer Refuse(int status, std::string code, std::string message,
                   std::vector<std::pair<std::string, std::string>> headers = {}) {
  return {status, std::move(code), std::move(message), std::move(headers)};
}

}  // namespace

std::string AllowValue(const std::vector<std::string>& methods) {
  std::string value;
  // The separator goes in only once something is there: {"GET", "POST"} becomes "GET, HEAD, POST,
  // OPTIONS", and an empty list becomes "OPTIONS".
  const auto add = [&](const std::string& m) { value += (value.empty() ? "" : ", ") + m; };
  for (const std::string& m : methods) {
    add(m);
    if (m == "GET") add("HEAD");
  }
  add("OPTIONS");
  return value;
}

RequestRules::RequestRules(OriginPolicy origins, std::optional<std::string> token,
                           size_t maxBodyBytes, MethodsOfPath methods,
                           std::vector<LargerBody> largerBodies)
    : origins_(std::move(origins)),
      token_(std::move(token)),
      maxBodyBytes_(maxBodyBytes),
      methods_(std::move(methods)),
      largerBodies_(std::move(largerBodies)) {}

size_t RequestRules::BodyLimit(const httplib::Request& req) const {
  // The first entry with this exact method and path wins. Upload routes are not looked up here;
  // CheckFraming takes their limit from the route itself.
  for (const LargerBody& b : largerBodies_) {
    if (b.method == req.method && b.path == req.path) return b.maxBytes;
  }
  return maxBodyBytes_;
}

std::optional<EarlyAnswer> RequestRules::Check(const httplib::Request& req) {
  if (auto refusal = CheckSite(req)) return refusal;
  // Needed before the framing check, which would otherwise hold a large upload to the limit for
  // JSON bodies.
  const UploadRoute* upload = UploadOf(req);
  if (auto refusal = CheckFraming(req, upload)) return refusal;
  const std::vector<std::string> methods = methods_(req.path);
  // Answered before the token is asked for: browsers send a preflight without Authorization, so a
  // token check here would stop cross-origin calls that do carry one.
  if (req.method == "OPTIONS") {
    if (methods.empty()) return Refuse(kHttpNotFound, "no_such_path", "no such path");
    return Preflight(req, methods);
  }
  if (IsApi(req.path)) {
    // Comes before the 404 and 405 below, so a request without the right token gets the token
    // refusal whether or not the path is served.
    if (auto refusal = CheckToken(req)) return refusal;
  }
  if (methods.empty()) return Refuse(kHttpNotFound, "no_such_path", "no such path");
  if (auto refusal = CheckMethod(req, methods)) return refusal;
  if (TakesBody(req.method)) return CheckBodyType(req, upload);
  return std::nullopt;
}

const UploadRoute* RequestRules::UploadOf(const httplib::Request& req) const {
  for (const UploadRoute& u : uploads_) {
    // regex_match has to cover the whole path, not a part of it. The pointer aims into uploads_,
    // and adding a route could move the elements.
    if (u.method == req.method && std::regex_match(req.path, u.path)) return &u;
  }
  return nullptr;
}

std::optional<EarlyAnswer> RequestRules::CheckBodyType(const httplib::Request& req,
                                                       const UploadRoute* upload) const {
  // CheckFraming has already refused a request with both framing headers and compared the length
  // with this route's maxBytes, so a Content-Length here also means no chunks.
  if (upload) {
    // Its size is known, and checked, before any of it is read.
    if (!req.has_header("Content-Length")) {
      return Refuse(kHttpLengthRequired, "length_required",
                    "an upload needs a Content-Length (chunks are not taken)");
    }
    if (MediaType(req.get_header_value("Content-Type")) != upload->mediaType) {
      return Refuse(kHttpUnsupportedMediaType, "unsupported_media_type",
                    "this path takes the image as it is: send Content-Type: " + upload->mediaType);
    }
    return std::nullopt;
  }
  // Either header will do, so a chunked body passes here, and so does "Content-Length: 0". DELETE
  // is held to this as well, since TakesBody lists it.
  if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
    return Refuse(kHttpLengthRequired, "length_required",
                  "a " + req.method + " needs a body: send {} when there is nothing to say");
  }
  // A page of another origin cannot send application/json without a preflight, unlike form or
  // plain text bodies, so this keeps simple cross-site posts from changing state.
  if (MediaType(req.get_header_value("Content-Type")) != "application/json") {
    return Refuse(kHttpUnsupportedMediaType, "unsupported_media_type",
                  "a " + req.method + " takes a JSON body: send Content-Type: application/json");
  }
  return std::nullopt;
}

std::optional<EarlyAnswer> RequestRules::CheckSite(const httplib::Request& req) const {
  // Counted first because get_header_value gives just one of several headers, and a second Host
  // would go unnoticed.
  const size_t hosts = req.get_header_value_count("Host");
  if (hosts == 0) {
    return Refuse(kHttpBadRequest, "missing_host", "the request names no host (Host header)");
  }
  if (hosts > 1) return Refuse(kHttpBadRequest, "bad_request", "more than one Host header");
  const std::string host = req.get_header_value("Host");
  if (!origins_.HostAllowed(host)) {
    return Refuse(kHttpMisdirected, "unknown_host",
                  "this server does not answer for the host " + QuotedEcho(host) +
                      " (lumetrad --allow-host or LUMETRA_API_HOSTS adds names)");
  }
  const size_t origins = req.get_header_value_count("Origin");
  // Browsers leave Origin out of plain same-origin GETs, and command-line clients seldom send it,
  // so its absence is no ground for refusal.
  if (origins == 0) return std::nullopt;
  const std::string origin = req.get_header_value("Origin");
  if (origins > 1 || !origins_.OriginAllowed(origin)) {
    return Refuse(kHttpForbidden, "forbidden_origin",
                  "pages from " + QuotedEcho(origin) +
                      " may not use this server (LUMETRA_API_ORIGINS lists the sites that may)");
  }
  return std::nullopt;
}

std::optional<EarlyAnswer> RequestRules::CheckFraming(const httplib::Request& req,
                                                      const UploadRoute* upload) const {
  const size_t encodings = req.get_header_value_count("Transfer-Encoding");
  const size_t lengths = req.get_header_value_count("Content-Length");
  if (encodings > 1 || lengths > 1) {
    return Refuse(kHttpBadRequest, "bad_framing",
                  "more than one Content-Length or Transfer-Encoding header");
  }
  const bool chunked = encodings == 1;
  if (chunked && AsciiLower(Trimmed(req.get_header_value("Transfer-Encoding"))) != "chunked") {
    return Refuse(kHttpBadRequest, "bad_framing", "only the chunked Transfer-Encoding is taken");
  }
  if (chunked && lengths == 1) {
    return Refuse(kHttpBadRequest, "bad_framing",
                  "Content-Length and Transfer-Encoding exclude each other");
  }
  unsigned long long length = 0;
  if (lengths == 1) {
    const std::string text = Trimmed(req.get_header_value("Content-Length"));
    // The digit test is needed beside std::stoull, which would take "+5" and would wrap "-1" round
    // to a huge number.
    if (text.empty() || text.size() > kMaxLengthDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return Refuse(kHttpBadRequest, "bad_framing", "Content-Length is not a number");
    }
    length = std::stoull(text);
    // A body of exactly the limit passes. A chunked one has no length to compare, so `length`
    // stays 0 and its size has to be limited while it is read.
    const size_t limit = upload ? upload->maxBytes : BodyLimit(req);
    if (length > limit) {
      return Refuse(
          kHttpPayloadTooLarge, "body_too_large",
          "the body is " + text + " bytes long; at most " + std::to_string(limit) + " are taken");
    }
  }
  // The length checked above counts the bytes as sent; a compressed body could unfold to far more
  // than that.
  if (req.has_header("Content-Encoding") &&
      AsciiLower(Trimmed(req.get_header_value("Content-Encoding"))) != "identity") {
    return Refuse(kHttpUnsupportedMediaType, "unsupported_encoding",
                  "bodies are taken as they are, without a Content-Encoding");
  }
  // A GET with "Content-Length: 0" passes, but a chunked one is refused even if it would turn out
  // empty, as the head does not tell.
  if ((chunked || length > 0) && !TakesBody(req.method)) {
    return Refuse(kHttpBadRequest, "unexpected_body", "a " + req.method + " carries no body");
  }
  return std::nullopt;
}

std::optional<EarlyAnswer> RequestRules::CheckToken(const httplib::Request& req) {
  if (!token_) return std::nullopt;
  const std::string& address = req.remote_addr;
  // Asked before the token is compared, so during a lock even the right token gets 429, with the
  // seconds left in Retry-After.
  if (const int seconds = failures_.SecondsLocked(address); seconds > 0) {
    return Refuse(
        kHttpTooManyRequests, "too_many_tries",
        "too many wrong tokens from this address: try again in " + std::to_string(seconds) + " s",
        {{"Retry-After", std::to_string(seconds)}});
  }
  const bool tried = req.has_header("Authorization");
  if (tried && BearerMatches(req.get_header_value("Authorization"), *token_)) {
    failures_.Succeeded(address);
    return std::nullopt;
  }
  // Only a token sent counts as a try: a page that does not know yet that a token is needed
  // (the panel's first requests) does not lock its user out.
  if (tried) failures_.Failed(address);
  return Refuse(kHttpUnauthorized, "unauthorized",
                "missing or wrong token (Authorization: Bearer TOKEN)",
                {{"WWW-Authenticate", "Bearer"}});
}

std::optional<EarlyAnswer> RequestRules::CheckMethod(
    const httplib::Request& req, const std::vector<std::string>& methods) const {
  const auto takes = [&](const char* m) {
    return std::find(methods.begin(), methods.end(), m) != methods.end();
  };
  // HEAD is taken wherever GET is, without being in the list; AllowValue adds it to the Allow
  // header in the same way.
  if (takes(req.method.c_str()) || (req.method == "HEAD" && takes("GET"))) return std::nullopt;
  std::string list;
  for (const std::string& m : methods) list += (list.empty() ? "" : " or ") + m;
  return Refuse(kHttpMethodNotAllowed, "method_not_allowed", "this path takes " + list,
                {{"Allow", AllowValue(methods)}});
}

EarlyAnswer RequestRules::Preflight(const httplib::Request& req,
                                    const std::vector<std::string>& methods) const {
  EarlyAnswer answer{kHttpNoContent, "", "", {{"Allow", AllowValue(methods)}}};
  // Any other origin still gets the 204 and Allow, but without these headers the browser does not
  // send the real request. Access-Control-Allow-Origin comes from AnswerHeaders.
  if (origins_.OriginListed(req.get_header_value("Origin"))) {
    answer.headers.insert(answer.headers.end(),
                          {{"Access-Control-Allow-Methods", AllowValue(methods)},
                           {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                           {"Access-Control-Max-Age", kPreflightMaxAge}});
  }
  return answer;
}

std::vector<std::pair<std::string, std::string>> RequestRules::AnswerHeaders(
    const httplib::Request& req) const {
  std::vector<std::pair<std::string, std::string>> headers;
  if (IsApi(req.path)) headers.emplace_back("Cache-Control", "no-store");
  if (req.has_header("Origin")) {
    // Set for unlisted origins too: the answer differs by origin, and a cache must not hand one
    // site's copy to another.
    headers.emplace_back("Vary", "Origin");
    const std::string origin = req.get_header_value("Origin");
    if (origins_.OriginListed(origin)) {
      headers.emplace_back("Access-Control-Allow-Origin", origin);
      // Scripts of another origin can read these two headers only when they are named here.
      headers.emplace_back("Access-Control-Expose-Headers", "Retry-After, WWW-Authenticate");
    }
  }
  return headers;
}

}  // namespace lumetra::api
