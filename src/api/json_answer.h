// Writes an ApiReply as the HTTP answer. An error answer always has its "code", and none of
// its texts is longer than kMaxErrorTextBytes, whatever the operation put there.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

#include "api/api_reply.h"

namespace lumetra::api {

void Send(httplib::Response& res, ApiReply reply);
// As above; a body written already goes out in the coding the client takes (answer_encoding.h).
void Send(const httplib::Request& req, httplib::Response& res, ApiReply reply);
void SendError(httplib::Response& res, int status, std::string_view code, std::string message);

}  // namespace lumetra::api
