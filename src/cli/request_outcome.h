// How the last device request ended, for the message that names a failed request.
//
// The operations return only 0 or -1; the request engine keeps the detailed result of the
// calling thread's last request (LastRequestResult), so a failure can be told apart: no answer,
// an error reply, a bad reply.
#pragma once

#include <string>
#include <string_view>

namespace lumetra::cli {

// Forgets the outcome of the previous request; call before each request.
void BeginRequest();

// The message for a failed request from the engine's result code: "no answer to REQUEST from
// TARGET", the refusal or bad reply, or an unusable reply when the exchange itself succeeded.
std::string FailureMessage(int result, std::string_view request, std::string_view target);

// The error code (session.h's error_code) of an engine result: no-answer, refused, bad-reply.
std::string_view FailureCode(int result);

// FailureMessage of this thread's last request on standard error, with its code.
void ComplainRequest(std::string_view request, std::string_view target);

}  // namespace lumetra::cli
