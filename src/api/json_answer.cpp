/*
 * Turns an ApiReply into the HTTP response. A body already held as text goes out unchanged, any
 * other is serialised from the reply's JSON. The overload that takes the request deals only with
 * text bodies itself and passes the rest to the plain one, so the rules for JSON error bodies sit
 * in one place.
 */
#include "api/json_answer.h"

#include "api/answer_encoding.h"
#include "api/echo_text.h"

namespace lumetra::api {

using nlohmann::json;

void Send(httplib::Response& res, ApiReply reply) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  if (reply.text) {
    res.set_content(*reply.text, "application/json");
    return;
  }
  if (reply.status >= kHttpBadRequest && reply.body.is_object()) {
    // A code the operation chose is kept; the default for the status fills in only a missing one.
    if (!reply.body.contains("code")) reply.body["code"] = DefaultErrorCode(reply.status);
    for (auto& [key, value] : reply.body.items()) {
      if (value.is_string())
        value = Clipped(value.get_ref<const std::string&>(), kMaxErrorTextBytes);
    }
  }
  // Names from devices are repaired UTF-8 already; replace guards the rest.
  res.set_content(reply.body.dump(-1, ' ', false, json::error_handler_t::replace),
                  "application/json");
}

void Send(const httplib::Request& req, httplib::Response& res, ApiReply reply) {
  if (!reply.text) {
    Send(res, std::move(reply));
    return;
  }
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  SetJsonText(req, res, std::move(reply.text), reply.gzipText);
}

void SendError(httplib::Response& res, int status, std::string_view code, std::string message) {
  Send(res, ErrorReply(status, code, std::move(message)));
}

}  // namespace lumetra::api
