#include "cli/request_outcome.h"

#include "cli/session.h"
#include "protocol/engine.h"

namespace lumetra::cli {

void BeginRequest() {
  ClearLastRequestResult();
}

std::string FailureMessage(int result, std::string_view request, std::string_view target) {
  const std::string r(request);
  const std::string t(target);
  switch (result) {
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

std::string_view FailureCode(int result) {
  switch (result) {
    case kResultNoReply:
      return error_code::kNoAnswer;
    case kResultDeviceError:
      return error_code::kRefused;
    default:
      return error_code::kBadReply;
  }
}

void ComplainRequest(std::string_view request, std::string_view target) {
  const int result = LastRequestResult();
  Complain(FailureMessage(result, request, target), FailureCode(result));
}

}  // namespace lumetra::cli
