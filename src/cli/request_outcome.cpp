#include "cli/request_outcome.h"

#include <atomic>
#include <charconv>

#include "protocol/engine.h"

namespace lumetra::cli {
namespace {

constexpr std::string_view kResultLine = "command result: ";
constexpr int kNoResultSeen = 1;

std::atomic<int>& LastResult() {
  static std::atomic<int> result{kNoResultSeen};
  return result;
}

}  // namespace

void BeginRequest() {
  LastResult() = kNoResultSeen;
}

void NoteLogText(std::string_view text) {
  const size_t at = text.find(kResultLine);
  if (at == std::string_view::npos) return;
  const std::string_view number = text.substr(at + kResultLine.size());
  int value = 0;
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc{}) {
    LastResult() = value;
  }
}

std::string RequestFailure(std::string_view request, std::string_view target) {
  const std::string r(request);
  const std::string t(target);
  switch (LastResult().load()) {
    case kResultNoReply:
      return "no answer to " + r + " from " + t;
    case kResultDeviceError:
      return r + " refused by " + t + " (error reply)";
    case kResultHeaderError:
      return "bad reply to " + r + " from " + t + " (checksum error)";
    default:
      // The exchange itself succeeded, but the reply could not be used (too short, or a
      // status byte that reports a failure).
      return "unusable reply to " + r + " from " + t;
  }
}

}  // namespace lumetra::cli
