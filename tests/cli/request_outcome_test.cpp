#include <gtest/gtest.h>

#include "cli/request_outcome.h"
#include "protocol/engine.h"

namespace lumetra::cli {
namespace {

// The engine's result code decides the wording of a failure.
TEST(RequestOutcome, FailureMessageFollowsTheEngineResult) {
  const struct {
    int result;
    const char* message;
  } cases[] = {
      {kResultNoReply, "no answer to IptvRxSetGroupId from 0211AABBCCDD"},
      {kResultDeviceError, "IptvRxSetGroupId refused by 0211AABBCCDD (error reply)"},
      {kResultHeaderError, "bad reply to IptvRxSetGroupId from 0211AABBCCDD (checksum error)"},
      {kResultOk, "unusable reply to IptvRxSetGroupId from 0211AABBCCDD"},
      {kResultNone, "unusable reply to IptvRxSetGroupId from 0211AABBCCDD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureMessage(c.result, "IptvRxSetGroupId", "0211AABBCCDD"), c.message) << c.result;
  }
  // Before any request of this thread (or after BeginRequest) there is no engine result.
  BeginRequest();
  EXPECT_EQ(FailureMessage(LastRequestResult(), "IptvTxGetName", "127.0.1.1"),
            "unusable reply to IptvTxGetName from 127.0.1.1");
}

}  // namespace
}  // namespace lumetra::cli
