#include <gtest/gtest.h>

#include "cli/request_outcome.h"

namespace lumetra::cli {
namespace {

// The engine's result line decides the wording of a failure.
TEST(RequestOutcome, FailureMessageFollowsTheEngineResult) {
  const struct {
    const char* log;
    const char* message;
  } cases[] = {
      {"command result: -1\n", "no answer to IptvRxSetGroupId from 0211AABBCCDD"},
      {"command result: -2\n", "IptvRxSetGroupId refused by 0211AABBCCDD (error reply)"},
      {"command result: -3\n", "bad reply to IptvRxSetGroupId from 0211AABBCCDD (checksum error)"},
      {"Broadcast IP:127.255.255.255 \n", "unusable reply to IptvRxSetGroupId from 0211AABBCCDD"},
  };
  for (const auto& c : cases) {
    BeginRequest();
    NoteLogText("recv data size:32 \n");
    NoteLogText(c.log);
    EXPECT_EQ(RequestFailure("IptvRxSetGroupId", "0211AABBCCDD"), c.message) << c.log;
  }
  // A new request forgets the last one's result.
  NoteLogText("command result: -1\n");
  BeginRequest();
  EXPECT_EQ(RequestFailure("IptvTxGetName", "127.0.1.1"),
            "unusable reply to IptvTxGetName from 127.0.1.1");
}

}  // namespace
}  // namespace lumetra::cli
