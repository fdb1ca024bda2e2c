// How the last device request ended, for the message that names a failed request.
//
// The operations return only 0 or -1; the request engine writes its detailed result to the
// log ("command result: %d"). The tool's log sink hands every log text to NoteLogText, which
// keeps that number, so a failure can be told apart: no answer, an error reply, a bad reply.
#pragma once

#include <string>
#include <string_view>

namespace lumetra::cli {

// Forgets the outcome of the previous request; call before each request.
void BeginRequest();

// Looks for the engine's result line in a piece of log text.
void NoteLogText(std::string_view text);

// "no answer to REQUEST from TARGET", or the refusal or bad reply the engine reported.
std::string RequestFailure(std::string_view request, std::string_view target);

}  // namespace lumetra::cli
